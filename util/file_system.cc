// The file seam's POSIX calls, and the table in use.
#include "util/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Holds the table of POSIX calls and the pointer that Files() reads, which SetFileSystem
// redirects. Most entries are the library functions themselves; open, openat and fcntl are
// variadic and cannot match the table's pointer types, so they have wrappers.
int PosixOpen(const char* path, int flags, mode_t mode) {
  return open(path, flags, mode);
}

int PosixOpenAt(int dirFd, const char* path, int flags, mode_t mode) {
  return openat(dirFd, path, flags, mode);
}

int PosixRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to,
                  unsigned flags) {
  return renameat2(fromDirFd, from, toDirFd, to, flags);
}

// The 0 asks for the lowest free number; the copy shares its file position with fd.
int PosixDuplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

constexpr FileSystem kPosix = {
    .open = PosixOpen,
    .openAt = PosixOpenAt,
    .makeTemp = mkostemp,
    .read = read,
    .readAt = pread,
    .write = write,
    .seek = lseek,
    .close = close,
    .fstat = fstat,
    .stat = stat,
    .lstat = lstat,
    .accessAt = faccessat,
    .fchmod = fchmod,
    .fsync = fsync,
    .mkdir = mkdir,
    .rename = rename,
    .renameAt = PosixRenameAt,
    .linkAt = linkat,
    .unlink = unlink,
    .unlinkAt = unlinkat,
    .realPath = realpath,
    .duplicate = PosixDuplicate,
};

const FileSystem* current = &kPosix;

}  // namespace

const FileSystem& Files() { return *current; }

void SetFileSystem(const FileSystem* calls) {
  // Only the pointer is kept, so a reference obtained earlier from Files() still names the old
  // table.
  current = calls != nullptr ? calls : &kPosix;
}

const FileSystem& PosixFileSystem() { return kPosix; }
