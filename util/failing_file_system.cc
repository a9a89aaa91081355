// The failing file seam: each call counted, then failed or passed to the
// system's own.
#include "util/failing_file_system.h"

#include <fcntl.h>

#include <cerrno>

#include "util/file_system.h"

namespace {

// Table entries are plain function pointers with no object argument, so they reach the installed
// FailingFileSystem through this one pointer. An entry first asks Fails, which counts and logs the
// call and decides its fate; then it either returns the failure value with errno set, without
// making the call, or forwards to the POSIX table. Close is the exception and does both.
// Successful opens and duplicates record their path under the descriptor, so later calls that
// carry only a descriptor can still be matched by path. Nothing here is locked, so calls must not
// overlap between threads.
FailingFileSystem* active = nullptr;

// Takes the POSIX table directly: Files() would return the failing table while it is installed,
// and each entry would call itself without end.
const FileSystem& System() { return PosixFileSystem(); }

}  // namespace

// The table's entries. Each counts its call, fails it or makes it, and keeps
// the list of open descriptors up to date.
struct FailingCalls {
  static FileCall OpenKind(int flags) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? FileCall::kCreate
                                                : FileCall::kOpen;
  }

  // A failed open leaves the map alone. A reused descriptor number overwrites its old path.
  static int Opened(int fd, const std::string& path) {
    if (fd >= 0) active->open_[fd] = path;
    return fd;
  }

  static int Open(const char* path, int flags, mode_t mode) {
    if (active->Fails(OpenKind(flags), path)) return -1;
    return Opened(System().open(path, flags, mode), path);
  }

  static int OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    if (active->Fails(OpenKind(flags), path)) return -1;
    return Opened(System().openAt(dirFd, path, flags, mode), path);
  }

  static int MakeTemp(char* pathTemplate, int flags) {
    if (active->Fails(FileCall::kCreate, pathTemplate)) return -1;
    // The call fills in the template, so the descriptor is recorded under the real file name,
    // while the count and log above saw the name still ending in XXXXXX.
    const int fd = System().makeTemp(pathTemplate, flags);
    return Opened(fd, pathTemplate);
  }

  // A new descriptor counts as an open of the file it shares.
  static int Duplicate(int fd) {
    // The copy gets an entry of its own under the same path, so closing one of the two leaves the
    // other counted as open.
    const std::string path = active->PathOf(fd);
    if (active->Fails(FileCall::kOpen, path)) return -1;
    return Opened(System().duplicate(fd), path);
  }

  static ssize_t Read(int fd, void* buffer, size_t size) {
    if (active->Fails(FileCall::kRead, active->PathOf(fd))) return -1;
    return System().read(fd, buffer, size);
  }

  static ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) {
    if (active->Fails(FileCall::kRead, active->PathOf(fd))) return -1;
    return System().readAt(fd, buffer, size, offset);
  }

  static ssize_t Write(int fd, const void* buffer, size_t size) {
    if (active->Fails(FileCall::kWrite, active->PathOf(fd))) return -1;
    return System().write(fd, buffer, size);
  }

  static off_t Seek(int fd, off_t offset, int whence) {
    if (active->Fails(FileCall::kSeek, active->PathOf(fd))) return -1;
    return System().seek(fd, offset, whence);
  }

  static int Close(int fd) {
    // The path is looked up before the entry is erased; afterwards a path filter could no longer
    // match this close.
    const bool fails = active->Fails(FileCall::kClose, active->PathOf(fd));
    // The real close below may overwrite errno, so the injected value is kept here and put back
    // before returning -1.
    const int error = errno;
    active->open_.erase(fd);
    const int result = System().close(fd);
    if (!fails) return result;
    errno = error;
    return -1;
  }

  static int Fstat(int fd, struct stat* info) {
    if (active->Fails(FileCall::kStat, active->PathOf(fd))) return -1;
    return System().fstat(fd, info);
  }

  static int Stat(const char* path, struct stat* info) {
    if (active->Fails(FileCall::kStat, path)) return -1;
    return System().stat(path, info);
  }

  static int Lstat(const char* path, struct stat* info) {
    if (active->Fails(FileCall::kStat, path)) return -1;
    return System().lstat(path, info);
  }

  static int AccessAt(int dirFd, const char* path, int mode, int flags) {
    if (active->Fails(FileCall::kStat, path)) return -1;
    return System().accessAt(dirFd, path, mode, flags);
  }

  static int Fchmod(int fd, mode_t mode) {
    if (active->Fails(FileCall::kChmod, active->PathOf(fd))) return -1;
    return System().fchmod(fd, mode);
  }

  static int Fsync(int fd) {
    if (active->Fails(FileCall::kSync, active->PathOf(fd))) return -1;
    return System().fsync(fd);
  }

  static int Mkdir(const char* path, mode_t mode) {
    if (active->Fails(FileCall::kMakeDir, path)) return -1;
    return System().mkdir(path, mode);
  }

  static int Rename(const char* from, const char* to) {
    // Counted under the new name only: a path filter that matches just the old name lets the
    // rename through uncounted.
    if (active->Fails(FileCall::kRename, to)) return -1;
    return System().rename(from, to);
  }

  static int RenameAt(int fromDirFd, const char* from, int toDirFd,
                      const char* to, unsigned flags) {
    if (active->Fails(FileCall::kRename, to)) return -1;
    return System().renameAt(fromDirFd, from, toDirFd, to, flags);
  }

  static int LinkAt(int fromDirFd, const char* from, int toDirFd,
                    const char* to, int flags) {
    // Filed under the new name, since from may be a /proc/self/fd path that says nothing about the
    // file.
    if (active->Fails(FileCall::kLink, to)) return -1;
    return System().linkAt(fromDirFd, from, toDirFd, to, flags);
  }

  static int Unlink(const char* path) {
    if (active->Fails(FileCall::kUnlink, path)) return -1;
    return System().unlink(path);
  }

  static int UnlinkAt(int dirFd, const char* path, int flags) {
    if (active->Fails(FileCall::kUnlink, path)) return -1;
    return System().unlinkAt(dirFd, path, flags);
  }

  static char* RealPath(const char* path, char* resolved) {
    // Failure here is nullptr, not -1, as with realpath.
    if (active->Fails(FileCall::kStat, path)) return nullptr;
    return System().realPath(path, resolved);
  }
};

namespace {

constexpr FileSystem kFailing = {
    .open = FailingCalls::Open,
    .openAt = FailingCalls::OpenAt,
    .makeTemp = FailingCalls::MakeTemp,
    .read = FailingCalls::Read,
    .readAt = FailingCalls::ReadAt,
    .write = FailingCalls::Write,
    .seek = FailingCalls::Seek,
    .close = FailingCalls::Close,
    .fstat = FailingCalls::Fstat,
    .stat = FailingCalls::Stat,
    .lstat = FailingCalls::Lstat,
    .accessAt = FailingCalls::AccessAt,
    .fchmod = FailingCalls::Fchmod,
    .fsync = FailingCalls::Fsync,
    .mkdir = FailingCalls::Mkdir,
    .rename = FailingCalls::Rename,
    .renameAt = FailingCalls::RenameAt,
    .linkAt = FailingCalls::LinkAt,
    .unlink = FailingCalls::Unlink,
    .unlinkAt = FailingCalls::UnlinkAt,
    .realPath = FailingCalls::RealPath,
    .duplicate = FailingCalls::Duplicate,
};

// Indexed by the enum's value, so the order must follow FileCall and a new kind needs its name at
// the same position.
constexpr const char* kCallNames[kFileCallKinds] = {
    "open",  "create", "read",  "write",  "seek", "close",  "stat",
    "chmod", "sync",   "mkdir", "rename", "link", "unlink",
};

}  // namespace

const char* FileCallName(FileCall kind) {
  return kCallNames[static_cast<int>(kind)];
}

FailingFileSystem::FailingFileSystem() {
  // Set before the table is installed, because entries dereference it unchecked; the destructor
  // undoes the two steps in reverse.
  active = this;
  SetFileSystem(&kFailing);
}

FailingFileSystem::~FailingFileSystem() {
  SetFileSystem(nullptr);
  active = nullptr;
}

void FailingFileSystem::FailCall(FileCall kind, int n, int error) {
  const int k = static_cast<int>(kind);
  // Stored as an absolute call number: with 3 calls counted and n = 2, at becomes 5, so call 5
  // fails and call 6 passes. n must be at least 1. Each kind holds one failure, so a later request
  // replaces the earlier one.
  failures_[k] = Failure{calls_[k] + n, false, error};
}

void FailingFileSystem::FailCallsFrom(FileCall kind, int n, int error) {
  const int k = static_cast<int>(kind);
  // With 3 calls counted and n = 2, calls 5, 6 and later all fail, until another request for this
  // kind replaces this one.
  failures_[k] = Failure{calls_[k] + n, true, error};
}

void FailingFileSystem::OnlyPaths(const std::string& part) {
  onlyPaths_ = part;
}

int FailingFileSystem::Calls(FileCall kind) const {
  return calls_[static_cast<int>(kind)];
}

bool FailingFileSystem::Fails(FileCall kind, const std::string& path) {
  // Tested before counting, so filtered calls use up no numbers. A descriptor opened elsewhere has
  // an empty path and never matches a filter.
  if (!onlyPaths_.empty() && path.find(onlyPaths_) == std::string::npos) {
    return false;
  }
  const int k = static_cast<int>(kind);
  const int call = ++calls_[k];
  // Logged before the decision, so failed calls appear too.
  log_.push_back({kind, path});
  const Failure& failure = failures_[k];
  if (failure.at == 0 ||
      !(call == failure.at || (failure.onward && call > failure.at))) {
    return false;
  }
  errno = failure.error;
  return true;
}

std::string FailingFileSystem::PathOf(int fd) const {
  // Uses find, as indexing would insert an entry and inflate the open count.
  const auto found = open_.find(fd);
  return found != open_.end() ? found->second : std::string();
}
