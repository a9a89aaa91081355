// Batch mode's answers to the open and save dialogs.
#include "platform/console/console_file_dialog.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "util/file_services.h"
#include "util/file_system.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// lstat, not stat: a link is a name in use even when it leads nowhere, and
// writing through it would reach another file.
bool NameInUse(const char* path) {
  struct stat info;
  return Files().lstat(path, &info) == 0;
}

bool ParentDirectoryExists(const char* path) {
  char folder[kMaxPath];
  return FolderOfPath(path, folder, kMaxPath) && IsDirectory(folder) != 0;
}

// The proposal as a full path.
int ProposedPath(const OPENFILENAME* dialog, char* path, int capacity) {
  const char* file = dialog->lpstrFile;
  if (file[0] == '/') return CopyText(path, capacity, file);
  const char* initialDir = dialog->lpstrInitialDir;
  if (initialDir != nullptr && initialDir[0] != '\0' &&
      IsDirectory(initialDir)) {
    if (!CopyText(path, capacity, initialDir)) return 0;
  } else if (!GetCurrentDir(path, capacity)) {
    return 0;
  }
  const int length = TextLength(path, capacity);
  if (length == 0 || path[length - 1] != '/') {
    if (!AppendChar(path, capacity, '/')) return 0;
  }
  return AppendText(path, capacity, file);
}

}  // namespace

int FindFreeName(const char* path, char* out, int capacity) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  const char* dot = std::strrchr(name, '.');
  if (dot == name) dot = nullptr;  // ".profile" is a name, not an extension
  const char* extension = dot != nullptr ? dot : name + std::strlen(name);
  const int stemLength = static_cast<int>(extension - path);
  for (int number = 1; number <= kMaxFreeNameNumber; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%d", number);
    if (!CopyTextPart(out, capacity, path, stemLength) ||
        !AppendText(out, capacity, suffix) ||
        !AppendText(out, capacity, extension)) {
      out[0] = '\0';
      return 0;
    }
    if (!NameInUse(out)) return 1;
  }
  out[0] = '\0';
  return 0;
}

int AnswerFileDialog(OPENFILENAME* dialog, bool replace, const char** reason) {
  *reason = "No File Chosen";
  if (dialog->lpstrFile == nullptr || dialog->nMaxFile == 0 ||
      dialog->lpstrFile[0] == '\0') {
    return 0;
  }
  char path[kMaxPath];
  *reason = "Path Too Long";
  if (!ProposedPath(dialog, path, kMaxPath)) return 0;
  if ((dialog->Flags & OFN_FILEMUSTEXIST) && FileSizeByName(path) < 0) {
    *reason = "File Not Found";
    return 0;
  }
  if ((dialog->Flags & OFN_PATHMUSTEXIST) && !ParentDirectoryExists(path)) {
    *reason = "Directory Not Found";
    return 0;
  }
  const char* answer = path;
  char freeName[kMaxPath];
  if ((dialog->Flags & OFN_OVERWRITEPROMPT) && !replace && NameInUse(path)) {
    *reason = "No Free Name";
    if (!FindFreeName(path, freeName, kMaxPath)) return 0;
    answer = freeName;
  }
  *reason = "Path Too Long";
  if (std::strlen(answer) + 1 > dialog->nMaxFile) return 0;
  CopyText(dialog->lpstrFile, static_cast<int>(dialog->nMaxFile), answer);
  *reason = "";
  return 1;
}
