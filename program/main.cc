// The program's main: reads the arguments (program/arguments.h), picks the
// backend (the desktop, or the console for --batch), sets up the stop
// signals and runs the window or the batch.
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/console/console_backend.h"
#include "platform/desktop_backend.h"
#include "platform/stop_signals.h"
#include "platform/windows_api.h"
#include "program/arguments.h"
#include "resources/version.h"
#include "shell/batch.h"
#include "util/safe_output.h"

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

int RunConsole(const Arguments& args) {
  static ConsoleBackend console;
  console.replaceExisting = args.force;
  console.listing = args.mode == kBatchList;
  SetBackend(&console);
  InstallBatchStopSignals();
  if (!RunBatch(GetProgramInstance(), args.mode, args.outputDir,
                args.files.data(), static_cast<int>(args.files.size()),
                args.mime)) {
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
