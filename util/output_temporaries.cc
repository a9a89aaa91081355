// The files an output is written into before it has its name, through
// the file seam.
#include "util/output_temporaries.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/file_system.h"
#include "util/paths.h"

namespace {

// The mode asked for a new file; the umask (or a default ACL) takes from it.
constexpr mode_t kNewFileMode = 0666;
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

}  // namespace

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

void ForgetHidden(SafeOutput* target) {
  target->hidden[0] = '\0';
  for (SafeOutput* volatile& slot : hiddenOutputs) {
    if (slot == target) slot = nullptr;
  }
}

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

int LinkUnnamed(int fd, const char* to) {
  if (linkWay == kLinkEmptyPath) {
    return Files().linkAt(fd, "", AT_FDCWD, to, AT_EMPTY_PATH);
  }
  char proc[32];
  ProcPathOf(fd, proc, sizeof proc);
  return Files().linkAt(AT_FDCWD, proc, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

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

void RemoveHiddenOutputs() {
  for (SafeOutput* volatile& slot : hiddenOutputs) {
    SafeOutput* target = slot;
    if (target != nullptr && target->hidden[0] != '\0') {
      PosixFileSystem().unlink(target->hidden);
    }
  }
}

void UseUnnamedOutputs(int use) { unnamedAllowed = use != 0 ? 1 : 0; }
