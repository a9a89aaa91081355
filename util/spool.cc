// Spooling a pipe into a file without a name, through the file seam.
#include "util/spool.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "util/file_system.h"
#include "util/output_temporaries.h"
#include "util/text.h"

namespace {

constexpr mode_t kSpoolMode = 0600;
constexpr char kSpoolName[] = "/pelkor-stdin.XXXXXX";

// A new file without a name in folder, open for reading and writing, or -1.
int MakeUnnamed(const char* folder) {
  int fd;
  do {
    fd = Files().open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, kSpoolMode);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
  // No unnamed files here: a named one, its name gone before any signal
  // can be taken.
  char path[kMaxPath];
  if (!CopyText(path, kMaxPath, folder) ||
      !AppendText(path, kMaxPath, kSpoolName)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  sigset_t old;
  HoldStopSignals(&old);
  fd = Files().makeTemp(path, O_CLOEXEC);
  if (fd >= 0 && Files().unlink(path) != 0) {
    const int error = errno;
    Files().close(fd);
    Files().unlink(path);
    errno = error;
    fd = -1;
  }
  const int error = errno;
  ReleaseStopSignals(&old);
  errno = error;
  return fd;
}

// Writes count bytes of buffer to fd. Returns 1, or 0 (errno).
int WriteAll(int fd, const unsigned char* buffer, ssize_t count) {
  while (count > 0) {
    const ssize_t put = Files().write(fd, buffer, static_cast<size_t>(count));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return 0;
    }
    buffer += put;
    count -= put;
  }
  return 1;
}

}  // namespace

const char* TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

int SpoolToUnnamedFile(int fd, const char* folder, int* readFailed) {
  *readFailed = 0;
  const int spool = MakeUnnamed(folder);
  if (spool < 0) return -1;
  static unsigned char buffer[kSpoolCopySize];
  for (;;) {
    const ssize_t got = Files().read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0 && Files().seek(spool, 0, SEEK_SET) == 0) return spool;
    if (got <= 0 || !WriteAll(spool, buffer, got)) {
      const int error = errno;
      *readFailed = got < 0 ? 1 : 0;
      Files().close(spool);
      errno = error;
      return -1;
    }
  }
}
