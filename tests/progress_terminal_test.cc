// The progress line of batch mode, by running the built program on a
// pseudo-terminal as a user's shell would: drawn in place, cleared at the
// end and before every message line, and never with --quiet. The line's
// delay of a second is set to 0 through PELKOR_PROGRESS_DELAY_MS, so the
// line is due at the first pump of any body and no assertion depends on
// how fast the machine is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

constexpr char kClearLine[] = "\r\033[K";

struct Result {
  int status = -1;
  std::string terminal;  // all the program wrote there
};

class ProgressTerminalTest : public ::testing::Test {
 protected:
  // Runs the program with args in dir_, its standard error (and input and
  // output) the pseudo-terminal, and reads it to the end.
  Result RunOnTerminal(const std::vector<std::string>& args) {
    Result result;
    int master = -1;
    struct winsize size {};
    size.ws_col = 100;
    size.ws_row = 24;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return result;
    if (pid == 0) {
      if (chdir(dir_.path().c_str()) != 0) _exit(127);
      setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
      setenv("PELKOR_PROGRESS_DELAY_MS", "0", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      test::ExecProgram(args);
    }
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        result.terminal.append(buffer, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // EIO once the program has ended and closed its side
      }
    }
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      result.status = WEXITSTATUS(status);
    }
    return result;
  }

  test::TempDir dir_;
};

// In both decode modes: the MIME-structure mode's engine reads the file
// itself, and its line counts the bodies' bytes.
TEST_F(ProgressTerminalTest, LineIsDrawnInPlaceAndClearedBeforeMessages) {
  const std::string bytes = test::RandomBytes(3 << 20, 7);
  test::WriteFile(
      dir_.File("big.B64"),
      test::EncodedHeader("big.bin") + test::Base64Text(bytes, 72, "\r\n"));
  for (const char* mode : {"--no-mime", "--mime"}) {
    SCOPED_TRACE(mode);
    const Result run =
        RunOnTerminal({"--batch", "--decode", mode, "--force", "--output-dir",
                       dir_.path(), "big.B64", "gone"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(test::ReadFile(dir_.File("big.bin")), bytes);
    const std::string& out = run.terminal;
    const size_t first = out.find("\rdecoding big.B64  ");
    ASSERT_NE(first, std::string::npos) << out;
    // Percent, bytes of the size, and a rate, then the rest of the line
    // cleared.
    const size_t end = out.find("\033[K", first);
    ASSERT_NE(end, std::string::npos);
    const std::string line = out.substr(first + 1, end - first - 1);
    EXPECT_NE(line.find("% "), std::string::npos) << line;
    // The mail is the 3 MiB in Base64 and a header.
    EXPECT_NE(line.find(" of 4.1 MiB  "), std::string::npos) << line;
    EXPECT_NE(line.find("/s"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // The message comes on a line of its own: the progress line was cleared
    // first, and nothing of it follows.
    const std::string message =
        std::string(kClearLine) + "pelkor: gone: Unable to Open Input File";
    const size_t at = out.find(message);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("decoding", at), std::string::npos) << out;
    EXPECT_EQ(out.rfind("\rdecoding"), out.rfind("\rdecoding", at));
  }
}

TEST_F(ProgressTerminalTest, QuietShowsNoLineAndSmallInputsNone) {
  const std::string bytes = test::RandomBytes(3 << 20, 8);
  test::WriteFile(dir_.File("big.bin"), bytes);
  Result run = RunOnTerminal({"--batch", "--quiet", "--encode", "--output-dir",
                              dir_.path(), "big.bin"});
  EXPECT_EQ(run.status, 0) << run.terminal;
  EXPECT_EQ(run.terminal, "");
  // A body too short for the codec to pump shows nothing either.
  test::WriteFile(dir_.File("small.bin"), "small");
  run = RunOnTerminal(
      {"--batch", "--encode", "--output-dir", dir_.path(), "small.bin"});
  EXPECT_EQ(run.status, 0) << run.terminal;
  EXPECT_EQ(run.terminal, "");
  // Without --quiet the big one shows its line, and clears it.
  run = RunOnTerminal({"--batch", "--encode", "--force", "--output-dir",
                       dir_.path(), "big.bin"});
  EXPECT_EQ(run.status, 0) << run.terminal;
  EXPECT_EQ(run.terminal.rfind("\rencoding big.bin  ", 0), 0u) << run.terminal;
  const std::string clear = kClearLine;
  ASSERT_GE(run.terminal.size(), clear.size());
  EXPECT_EQ(run.terminal.substr(run.terminal.size() - clear.size()), clear);
}

}  // namespace
