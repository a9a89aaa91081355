// The running program's folder.
#include "platform/program_dir.h"

#include <unistd.h>

#include <cstring>

// Cuts the target of /proc/self/exe at its last slash, after adding the NUL readlink omits;
// failure gives an empty string.
std::string ProgramDir() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return std::string();
  *slash = '\0';
  return path;
}
