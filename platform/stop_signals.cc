// The stop signals' handlers. Both do only what a handler may: the window's
// sets a flag and writes to a pipe; batch mode's (and the window's for a
// second signal) unlinks, writes its line and raises the signal again with
// its default action.
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/safe_output.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

int wakePipe[2] = {-1, -1};
// What each signal did before Install, for ResetStopSignals.
struct sigaction before[3];
bool installed = false;

const char* StoppedLine(int signal) {
  switch (signal) {
    case SIGINT:
      return "pelkor: stopped by SIGINT\n";
    case SIGTERM:
      return "pelkor: stopped by SIGTERM\n";
    default:
      return "pelkor: stopped by SIGHUP\n";
  }
}

// Carriage return and clear to the end of the line: a terminal's line
// made empty again.
constexpr char kClearLine[] = "\r\033[K";

void StopBatch(int signal) {
  RemoveHiddenOutputs();
  if (progressLineShown != 0) {
    const ssize_t cleared = write(STDERR_FILENO, kClearLine, 4);
    static_cast<void>(cleared);
    progressLineShown = 0;
  }
  const char* line = StoppedLine(signal);
  const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
  static_cast<void>(written);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Held until the handler returns, then it ends the program.
  raise(signal);
}

void NoteStop(int signal) {
  // A second one: the program has not ended at the first (a session that
  // waits in a read, on a FIFO say, reaches no pump), so it ends now.
  if (stopSignalNumber != 0) {
    StopBatch(signal);
    return;
  }
  const int saved = errno;
  stopSignalNumber = signal;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    const ssize_t written = write(wakePipe[1], &byte, 1);
    static_cast<void>(written);
  }
  errno = saved;
}

void Install(void (*handler)(int)) {
  for (int i = 0; i < 3; ++i) {
    const int signal = kStopSignals[i];
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0) continue;
    if (!installed) before[i] = old;
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal waits for the first.
    for (const int other : kStopSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
  installed = true;
}

}  // namespace

volatile sig_atomic_t progressLineShown = 0;

volatile sig_atomic_t stopSignalNumber = 0;

void InstallBatchStopSignals() { Install(StopBatch); }

int InstallWindowStopSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
    return 0;
  }
  Install(NoteStop);
  return 1;
}

int StopSignalWakeDescriptor() { return wakePipe[0]; }

void DrainStopSignalWake() {
  if (wakePipe[0] < 0) return;
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void ResetStopSignals() {
  if (installed) {
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &before[i], nullptr);
  }
  installed = false;
  for (int& fd : wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  stopSignalNumber = 0;
}
