// The window program as users start it: the built program with a file on
// its command line, on Qt's offscreen platform, with Auto Decode and Auto
// Close on in its settings, so that it decodes the file into the decode
// output directory and ends by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace {

// Long enough for a run of a few seconds to mean it hangs in a dialog.
constexpr unsigned kHangSeconds = 120;

// Starts the program with args and environment variables env (NAME=VALUE),
// in dir, its standard error in errors when one is named. Returns its pid.
pid_t StartProgram(const std::vector<std::string>& args,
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
    // The stop signals as a desktop hands them to a program it starts.
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    execv(PELKOR_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status of pid once it ends, -1 when it did not exit (killed by a
// signal, or after kHangSeconds).
int WaitForProgram(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program to its end (see StartProgram); its exit status.
int RunProgram(const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir,
               const std::string& errors = "") {
  return WaitForProgram(StartProgram(args, env, dir, errors));
}

// The folders of a run of the window program in a fresh temporary folder
// (its settings, an output folder, the folder it runs in), its settings
// file with options and the output folder as doutputdir, and the
// environment it runs with, on Qt's offscreen platform.
struct WindowRun {
  explicit WindowRun(const std::string& options)
      : config(dir.File("config")),
        out(dir.File("out")),
        work(dir.File("work")) {
    for (const std::string& folder : {config + "/pelkor", out, work}) {
      std::filesystem::create_directories(folder);
    }
    test::WriteFile(
        config + "/pelkor/pelkor.ini",
        "[Options]\n" + options + "[Directories]\ndoutputdir=" + out + "\n");
  }

  test::TempDir dir;
  const std::string config;
  const std::string out;
  const std::string work;
  // In a sanitizer build, the leaks of the libraries below Qt are not ours.
  const std::vector<std::string> env{
      "XDG_CONFIG_HOME=" + config, "QT_QPA_PLATFORM=offscreen",
      "LSAN_OPTIONS=suppressions=" PELKOR_SOURCE_DIR
      "/tests/window_program.supp"};
};

TEST(WindowProgramTest, DecodesTheFileOnItsCommandLineAndCloses) {
  if (!PELKOR_PROGRAM_HAS_WINDOW) GTEST_SKIP() << "built without Qt";
  const WindowRun run("autodecode=1\nautoclose=1\n");
  const std::string& out = run.out;
  const std::string& work = run.work;
  const std::vector<std::string>& env = run.env;
  // Several buffers of input, so the window is pumped and repainted.
  const std::string data = test::RandomBytes(300000, 7);
  test::WriteFile(work + "/data.bin", data);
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

// 1 when pid has been asleep (state S) at every look for about 300 ms: it
// waits for its user.
bool AsleepForAWhile(pid_t pid) {
  int asleep = 0;
  for (int look = 0; look < 20000 && asleep < 300; ++look) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    asleep = line.compare(close + 2, 1, "S") == 0 ? asleep + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return asleep >= 300;
}

// SIGTERM, as a session manager sends it at logout, to the window program:
// in the middle of a decode it does what the close button does (the session
// stops, the file it was writing is gone, the one before stays, status 0);
// while a message box waits for an answer, the box is cancelled and the
// program ends just as well.
TEST(WindowProgramTest, SigtermEndsASessionOrAMessageBoxAsTheCloseButton) {
  if (!PELKOR_PROGRAM_HAS_WINDOW) GTEST_SKIP() << "built without Qt";
  const WindowRun run("autodecode=1\n");
  const std::string& out = run.out;
  const std::string& work = run.work;
  const std::string small = test::RandomBytes(1000, 8);
  // Long enough to take a good while in the window: the signal comes when
  // an eighth of it is written.
  constexpr size_t kLarge = 48 << 20;
  std::string mail =
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>{"a.bin", small},
        {"big.bin", std::string(kLarge, '\0')}}) {
    mail += "--b\r\nContent-Type: application/octet-stream; name=\"" + name +
            "\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"" +
            name + "\"\r\n\r\n" + test::Base64Text(bytes, 76, "\r\n");
  }
  test::WriteFile(work + "/mail.txt", mail + "--b--\r\n");
  mail.clear();
  test::WriteFile(work + "/nothing.txt", "no attachment here\r\n");

  pid_t pid = StartProgram({"mail.txt"}, run.env, work);
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (test::BytesWrittenBy(pid) <
             static_cast<long long>(small.size() + kLarge / 8) &&
         test::BytesWrittenBy(pid) >= 0 &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForProgram(pid), 0);
  EXPECT_EQ(test::Listing(out), std::set<std::string>{"a.bin"});
  EXPECT_TRUE(test::ReadFile(out + "/a.bin") == small);

  // "No Data to Decode" waits for its OK.
  pid = StartProgram({"nothing.txt"}, run.env, work);
  EXPECT_TRUE(AsleepForAWhile(pid));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForProgram(pid), 0);

  // A session waiting for a FIFO's writer to write reaches no pump: the
  // first SIGTERM is noted, a second one ends the program at once.
  const std::string fifo = work + "/waiting.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR);  // a writer that never writes
  ASSERT_GE(writer, 0);
  pid = StartProgram({"waiting.txt"}, run.env, work);
  EXPECT_TRUE(AsleepForAWhile(pid));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_TRUE(AsleepForAWhile(pid)) << "still waiting after the first";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  close(writer);
  EXPECT_EQ(test::Listing(out), std::set<std::string>{"a.bin"});
}

}  // namespace
