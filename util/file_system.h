// The file seam: every open, read, write, seek, close, stat, access check,
// rename, link and unlink of the program goes through one table of calls. The
// program runs on the system's own (PosixFileSystem); a test installs a table
// that makes a chosen call fail (util/failing_file_system.h) to show what the
// program does when a disk fills up or a read fails.
#ifndef PELKOR_UTIL_FILE_SYSTEM_H_
#define PELKOR_UTIL_FILE_SYSTEM_H_

#include <sys/stat.h>
#include <sys/types.h>

// Each entry does what the POSIX call of its name does, with the same
// arguments and result: -1 (or nullptr) and errno on failure, EINTR included
// (the callers retry). An entry never calls another through the table.
struct FileSystem {
  // open(2); with O_TMPFILE, path is a folder and the new file has no name.
  int (*open)(const char* path, int flags, mode_t mode);
  // openat(2): path relative to the folder open at dirFd (AT_FDCWD: the
  // current directory).
  int (*openAt)(int dirFd, const char* path, int flags, mode_t mode);
  // mkostemp(3): the trailing "XXXXXX" of pathTemplate become a free name, and
  // a new file of that name is made (mode 0600) and opened for reading and
  // writing, with flags (O_CLOEXEC, ...) added.
  int (*makeTemp)(char* pathTemplate, int flags);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  // pread(2): reads at offset, leaving the descriptor's position alone.
  ssize_t (*readAt)(int fd, void* buffer, size_t size, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  off_t (*seek)(int fd, off_t offset, int whence);  // lseek(2)
  // close(2). On Linux the descriptor is closed even when it fails.
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* info);
  int (*stat)(const char* path, struct stat* info);
  int (*lstat)(const char* path, struct stat* info);  // a link itself
  // faccessat(2): whether path may be used as mode (W_OK, ...) asks, with
  // AT_EACCESS in flags by the effective user, as open would decide.
  int (*accessAt)(int dirFd, const char* path, int mode, int flags);
  int (*fchmod)(int fd, mode_t mode);
  int (*fsync)(int fd);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rename)(const char* from, const char* to);
  // renameat2(2): flags 0 or RENAME_NOREPLACE (fails with EEXIST rather than
  // replace what is at to).
  int (*renameAt)(int fromDirFd, const char* from, int toDirFd, const char* to,
                  unsigned flags);
  // linkat(2): a new name for a file; with AT_SYMLINK_FOLLOW and
  // "/proc/self/fd/N" as from, the name of an O_TMPFILE file.
  int (*linkAt)(int fromDirFd, const char* from, int toDirFd, const char* to,
                int flags);
  int (*unlink)(const char* path);
  int (*unlinkAt)(int dirFd, const char* path, int flags);  // AT_REMOVEDIR
  // realpath(3) into resolved, which holds PATH_MAX bytes.
  char* (*realPath)(const char* path, char* resolved);
  // fcntl(fd, F_DUPFD_CLOEXEC, 0): a new descriptor of the open file fd (a
  // stream of its own over standard input or output, which stay open).
  int (*duplicate)(int fd);
};

// The calls in use: PosixFileSystem() unless a test installed others.
const FileSystem& Files();

// Makes every later file operation use calls; nullptr goes back to the
// system's. REQUIRES: calls outlives its use.
void SetFileSystem(const FileSystem* calls);

// The system's own calls, the program's.
const FileSystem& PosixFileSystem();

#endif  // PELKOR_UTIL_FILE_SYSTEM_H_
