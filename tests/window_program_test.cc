// The window program as users start it: the built program with a file on
// its command line, on Qt's offscreen platform, with Auto Decode and Auto
// Close on in its settings, so that it decodes the file into the decode
// output directory and ends by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Long enough for a run of a few seconds to mean it hangs in a dialog.
constexpr unsigned kHangSeconds = 120;

// Runs the program with args and environment variables env (NAME=VALUE),
// in dir, its standard error in errors when one is named. Returns its exit
// status, -1 when it did not exit (killed after kHangSeconds).
int RunProgram(const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir,
               const std::string& errors = "") {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (!errors.empty()) {
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
    }
    // Only what env names: the test's own display or platform must not leak
    // in.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    for (const std::string& setting : env) {
      putenv(const_cast<char*>(setting.c_str()));
    }
    std::vector<char*> argv{const_cast<char*>(PELKOR_PROGRAM)};
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    alarm(kHangSeconds);  // kept across exec: a hung window dies
    execv(PELKOR_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowProgramTest, DecodesTheFileOnItsCommandLineAndCloses) {
  if (!PELKOR_PROGRAM_HAS_WINDOW) GTEST_SKIP() << "built without Qt";
  test::TempDir dir;
  const std::string config = dir.File("config");
  const std::string out = dir.File("out");
  const std::string work = dir.File("work");
  for (const std::string& folder : {config + "/pelkor", out, work}) {
    std::filesystem::create_directories(folder);
  }
  test::WriteFile(config + "/pelkor/pelkor.ini",
                  "[Options]\nautodecode=1\nautoclose=1\n"
                  "[Directories]\ndoutputdir=" +
                      out + "\n");
  // Several buffers of input, so the window is pumped and repainted.
  const std::string data = test::RandomBytes(300000, 7);
  test::WriteFile(work + "/data.bin", data);
  // In a sanitizer build, the leaks of the libraries below Qt are not ours.
  const std::vector<std::string> env{
      "XDG_CONFIG_HOME=" + config, "QT_QPA_PLATFORM=offscreen",
      "LSAN_OPTIONS=suppressions=" PELKOR_SOURCE_DIR
      "/tests/window_program.supp"};
  ASSERT_EQ(
      RunProgram({"--batch", "--encode", "--output-dir", work, "data.bin"}, env,
                 work),
      0);

  EXPECT_EQ(RunProgram({"data.B64"}, env, work), 0);
  ASSERT_TRUE(test::FileExists(out + "/data.bin"));
  EXPECT_TRUE(test::ReadFile(out + "/data.bin") == data);
}

// 1 when something listens on the local socket of X display :number, in
// the file system or in the abstract namespace (/proc/net/unix lists both).
bool XDisplayListens(int number) {
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  if (test::FileExists(socket)) return true;
  std::ifstream sockets("/proc/net/unix");
  std::string line;
  while (std::getline(sockets, line)) {
    const size_t at = line.find(socket);
    if (at != std::string::npos && at + socket.size() == line.size()) {
      return true;
    }
  }
  return false;
}

// Found by starting the window where a display was named but nothing
// answered: Qt aborted (exit 134) with its own lines. The program asks
// first and says so in one line.
TEST(WindowProgramTest, ADisplayThatDoesNotAnswerIsOneLineAndStatusOne) {
  if (!PELKOR_PROGRAM_HAS_WINDOW) GTEST_SKIP() << "built without Qt";
  if (XDisplayListens(99)) GTEST_SKIP() << "an X server listens on :99";
  test::TempDir dir;
  const std::string errors = dir.File("errors");
  const std::string runtime = dir.File("runtime");  // no Wayland socket
  std::filesystem::create_directories(runtime);
  const struct {
    const char* label;
    std::vector<std::string> env;
    std::string line;
  } kCases[] = {
      {"X", {"DISPLAY=:99"}, "pelkor: cannot open display :99\n"},
      {"X through QT_QPA_PLATFORM",
       {"DISPLAY=:99", "QT_QPA_PLATFORM=xcb"},
       "pelkor: cannot open display :99\n"},
      {"Wayland",
       {"WAYLAND_DISPLAY=wayland-99", "XDG_RUNTIME_DIR=" + runtime},
       "pelkor: cannot open Wayland display wayland-99\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> env = c.env;
    env.push_back("XDG_CONFIG_HOME=" + dir.File("config"));
    EXPECT_EQ(RunProgram({}, env, dir.path(), errors), 1);
    EXPECT_EQ(test::ReadFile(errors), c.line);
  }
}

}  // namespace
