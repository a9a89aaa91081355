// Batch mode, by running the built program on real files: what it writes,
// its lines on standard error and its exit status. Each test runs in a
// temporary folder with a settings folder of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decode/mime/mime_test_support.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A multipart mail whose attachments are named by names, holding bodies.
std::string Mail(const std::vector<std::string>& names,
                 const std::vector<std::string>& bodies) {
  std::string mail =
      "From: a@example.org\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n";
  for (size_t i = 0; i < names.size(); ++i) {
    mail += "--XX\r\nContent-Type: application/octet-stream; name=\"" +
            names[i] +
            "\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"" +
            names[i] + "\"\r\n\r\n" + test::Base64Text(bodies[i], 76, "\r\n");
  }
  return mail + "--XX--\r\n";
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
  long maxRssKb = 0;  // the run's peak resident size
};

class BatchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "pelkor_batch_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern);
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program with args in dir_/work, with its own settings folder.
  Result Run(const std::vector<std::string>& args) {
    const fs::path outFile = dir_ / "stdout";
    const fs::path errFile = dir_ / "stderr";
    const std::string config = (dir_ / "config").string();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir((dir_ / "work").c_str()) != 0) _exit(127);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("QT_QPA_PLATFORM");
      const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0) _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program_.c_str()));
      for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
      }
      argv.push_back(nullptr);
      execv(program_.c_str(), argv.data());
      _exit(127);
    }
    Result result;
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.maxRssKb = usage.ru_maxrss;
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
  }

  std::string Work(const std::string& name) const {
    return (dir_ / "work" / name).string();
  }
  std::string Out(const std::string& name) const {
    return (dir_ / "out" / name).string();
  }
  std::set<std::string> OutNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
  std::string program_ = PELKOR_PROGRAM;  // the program Run runs
};

TEST_F(BatchProgramTest, EncodesAFileByteForByte) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<char>(i * 7));
  WriteFile(Work("Photo.JPG"), bytes);
  const Result run = Run({"--batch", "--output-dir", Out(""), "Photo.JPG"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(Out("Photo.B64")),
            "Mime-Version: 1.0\r\n"
            "Content-Type: image/jpeg; name=\"photo.jpg\"\r\n"
            "Content-Transfer-Encoding: Base64\r\n"
            "Content-Disposition: attachment; filename=\"photo.jpg\"\r\n"
            "\r\n" +
                test::Base64Text(bytes, 72, "\r\n"));
  EXPECT_FALSE(fs::exists(dir_ / "config")) << "no setting is written";
}

TEST_F(BatchProgramTest, EncodeOptionEncodesATextFileAndItDecodesBack) {
  const std::string text = "line one\nline two\n";
  WriteFile(Work("note.txt"), text);
  Result run = Run({"--batch", "--encode", "note.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  // No output directory set: Encode As proposes the current directory.
  const std::string encoded = ReadFile(Work("note.B64"));
  EXPECT_EQ(encoded.rfind("Mime-Version: 1.0\r\n", 0), 0u) << encoded;
  run = Run({"--batch", "--output-dir", Out(""), Work("note.B64")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(Out("note.txt")), text);
}

TEST_F(BatchProgramTest, DecodeOptionDecodesSavedMailIntoTheOutputDirectory) {
  WriteFile(Work("letter.eml"),
            Mail({"a.bin", "b.txt"}, {std::string("\0\1\2\3", 4), "bee\n"}));
  const Result run =
      Run({"--batch", "--decode", "--output-dir", Out(""), "letter.eml"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(OutNames(), (std::set<std::string>{"a.bin", "b.txt"}));
  EXPECT_EQ(ReadFile(Out("a.bin")), std::string("\0\1\2\3", 4));
  EXPECT_EQ(ReadFile(Out("b.txt")), "bee\n");
  EXPECT_FALSE(fs::exists(Work("a.bin")));
}

TEST_F(BatchProgramTest, SameNameTwiceGetsAFreeNameOrIsReplacedWithForce) {
  WriteFile(Work("twice.eml"),
            Mail({"same.txt", "same.txt"}, {"first\n", "second\n"}));
  Result run =
      Run({"--batch", "--decode", "--output-dir", Out(""), "twice.eml"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(Out("same.txt")), "first\n");
  EXPECT_EQ(ReadFile(Out("same-1.txt")), "second\n");
  run = Run({"--batch", "--decode", "--output-dir", Out(""), "twice.eml"});
  EXPECT_EQ(ReadFile(Out("same-2.txt")), "first\n");
  EXPECT_EQ(ReadFile(Out("same-3.txt")), "second\n");

  fs::remove_all(dir_ / "out");
  fs::create_directories(dir_ / "out");
  run = Run(
      {"--batch", "--decode", "--force", "--output-dir", Out(""), "twice.eml"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(OutNames(), std::set<std::string>{"same.txt"});
  EXPECT_EQ(ReadFile(Out("same.txt")), "second\n");
}

TEST_F(BatchProgramTest, SettingsApplyButAutoCloseDoesNotEndTheBatch) {
  WriteFile(dir_ / "config/pelkor/pelkor.ini",
            "[Options]\nautoclose=1\nautodecode=1\n"
            "[Directories]\ndoutputdir=" +
                Out("") + "\n");
  const std::string ini = ReadFile(dir_ / "config/pelkor/pelkor.ini");
  WriteFile(Work("one.b64"), Mail({"one.bin"}, {"1"}));
  WriteFile(Work("two.b64"), Mail({"two.bin"}, {"2"}));
  WriteFile(Out("two.bin"), "old");
  const Result run = Run({"--batch", "one.b64", "two.b64"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(Out("one.bin")), "1");
  // autodecode saves without a dialog, so an existing file is replaced.
  EXPECT_EQ(ReadFile(Out("two.bin")), "2");
  EXPECT_EQ(ReadFile(dir_ / "config/pelkor/pelkor.ini"), ini);
}

TEST_F(BatchProgramTest, MissingInputIsOneLineAndExitStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::string gone = Work("gone.txt");
  const Case kCases[] = {
      {{"--batch", gone}, "pelkor: " + gone + ": Unable to Open Input File\n"},
      {{"--batch", "--encode", gone},
       "pelkor: " + gone + ": Can't Open Input File\n"},
      {{"--batch", "--decode", Work("gone.jpg")},
       "pelkor: " + Work("gone.jpg") + ": Unable to Open Input File\n"},
  };
  for (const Case& c : kCases) {
    const Result run = Run(c.args);
    EXPECT_EQ(run.status, 1) << c.line;
    EXPECT_EQ(run.err, c.line);
  }
}

// Found checking what an encode accepts: --encode /dev/zero wrote until the
// disk was full. A character or block device is refused at once; standard
// input, here /dev/null and so a character device too, and a FIFO are not.
TEST_F(BatchProgramTest, DevicesAreRefusedButStandardInputIsEncoded) {
  const Result zero = Run({"--batch", "--encode", "--output-dir", Out(""),
                           "/dev/zero", "/dev/urandom"});
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.err,
            "pelkor: /dev/zero: Can't Open Input File\n"
            "pelkor: /dev/urandom: Can't Open Input File\n");
  EXPECT_TRUE(OutNames().empty());
  const Result input =
      Run({"--batch", "--encode", "--output-dir", Out(""), "/dev/stdin"});
  EXPECT_EQ(input.status, 0) << input.err;
  EXPECT_EQ(OutNames(), std::set<std::string>{"stdin.B64"});
}

TEST_F(BatchProgramTest, OneFailureDoesNotStopTheOthers) {
  WriteFile(Work("a.bin"), "a");
  const Result run =
      Run({"--batch", "--output-dir", Out(""), "gone.jpg", "a.bin"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(fs::exists(Out("a.B64")));
}

TEST_F(BatchProgramTest, BadUsageExitsTwoWithTheUsage) {
  const std::vector<std::vector<std::string>> kCases = {
      {"--batch"},
      {"--bogus", "x.txt"},
      {"-x"},
      {"--decode", "x.txt"},  // needs --batch
      {"--batch", "--decode", "--encode", "x.txt"},
      {"--batch", "x.txt", "--output-dir"},
      {"--batch", "--output-dir", "", "x.txt"},
      {"--batch", "--output-dir", "/no/such/dir", "x.txt"},
      {"--batch", ""},
      {"a.txt", "b.txt"},  // the window takes one file
  };
  for (const auto& args : kCases) {
    const Result run = Run(args);
    std::string shown;
    for (const std::string& arg : args) shown += "[" + arg + "] ";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_NE(run.err.find("usage: pelkor"), std::string::npos) << shown;
  }
}

TEST_F(BatchProgramTest, HelpVersionAndNoDesktop) {
  Result run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Pelkor Version 1.6\n");
  run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--batch"), std::string::npos);
  // Without a display there is no window; the program says how to go on.
  run = Run({});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--batch"), std::string::npos) << run.err;
}

TEST_F(BatchProgramTest, BundledSampleDecodesIntoItsTwoFiles) {
  const std::string sample =
      std::string(PELKOR_SOURCE_DIR) + "/resources/samples/two-attachments.eml";
  const Result run =
      Run({"--batch", "--decode", "--output-dir", Out(""), sample});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(OutNames(), (std::set<std::string>{"notes.txt", "dot.gif"}));
  const std::string notes = ReadFile(Out("notes.txt"));
  EXPECT_EQ(notes.size(), 200u);
  EXPECT_EQ(notes.rfind("Pelkor sample notes\n", 0), 0u);
  const std::string gif = ReadFile(Out("dot.gif"));
  EXPECT_EQ(gif.size(), 162u);
  EXPECT_EQ(gif.rfind("GIF89a", 0), 0u);
}

// The name batch mode saves name under when the names of used are taken:
// NAME-1.EXT, NAME-2.EXT, ... with the number before the last dot's
// extension.
std::string FreeName(const std::string& name, std::set<std::string>* used) {
  std::string free = name;
  const size_t dot = name.rfind('.');
  const bool hasExt = dot != std::string::npos && dot != 0;
  for (int n = 1; used->count(free) != 0; ++n) {
    free = hasExt ? name.substr(0, dot) + "-" + std::to_string(n) +
                        name.substr(dot)
                  : name + "-" + std::to_string(n);
  }
  used->insert(free);
  return free;
}

// --mime over the real mail of tests/data/mail: every attachment the engine
// hands out (which its sample test holds against Python's email package),
// byte for byte, under its name, a second one of the same name beside it
// under a free name; "No Data to Decode" and status 1 for a message
// without any.
TEST_F(BatchProgramTest, MimeOptionSavesEveryAttachmentOfTheRealMail) {
  int files = 0;
  fs::create_directories(dir_ / "engine");
  for (const auto& entry : fs::directory_iterator(PELKOR_MAIL_DIR)) {
    const std::string sample = entry.path().string();
    const std::string file = entry.path().filename().string();
    if (file == "SOURCES.md" || file[0] == '.') continue;
    SCOPED_TRACE(file);
    std::vector<std::string> notices;
    const std::vector<test::MimeFound> expected = test::EngineAttachments(
        sample, (dir_ / "engine").string(), 0, &notices);
    const fs::path out = dir_ / "out" / file;
    fs::create_directories(out);
    const Result run = Run({"--batch", "--decode", "--mime", "--output-dir",
                            out.string(), sample});
    std::set<std::string> used;
    for (const test::MimeFound& found : expected) {
      const std::string name = FreeName(found.name, &used);
      EXPECT_TRUE(ReadFile(out / name) == found.bytes)
          << name << ": " << found.bytes.size() << " bytes expected";
      ++files;
    }
    std::set<std::string> saved;
    for (const auto& made : fs::directory_iterator(out)) {
      saved.insert(made.path().filename().string());
    }
    EXPECT_EQ(saved, used);
    if (expected.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "pelkor: " + sample + ": No Data to Decode\n");
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
    }
  }
  EXPECT_GT(files, 50);
}

// The setting turns MIME mode on for a batch too; --mime and --no-mime
// override it for the run, the last one given counting, and leave the
// settings file as it was (or absent).
TEST_F(BatchProgramTest, MimeSettingAndTheOptionsThatOverrideIt) {
  // An attachment after 80 header lines: beyond the default mode's scans.
  std::string mail;
  for (int i = 0; i < 80; ++i)
    mail += "X-Trace-" + std::to_string(i) + ": x\r\n";
  WriteFile(Work("late.eml"), mail + Mail({"late.bin"}, {"late\n"}));
  const fs::path ini = dir_ / "config/pelkor/pelkor.ini";
  struct Case {
    const char* setting;  // nullptr: no settings file
    std::vector<std::string> options;
    bool mimeMode;
  } cases[] = {
      {nullptr, {}, false},
      {nullptr, {"--mime"}, true},
      {nullptr, {"--mime", "--no-mime"}, false},
      {"1", {}, true},
      {"1", {"--no-mime"}, false},
      {"1", {"--no-mime", "--mime"}, true},
      {"2", {}, false},
      {"0", {"--mime"}, true},
  };
  for (const Case& c : cases) {
    std::string label = c.setting != nullptr ? c.setting : "(none)";
    for (const std::string& option : c.options) label += " " + option;
    SCOPED_TRACE(label);
    fs::remove_all(dir_ / "config");
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    std::string before;
    if (c.setting != nullptr) {
      before = std::string("[Options]\nmimestructure=") + c.setting + "\n";
      WriteFile(ini, before);
    }
    std::vector<std::string> args = {"--batch", "--decode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--output-dir", Out(""), "late.eml"});
    const Result run = Run(args);
    if (c.mimeMode) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFile(Out("late.bin")), "late\n");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err,
                "pelkor: late.eml: No Data to Decode\n"
                "pelkor: late.eml: 1 attachment in its MIME structure; try "
                "--mime\n");
      EXPECT_TRUE(OutNames().empty());
    }
    if (c.setting != nullptr) {
      EXPECT_EQ(ReadFile(ini), before);
    } else {
      EXPECT_FALSE(fs::exists(dir_ / "config"));
    }
  }
}

TEST_F(BatchProgramTest, MimeModeSavesBesideAnExistingFileOrReplacesWithForce) {
  WriteFile(Work("twice.eml"),
            Mail({"same.txt", "same.txt"}, {"first\n", "second\n"}));
  WriteFile(Out("same.txt"), "old\n");
  Result run = Run(
      {"--batch", "--decode", "--mime", "--output-dir", Out(""), "twice.eml"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(Out("same.txt")), "old\n");
  EXPECT_EQ(ReadFile(Out("same-1.txt")), "first\n");
  EXPECT_EQ(ReadFile(Out("same-2.txt")), "second\n");

  fs::remove_all(dir_ / "out");
  fs::create_directories(dir_ / "out");
  WriteFile(Out("same.txt"), "old\n");
  run = Run({"--batch", "--decode", "--mime", "--force", "--output-dir",
             Out(""), "twice.eml"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(OutNames(), std::set<std::string>{"same.txt"});
  EXPECT_EQ(ReadFile(Out("same.txt")), "second\n");
}

// A program whose MIME module is missing says so, in one line with the
// reason, and goes on with the next file; the default mode does not need it.
TEST_F(BatchProgramTest, MimeModeWithoutItsModuleSaysWhyAndGoesOn) {
  fs::create_directories(dir_ / "bin");
  fs::copy_file(PELKOR_PROGRAM, dir_ / "bin/pelkor");
  program_ = (dir_ / "bin/pelkor").string();
  WriteFile(Work("a.eml"), Mail({"a.bin"}, {"a"}));
  WriteFile(Work("b.eml"), Mail({"b.bin"}, {"b"}));
  Result run = Run({"--batch", "--decode", "--mime", "--output-dir", Out(""),
                    "a.eml", "b.eml"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = test::Lines(run.err);
  ASSERT_EQ(lines.size(), 2u) << run.err;
  for (int i = 0; i < 2; ++i) {
    const std::string start = std::string("pelkor: ") + (i == 0 ? "a" : "b") +
                              ".eml: MIME Structure Mode Not Available: ";
    EXPECT_EQ(lines[i].rfind(start, 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find("libpelkor-mime.so is not installed"),
              std::string::npos)
        << lines[i];
  }
  EXPECT_TRUE(OutNames().empty());
  run = Run({"--batch", "--decode", "--output-dir", Out(""), "a.eml"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(Out("a.bin")), "a");
}

// A file that gives "No Data to Decode" in the default mode gets one more
// line when its MIME structure holds attachments, counted in words of the
// right number; nothing more when it holds none, when MIME mode is on (it
// decodes them), or when the MIME module is missing. Nothing is written.
TEST_F(BatchProgramTest, NoDataWithAttachmentsInTheMimeStructureSaysHowMany) {
  const std::string mailDir = PELKOR_MAIL_DIR;
  fs::copy_file(mailDir + "/mail-mime-parser__m1005.txt", Work("m1005.txt"));
  fs::copy_file(mailDir + "/mailparser__nodemailer.eml",
                Work("nodemailer.eml"));
  // One attachment after a text part longer than the default mode's scans.
  std::string mail = Mail({"late.bin"}, {"late\n"});
  std::string text = "--XX\r\nContent-Type: text/plain\r\n\r\n";
  for (int i = 0; i < 100; ++i) text += "A line of the letter.\r\n";
  mail.insert(mail.find("--XX"), text);
  WriteFile(Work("late.eml"), mail);
  WriteFile(Work("plain.txt"), "Only a letter, nothing attached.\n");
  WriteFile(Work("empty.txt"), "");
  fs::create_directories(dir_ / "bin");
  fs::copy_file(PELKOR_PROGRAM, dir_ / "bin/pelkor");
  const std::string noModule = (dir_ / "bin/pelkor").string();
  const auto noData = [](const std::string& file) {
    return "pelkor: " + file + ": No Data to Decode\n";
  };
  const auto hint = [](const std::string& file, const std::string& count) {
    return "pelkor: " + file + ": " + count +
           " in its MIME structure; try --mime\n";
  };
  struct Case {
    std::string file;
    std::vector<std::string> options;
    std::string program;
    int status;
    std::string err;
  } cases[] = {
      {"m1005.txt",
       {},
       PELKOR_PROGRAM,
       1,
       noData("m1005.txt") + hint("m1005.txt", "4 attachments")},
      {"nodemailer.eml",
       {"--decode"},
       PELKOR_PROGRAM,
       1,
       noData("nodemailer.eml") + hint("nodemailer.eml", "3 attachments")},
      {"late.eml",
       {"--decode"},
       PELKOR_PROGRAM,
       1,
       noData("late.eml") + hint("late.eml", "1 attachment")},
      {"plain.txt", {}, PELKOR_PROGRAM, 1, noData("plain.txt")},
      {"empty.txt", {}, PELKOR_PROGRAM, 1, noData("empty.txt")},
      {"m1005.txt", {}, noModule, 1, noData("m1005.txt")},
      {"m1005.txt", {"--mime"}, PELKOR_PROGRAM, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.program == noModule ? " without the module" : ""));
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    program_ = c.program;
    std::vector<std::string> args = {"--batch"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--output-dir", Out(""), c.file});
    const Result run = Run(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(OutNames().empty(), c.status != 0);
  }
}

// --list decodes into nothing: the output folder stays empty, its time
// unchanged, and each line tells what the decode that follows writes: its
// path (free names included), its size, and its type. The messages and the
// exit status are the decode's.
TEST_F(BatchProgramTest, ListTellsWhatADecodeWritesAndWritesNothing) {
  const std::string mailDir = PELKOR_MAIL_DIR;
  const std::string bundled =
      std::string(PELKOR_SOURCE_DIR) + "/resources/samples/two-attachments.eml";
  WriteFile(Work("twice.eml"),
            Mail({"same.txt", "same.txt"}, {"first\n", "second\n"}));
  struct Case {
    std::string file;
    std::vector<std::string> options;
    std::set<std::string> types;  // the types listed
  } cases[] = {
      {bundled, {}, {"text/plain", "image/gif"}},
      {bundled, {"--mime"}, {"text/plain", "image/gif"}},
      {Work("twice.eml"), {}, {"text/plain"}},
      {Work("twice.eml"), {"--mime"}, {"application/octet-stream"}},
      {mailDir + "/mail-mime-parser__m0011.txt", {}, {"image/png"}},
      {mailDir + "/mailparser__nodemailer.eml",
       {"--mime"},
       {"image/png", "image/gif", "text/plain"}},
      {mailDir + "/mail-mime-parser__m1005.txt", {"--mime"}, {"image/png"}},
      // Nothing to list: no line, the decode's messages.
      {mailDir + "/mail-mime-parser__m1005.txt", {}, {}},
  };
  for (const Case& c : cases) {
    std::string label = fs::path(c.file).filename().string();
    for (const std::string& option : c.options) label += " " + option;
    SCOPED_TRACE(label);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    // A time long past, so that any change to the folder shows.
    const auto past =
        fs::file_time_type::clock::now() - std::chrono::hours(1000);
    fs::last_write_time(dir_ / "out", past);
    std::vector<std::string> args = {"--batch", "--decode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--output-dir", Out(""), c.file});
    std::vector<std::string> listArgs = args;
    listArgs[1] = "--list";
    const Result list = Run(listArgs);
    EXPECT_TRUE(OutNames().empty());
    EXPECT_EQ(fs::last_write_time(dir_ / "out"), past);

    const Result decode = Run(args);
    EXPECT_EQ(list.status, decode.status);
    EXPECT_EQ(list.err, decode.err);
    std::map<std::string, uintmax_t> listed;
    std::set<std::string> types;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.find('\t');
      const size_t tab2 = line.find('\t', tab + 1);
      ASSERT_NE(tab2, std::string::npos) << line;
      listed[line.substr(tab2 + 1)] = std::stoull(line.substr(0, tab));
      types.insert(line.substr(tab + 1, tab2 - tab - 1));
    }
    std::map<std::string, uintmax_t> written;
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
      written[entry.path().string()] = fs::file_size(entry.path());
    }
    EXPECT_EQ(listed, written) << list.out;
    EXPECT_EQ(types, c.types) << list.out;
  }
}

// The names listed are the ones the decode would take now: beside a file
// that is there (and beside each other), or the name itself with --force.
TEST_F(BatchProgramTest, ListGivesTheFreeNameOrWithForceTheNameItself) {
  WriteFile(Work("twice.eml"),
            Mail({"same.txt", "same.txt"}, {"first\n", "second\n"}));
  WriteFile(Out("same.txt"), "old\n");
  for (const std::string mode : {"--no-mime", "--mime"}) {
    SCOPED_TRACE(mode);
    Result run =
        Run({"--batch", "--list", mode, "--output-dir", Out(""), "twice.eml"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string type =
        mode == "--mime" ? "application/octet-stream" : "text/plain";
    EXPECT_EQ(run.out, "6\t" + type + "\t" + Out("same-1.txt") + "\n7\t" +
                           type + "\t" + Out("same-2.txt") + "\n");
    run = Run({"--batch", "--list", "--force", mode, "--output-dir", Out(""),
               "twice.eml"});
    EXPECT_EQ(run.out, "6\t" + type + "\t" + Out("same.txt") + "\n7\t" + type +
                           "\t" + Out("same.txt") + "\n");
    EXPECT_EQ(OutNames(), std::set<std::string>{"same.txt"});
    EXPECT_EQ(ReadFile(Out("same.txt")), "old\n");
  }
}

// A mail written by another program (Outlook 2000), checked against Python's
// email package as an independent decoder. The names follow the decoder's
// 8.3 rule, so greenball.png is saved as greenbal.png.
TEST_F(BatchProgramTest, RealMailSampleDecodesLikeAnIndependentDecoder) {
  const std::string sample =
      std::string(PELKOR_MAIL_DIR) + "/mail-mime-parser__m0011.txt";
  if (std::system("python3 -c 'import email' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3 is needed as the independent decoder";
  }
  const fs::path expected = dir_ / "expected";
  fs::create_directories(expected);
  const std::string script =
      "import email, sys\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
      "for p in m.walk():\n"
      "    if p.get_filename() and 'base64' in "
      "str(p.get('Content-Transfer-Encoding', '')).lower():\n"
      "        open(sys.argv[2] + '/' + p.get_filename(), 'wb')"
      ".write(p.get_payload(decode=True))\n";
  WriteFile(dir_ / "reference.py", script);
  const std::string command = "python3 '" + (dir_ / "reference.py").string() +
                              "' '" + sample + "' '" + expected.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const Result run =
      Run({"--batch", "--decode", "--output-dir", Out(""), sample});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(OutNames(), (std::set<std::string>{"blueball.png", "greenbal.png",
                                               "redball.png"}));
  EXPECT_EQ(ReadFile(Out("blueball.png")), ReadFile(expected / "blueball.png"));
  EXPECT_EQ(ReadFile(Out("greenbal.png")),
            ReadFile(expected / "greenball.png"));
  EXPECT_EQ(ReadFile(Out("redball.png")), ReadFile(expected / "redball.png"));
}

// Checks, reading it a piece at a time, that path holds the encoding of size
// zero bytes from a file named name: the header, full lines of 72 'A', and a
// last line that ends in the padding. REQUIRES: size % 3 == 2, and the body
// does not end exactly at a line end.
void ExpectZerosEncoded(const fs::path& path, const std::string& name,
                        uint64_t size) {
  ASSERT_EQ(size % 3, 2u);
  const uint64_t characters = (size + 1) / 3 * 4;
  const uint64_t fullLines = characters / 72;
  const uint64_t lastLine = characters % 72;
  ASSERT_NE(lastLine, 0u);
  const std::string header = test::EncodedHeader(name);
  const std::string line = std::string(72, 'A') + "\r\n";
  const std::string last = std::string(lastLine - 1, 'A') + "=\r\n";
  EXPECT_EQ(fs::file_size(path),
            header.size() + fullLines * line.size() + last.size());
  std::ifstream in(path, std::ios::binary);
  std::string piece(header.size(), '\0');
  in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
  ASSERT_EQ(piece, header);
  piece.resize(line.size());
  for (uint64_t i = 0; i < fullLines; ++i) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    ASSERT_EQ(piece, line) << "line " << i + 1 << " of the body";
  }
  piece.resize(last.size());
  in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
  EXPECT_EQ(piece, last);
}

// Checks, a megabyte at a time, that path holds size zero bytes.
void ExpectZeros(const fs::path& path, uint64_t size) {
  EXPECT_EQ(fs::file_size(path), size);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  uint64_t seen = 0;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
         in.gcount() > 0) {
    const auto got = static_cast<size_t>(in.gcount());
    for (size_t i = 0; i < got; ++i) {
      ASSERT_EQ(buffer[i], 0) << "byte " << seen + i;
    }
    seen += got;
  }
  EXPECT_EQ(seen, size);
}

// A file far larger than any buffer goes through both sessions in the memory
// a tiny one takes: nothing is held for the length of a file. This bounds
// the program's peak resident size (a memory bound, not a timing); a
// program that kept the file, or its encoding, would grow by hundreds of
// megabytes.
TEST_F(BatchProgramTest, SparseFileOf200MegabytesGoesThroughInFixedMemory) {
  constexpr uint64_t kSize = 200u * 1024 * 1024;
  constexpr long kMostGrowthKb = 8 * 1024;
  const fs::path back = dir_ / "back";
  fs::create_directories(back);

  WriteFile(Work("tiny.bin"), "xy");
  const Result tinyEncode =
      Run({"--batch", "--output-dir", Out(""), "tiny.bin"});
  ASSERT_EQ(tinyEncode.status, 0) << tinyEncode.err;
  const Result tinyDecode =
      Run({"--batch", "--output-dir", back.string(), Out("tiny.B64")});
  ASSERT_EQ(tinyDecode.status, 0) << tinyDecode.err;
  ASSERT_EQ(ReadFile(back / "tiny.bin"), "xy");

  // A hole of 200 MB: it takes no room on the disk.
  WriteFile(Work("zeros.bin"), "");
  fs::resize_file(Work("zeros.bin"), kSize);
  const Result encode = Run({"--batch", "--output-dir", Out(""), "zeros.bin"});
  EXPECT_EQ(encode.status, 0);
  EXPECT_EQ(encode.err, "");
  EXPECT_LT(encode.maxRssKb - tinyEncode.maxRssKb, kMostGrowthKb)
      << "peak " << encode.maxRssKb << " kB, a tiny file's "
      << tinyEncode.maxRssKb << " kB";
  ExpectZerosEncoded(Out("zeros.B64"), "zeros.bin", kSize);

  const Result decode =
      Run({"--batch", "--output-dir", back.string(), Out("zeros.B64")});
  EXPECT_EQ(decode.status, 0);
  EXPECT_EQ(decode.err, "");
  EXPECT_LT(decode.maxRssKb - tinyDecode.maxRssKb, kMostGrowthKb)
      << "peak " << decode.maxRssKb << " kB, a tiny file's "
      << tinyDecode.maxRssKb << " kB";
  fs::remove(Out("zeros.B64"));
  ExpectZeros(back / "zeros.bin", kSize);
}

// A folder under top whose path is about length bytes long, each component
// full of what a shell would read as quotes, variables and commands, and of
// UTF-8.
fs::path MakeOddDeepFolder(const fs::path& top, size_t length) {
  const std::string component = "we're $HOME; `id` | (x) & <y> ü \"z\"";
  fs::path path = top;
  for (int i = 0; path.string().size() + component.size() + 4 < length; ++i) {
    path /= component + std::to_string(i);
  }
  fs::create_directories(path);
  return path;
}

// The program is handed paths of nearly 4000 bytes and names that a shell
// would take apart; no shell ever sees them, so they are only names. The file
// is encoded into such a folder and decoded back into another, and the same
// file named twice is decoded twice, the second time beside the first.
TEST_F(BatchProgramTest, LongPathsAndOddNamesAreOnlyNames) {
  const fs::path in = MakeOddDeepFolder(dir_ / "work", 3900);
  const fs::path out = MakeOddDeepFolder(dir_ / "out", 3900);
  const fs::path back = MakeOddDeepFolder(dir_ / "back", 3900);
  ASSERT_GT(in.string().size(), 3850u);
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 13));
  const fs::path input = in / "Ünï $x;`y`.bin";
  WriteFile(input, bytes);

  Result run = Run({"--batch", "--output-dir", out.string(), input.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const fs::path encoded = out / "Ünï $x;`y`.B64";
  EXPECT_EQ(
      ReadFile(encoded),
      "Mime-Version: 1.0\r\n"
      "Content-Type: application/octet-stream; name=\"Ünï $x;`y`.bin\"\r\n"
      "Content-Transfer-Encoding: Base64\r\n"
      "Content-Disposition: attachment; filename=\"Ünï $x;`y`.bin\"\r\n"
      "\r\n" +
          test::Base64Text(bytes, 72, "\r\n"));

  run = Run({"--batch", "--output-dir", back.string(), encoded.string(),
             encoded.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(back)) {
    names.insert(entry.path().filename().string());
  }
  // The header's name cut to 8.3, its blank made '-'.
  EXPECT_EQ(names, (std::set<std::string>{"Ünï-$x.bin", "Ünï-$x-1.bin"}));
  EXPECT_EQ(ReadFile(back / "Ünï-$x.bin"), bytes);
  EXPECT_EQ(ReadFile(back / "Ünï-$x-1.bin"), bytes);
  EXPECT_EQ(ReadFile(input), bytes);
}

}  // namespace
