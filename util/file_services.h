// File services beyond plain streams: sizes by name, the current directory,
// and the checks the sessions make before they write.
#ifndef PELKOR_UTIL_FILE_SERVICES_H_
#define PELKOR_UTIL_FILE_SERVICES_H_

#include <cstdint>

// The size in bytes of the file named path, or -1 when it cannot be found.
int64_t FileSizeByName(const char* path);
// Puts the current working directory, a full path without a trailing '/',
// into dir. Returns 1, or 0 (dir empty) when it is unknown or does not fit.
int GetCurrentDir(char* dir, int capacity);
// 1 when path names an existing directory.
int IsDirectory(const char* path);

#endif  // PELKOR_UTIL_FILE_SERVICES_H_
