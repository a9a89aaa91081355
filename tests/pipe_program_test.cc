// Batch mode on standard input and output, by running the built program
// with real pipes: "-" encoded to standard output and decoded from a spool,
// round trips byte for byte, a stream far larger than any buffer in fixed
// memory, a reader that goes away, a spool that cannot be made, and
// --quiet. Each test runs in a temporary folder with a settings folder of
// its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// What the program's standard input is: a pipe fed with bytes, with the
// bytes of a file, or with zeros, by a writer process of its own.
struct Input {
  Input(std::string text = "") : bytes(std::move(text)) {}
  std::string bytes;
  std::string file;    // when not empty: its bytes instead
  uint64_t zeros = 0;  // when not 0: that many zero bytes instead
};

// Where its standard output goes.
// kKeptFile: a file, left unread at dir_.File("stdout").
enum class Output { kFile, kKeptFile, kClosedPipe, kFull };

struct Result {
  int status = -1;
  std::string out;  // standard output, for Output::kFile only
  std::string err;
  long maxRssKb = 0;  // the run's peak resident size
};

// Writes what input says to fd, then exits; a reader that goes away ends it.
[[noreturn]] void FeedAndExit(const Input& input, int fd) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<char> buffer(1 << 16);
  auto put = [fd](const char* bytes, size_t size) {
    while (size > 0) {
      const ssize_t n = write(fd, bytes, size);
      if (n <= 0) _exit(0);
      bytes += n;
      size -= static_cast<size_t>(n);
    }
  };
  if (input.zeros != 0) {
    for (uint64_t left = input.zeros; left > 0;) {
      const size_t n = left < buffer.size() ? left : buffer.size();
      put(buffer.data(), n);
      left -= n;
    }
  } else if (!input.file.empty()) {
    const int from = open(input.file.c_str(), O_RDONLY);
    if (from < 0) _exit(1);
    for (ssize_t n; (n = read(from, buffer.data(), buffer.size())) > 0;) {
      put(buffer.data(), static_cast<size_t>(n));
    }
  } else {
    put(input.bytes.data(), input.bytes.size());
  }
  _exit(0);
}

class PipeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Work());
    fs::create_directories(Out());
    fs::create_directories(Spool());
  }

  // Runs the program with args in the work folder, standard input a pipe
  // fed as input says, $TMPDIR the spool folder unless env sets it.
  Result Run(const std::vector<std::string>& args, const Input& input,
             Output output = Output::kFile,
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const std::string outFile = dir_.File("stdout");
    const std::string errFile = dir_.File("stderr");
    int in[2];
    int out[2] = {-1, -1};
    if (pipe(in) != 0) return {};
    const pid_t writer = fork();
    if (writer == 0) {
      close(in[0]);
      FeedAndExit(input, in[1]);
    }
    close(in[1]);
    // Made after the writer, which must not hold its read end.
    if (output == Output::kClosedPipe && pipe(out) != 0) return {};
    if (output == Output::kClosedPipe) close(out[0]);  // no one reads
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(Work().c_str()) != 0) _exit(127);
      setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
      setenv("TMPDIR", Spool().c_str(), 1);
      for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      const int stdoutFd =
          output == Output::kClosedPipe ? out[1]
          : output == Output::kFull
              ? open("/dev/full", O_WRONLY)
              : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (stdoutFd < 0 || err < 0) _exit(127);
      dup2(in[0], 0);
      dup2(stdoutFd, 1);
      dup2(err, 2);
      // As a shell starts it: SIGPIPE as the system has it by default.
      signal(SIGPIPE, SIG_DFL);
      test::ExecProgram(args);
    }
    close(in[0]);
    if (output == Output::kClosedPipe) close(out[1]);
    Result result;
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return result;
    waitpid(writer, nullptr, 0);
    result.status =
        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.maxRssKb = usage.ru_maxrss;
    if (output == Output::kFile) result.out = test::ReadFile(outFile);
    result.err = test::ReadFile(errFile);
    return result;
  }

  std::string Work(const std::string& name = "") const {
    return dir_.File("work/" + name);
  }
  std::string Out(const std::string& name = "") const {
    return dir_.File("out/" + name);
  }
  std::string Spool() const { return dir_.File("spool"); }

  test::TempDir dir_;
};

// Encoding standard input to standard output gives what encoding a file of
// that name gives, byte for byte, and decoding that text from standard
// input gives the bytes back: empty, text, bytes of every value, and sizes
// around a line and a group.
TEST_F(PipeProgramTest, RoundTripThroughPipesIsByteExact) {
  const std::vector<std::pair<std::string, std::string>> kCases = {
      {"empty.bin", ""},
      {"one.bin", "x"},
      {"note.txt", "line one\nline two\n"},
      {"Photo.JPG", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11)},
      {"line.bin", test::RandomBytes(54, 1)},
      {"random.bin", test::RandomBytes(300001, 2)},
  };
  std::set<std::string> inputs;
  for (const auto& [name, bytes] : kCases) {
    SCOPED_TRACE(name);
    test::WriteFile(Work(name), bytes);
    inputs.insert(name);
    ASSERT_EQ(
        Run({"--batch", "--encode", "--output-dir", Out(), name}, {}).status,
        0);
    const std::string base = name.substr(0, name.rfind('.'));
    const std::string onDisk = test::ReadFile(Out(base + ".B64"));
    fs::remove(Out(base + ".B64"));

    const Result encode =
        Run({"--batch", "--encode", "--name", name, "-"}, {bytes});
    EXPECT_EQ(encode.status, 0) << encode.err;
    EXPECT_EQ(encode.err, "");
    EXPECT_EQ(encode.out, onDisk);
    EXPECT_EQ(test::Listing(Work()), inputs) << "no file is made";

    Input text;
    text.bytes = encode.out;
    const Result decode =
        Run({"--batch", "--decode", "--output-dir", Out(), "-"}, text);
    EXPECT_EQ(decode.status, 0) << decode.err;
    EXPECT_EQ(decode.out, "");
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(test::Listing(Out()), std::set<std::string>{folded});
    EXPECT_EQ(test::ReadFile(Out(folded)), bytes);
    fs::remove(Out(folded));
    EXPECT_TRUE(test::Listing(Spool()).empty()) << "the spool has no name";
  }
}

// Without --name standard input is "stdin", in the header and, when
// decoded, in messages and in the name of an attachment named by its data
// alone; with --name, that name. Standard input among files is one more
// FILE; the others go where they always go.
TEST_F(PipeProgramTest, StandardInputGoesByStdinOrItsName) {
  const Result encode = Run({"--batch", "--encode", "-"}, {"abc"});
  EXPECT_EQ(encode.status, 0) << encode.err;
  EXPECT_EQ(encode.out, test::EncodedHeader("stdin") + "YWJj\r\n");

  // A JPEG's Base64 without any header: typed by its first characters.
  const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0rest", 15);
  Input sniffed;
  sniffed.bytes = test::Base64Text(jpeg, 76, "\r\n");
  Result decode =
      Run({"--batch", "--decode", "--output-dir", Out(), "-"}, sniffed);
  EXPECT_EQ(decode.status, 0) << decode.err;
  EXPECT_EQ(test::Listing(Out()), std::set<std::string>{"stdin.jpg"});
  EXPECT_EQ(test::ReadFile(Out("stdin.jpg")), jpeg);
  fs::remove(Out("stdin.jpg"));

  test::WriteFile(Work("a.bin"), "a");
  decode = Run({"--batch", "--decode", "--name", "scan.txt", "--output-dir",
                Out(), "-", "gone.eml"},
               sniffed);
  EXPECT_EQ(decode.status, 1);
  EXPECT_EQ(decode.err, "pelkor: gone.eml: Unable to Open Input File\n");
  EXPECT_EQ(test::Listing(Out()), std::set<std::string>{"scan.jpg"});

  decode = Run({"--batch", "--decode", "--name", "empty.eml", "-"}, {""});
  EXPECT_EQ(decode.status, 1);
  EXPECT_EQ(decode.err, "pelkor: empty.eml: No Data to Decode\n");

  const Result mixed = Run(
      {"--batch", "--encode", "--output-dir", Out(), "a.bin", "-"}, {"xyz"});
  EXPECT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_TRUE(fs::exists(Out("a.B64")));
  EXPECT_EQ(mixed.out, test::EncodedHeader("stdin") + "eHl6\r\n");
}

// A reader that goes away, or a full disk behind standard output: the usual
// write error and exit status 1, not a silent death by SIGPIPE, and no more
// of the input is read than it takes to find out.
TEST_F(PipeProgramTest, FailedWriteToStandardOutputIsAWriteError) {
  Input endless;
  endless.zeros = 1ull << 40;  // far more than the test could wait for
  for (const Output output : {Output::kClosedPipe, Output::kFull}) {
    const Result run = Run({"--batch", "--encode", "-"}, endless, output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pelkor: standard output: Can't Write Output File\n");
  }
}

// The spool's folder cannot take the file: one line says where and why, the
// exit status is 1, and nothing is left.
TEST_F(PipeProgramTest, SpoolThatCannotBeMadeSaysWhy) {
  const std::string gone = dir_.File("no-such-folder");
  const Result run = Run({"--batch", "--decode", "-"}, {"Zm9v\r\n"},
                         Output::kFile, {{"TMPDIR", gone}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pelkor: " + gone +
                         ": Unable to Copy Standard Input to a Temporary "
                         "File: No such file or directory\n");
  EXPECT_TRUE(test::Listing(Work()).empty());
}

// A spool folder that fills up: the same, with the reason, and the folder
// is empty again.
TEST_F(PipeProgramTest, SpoolThatFillsTheDiskSaysSoAndLeavesNothing) {
  test::TmpfsMount tmpfs("size=64k");
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.reason();
  Input mail(test::EncodedHeader("big.bin") +
             test::Base64Text(test::RandomBytes(1 << 20, 6), 72, "\r\n"));
  const Result run = Run({"--batch", "--decode", "--output-dir", Out(), "-"},
                         mail, Output::kFile, {{"TMPDIR", tmpfs.path()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pelkor: " + tmpfs.path() +
                         ": Unable to Copy Standard Input to a Temporary "
                         "File: No space left on device\n");
  EXPECT_TRUE(test::Listing(tmpfs.path()).empty());
  EXPECT_TRUE(test::Listing(Out()).empty());
}

// --quiet leaves out the notice of an input without data, but not the
// errors, and the exit status stays what it was; a pipe on standard error
// never gets a progress line, however soon one is due.
TEST_F(PipeProgramTest, QuietKeepsErrorsAndStatusAndPipesGetNoProgress) {
  test::WriteFile(Work("plain.txt"), "no attachment here\n");
  const std::vector<std::string> args = {"--batch", "--decode", "plain.txt",
                                         "gone.eml"};
  const std::string error = "pelkor: gone.eml: Unable to Open Input File\n";
  Result run = Run(args, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pelkor: plain.txt: No Data to Decode\n" + error);
  std::vector<std::string> quiet = args;
  quiet.insert(quiet.begin() + 1, "--quiet");
  run = Run(quiet, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, error);
  run = Run({"--batch", "--quiet", "--decode", "plain.txt"}, {});
  EXPECT_EQ(run.status, 1) << "a notice left out still counts";
  EXPECT_EQ(run.err, "");

  Input big;
  big.bytes = test::EncodedHeader("big.bin") +
              test::Base64Text(test::RandomBytes(3 << 20, 3), 72, "\r\n");
  run = Run({"--batch", "--decode", "--output-dir", Out(), "-"}, big,
            Output::kFile, {{"PELKOR_PROGRESS_DELAY_MS", "0"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// Standard input through the MIME-structure mode and the listing, and the
// MIME hint a notice that --quiet leaves out, for a mail whose attachments
// follow its text and HTML bodies.
TEST_F(PipeProgramTest, MimeModeListingAndTheHintTakeStandardInputToo) {
  const std::string mail =
      std::string(PELKOR_MAIL_DIR) + "/mailparser__nodemailer.eml";
  Input in;
  in.file = mail;
  Result run =
      Run({"--batch", "--decode", "--mime", "--output-dir", Out(), "-"}, in);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test::Listing(Out()),
            (std::set<std::string>{"image.png", "notes.txt",
                                   "nyan cat \xE2\x9C\x94.gif"}));
  EXPECT_TRUE(test::Listing(Spool()).empty());
  run = Run({"--batch", "--list", "--mime", "--output-dir", Out(), "-"}, in);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "126\timage/png\t" + Out("image-1.png") +
                         "\n29361\timage/gif\t" +
                         Out("nyan cat \xE2\x9C\x94-1.gif") +
                         "\n28\ttext/plain\t" + Out("notes-1.txt") + "\n");

  run = Run({"--batch", "--decode", mail}, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pelkor: " + mail +
                         ": No Data to Decode\npelkor: " + mail +
                         ": 3 attachments in its MIME structure; try --mime\n");
  run = Run({"--batch", "--quiet", "--decode", mail, "gone.eml"}, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pelkor: gone.eml: Unable to Open Input File\n");
}

// A stream far larger than any buffer goes through --encode - and --decode -
// in the memory a tiny one takes: the encoding goes out as it is made, and
// the spool is a file, not memory. This bounds the peak resident size (a
// memory bound, not a timing), as the test of files that size does.
TEST_F(PipeProgramTest, StreamOf200MegabytesGoesThroughInFixedMemory) {
  constexpr uint64_t kSize = 200u * 1024 * 1024;
  constexpr long kMostGrowthKb = 8 * 1024;
  Input tiny;
  tiny.bytes = "xy";
  const Result tinyEncode = Run({"--batch", "--encode", "-"}, tiny);
  ASSERT_EQ(tinyEncode.status, 0) << tinyEncode.err;
  Input tinyText;
  tinyText.bytes = tinyEncode.out;
  const Result tinyDecode =
      Run({"--batch", "--decode", "--output-dir", Out(), "-"}, tinyText);
  ASSERT_EQ(tinyDecode.status, 0) << tinyDecode.err;
  fs::remove(Out("stdin"));

  Input zeros;
  zeros.zeros = kSize;
  const std::string encoded = dir_.File("stdout");
  const Result encode = Run({"--batch", "--encode", "--name", "zeros.bin", "-"},
                            zeros, Output::kKeptFile);
  EXPECT_EQ(encode.status, 0) << encode.err;
  EXPECT_LT(encode.maxRssKb - tinyEncode.maxRssKb, kMostGrowthKb)
      << "peak " << encode.maxRssKb << " kB, a tiny stream's "
      << tinyEncode.maxRssKb << " kB";
  // The encoding stays on disk only, not in the test's memory.
  const std::string text = dir_.File("zeros.B64");
  fs::rename(encoded, text);

  Input back;
  back.file = text;
  const Result decode =
      Run({"--batch", "--decode", "--output-dir", Out(), "-"}, back);
  EXPECT_EQ(decode.status, 0) << decode.err;
  EXPECT_LT(decode.maxRssKb - tinyDecode.maxRssKb, kMostGrowthKb)
      << "peak " << decode.maxRssKb << " kB, a tiny stream's "
      << tinyDecode.maxRssKb << " kB";
  fs::remove(text);
  ASSERT_EQ(fs::file_size(Out("zeros.bin")), kSize);
  const int fd = open(Out("zeros.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<char> buffer(1 << 20);
  uint64_t seen = 0;
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
    for (ssize_t i = 0; i < n; ++i) ASSERT_EQ(buffer[i], 0) << seen + i;
    seen += static_cast<uint64_t>(n);
  }
  close(fd);
  EXPECT_EQ(seen, kSize);
  EXPECT_TRUE(test::Listing(Spool()).empty());
}

}  // namespace
