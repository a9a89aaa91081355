// The parts of a path, cut at its last '/'.
#include "util/paths.h"

#include <cstring>

#include "util/text.h"

// Cuts paths at the last '/' by text alone, without asking the file system, so ".." stays as
// written. SplitPath takes its directory from DirectoryOfPath, which keeps the slash; FolderOfPath
// cuts just before it.
int DirectoryOfPath(const char* path, char* dir, int capacity) {
  const char* slash = std::strrchr(path, '/');
  const int length = slash != nullptr ? static_cast<int>(slash - path) + 1 : 0;
  if (!CopyTextPart(dir, capacity, path, length)) {
    dir[0] = '\0';
    return 0;
  }
  return 1;
}

int FolderOfPath(const char* path, char* folder, int capacity) {
  const char* slash = std::strrchr(path, '/');
  int fitted = 0;
  if (slash == nullptr) {
    fitted = CopyText(folder, capacity, ".");
  } else if (slash == path) {
    fitted = CopyText(folder, capacity, "/");
  } else {
    fitted =
        CopyTextPart(folder, capacity, path, static_cast<int>(slash - path));
  }
  if (!fitted) folder[0] = '\0';
  return fitted;
}

int SplitPath(const char* path, char* dir, int dirCapacity, char* base,
              int baseCapacity, char* ext, int extCapacity) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  // Searched in name, not path, so "/a.d/x" has no extension; ".rc" gives an empty base and the
  // extension ".rc".
  const char* dot = std::strrchr(name, '.');
  const int nameLength = static_cast<int>(std::strlen(name));
  const int baseLength = dot ? static_cast<int>(dot - name) : nameLength;
  int fitted = DirectoryOfPath(path, dir, dirCapacity);
  // &= rather than && lets the later parts be copied even after one did not fit.
  fitted &= CopyTextPart(base, baseCapacity, name, baseLength);
  fitted &= CopyText(ext, extCapacity, dot ? dot : "");
  return fitted;
}
