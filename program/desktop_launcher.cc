// The desktop entry of the program that users run: it starts the window
// program, the same program built with the Qt backend, in its place. So
// batch mode (and --help, --version) never loads Qt and its fifty-odd
// libraries, which take more memory and start-up time than a whole batch
// decode of a small file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop_backend.h"
#include "util/program_dir.h"

namespace {

// The window program's name, and where an installed one lies relative to
// the folder of this program (a build tree has both in one folder).
constexpr char kWindowProgram[] = "pelkor-desktop";
#ifndef PELKOR_WINDOW_PROGRAM_FROM_BINDIR
#define PELKOR_WINDOW_PROGRAM_FROM_BINDIR "../libexec"
#endif

}  // namespace

// Replaces this process by the window program with the same arguments. It
// returns only when that cannot be run, after saying why; the caller then
// reports that there is no desktop. Whether there is a display is the
// window program's to find out.
Backend* CreateDesktopBackend(int&, char** argv) {
  const std::string dir = ProgramDir();
  if (dir.empty()) {
    std::fprintf(stderr, "pelkor: cannot find the window program: %s\n",
                 std::strerror(errno));
    return nullptr;
  }
  const std::string candidates[] = {
      dir + "/" + kWindowProgram,
      dir + "/" PELKOR_WINDOW_PROGRAM_FROM_BINDIR "/" + kWindowProgram,
  };
  for (const std::string& program : candidates) {
    if (access(program.c_str(), X_OK) != 0) continue;
    execv(program.c_str(), argv);
    std::fprintf(stderr, "pelkor: cannot run %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return nullptr;
  }
  std::fprintf(stderr, "pelkor: the window program %s is not installed\n",
               candidates[1].c_str());
  return nullptr;
}
