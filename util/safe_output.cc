// Safe outputs: written into an unnamed or hidden file beside the output,
// named only when complete. Every file operation goes through the file seam.
#include "util/safe_output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "util/file_system.h"
#include "util/paths.h"

namespace {

// The mode asked for a new file; the umask (or a default ACL) takes from it.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;
// Hidden names tried before giving up; each is taken only by a leftover or
// by chance.
constexpr int kHiddenNameTries = 100;
// The random letters of a hidden name, and the longest part of the output's
// own name kept in it, so that ".NAME.XXXXXX" stays within NAME_MAX (255).
constexpr int kRandomLetters = 6;
constexpr int kHiddenNameKept = 255 - 2 - kRandomLetters;
constexpr char kLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Outputs with a hidden file at one time (a session writes one).
constexpr int kHiddenSlots = 4;

// The outputs whose hidden files a signal handler removes. A slot and the
// hidden path it points to change only while the stop signals are held.
SafeOutput* volatile hiddenOutputs[kHiddenSlots];

int unnamedAllowed = 1;

// How an unnamed file gets its name, learned at the first one.
enum LinkWay { kLinkUnknown, kLinkEmptyPath, kLinkProc, kLinkNone };
LinkWay linkWay = kLinkUnknown;

uint64_t nameState = 0;

// Holds SIGINT, SIGTERM and SIGHUP back in this thread; *old gets the mask
// to go back to.
void HoldStopSignals(sigset_t* old) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &held, old);
}

void ReleaseStopSignals(const sigset_t* old) {
  pthread_sigmask(SIG_SETMASK, old, nullptr);
}

// Notes target as having a hidden file. 0 when every slot is taken.
// REQUIRES: the stop signals held.
int NoteHidden(SafeOutput* target) {
  for (SafeOutput* volatile& slot : hiddenOutputs) {
    if (slot == nullptr) {
      slot = target;
      return 1;
    }
  }
  return 0;
}

// REQUIRES: the stop signals held.
void ForgetHidden(SafeOutput* target) {
  target->hidden[0] = '\0';
  for (SafeOutput* volatile& slot : hiddenOutputs) {
    if (slot == target) slot = nullptr;
  }
}

// kRandomLetters letters into out, from a sequence seeded once by the
// system's random source (or, without one, by the time and the process).
void RandomLetters(char* out) {
  if (nameState == 0) {
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != sizeof seed) {
      seed = static_cast<uint64_t>(time(nullptr)) ^
             (static_cast<uint64_t>(getpid()) << 32);
    }
    nameState = seed | 1;
  }
  // splitmix64
  nameState += 0x9E3779B97F4A7C15u;
  uint64_t z = nameState;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  for (int i = 0; i < kRandomLetters; ++i) {
    out[i] = kLetters[z % (sizeof kLetters - 1)];
    z /= sizeof kLetters - 1;
  }
}

// A fresh hidden name beside name: its folder, '.', name (its first
// kHiddenNameKept bytes), '.' and random letters. 0 when it does not fit.
int HiddenPathFor(const char* name, char* hidden) {
  if (!DirectoryOfPath(name, hidden, kMaxPath)) return 0;
  const char* slash = std::strrchr(name, '/');
  const char* base = slash != nullptr ? slash + 1 : name;
  const int baseLength = static_cast<int>(std::strlen(base));
  char letters[kRandomLetters + 1] = {};
  RandomLetters(letters);
  const int fitted =
      AppendChar(hidden, kMaxPath, '.') &&
      CopyTextPart(
          hidden + std::strlen(hidden),
          kMaxPath - static_cast<int>(std::strlen(hidden)), base,
          baseLength < kHiddenNameKept ? baseLength : kHiddenNameKept) &&
      AppendChar(hidden, kMaxPath, '.') &&
      AppendText(hidden, kMaxPath, letters);
  if (!fitted) hidden[0] = '\0';
  return fitted;
}

void ProcPathOf(int fd, char* path, size_t capacity) {
  snprintf(path, capacity, "/proc/self/fd/%d", fd);
}

// Learns how the unnamed file fd in folder can be named: by linkat with
// AT_EMPTY_PATH where the kernel lets this user (recent kernels, or
// CAP_DAC_READ_SEARCH), else through /proc/self/fd. Each way is tried with
// the folder itself as the new name, which exists, so nothing is made: an
// EEXIST says the way gets that far, so works. A probe of the system, not of
// a file, so it bypasses the seam's counting.
void LearnLinkWay(int fd, const char* folder) {
  const FileSystem& system = PosixFileSystem();
  if (system.linkAt(fd, "", AT_FDCWD, folder, AT_EMPTY_PATH) != 0 &&
      errno == EEXIST) {
    linkWay = kLinkEmptyPath;
    return;
  }
  char proc[32];
  ProcPathOf(fd, proc, sizeof proc);
  if (system.linkAt(AT_FDCWD, proc, AT_FDCWD, folder, AT_SYMLINK_FOLLOW) != 0 &&
      errno == EEXIST) {
    linkWay = kLinkProc;
    return;
  }
  linkWay = kLinkNone;
}

// Gives the unnamed file fd the name to; fails with EEXIST when to is taken.
int LinkUnnamed(int fd, const char* to) {
  if (linkWay == kLinkEmptyPath) {
    return Files().linkAt(fd, "", AT_FDCWD, to, AT_EMPTY_PATH);
  }
  char proc[32];
  ProcPathOf(fd, proc, sizeof proc);
  return Files().linkAt(AT_FDCWD, proc, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

// The errors of an O_TMPFILE open that mean the file system (or the kernel)
// has no unnamed files.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file in folder, or -1 (errno; EOPNOTSUPP when this system
// cannot name one).
int OpenUnnamed(const char* folder) {
  if (!unnamedAllowed || linkWay == kLinkNone) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd =
      Files().open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return -1;
  if (linkWay == kLinkUnknown) LearnLinkWay(fd, folder);
  if (linkWay == kLinkNone) {
    Files().close(fd);
    errno = EOPNOTSUPP;
    return -1;
  }
  return fd;
}

// A new hidden file beside target->target, noted for the signal handler.
// Returns its descriptor, or -1 (errno).
int CreateHidden(SafeOutput* target) {
  for (int tries = 0; tries < kHiddenNameTries; ++tries) {
    if (!HiddenPathFor(target->target, target->hidden)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    sigset_t old;
    HoldStopSignals(&old);
    int fd = Files().open(
        target->hidden, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd >= 0 && !NoteHidden(target)) {
      Files().close(fd);
      Files().unlink(target->hidden);
      fd = -1;
      errno = EMFILE;
    }
    const int error = errno;
    if (fd < 0) target->hidden[0] = '\0';
    ReleaseStopSignals(&old);
    if (fd >= 0 || error != EEXIST) {
      errno = error;
      return fd;
    }
  }
  return -1;
}

// What the output finds at path: 0 nothing, 1 something, with *info about
// what the new file replaces (a link that is not followed is itself that),
// -1 an error (errno). A followed link puts the file it leads to in
// target->target.
int LookAtName(SafeOutput* target, const char* path, SafeOutputRules rules,
               struct stat* info) {
  if (Files().lstat(path, info) != 0) return errno == ENOENT ? 0 : -1;
  if (!S_ISLNK(info->st_mode) || !rules.followOwnLink ||
      info->st_uid != geteuid()) {
    return 1;
  }
  struct stat file;
  // A dangling link, or one that cannot be followed, is replaced.
  if (Files().stat(path, &file) != 0) return 1;
  static_assert(kMaxPath >= PATH_MAX, "realpath needs PATH_MAX bytes");
  if (Files().realPath(path, target->target) == nullptr) return -1;
  *info = file;
  return 1;
}

// Closes an output whose file got its name: a failed close takes the name
// away again (nothing was there before).
int CloseNamed(SafeOutput* target, Stream* stream) {
  target->kind = kOutputClosed;
  if (StreamClose(stream)) return kOutputCommitted;
  const int error = errno;
  Files().unlink(target->target);
  errno = error;
  return kOutputFailed;
}

// Replaces what is at target->target with the unnamed file: a hidden name
// first, the close, then the rename over it. The signals are held, so a
// handler never sees the hidden name.
int ReplaceWithUnnamed(SafeOutput* target, Stream* stream) {
  sigset_t old;
  HoldStopSignals(&old);
  int linked = -1;
  for (int tries = 0; tries < kHiddenNameTries; ++tries) {
    if (!HiddenPathFor(target->target, target->hidden)) {
      errno = ENAMETOOLONG;
      break;
    }
    linked = LinkUnnamed(stream->fd, target->hidden);
    if (linked == 0 || errno != EEXIST) break;
  }
  int result = kOutputFailed;
  if (linked != 0) {
    const int error = errno;
    StreamClose(stream);
    errno = error;
  } else if (!StreamClose(stream)) {
    const int error = errno;
    Files().unlink(target->hidden);
    errno = error;
  } else if (Files().rename(target->hidden, target->target) != 0) {
    const int error = errno;
    Files().unlink(target->hidden);
    errno = error;
  } else {
    result = kOutputCommitted;
  }
  target->hidden[0] = '\0';
  target->kind = kOutputClosed;
  ReleaseStopSignals(&old);
  return result;
}

int CommitUnnamed(SafeOutput* target, Stream* stream) {
  StreamFlush(stream);
  if (stream->error) {
    const int error = errno;
    SafeOutputDiscard(target, stream);
    errno = error;
    return kOutputFailed;
  }
  if (!target->replace || !target->found) {
    if (LinkUnnamed(stream->fd, target->target) == 0) {
      return CloseNamed(target, stream);
    }
    const int error = errno;
    if (error == EEXIST && !target->replace) return kOutputNameTaken;
    if (error != EEXIST) {
      SafeOutputDiscard(target, stream);
      errno = error;
      return kOutputFailed;
    }
  }
  return ReplaceWithUnnamed(target, stream);
}

// Renames from to to unless to is taken (kOutputNameTaken then). Where the
// file system has no RENAME_NOREPLACE: a second name for the file, then the
// first one goes; where it has no links either, a look just before.
int RenameKeeping(const char* from, const char* to) {
  if (Files().renameAt(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
    return kOutputCommitted;
  }
  if (errno == EEXIST) return kOutputNameTaken;
  if (errno != EINVAL && errno != ENOSYS) return kOutputFailed;
  if (Files().linkAt(AT_FDCWD, from, AT_FDCWD, to, 0) == 0) {
    Files().unlink(from);
    return kOutputCommitted;
  }
  if (errno == EEXIST) return kOutputNameTaken;
  if (errno != EPERM && errno != EOPNOTSUPP) return kOutputFailed;
  struct stat info;
  if (Files().lstat(to, &info) == 0) return kOutputNameTaken;
  return Files().rename(from, to) == 0 ? kOutputCommitted : kOutputFailed;
}

int CommitHidden(SafeOutput* target, Stream* stream) {
  if (stream->isOpen && !StreamClose(stream)) {
    const int error = errno;
    SafeOutputDiscard(target, stream);
    errno = error;
    return kOutputFailed;
  }
  sigset_t old;
  HoldStopSignals(&old);
  int result;
  if (target->replace) {
    result = Files().rename(target->hidden, target->target) == 0
                 ? kOutputCommitted
                 : kOutputFailed;
  } else {
    result = RenameKeeping(target->hidden, target->target);
  }
  if (result != kOutputNameTaken) {
    const int error = errno;
    if (result == kOutputFailed) Files().unlink(target->hidden);
    ForgetHidden(target);
    target->kind = kOutputClosed;
    errno = error;
  }
  ReleaseStopSignals(&old);
  return result;
}

}  // namespace

int SafeOutputOpen(SafeOutput* target, Stream* stream, const char* path,
                   SafeOutputRules rules) {
  target->kind = kOutputClosed;
  target->found = 0;
  target->replace = 0;
  target->chmod = 0;
  target->mode = 0;
  target->hidden[0] = '\0';
  if (!CopyText(target->target, kMaxPath, path)) {
    errno = ENAMETOOLONG;
    return 0;
  }
  struct stat info;
  const int found = LookAtName(target, path, rules, &info);
  if (found < 0) return 0;
  if (found && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return 0;
  }
  if (found && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    // A FIFO, a device: written in place, as it is meant to be.
    if (!StreamOpen(stream, target->target, "wb")) return 0;
    target->kind = kOutputDirect;
    return 1;
  }
  if (found && S_ISREG(info.st_mode)) {
    // A file that may not be written is not replaced either.
    if (Files().accessAt(AT_FDCWD, target->target, W_OK, AT_EACCESS) != 0) {
      return 0;
    }
    target->chmod = 1;
    target->mode = info.st_mode & kPermissionBits;
  }
  target->found = static_cast<int16_t>(found);
  target->replace = static_cast<int16_t>(found || !rules.keepNewName);
  char folder[kMaxPath];
  if (!FolderOfPath(target->target, folder, kMaxPath)) {
    errno = ENAMETOOLONG;
    return 0;
  }
  int fd = OpenUnnamed(folder);
  if (fd >= 0) {
    target->kind = kOutputUnnamed;
  } else if (!NoUnnamedFiles(errno) || (fd = CreateHidden(target)) < 0) {
    return 0;
  } else {
    target->kind = kOutputHidden;
  }
  StreamOpenDescriptor(stream, fd, "wb");
  if (target->chmod && Files().fchmod(fd, target->mode) != 0) {
    const int error = errno;
    SafeOutputDiscard(target, stream);
    errno = error;
    return 0;
  }
  return 1;
}

int SafeOutputCommit(SafeOutput* target, Stream* stream) {
  switch (target->kind) {
    case kOutputDirect:
      target->kind = kOutputClosed;
      return StreamClose(stream) ? kOutputCommitted : kOutputFailed;
    case kOutputUnnamed:
      return CommitUnnamed(target, stream);
    case kOutputHidden:
      return CommitHidden(target, stream);
    default:
      errno = EBADF;
      return kOutputFailed;
  }
}

int SafeOutputCommitAs(SafeOutput* target, Stream* stream, const char* path) {
  if (target->kind != kOutputUnnamed && target->kind != kOutputHidden) {
    errno = EBADF;
    return kOutputFailed;
  }
  if (!CopyText(target->target, kMaxPath, path)) {
    SafeOutputDiscard(target, stream);
    errno = ENAMETOOLONG;
    return kOutputFailed;
  }
  struct stat info;
  target->found = Files().lstat(path, &info) == 0 ? 1 : 0;
  target->replace = target->found;
  return SafeOutputCommit(target, stream);
}

void SafeOutputDiscard(SafeOutput* target, Stream* stream) {
  if (target->kind == kOutputClosed) return;
  StreamClose(stream);
  if (target->kind == kOutputHidden) {
    sigset_t old;
    HoldStopSignals(&old);
    Files().unlink(target->hidden);
    ForgetHidden(target);
    ReleaseStopSignals(&old);
  }
  target->kind = kOutputClosed;
}

void RemoveHiddenOutputs() {
  for (SafeOutput* volatile& slot : hiddenOutputs) {
    SafeOutput* target = slot;
    if (target != nullptr && target->hidden[0] != '\0') {
      PosixFileSystem().unlink(target->hidden);
    }
  }
}

void UseUnnamedOutputs(int use) { unnamedAllowed = use != 0 ? 1 : 0; }
