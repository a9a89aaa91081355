// Safe outputs: written into an unnamed or hidden file beside the output
// (util/output_temporaries.h), named only when complete. Every file
// operation goes through the file seam.
#include "util/safe_output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "util/file_system.h"
#include "util/output_temporaries.h"
#include "util/paths.h"

namespace {

constexpr mode_t kPermissionBits = 0777;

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

// Whether what path names, seen through a link as opening it would see it,
// is the file at input. seen: what the output found at path.
bool IsFileAt(const char* path, const struct stat& seen, const char* input) {
  struct stat through = seen;
  if (S_ISLNK(seen.st_mode) && Files().stat(path, &through) != 0) return false;
  struct stat other;
  return Files().stat(input, &other) == 0 && other.st_dev == through.st_dev &&
         other.st_ino == through.st_ino;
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
  target->input = rules.input;
  target->hidden[0] = '\0';
  if (!CopyText(target->target, kMaxPath, path)) {
    errno = ENAMETOOLONG;
    return 0;
  }
  struct stat info;
  const int found = LookAtName(target, path, rules, &info);
  if (found < 0) return 0;
  if (found && rules.input != nullptr && IsFileAt(path, info, rules.input)) {
    errno = EINVAL;
    return 0;
  }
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

int SafeOutputOpenDescriptor(SafeOutput* target, Stream* stream, int fd,
                             const char* name) {
  *target = SafeOutput{};
  if (!CopyText(target->target, kMaxPath, name)) {
    errno = ENAMETOOLONG;
    return 0;
  }
  int own;
  do {
    own = Files().duplicate(fd);
  } while (own < 0 && errno == EINTR);
  if (own < 0) return 0;
  StreamOpenDescriptor(stream, own, "wb");
  target->kind = kOutputDirect;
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
  if (target->found && target->input != nullptr &&
      IsFileAt(path, info, target->input)) {
    SafeOutputDiscard(target, stream);
    errno = EINVAL;
    return kOutputFailed;
  }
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
