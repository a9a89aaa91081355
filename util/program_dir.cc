// The running program's folder.
#include "util/program_dir.h"

#include <unistd.h>

#include "util/paths.h"
#include "util/text.h"

// Reads the link to the running executable and cuts off the file name.
std::string ProgramDir() {
  char path[kMaxPath];
  // readlink writes no terminator, so one byte is kept back for it.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  path[length] = '\0';
  char folder[kMaxPath];
  if (path[0] != '/' || !FolderOfPath(path, folder, kMaxPath)) {
    return std::string();
  }
  return folder;
}
