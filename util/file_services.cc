// File services on Linux, through the file seam.
#include "util/file_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "util/file_system.h"
#include "util/text.h"

// Answers questions about paths and the working directory; the two stat checks go through Files()
// and follow symbolic links, while getcwd is called directly.
int64_t FileSizeByName(const char* path) {
  struct stat info;
  if (Files().stat(path, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

int GetCurrentDir(char* dir, int capacity) {
  // The terminating null counts: a 10-character path needs capacity 11.
  if (getcwd(dir, static_cast<size_t>(capacity)) == nullptr) {
    dir[0] = '\0';
    return 0;
  }
  return 1;
}

int IsDirectory(const char* path) {
  struct stat info;
  return Files().stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
