// Reading pelkor.ini at start-up and the empty-directory flags.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/app_state.h"
#include "shell/shell_test_fixture.h"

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

}  // namespace
