// The program's main: reads the arguments (program/arguments.h), picks the
// backend (the desktop, or the console for --batch), sets up the stop
// signals and runs the window or the batch.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/console/console_backend.h"
#include "platform/desktop_backend.h"
#include "platform/stop_signals.h"
#include "platform/windows_api.h"
#include "program/arguments.h"
#include "resources/string_table.h"
#include "resources/version.h"
#include "shell/batch.h"
#include "shell/mime_offer.h"
#include "state/app_state.h"
#include "util/file_system.h"
#include "util/safe_output.h"
#include "util/stream.h"

namespace {

// The switch of the tests of the way outputs are written on a file system
// without unnamed files: set and not empty, every output goes through a
// hidden file.
constexpr char kNoUnnamedOutputs[] = "PELKOR_NO_O_TMPFILE";

int RunWindow(int argc, char** argv, const Arguments& args) {
  // Before the backend, which watches for them.
  InstallWindowStopSignals();
  Backend* desktop = CreateDesktopBackend(argc, argv);
  if (desktop == nullptr) {
    std::fprintf(stderr,
                 "pelkor: no desktop available; use --batch (see --help)\n");
    return kExitUsage;
  }
  SetBackend(desktop);
  static char noFile[] = "";
  char* commandLine = args.files.size() == 1 ? args.files[0] : noFile;
  return WinMain(GetProgramInstance(), nullptr, commandLine, SW_SHOWNORMAL);
}

// The tests' switch of the progress line's delay: milliseconds an input is
// read before the line shows (0: at the first pump), in place of a second,
// so that a test sees the line without a slow input. Only in a terminal.
constexpr char kProgressDelay[] = "PELKOR_PROGRESS_DELAY_MS";

// The batch's notices: what an input holds, not a failure; --quiet leaves
// them out (they still make the exit status 1).
const char* const kNotices[] = {FindStringResource(IDS_NO_DATA), kMimeHintEnd,
                                nullptr};

// The progress line's numbers for the inputs of MIME-mode sessions, apart
// from the streams' serials.
constexpr uint32_t kMimeProgressInput = 0x80000000u;

// How far the running session has read its input, for the progress line:
// the position in it and its size (a file's, looked up once per input; 0
// for a pipe), at the time its last pump read the clock.
void ReadProgress(ProgressReading* reading) {
  if (app.mime.reader != nullptr && app.decodeBusy) {
    // MIME mode: the engine reads the file itself, and the units counted
    // are the bodies' bytes decoded so far, as the bar shows them. Its
    // reading of the structure pumps once per 64 KiB read, without the
    // codec's clock: the clock is read here.
    reading->input = kMimeProgressInput | app.mime.session;
    reading->done = static_cast<int64_t>(
        static_cast<uint64_t>(app.progressPos) * app.progressStep +
        app.progressCount);
    reading->total = app.mime.inputSize;
    reading->nowNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    return;
  }
  const Stream* input = app.encodeBusy   ? &app.encodeInput
                        : app.decodeBusy ? &app.decodeInput
                                         : nullptr;
  if (input == nullptr || !input->isOpen) {
    reading->input = 0;
    return;
  }
  static uint32_t sized = 0;
  static int64_t size = 0;
  if (input->serial != sized) {
    struct stat info;
    sized = input->serial;
    size = Files().fstat(input->fd, &info) == 0 && S_ISREG(info.st_mode)
               ? info.st_size
               : 0;
  }
  reading->input = input->serial;
  reading->done = StreamTell(input);
  reading->total = size;
  reading->nowNanos = app.lastPumpNanos;
}

bool EncodesStandardInput(const Arguments& args) {
  if (args.mode != kBatchEncode) return false;
  for (const char* file : args.files) {
    if (std::strcmp(file, kStandardInputFile) == 0) return true;
  }
  return false;
}

int RunConsole(const Arguments& args) {
  static ConsoleBackend console;
  console.replaceExisting = args.force;
  console.quiet = args.quiet;
  console.notices = kNotices;
  console.listing = args.mode == kBatchList;
  // Progress on a terminal only, and not into base64 text on that same
  // terminal.
  if (!args.quiet && isatty(STDERR_FILENO) &&
      !(EncodesStandardInput(args) && isatty(STDOUT_FILENO))) {
    console.readProgress = ReadProgress;
    const char* delay = std::getenv(kProgressDelay);
    if (delay != nullptr && delay[0] != '\0') {
      console.progressDelayNanos = std::atoll(delay) * 1'000'000;
    }
  }
  SetBackend(&console);
  InstallBatchStopSignals();
  // A reader of standard output that goes away (| head) makes the write
  // fail with EPIPE, reported as any failed write, rather than end the
  // program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  SetStandardInputName(args.name != nullptr ? args.name : "stdin");
  const int started = RunBatch(GetProgramInstance(), args.mode, args.outputDir,
                               args.files.data(),
                               static_cast<int>(args.files.size()), args.mime);
  console.EndProgressLine();
  if (!started) {
    std::fprintf(stderr, "pelkor: cannot start\n");
    return 1;
  }
  return console.messageCount > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (const int status = ParseArguments(argc, argv, &args, stderr)) {
    return status;
  }
  if (args.help) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (args.version) {
    std::printf("%s\n", kVersionText);
    return 0;
  }
  const char* noUnnamed = std::getenv(kNoUnnamedOutputs);
  if (noUnnamed != nullptr && noUnnamed[0] != '\0') UseUnnamedOutputs(0);
  return args.batch ? RunConsole(args) : RunWindow(argc, argv, args);
}
