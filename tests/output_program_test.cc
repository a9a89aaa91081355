// The built program's outputs as files on disk, in batch mode, both ways an
// output is written (an unnamed file, and the hidden file of a file system
// without them, forced by PELKOR_NO_O_TMPFILE): a signal in the middle of a
// large decode or encode, links planted at an output's name, a FIFO as the
// output, and the modes of new and replaced files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kNoUnnamed[] = "PELKOR_NO_O_TMPFILE=1";
// The size of the attachment or file interrupted: many stream buffers.
constexpr size_t kLargeSize = 16 << 20;
constexpr size_t kSmallSize = 1000;
// What may still wait in the program's buffers when it is interrupted.
constexpr long long kBuffered = 2 * 65536;
// How long the test waits for the program to reach a point before it fails.
constexpr auto kPatience = std::chrono::seconds(60);

// The names in folder that begin with a dot: hidden files being written.
std::vector<std::string> HiddenIn(const std::string& folder) {
  std::vector<std::string> hidden;
  for (const std::string& name : test::Listing(folder)) {
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

// Writes all of bytes to fd (a pipe the program reads).
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::string AttachmentPart(const std::string& name, const std::string& body) {
  return "--b\r\nContent-Type: application/octet-stream; name=\"" + name +
         "\"\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         name + "\"\r\n\r\n" + body;
}

class OutputProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"work", "out", "config"}) {
      fs::create_directories(dir_.File(folder));
    }
    // A pipe whose reader has gone must not end the test.
    previousPipeAction_ = signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override { signal(SIGPIPE, previousPipeAction_); }

  std::string Work(const std::string& name) const {
    return dir_.File("work/" + name);
  }
  std::string Out(const std::string& name = "") const {
    return dir_.File("out/" + name);
  }
  std::string Errors() const { return test::ReadFile(dir_.File("stderr")); }

  // Starts the program with args in work/, its settings folder config/,
  // the umask mask and the environment additions env. With input, its
  // standard input is a pipe whose write end *input gets.
  pid_t Start(const std::vector<std::string>& args,
              const std::vector<std::string>& env = {}, mode_t mask = 022,
              int* input = nullptr) {
    int pipeEnds[2] = {-1, -1};
    if (input != nullptr && pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    const std::string config = dir_.File("config");
    const std::string errors = dir_.File("stderr");
    const std::string work = dir_.File("work");
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work.c_str()) != 0) _exit(127);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("QT_QPA_PLATFORM");
      unsetenv("PELKOR_NO_O_TMPFILE");
      for (const std::string& setting : env) {
        putenv(const_cast<char*>(setting.c_str()));
      }
      umask(mask);
      // The signals as a shell hands them to a program it starts.
      for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      const int in =
          input != nullptr ? pipeEnds[0] : open("/dev/null", O_RDONLY);
      const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int out = open("/dev/null", O_WRONLY);
      if (in < 0 || err < 0 || out < 0) _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(PELKOR_PROGRAM)};
      for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
      }
      argv.push_back(nullptr);
      execv(PELKOR_PROGRAM, argv.data());
      _exit(127);
    }
    if (input != nullptr) {
      close(pipeEnds[0]);
      *input = pipeEnds[1];
    }
    return pid;
  }

  // The raw status of pid once it ends.
  static int Wait(pid_t pid) {
    int status = -1;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return status;
  }

  // Runs the program to its end; its exit status, -1 when it did not exit.
  int Run(const std::vector<std::string>& args,
          const std::vector<std::string>& env = {}, mode_t mask = 022) {
    const int status = Wait(Start(args, env, mask));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits until pid has written at least bytes. false when it ended first
  // or took too long.
  static bool WaitForWritten(pid_t pid, long long bytes) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      const long long written = test::BytesWrittenBy(pid);
      if (written >= bytes) return true;
      if (written < 0 || std::chrono::steady_clock::now() > giveUp) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  test::TempDir dir_;
  void (*previousPipeAction_)(int) = SIG_DFL;
};

// --- A signal in the middle ---

enum class Session { kDecode, kEncode };

struct Interrupt {
  Session session;
  int percent;  // of the large file, fed to the program before the signal
  int signal;
  bool unnamed;
};

void PrintTo(const Interrupt& c, std::ostream* out) {
  *out << (c.session == Session::kDecode ? "decode" : "encode") << " at "
       << c.percent << "% by SIG" << sigabbrev_np(c.signal)
       << (c.unnamed ? ", unnamed" : ", hidden");
}

std::string InterruptName(const testing::TestParamInfo<Interrupt>& info) {
  const Interrupt& c = info.param;
  return std::string(c.session == Session::kDecode ? "Decode" : "Encode") +
         std::to_string(c.percent) + "_" + sigabbrev_np(c.signal) + "_" +
         (c.unnamed ? "Unnamed" : "Hidden");
}

class InterruptTest : public OutputProgramTest,
                      public testing::WithParamInterface<Interrupt> {};

// The program reads the large file from a pipe, so the test knows how far it
// has got: it feeds the given part, waits until the program has written what
// that part makes, and sends the signal while it waits for more. A small file
// finished before stays whole; of the large one there is nothing left, under
// its name or beside it; the program says so in one line and ends by the
// signal (a shell shows 128 + its number: 130, 143, 129).
TEST_P(InterruptTest, LeavesNoPartOfTheFileAndKeepsTheOneBefore) {
  const Interrupt& c = GetParam();
  const std::string small = test::RandomBytes(kSmallSize, 1);
  const std::string large = test::RandomBytes(kLargeSize, 2);
  const size_t fed = kLargeSize / 100 * static_cast<size_t>(c.percent);
  std::vector<std::string> args{"--batch", "--output-dir", Out()};
  std::string before;  // what the program is given before the large file
  std::string part;    // the part of it fed
  long long expected;  // what the program has written by then, buffers less
  std::string kept;    // the finished file, and its name
  std::string keptName;
  if (c.session == Session::kDecode) {
    args.insert(args.end(), {"--decode", "/dev/stdin"});
    before =
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\""
        "\r\n\r\n" +
        AttachmentPart("a.bin", test::Base64Text(small, 76, "\r\n")) +
        AttachmentPart("big.bin", "");
    // Whole lines of 76 characters: 57 bytes each.
    part = test::Base64Text(large.substr(0, fed / 57 * 57), 76, "\r\n");
    expected = static_cast<long long>(kSmallSize + fed) - kBuffered;
    kept = small;
    keptName = "a.bin";
  } else {
    test::WriteFile(Work("small.bin"), small);
    args.insert(args.end(), {"--encode", "small.bin", "/dev/stdin"});
    part = large.substr(0, fed);
    kept =
        test::EncodedHeader("small.bin") + test::Base64Text(small, 72, "\r\n");
    // 4 characters for 3 bytes, CR LF after 72.
    expected =
        static_cast<long long>(kept.size() + fed / 3 * 4 * 74 / 72) - kBuffered;
    keptName = "small.B64";
  }
  std::vector<std::string> env;
  if (!c.unnamed) env.push_back(kNoUnnamed);
  int input = -1;
  const pid_t pid = Start(args, env, 022, &input);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WriteAll(input, before + part));
  ASSERT_TRUE(WaitForWritten(pid, std::max(expected, 1LL)));
  // The large file is on its way: under no name, or under a hidden one.
  const std::vector<std::string> hidden = HiddenIn(Out());
  EXPECT_EQ(hidden.size(), c.unnamed ? 0u : 1u);
  EXPECT_EQ(test::Listing(Out()).size(), 1 + hidden.size());

  ASSERT_EQ(kill(pid, c.signal), 0);
  const int status = Wait(pid);
  close(input);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
  EXPECT_EQ(Errors(), std::string("pelkor: stopped by SIG") +
                          sigabbrev_np(c.signal) + "\n");
  EXPECT_EQ(test::Listing(Out()), std::set<std::string>{keptName});
  EXPECT_TRUE(test::ReadFile(Out(keptName)) == kept);
}

INSTANTIATE_TEST_SUITE_P(
    Points, InterruptTest,
    testing::Values(Interrupt{Session::kDecode, 10, SIGINT, true},
                    Interrupt{Session::kDecode, 50, SIGTERM, true},
                    Interrupt{Session::kDecode, 99, SIGHUP, true},
                    Interrupt{Session::kDecode, 10, SIGTERM, false},
                    Interrupt{Session::kDecode, 50, SIGHUP, false},
                    Interrupt{Session::kDecode, 99, SIGINT, false},
                    Interrupt{Session::kEncode, 10, SIGHUP, true},
                    Interrupt{Session::kEncode, 50, SIGINT, true},
                    Interrupt{Session::kEncode, 99, SIGTERM, true},
                    Interrupt{Session::kEncode, 10, SIGINT, false},
                    Interrupt{Session::kEncode, 50, SIGTERM, false},
                    Interrupt{Session::kEncode, 99, SIGHUP, false}),
    InterruptName);

// An unnamed file goes with the program even when nothing can clean up.
TEST_F(OutputProgramTest, AnUnnamedFileGoesEvenOnSigkill) {
  const std::string large = test::RandomBytes(kLargeSize, 3);
  int input = -1;
  const pid_t pid =
      Start({"--batch", "--encode", "--output-dir", Out(), "/dev/stdin"}, {},
            022, &input);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WriteAll(input, large.substr(0, kLargeSize / 2)));
  ASSERT_TRUE(WaitForWritten(pid, kLargeSize / 2));
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  const int status = Wait(pid);
  close(input);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(test::Listing(Out()).empty());
}

// --- Links, FIFOs, modes ---

std::string SampleMail() {
  return std::string(PELKOR_SOURCE_DIR) +
         "/resources/samples/two-attachments.eml";
}

// A link planted at an attachment's name, with --force or with Auto Decode
// (which both replace what is there): the link is replaced by the file, and
// the file it led to, outside the output folder, is untouched.
TEST_F(OutputProgramTest, APlantedLinkIsReplacedAndItsTargetUntouched) {
  const std::string victim = dir_.File("victim");
  for (const bool autoDecode : {false, true}) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(autoDecode ? "Auto Decode" : "--force") +
                   (unnamed ? ", unnamed" : ", hidden"));
      fs::remove_all(Out());
      fs::create_directories(Out());
      test::WriteFile(victim, "not to be written\n");
      ASSERT_EQ(symlink("../victim", Out("notes.txt").c_str()), 0);
      fs::create_directories(dir_.File("config/pelkor"));
      test::WriteFile(dir_.File("config/pelkor/pelkor.ini"),
                      autoDecode ? "[Options]\nautodecode=1\n" : "");
      std::vector<std::string> args{"--batch", "--decode", "--output-dir",
                                    Out(), SampleMail()};
      if (!autoDecode) args.insert(args.begin() + 2, "--force");
      EXPECT_EQ(Run(args, unnamed ? std::vector<std::string>{}
                                  : std::vector<std::string>{kNoUnnamed}),
                0)
          << Errors();
      EXPECT_FALSE(fs::is_symlink(Out("notes.txt")));
      EXPECT_EQ(
          test::ReadFile(Out("notes.txt")).rfind("Pelkor sample notes", 0), 0u);
      EXPECT_EQ(test::ReadFile(victim), "not to be written\n");
      EXPECT_EQ(test::Listing(Out()),
                (std::set<std::string>{"notes.txt", "dot.gif"}));
    }
  }
}

TEST_F(OutputProgramTest, AFifoAsTheOutputIsWrittenIntoAndStays) {
  const std::string fifo = Out("notes.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Run({"--batch", "--decode", "--force", "--output-dir", Out(),
                 SampleMail()}),
            0)
      << Errors();
  char bytes[512] = {};
  EXPECT_EQ(read(reader, bytes, sizeof bytes), 200);
  EXPECT_EQ(std::string(bytes).rfind("Pelkor sample notes", 0), 0u);
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(test::Listing(Out()),
            (std::set<std::string>{"notes.txt", "dot.gif"}));
}

// New files get 0666 less the umask; a replaced file keeps its own mode.
TEST_F(OutputProgramTest, ModesUnderUmask022And077) {
  test::WriteFile(Work("small.bin"), "xyz");
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask
                                      << (unnamed ? " unnamed" : " hidden"));
      const std::vector<std::string> env =
          unnamed ? std::vector<std::string>{}
                  : std::vector<std::string>{kNoUnnamed};
      fs::remove_all(Out());
      fs::create_directories(Out());
      ASSERT_EQ(
          Run({"--batch", "--decode", "--output-dir", Out(), SampleMail()}, env,
              mask),
          0)
          << Errors();
      ASSERT_EQ(Run({"--batch", "--encode", "--output-dir", Out(), "small.bin"},
                    env, mask),
                0)
          << Errors();
      for (const char* name : {"notes.txt", "dot.gif", "small.B64"}) {
        EXPECT_EQ(ModeOf(Out(name)), 0666 & ~mask) << name;
      }
      chmod(Out("notes.txt").c_str(), 0640);
      chmod(Out("small.B64").c_str(), 0604);
      ASSERT_EQ(Run({"--batch", "--decode", "--force", "--output-dir", Out(),
                     SampleMail()},
                    env, mask),
                0);
      ASSERT_EQ(Run({"--batch", "--encode", "--output-dir", Out(), "small.bin"},
                    env, mask),
                0);
      EXPECT_EQ(ModeOf(Out("notes.txt")), 0640u);
      EXPECT_EQ(ModeOf(Out("small.B64")), 0604u);
      EXPECT_EQ(test::Listing(Out()),
                (std::set<std::string>{"notes.txt", "dot.gif", "small.B64"}));
    }
  }
}

}  // namespace
