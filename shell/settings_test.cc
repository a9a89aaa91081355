// Reading pelkor.ini at start-up and the empty-directory flags, and start-up
// on settings files that cannot be used as they are.
#include "shell/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "resources/menu_resource.h"
#include "shell/file_sessions.h"
#include "shell/shell_test_fixture.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/failing_file_system.h"

namespace {

using SettingsTest = ShellTest;

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndCreatesNothing) {
  ReadSettings();
  UpdateDirectoryFlags();
  EXPECT_EQ(app.autoClose, 0);
  EXPECT_EQ(app.autoDecode, 0);
  EXPECT_STREQ(app.decodeInputDir, "");
  EXPECT_STREQ(app.decodeOutputDir, "");
  EXPECT_STREQ(app.encodeInputDir, "");
  EXPECT_STREQ(app.encodeOutputDir, "");
  EXPECT_EQ(app.decodeInputDirEmpty, 1);
  EXPECT_EQ(app.decodeOutputDirEmpty, 1);
  EXPECT_EQ(app.encodeInputDirEmpty, 1);
  EXPECT_EQ(app.encodeOutputDirEmpty, 1);
  EXPECT_FALSE(Exists(IniPath()));
  EXPECT_FALSE(Exists(Path("config/pelkor")));
}

TEST_F(SettingsTest, OptionsReadAsTheirLeadingNumber) {
  struct Case {
    const char* value;
    uint16_t read;
  };
  const Case kCases[] = {
      {"1", 1},
      {"0", 0},
      {"2", 2},  // 2 is kept: neither on nor off
      {"yes", 0},
      {"", 0},
      {"7x", 7},  // a word reads 0
      {"65535", 65535},
      {"65537", 65535},  // must not wrap around to 1
      {"99999999999", 65535},
  };
  for (const Case& c : kCases) {
    WriteIni(std::string("[Options]\nautoclose=") + c.value +
             "\nautodecode=" + c.value + "\n");
    ReadSettings();
    EXPECT_EQ(app.autoClose, c.read) << "autoclose=" << c.value;
    EXPECT_EQ(app.autoDecode, c.read) << "autodecode=" << c.value;
  }
}

// The MIME Structure switch is on at 1 alone: any other value reads as off,
// which the menu's toggle then turns on.
TEST_F(SettingsTest, MimeStructureIsOnOnlyAtOne) {
  struct Case {
    const char* ini;
    uint16_t read;
  };
  const Case kCases[] = {
      {"[Options]\nmimestructure=1\n", 1},
      {"[Options]\nMimeStructure=1\n", 1},
      {"[Options]\nmimestructure=0\n", 0},
      {"[Options]\nmimestructure=2\n", 0},
      {"[Options]\nmimestructure=65537\n", 0},
      {"[Options]\nmimestructure=yes\n", 0},
      {"[Options]\nmimestructure=\n", 0},
      {"[Other]\nmimestructure=1\n", 0},
      {"[Options]\nautoclose=1\nautodecode=1\n", 0},
  };
  for (const Case& c : kCases) {
    WriteIni(c.ini);
    app.mimeStructure = 7;
    ReadSettings();
    EXPECT_EQ(app.mimeStructure, c.read) << c.ini;
  }
}

TEST_F(SettingsTest, SectionsAndKeysMatchInAnyCase) {
  WriteIni(
      "; written by hand\n"
      "[OPTIONS]\nAutoClose=1\nAUTODECODE=1\n"
      "[directories]\nDInputDir=/mail/in\nDOUTPUTDIR=/mail/out\n"
      "einputdir=/pics\nEOutputDir=/b64\n");
  ReadSettings();
  UpdateDirectoryFlags();
  EXPECT_EQ(app.autoClose, 1);
  EXPECT_EQ(app.autoDecode, 1);
  EXPECT_STREQ(app.decodeInputDir, "/mail/in");
  EXPECT_STREQ(app.decodeOutputDir, "/mail/out");
  EXPECT_STREQ(app.encodeInputDir, "/pics");
  EXPECT_STREQ(app.encodeOutputDir, "/b64");
  EXPECT_EQ(app.decodeInputDirEmpty, 0);
  EXPECT_EQ(app.decodeOutputDirEmpty, 0);
  EXPECT_EQ(app.encodeInputDirEmpty, 0);
  EXPECT_EQ(app.encodeOutputDirEmpty, 0);
}

TEST_F(SettingsTest, EachEmptyFlagFollowsItsOwnDirectory) {
  WriteIni("[Directories]\ndinputdir=\ndoutputdir=/out\neoutputdir=/b64\n");
  ReadSettings();
  UpdateDirectoryFlags();
  EXPECT_EQ(app.decodeInputDirEmpty, 1);  // present but empty
  EXPECT_EQ(app.decodeOutputDirEmpty, 0);
  EXPECT_EQ(app.encodeInputDirEmpty, 1);  // missing
  EXPECT_EQ(app.encodeOutputDirEmpty, 0);
}

// A directory the Directories dialog stored whole (a remembered path longer
// than the classic 164-character read) used to come back cut, naming another
// place. It now reads whole; only a value that fits no path is dropped.
TEST_F(SettingsTest, LongDirectoriesReadWholeNeverCut) {
  struct Case {
    int length;
    bool kept;
  };
  const Case kCases[] = {
      {163, true},
      {164, true},
      {165, true},
      {300, true},
      {kPathCapacity - 2, true},
      {kPathCapacity + 10, false},
  };
  for (const Case& c : kCases) {
    std::string dir = "/" + std::string(c.length - 1, 'd');
    WriteIni("[Directories]\ndoutputdir=" + dir + "\n");
    ReadSettings();
    EXPECT_EQ(std::string(app.decodeOutputDir), c.kept ? dir : "")
        << "length " << c.length;
  }
}

// A start-up that blocks on the settings file ends the test process after
// this long (the default action of SIGALRM) instead of hanging it.
constexpr unsigned kHangGuardSeconds = 60;

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// text without its line ends and without the texts the option toggles
// write: what must stay when they have written.
std::string WithoutOptionLines(std::string text) {
  for (const char* written : {"[Options]", "autoclose=0", "autoclose=1",
                              "autodecode=0", "autodecode=1"}) {
    const size_t length = std::char_traits<char>::length(written);
    for (size_t at = text.find(written); at != std::string::npos;
         at = text.find(written, at)) {
      text.erase(at, length);
    }
  }
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text;
}

// What a started program shows of its two options: the values and the
// check marks the menu gives them.
struct Options {
  uint16_t autoClose;
  uint16_t autoDecode;
};

class BadSettingsTest : public SettingsTest {
 protected:
  void ExpectOptions(Options expected, const std::string& label) {
    EXPECT_EQ(app.autoClose, expected.autoClose) << label;
    EXPECT_EQ(app.autoDecode, expected.autoDecode) << label;
    EXPECT_EQ(CheckMark(IDM_AUTO_CLOSE), expected.autoClose == 1 ? 1 : 0)
        << label;
    EXPECT_EQ(CheckMark(IDM_AUTO_DECODE), expected.autoDecode == 1 ? 1 : 0)
        << label;
  }

  // Decodes a small encoded file as the Decode File command does, and checks
  // that the run follows the options in memory: no save dialog with Auto
  // Decode on, the program closed afterwards with Auto Close on.
  void ExpectDecodeFollowsTheOptions(const std::string& label) {
    const std::string input =
        WriteFile("in/a.b64", EncodedText("a.bin", "abc"));
    std::filesystem::remove(Path("a.bin"));
    const Options now{app.autoClose, app.autoDecode};
    if (now.autoDecode == 0) fake_->AnswerFileDialog(Path("a.bin"));
    HWND window = app.mainWindow;
    ResetSessionFields();
    DecodeChosenFile(input.c_str());
    EXPECT_EQ(ReadFile(Path("a.bin")), "abc") << label;
    EXPECT_EQ(fake_->fileDialogs.size(), now.autoDecode == 0 ? 1u : 0u)
        << label;
    EXPECT_EQ(IsWindow(window) != FALSE, now.autoClose != 1) << label;
    EXPECT_TRUE(fake_->messageBoxes.empty()) << label;
  }
};

// The program starts with the defaults or with what it can read, both
// toggles work for the run (the check marks follow, and so does a decode),
// and a file that can be written keeps the toggled values for the next run.
TEST_F(BadSettingsTest, UnusableFilesStartWithWhatCanBeRead) {
  const std::string garbage = test::RandomBytes(64 * 1024, 1);
  std::string tenMegabytes = "[Options]\r\nautodecode=1\r\n";
  while (tenMegabytes.size() < 10 * 1024 * 1024) {
    tenMegabytes += "; a comment line of some length, over and over\r\n";
  }
  tenMegabytes += "[Directories]\r\ndinputdir=/in\r\n";
  const std::string huge(10 * 1024 * 1024, 'z');
  enum Kind { kFile, kDirectory, kFifo };  // what the settings name is
  struct Case {
    const char* label;
    Kind kind;
    std::string bytes;  // kFile: the file's bytes
    Options read;
    const char* decodeInputDir;
  };
  const Case kCases[] = {
      {"a directory", kDirectory, "", {0, 0}, ""},
      // Opening it to read would wait for a writer for ever.
      {"a FIFO", kFifo, "", {0, 0}, ""},
      {"binary garbage", kFile, garbage, {0, 0}, ""},
      {"garbage around lines that can be read",
       kFile,
       garbage + "\n[Options]\nautodecode=1\n[Directories]\ndinputdir=/in\n" +
           garbage,
       {0, 1},
       "/in"},
      {"10 MB of lines", kFile, tenMegabytes, {0, 1}, "/in"},
      {"10 MB in one line",
       kFile,
       "[Options]\nautoclose=1\n" + huge + "\n[Directories]\ndinputdir=/in\n",
       {1, 0},
       "/in"},
      // Not cut: a cut directory would name another place.
      {"a value of 10 MB",
       kFile,
       "[Directories]\ndinputdir=" + huge + "\n[Options]\nautodecode=1\n",
       {0, 1},
       ""},
      // The first occurrence of a key wins, wherever its section stands.
      {"each section twice",
       kFile,
       "[Options]\nautoclose=1\n[Directories]\ndinputdir=/in\n"
       "[Options]\nautoclose=0\nautodecode=1\n"
       "[Directories]\ndinputdir=/second\n",
       {1, 1},
       "/in"},
  };
  for (const Case& c : kCases) {
    std::filesystem::remove_all(Path("config"));
    if (c.kind == kFile) {
      WriteIni(c.bytes);
    } else if (c.kind == kDirectory) {
      std::filesystem::create_directories(IniPath());
    } else {
      std::filesystem::create_directories(Path("config/pelkor"));
      ASSERT_EQ(mkfifo(IniPath().c_str(), 0600), 0);
    }
    alarm(kHangGuardSeconds);
    RestartWindow();
    ExpectOptions(c.read, c.label);
    EXPECT_STREQ(app.decodeInputDir, c.decodeInputDir) << c.label;

    Command(IDM_AUTO_CLOSE);
    Command(IDM_AUTO_DECODE);
    const Options toggled{static_cast<uint16_t>(1 - c.read.autoClose),
                          static_cast<uint16_t>(1 - c.read.autoDecode)};
    ExpectOptions(toggled, c.label);
    ExpectDecodeFollowsTheOptions(c.label);

    RestartWindow();
    alarm(0);
    if (c.kind != kFile) {
      // Nothing could be stored: the next run starts as this one did.
      ExpectOptions(c.read, c.label);
      struct stat info;
      ASSERT_EQ(lstat(IniPath().c_str(), &info), 0) << c.label;
      EXPECT_EQ(S_ISDIR(info.st_mode), c.kind == kDirectory) << c.label;
      EXPECT_EQ(S_ISFIFO(info.st_mode), c.kind == kFifo) << c.label;
      EXPECT_EQ(Listing(Path("config/pelkor")),
                std::set<std::string>{"pelkor.ini"})
          << c.label;
      if (c.kind == kDirectory) {
        EXPECT_TRUE(std::filesystem::is_empty(IniPath())) << c.label;
      }
    } else {
      ExpectOptions(toggled, c.label);
      EXPECT_STREQ(app.decodeInputDir, c.decodeInputDir) << c.label;
      EXPECT_TRUE(WithoutOptionLines(ReadIni()) == WithoutOptionLines(c.bytes))
          << c.label << ": every byte but the options' must stay";
    }
  }
  EXPECT_EQ(fake_->unscriptedDialogs, 0);
}

// On a read-only place the file is read, the toggles still work for the run
// and the check marks follow, but nothing is stored and nothing is left
// beside the file: the next run starts as this one did. The place is made
// read-only through the file seam, where nothing can be created.
TEST_F(BadSettingsTest, ReadOnlyPlaceIsReadAndTogglesLastForTheRun) {
  const std::string before =
      "[Options]\nautoclose=1\n[Directories]\ndinputdir=/in\n";
  WriteIni(before);
  const std::string folder = Path("config/pelkor");
  const std::string ini = folder + "/pelkor.ini";
  ASSERT_EQ(ReadFile(ini), before);
  FailingFileSystem files;
  files.OnlyPaths(folder);
  files.FailCallsFrom(FileCall::kCreate, 1, EROFS);
  files.FailCallsFrom(FileCall::kMakeDir, 1, EROFS);

  RestartWindow();
  ExpectOptions({1, 0}, "read");
  EXPECT_STREQ(app.decodeInputDir, "/in");
  Command(IDM_AUTO_CLOSE);
  Command(IDM_AUTO_DECODE);
  ExpectOptions({0, 1}, "toggled");
  ExpectDecodeFollowsTheOptions("toggled");

  EXPECT_EQ(ReadFile(ini), before);
  EXPECT_EQ(Listing(folder), std::set<std::string>{"pelkor.ini"});
  RestartWindow();
  ExpectOptions({1, 0}, "next run");
}

// A file the user may not read gives the defaults; the toggles work for the
// run, and the file is neither read nor replaced by their writes. Every open
// of it is refused through the file seam, as its mode bits refuse a user
// other than root.
TEST_F(BadSettingsTest, UnreadableFileGivesTheDefaultsAndStaysAsItWas) {
  const std::string before = "[Options]\nautoclose=1\nautodecode=1\n";
  WriteIni(before);
  FailingFileSystem files;
  files.OnlyPaths(IniPath());
  files.FailCallsFrom(FileCall::kOpen, 1, EACCES);
  RestartWindow();
  ExpectOptions({0, 0}, "read");
  Command(IDM_AUTO_CLOSE);
  Command(IDM_AUTO_DECODE);
  ExpectOptions({1, 1}, "toggled");
  ExpectDecodeFollowsTheOptions("toggled");
  RestartWindow();
  ExpectOptions({0, 0}, "next run");
  EXPECT_EQ(ReadIni(), before);
  EXPECT_EQ(Listing(Path("config/pelkor")),
            std::set<std::string>{"pelkor.ini"});
}

}  // namespace
