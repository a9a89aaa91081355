// The window program as users start it: the built program with a file on
// its command line, on Qt's offscreen platform, with Auto Decode and Auto
// Close on in its settings, so that it decodes the file into the decode
// output directory and ends by itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Long enough for a run of a few seconds to mean it hangs in a dialog.
constexpr unsigned kHangSeconds = 120;

// Runs the program with args and environment variables env (NAME=VALUE),
// in dir, its output thrown away. Returns its exit status, -1 when it did
// not exit (killed after kHangSeconds).
int RunProgram(const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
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

}  // namespace
