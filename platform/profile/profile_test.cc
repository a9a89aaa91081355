// Tests of the private settings (INI) file: where it lives, how it reads, and
// that a write changes one thing only, atomically, keeping every other byte.
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "platform/profile/profile_line.h"
#include "platform/windows_api.h"
#include "util/text.h"

namespace {

// The tests put exact bytes into an INI file in a temporary folder, call the profile functions on
// it, and compare the returned values or the whole file afterwards. The fixture points
// XDG_CONFIG_HOME at that folder before each test and restores the environment after it, so the
// process-wide settings do not leak between tests. Reads go through ReadString, which also checks
// the returned length. Write tests compare full contents, so a stray change to any other byte
// shows, and many also list the folder to catch a leftover temporary file.
constexpr char kIni[] = "pelkor.ini";
// The buffer size the program reads directories with.
constexpr int kDirectoryValueSize = 165;

// Keeps "not set" (nullopt) apart from "set to an empty string", so that RestoreEnv can unset a
// variable that was absent instead of leaving it empty.
std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// Binary mode keeps CR, LF and NUL bytes as they are on disk. A file that cannot be opened reads
// as an empty string, so an empty result alone does not prove that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Truncates first, so table-driven tests can call it again for each row without bytes of the
// previous row staying behind. The folder must already exist.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Follows symbolic links and keeps the permission bits only. A failed stat gives 0, which matches
// none of the modes the tests expect, so a missing file fails the comparison.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The size passed on may be at most 1024, the real buffer, and must be at least 1: with 0 nothing
// is stored and the returned buffer would be uninitialized. The default "?" stands out from the
// stored values, so a missing key is not mistaken for an empty one.
std::string ReadString(const char* section, const char* key,
                       const char* defaultValue = "?",
                       int size = kDirectoryValueSize) {
  char buffer[1024];
  const int length =
      GetPrivateProfileString(section, key, defaultValue, buffer, size, kIni);
  // The returned count must match the text actually stored, without its NUL, also when the value
  // was cut.
  EXPECT_EQ(length, TextLength(buffer, size)) << section << "/" << key;
  return buffer;
}

// Each test runs in a fresh folder that is the configuration home.
class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both variables are saved before the assertion below can end SetUp early, because TearDown
    // still runs then and restores them.
    savedConfig_ = GetEnv("XDG_CONFIG_HOME");
    savedHome_ = GetEnv("HOME");
    char pattern[] = "/tmp/pelkor-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    // A folder set earlier in the same process would still be in force, so it is cleared to let
    // the path follow XDG_CONFIG_HOME.
    SetSettingsFolder(nullptr);
    // The folder is only named here, not created. Tests of a missing file depend on that; the
    // others create it through WriteSettings or by a write.
    folder_ = root_ + "/pelkor";
    ini_ = folder_ + "/" + kIni;
  }

  void TearDown() override {
    SetSettingsFolder(nullptr);
    RestoreEnv("XDG_CONFIG_HOME", savedConfig_);
    RestoreEnv("HOME", savedHome_);
    std::filesystem::remove_all(root_);
  }

  void WriteSettings(const std::string& bytes) {
    std::filesystem::create_directories(folder_);
    WriteFile(ini_, bytes);
  }

  // Lists hidden names too, so a temporary file with a leading dot would be seen. The folder must
  // exist, or the iterator throws.
  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::string root_;
  std::string folder_;
  std::string ini_;
  std::optional<std::string> savedConfig_;
  std::optional<std::string> savedHome_;
};

TEST_F(ProfileTest, MissingFileGivesDefaultsAndCreatesNothing) {
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 0, kIni), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "autodecode", 7, kIni), 7u);
  EXPECT_EQ(ReadString("Directories", "dinputdir", ""), "");
  EXPECT_EQ(ReadString("Directories", "dinputdir", "/fallback"), "/fallback");
  // Deleting what is not there succeeds without creating anything either.
  EXPECT_TRUE(WritePrivateProfileString("Options", "autoclose", nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileString("Options", nullptr, nullptr, kIni));
  // The root itself must be empty: neither the reads nor the deletes may create even the pelkor
  // folder.
  EXPECT_TRUE(std::filesystem::is_empty(root_));

  WriteSettings("[Options]\nautoclose=1\n");
  // Now the file exists, and the default must come back for a missing key, a missing section, a
  // null key and a null section alike. A null name does not list keys or sections here.
  EXPECT_EQ(GetPrivateProfileInt("Options", "autodecode", 3, kIni), 3u);
  EXPECT_EQ(GetPrivateProfileInt("Other", "autoclose", 4, kIni), 4u);
  EXPECT_EQ(ReadString("Options", nullptr, "d"), "d");
  EXPECT_EQ(ReadString(nullptr, "autoclose", "d"), "d");
}

TEST_F(ProfileTest, IntReadsTheLeadingDecimalNumber) {
  struct Row {
    const char* stored;
    UINT expected;
  };
  // Quotes and leading blanks go first, then digits are read up to the first other character, so
  // "12 34" gives 12. Numbers too large for UINT stop at UINT_MAX: 4294967296 does not wrap to 0.
  // Leading zeros do not count towards that limit, as the long row that reads 42 shows.
  const Row rows[] = {
      {"1", 1},
      {"0", 0},
      {"2", 2},
      {"abc", 0},
      {"1x", 1},
      {" 7", 7},
      {"\t 7", 7},
      {"", 0},  // the key is there: 0, not the default
      {"007", 7},
      {"12 34", 12},
      {"-3", 0},  // no sign: a negative value reads 0
      {"+3", 0},
      {"\"5\"", 5},
      {"4294967295", UINT_MAX},
      {"4294967296", UINT_MAX},
      {"99999999999999999999999999999999999999999999", UINT_MAX},
      {"000000000000000000000000000000000000000042", 42},
  };
  std::string file = "[Options]\n";
  for (size_t i = 0; i < std::size(rows); ++i) {
    file += "k" + std::to_string(i) + "=" + rows[i].stored + "\n";
  }
  WriteSettings(file);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string key = "k" + std::to_string(i);
    // The default 9 is not the expected result of any row, so a key that was wrongly taken as
    // missing cannot pass for one that holds 0.
    EXPECT_EQ(GetPrivateProfileInt("Options", key.c_str(), 9, kIni),
              rows[i].expected)
        << "stored \"" << rows[i].stored << "\"";
  }
}

TEST_F(ProfileTest, StringIsCutToTheBufferSize) {
  const std::string value(200, 'v');
  WriteSettings("[Directories]\ndinputdir=" + value + "\n");
  // The size counts the NUL: 165 bytes hold 164 characters of the 200. With 1000 the whole value
  // fits, and with 1 there is room for the NUL alone, which gives an empty string.
  EXPECT_EQ(ReadString("Directories", "dinputdir"), value.substr(0, 164));
  EXPECT_EQ(ReadString("Directories", "dinputdir", "", 1000), value);
  EXPECT_EQ(ReadString("Directories", "dinputdir", "", 1), "");
  // The default is cut by the same rule as a stored value.
  const std::string longDefault(200, 'd');
  EXPECT_EQ(ReadString("Directories", "missing", longDefault.c_str()),
            longDefault.substr(0, 164));

  // With size 0 there is no room even for the NUL, so the buffer must stay untouched. This calls
  // the function directly because ReadString needs a buffer that gets terminated.
  char untouched[4] = "abc";
  EXPECT_EQ(GetPrivateProfileString("Directories", "dinputdir", "", untouched,
                                    0, kIni),
            0);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(ProfileTest, StringValueForms) {
  struct Row {
    const char* stored;
    const char* expected;
  };
  // Blanks around the value are dropped, then one enclosing pair of quotes. Blanks inside the
  // quotes survive, which is how a value keeps its outer blanks. A lone quote, or quotes that do
  // not open the value, stay as text. The line is split at its first '=', so "a=b" is a value, and
  // a ';' after the '=' starts no comment.
  const Row rows[] = {
      {"plain", "plain"},
      {"  spaced out \t ", "spaced out"},
      {"/home/me/My Files", "/home/me/My Files"},
      {"\"quoted\"", "quoted"},
      {"\" kept \"", " kept "},
      {"\"", "\""},
      {"a\"b\"", "a\"b\""},
      {"\"\"", ""},
      {"", ""},
      {"a=b", "a=b"},
      {";not a comment", ";not a comment"},
  };
  std::string file = "[Directories]\n";
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The blank before '=' checks in passing that the key is trimmed as well.
    file += "k" + std::to_string(i) + " =" + rows[i].stored + "\n";
  }
  WriteSettings(file);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string key = "k" + std::to_string(i);
    EXPECT_EQ(ReadString("Directories", key.c_str()), rows[i].expected)
        << "stored \"" << rows[i].stored << "\"";
  }
}

TEST_F(ProfileTest, NamesMatchRegardlessOfCase) {
  // Besides the case, this varies the blanks: before the header, inside its brackets, and around
  // the key and the '='.
  WriteSettings(
      "[OPTIONS]\nAutoClose=1\n  [ Directories ]  \n DInputDir = /x\n");
  EXPECT_EQ(GetPrivateProfileInt("options", "autoclose", 5, kIni), 1u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "AUTOCLOSE", 5, kIni), 1u);
  EXPECT_EQ(ReadString("directories", "dinputdir"), "/x");
  // Near misses.
  EXPECT_EQ(GetPrivateProfileInt("Option", "autoclose", 5, kIni), 5u);
  // Names one letter shorter and one letter longer than the stored ones are both tried, so a
  // comparison that accepts a prefix in either direction fails. A blank within a name counts as a
  // character.
  EXPECT_EQ(GetPrivateProfileInt("Optionss", "autoclose", 5, kIni), 5u);
  EXPECT_EQ(GetPrivateProfileInt("options", "autoclos", 5, kIni), 5u);
  EXPECT_EQ(GetPrivateProfileInt("options", "autoclose2", 5, kIni), 5u);
  EXPECT_EQ(ReadString("Directories", "dinput dir"), "?");
}

TEST_F(ProfileTest, FirstSectionAndFirstKeyWin) {
  // Each line that must be passed over holds a different value from the right one, so a wrong
  // result tells which line was taken.
  WriteSettings(
      "autoclose=9\n"  // before any section: belongs to none
      "; [Options]\n"
      "[Options]\n"
      "  ;autoclose=8\n"
      "autoclose=1\n"
      "autoclose=2\n"
      "[Other]\n"
      "autodecode=7\n"
      "[options]\n"
      "autoclose=3\n"
      "autodecode=4\n"
      " [Directories] trailing text\r\n"
      "dinputdir = /home/me \r\n"
      "[Broken\n"  // no ']': not a section, the keys stay in Directories
      "doutputdir=/y\n"
      "no equals sign\n"
      "=no key\n"
      "einputdir=/last");  // no line end
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 0, kIni), 1u);
  // The first [Options] has no autodecode, so the search goes on past [Other], whose 7 must not be
  // taken, to the repeated [options] and finds 4. Repeated sections act as one, with earlier lines
  // first.
  EXPECT_EQ(GetPrivateProfileInt("Options", "autodecode", 0, kIni), 4u);
  EXPECT_EQ(GetPrivateProfileInt("Other", "autodecode", 0, kIni), 7u);
  EXPECT_EQ(ReadString("Directories", "dinputdir"), "/home/me");
  EXPECT_EQ(ReadString("Directories", "doutputdir"), "/y");
  EXPECT_EQ(ReadString("Directories", "einputdir"), "/last");
  // An empty key finds nothing, although the file has a line with nothing before its '='.
  EXPECT_EQ(ReadString("Directories", ""), "?");
}

TEST_F(ProfileTest, BinaryGarbageAndNulBytesReadWhatCanBeRead) {
  std::string garbage;
  // As 37 is odd, the product steps through all 256 byte values before it repeats, so 4096 bytes
  // hold each value 16 times, line ends, brackets and NUL included.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37) % 256);
  // The strings with a NUL inside are built with an explicit length (14 and 29 bytes), because a
  // plain C string would end at the NUL and lose the rest.
  const std::string file = garbage + "\n[Options]\nautoclose=1\n" +
                           std::string("auto\0decode=1\n", 14) +
                           std::string("[Directories]\ndinputdir=/a\0b\n", 29) +
                           garbage;
  WriteSettings(file);
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 0, kIni), 1u);
  // A key with a NUL inside matches neither the name with the NUL left out nor the part in front
  // of it.
  EXPECT_EQ(GetPrivateProfileInt("Options", "autodecode", 6, kIni), 6u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "auto", 6, kIni), 6u);
  // The value ends at its NUL, as the caller gets a C string, and the returned length must be 2 as
  // well.
  EXPECT_EQ(ReadString("Directories", "dinputdir"), "/a");

  ASSERT_TRUE(WritePrivateProfileString("Options", "autoclose", "0", kIni));
  std::string expected = file;
  // Old and new text are both 11 bytes, so nothing else moves: the garbage before and after must
  // come through the write unchanged.
  expected.replace(expected.find("autoclose=1"), 11, "autoclose=0");
  EXPECT_EQ(ReadFile(ini_), expected);
}

TEST_F(ProfileTest, OverlongLinesAreSkippedAndKeptByWrites) {
  const std::string longKey = "autoclose=" + std::string(20000, '5') + "\n";
  const std::string longOther = std::string(2 * kProfileLineCapacity, 'x');
  // The brackets make this header two bytes longer than the line capacity. It cannot be read as a
  // name, yet it still has to end the section before it.
  const std::string longHeader =
      "[" + std::string(kProfileLineCapacity, 's') + "]\n";
  const std::string file = "[Options]\n" + longKey + "autodecode=1\n" +
                           longOther + "\n" + longHeader + "einputdir=/e\n" +
                           "[Directories]\ndinputdir=/d\n";
  WriteSettings(file);
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 3, kIni), 3u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "autodecode", 3, kIni), 1u);
  // A key after an overlong header is not taken for one of Options.
  EXPECT_EQ(ReadString("Options", "einputdir"), "?");
  EXPECT_EQ(ReadString("Directories", "dinputdir"), "/d");

  ASSERT_TRUE(WritePrivateProfileString("Options", "autoclose", "1", kIni));
  // The overlong autoclose line is not recognized as that key, so the write adds a new line
  // instead of replacing it. The new line goes after the last line of Options, which is the
  // overlong one, and before the overlong header that closes the section.
  EXPECT_EQ(ReadFile(ini_), "[Options]\n" + longKey + "autodecode=1\n" +
                                longOther + "\nautoclose=1\n" + longHeader +
                                "einputdir=/e\n[Directories]\ndinputdir=/d\n");
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 3, kIni), 1u);
}

TEST_F(ProfileTest, WriteKeepsEveryOtherByte) {
  const std::string before =
      "; Pelkor settings\r\n"
      "\r\n"
      "[Directories]\r\n"
      "dinputdir=/home/me/mail\r\n"
      "\r\n"
      "[Other]\n"
      "x = y \n"
      "\n"
      "[Options]\r\n"
      "  AutoClose = 0\r\n"
      "autodecode=1\r\n"
      "\r\n"
      "; end\r\n";
  WriteSettings(before);
  ASSERT_TRUE(WritePrivateProfileString("Options", "autoclose", "1", kIni));
  std::string expected = before;
  // Only the value changes. The key keeps its stored spelling, its indent and the blanks around
  // '=', although the caller wrote the name in lower case.
  expected.replace(expected.find("AutoClose = 0"), 13, "AutoClose = 1");
  EXPECT_EQ(ReadFile(ini_), expected);

  // A new key ends its line as the file's first line does.
  ASSERT_TRUE(
      WritePrivateProfileString("Directories", "doutputdir", "/out", kIni));
  // The search finds the end of the dinputdir line, and adding 2 steps over its CR LF. The new key
  // thus lands directly below the last key, ahead of the blank line that separates the sections.
  expected.insert(expected.find("\r\n\r\n[Other]") + 2, "doutputdir=/out\r\n");
  EXPECT_EQ(ReadFile(ini_), expected);
}

TEST_F(ProfileTest, WriteChangesTheRightLine) {
  struct Row {
    const char* label;
    const char* before;
    const char* section;
    // A null value deletes the key, and a null key deletes the whole section.
    const char* key;
    const char* value;
    const char* after;
  };
  // The rows show where a new key goes: after the last key of the section's first occurrence, or
  // after the header if it has none, and before trailing blank lines and comments. A missing
  // section is appended, and a last line without an end gets one first. Replacing changes the
  // first matching line, while deleting removes every one. Deleting a section also takes its
  // comments and blank lines.
  const Row rows[] = {
      {"new key inside its section, not at the end",
       "[Options]\nautoclose=1\n\n[Directories]\ndinputdir=/a\n", "Options",
       "autodecode", "1",
       "[Options]\nautoclose=1\nautodecode=1\n\n[Directories]\ndinputdir=/a\n"},
      {"new key in an empty section", "[Options]\n[Directories]\n", "Options",
       "autodecode", "1", "[Options]\nautodecode=1\n[Directories]\n"},
      {"comment before the next section stays there",
       "[Options]\nautoclose=1\n; directories\n[Directories]\n", "Options",
       "autodecode", "1",
       "[Options]\nautoclose=1\nautodecode=1\n; directories\n[Directories]\n"},
      {"last line without a line end", "[Options]\nautoclose=1", "Options",
       "autodecode", "1", "[Options]\nautoclose=1\nautodecode=1\n"},
      {"CR LF file", "[Options]\r\nautoclose=1\r\n", "Options", "autodecode",
       "1", "[Options]\r\nautoclose=1\r\nautodecode=1\r\n"},
      {"new section at the end", "[Options]\nautoclose=1\n", "Directories",
       "dinputdir", "/d",
       "[Options]\nautoclose=1\n[Directories]\ndinputdir=/d\n"},
      {"new section after a line without end", "; only a comment", "Options",
       "autoclose", "1", "; only a comment\n[Options]\nautoclose=1\n"},
      {"empty file", "", "Options", "autoclose", "1",
       "[Options]\nautoclose=1\n"},
      {"key in the second occurrence of a section",
       "[Options]\nautoclose=1\n[Other]\n[options]\nautodecode=0\n", "Options",
       "autodecode", "1",
       "[Options]\nautoclose=1\n[Other]\n[options]\nautodecode=1\n"},
      {"missing key joins the first occurrence",
       "[Options]\nautoclose=1\n[Other]\n[options]\n", "Options", "autodecode",
       "1", "[Options]\nautoclose=1\nautodecode=1\n[Other]\n[options]\n"},
      {"first of two equal keys", "[Options]\nautoclose=0\nautoclose=0\n",
       "Options", "autoclose", "1", "[Options]\nautoclose=1\nautoclose=0\n"},
      {"same key in another section untouched",
       "[Directories]\nautoclose=0\n[Options]\n", "Options", "autoclose", "1",
       "[Directories]\nautoclose=0\n[Options]\nautoclose=1\n"},
      {"key before any section untouched", "autoclose=0\n[Options]\n",
       "Options", "autoclose", "1", "autoclose=0\n[Options]\nautoclose=1\n"},
      {"blanks around '=' kept", "[Options]\n autoclose =  0 \n", "Options",
       "autoclose", "1", "[Options]\n autoclose =  1\n"},
      {"value quoted to keep its blanks", "[Directories]\n", "Directories",
       "dinputdir", " /a b ", "[Directories]\ndinputdir=\" /a b \"\n"},
      {"empty value", "[Directories]\ndinputdir=/a\n", "Directories",
       "dinputdir", "", "[Directories]\ndinputdir=\n"},
      {"delete every line of a key",
       "[Options]\nautoclose=1\nautodecode=1\nAutoClose=2\n", "Options",
       "autoclose", nullptr, "[Options]\nautodecode=1\n"},
      {"delete a section and its lines, in every occurrence",
       "[A]\nx=1\n; c\n[Options]\nautoclose=1\n\n; gone\n[B]\ny=2\n"
       "[options]\nz=3\n",
       "Options", nullptr, nullptr, "[A]\nx=1\n; c\n[B]\ny=2\n"},
      {"delete a missing key", "[Options]\r\nautoclose=1", "Options",
       "autodecode", nullptr, "[Options]\r\nautoclose=1"},
  };
  for (const Row& row : rows) {
    WriteSettings(row.before);
    EXPECT_TRUE(
        WritePrivateProfileString(row.section, row.key, row.value, kIni))
        << row.label;
    EXPECT_EQ(ReadFile(ini_), row.after) << row.label;
    // Checked after every row, so a temporary file left by any single kind of edit is tied to its
    // label.
    EXPECT_EQ(FolderEntries(), std::set<std::string>{kIni}) << row.label;
  }
}

TEST_F(ProfileTest, ValuesReadBackAsWritten) {
  // Reading strips outer blanks and one pair of quotes, so the writer has to add a pair where a
  // value would lose something: " /a b " is stored with quotes around it. A value that is itself
  // quoted needs a second pair to come back whole. The same key is overwritten each time, so each
  // value also replaces the form before it.
  const char* values[] = {"",           "plain",     "  leading", "trailing  ",
                          "\"quoted\"", "\"",        "a \"b\" c", "\t tab \t",
                          ";semi",      "[bracket]", "=equals",   "/a/b c/"};
  for (const char* value : values) {
    ASSERT_TRUE(WritePrivateProfileString("Directories", "k", value, kIni))
        << "\"" << value << "\"";
    EXPECT_EQ(ReadString("Directories", "k"), value) << "\"" << value << "\"";
  }
  EXPECT_EQ(GetPrivateProfileInt("Directories", "k", 0, kIni), 0u);
}

TEST_F(ProfileTest, WriteToMissingFileCreatesFolderAndFile) {
  // Two levels are missing above the pelkor folder, so the write has to create three folders. Each
  // must be open to the owner alone, not just the last one.
  const std::string config = root_ + "/deep/config";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ASSERT_TRUE(WritePrivateProfileString("Options", "autoclose", "1", kIni));
  const std::string ini = config + "/pelkor/" + kIni;
  EXPECT_EQ(ReadFile(ini), "[Options]\nautoclose=1\n");
  EXPECT_EQ(ModeOf(ini), 0600u);
  EXPECT_EQ(ModeOf(root_ + "/deep"), 0700u);
  EXPECT_EQ(ModeOf(config), 0700u);
  EXPECT_EQ(ModeOf(config + "/pelkor"), 0700u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 0, kIni), 1u);
}

TEST_F(ProfileTest, SettingsPathThatIsADirectory) {
  // Creates a folder under the very name of the settings file.
  std::filesystem::create_directories(ini_);
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 4, kIni), 4u);
  EXPECT_EQ(ReadString("Directories", "dinputdir", "d"), "d");
  EXPECT_FALSE(WritePrivateProfileString("Options", "autoclose", "1", kIni));
  // Unlike with a missing file, where a delete has nothing to do and succeeds, a path that cannot
  // be read as a file makes even a delete fail.
  EXPECT_FALSE(WritePrivateProfileString("Options", nullptr, nullptr, kIni));
  EXPECT_TRUE(std::filesystem::is_directory(ini_));
  EXPECT_TRUE(std::filesystem::is_empty(ini_));
  EXPECT_EQ(FolderEntries(), std::set<std::string>{kIni});
}

TEST_F(ProfileTest, ReplaceLeavesNoTempFileAndKeepsTheMode) {
  const std::string before = "[Options]\nautoclose=0\n";
  WriteSettings(before);
  // Differs from the 0600 a newly created file gets, so the check below can tell whether the mode
  // was carried over to the replacement.
  chmod(ini_.c_str(), 0644);
  // A reader that has the old file open keeps seeing it whole: the new file
  // takes its place by a rename, the old one is never rewritten.
  const int reader = open(ini_.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(WritePrivateProfileString("Options", "autoclose", "1", kIni));
  ASSERT_TRUE(WritePrivateProfileString("Options", "autodecode", "1", kIni));
  char old[64] = {};
  // Reads from offset 0 through the descriptor opened before the writes. One byte of the zeroed
  // buffer is left out so that the text stays terminated.
  EXPECT_EQ(pread(reader, old, sizeof old - 1, 0),
            static_cast<ssize_t>(before.size()));
  EXPECT_EQ(std::string(old), before);
  close(reader);
  EXPECT_EQ(ModeOf(ini_), 0644u);
  EXPECT_EQ(FolderEntries(), std::set<std::string>{kIni});
  EXPECT_EQ(ReadFile(ini_), "[Options]\nautoclose=1\nautodecode=1\n");
}

// A write that fails after the new file was begun (here: the file size
// limit stops it) removes that file and leaves the original as it was.
TEST_F(ProfileTest, FailedWriteLeavesTheOriginalAndNoTempFile) {
  std::string before = "[Options]\nautoclose=0\n";
  while (before.size() < 64 * 1024) before += "; filler line\n";
  WriteSettings(before);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which would end the test process by default.
  // Ignored, it lets the write call fail with an error instead.
  const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, as a process without privileges could not raise the hard one
  // again. The file is over 64 KiB, so a copy of it fails partway at 4096 bytes.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const BOOL written =
      WritePrivateProfileString("Options", "autoclose", "1", kIni);
  // The limit and the handler belong to the whole process, so both are put back before the checks,
  // and the result is kept in a variable until then. The limit goes first, while the signal is
  // still ignored.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(ini_), before);
  EXPECT_EQ(FolderEntries(), std::set<std::string>{kIni});
}

// Files of the bytes that matter to the syntax, in random order: a write
// never fails or crashes on them, reads back, is stable when repeated, and a
// delete takes the key away again.
TEST_F(ProfileTest, RandomFilesStayConsistent) {
  const char alphabet[] = {'[', ']', '=', ';', '\r', '\n',   ' ',
                           '"', 'o', 'O', 'p', '\0', '\xff', 'k'};
  // A fixed seed gives the same 200 files in each run, so a failing round can be repeated from its
  // label.
  uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    // Odd rounds start inside Options, so the random lines belong to it and may already hold the
    // key k. In even rounds the write has to add the section itself.
    std::string file = round % 2 ? "[Options]\n" : "";
    const int length = static_cast<int>(seed % 300);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Takes the higher bits, because the low bits of such a generator repeat after a short
      // cycle.
      file += alphabet[(seed >> 16) % sizeof alphabet];
    }
    WriteSettings(file);
    const std::string label = "round " + std::to_string(round);
    ASSERT_TRUE(WritePrivateProfileString("Options", "k", "v", kIni)) << label;
    EXPECT_EQ(ReadString("Options", "k"), "v") << label;
    const std::string once = ReadFile(ini_);
    ASSERT_TRUE(WritePrivateProfileString("Options", "k", "v", kIni)) << label;
    // Writing the value that is already there must leave the bytes as they are; a second line for
    // k or a further line end would show here.
    EXPECT_EQ(ReadFile(ini_), once) << label;
    ASSERT_TRUE(WritePrivateProfileString("Options", "k", nullptr, kIni))
        << label;
    // The random part may hold further k lines behind the first. The delete has to remove them
    // too, or one of them would now be read.
    EXPECT_EQ(ReadString("Options", "k"), "?") << label;
    EXPECT_EQ(FolderEntries(), std::set<std::string>{kIni}) << label;
  }
}

TEST_F(ProfileTest, RefusedWritesChangeNothing) {
  struct Row {
    const char* section;
    const char* key;
    const char* value;
  };
  const std::string longValue(kProfileLineCapacity, 'v');
  // Each row would break the file's structure or not read back: a section name that is missing,
  // blank, or holds ']' or a line end; a key that is empty, holds '=' or a line end, or starts
  // like a comment or header; a value with CR or LF, which could start a line of its own. The last
  // value fills the line capacity by itself, so with its key the line would be skipped as
  // overlong.
  const Row rows[] = {
      {nullptr, "autoclose", "1"},
      {"", "autoclose", "1"},
      {"  ", "autoclose", "1"},
      {"Opt]ions", "autoclose", "1"},
      {"Opt\nions", "autoclose", "1"},
      {"Options", "", "1"},
      {"Options", "auto=close", "1"},
      {"Options", ";autoclose", "1"},
      {"Options", "[autoclose", "1"},
      {"Options", "auto\nclose", "1"},
      {"Options", "autoclose", "1\n[Evil]"},
      {"Options", "autoclose", "1\r"},
      {"Options", "autoclose", longValue.c_str()},
  };
  const std::string before = "[Options]\r\nautoclose=0\r\n";
  WriteSettings(before);
  for (const Row& row : rows) {
    EXPECT_FALSE(
        WritePrivateProfileString(row.section, row.key, row.value, kIni))
        << (row.section ? row.section : "(null)") << "/" << row.key << "="
        << row.value;
  }
  EXPECT_EQ(ReadFile(ini_), before);
  EXPECT_EQ(FolderEntries(), std::set<std::string>{kIni});
}

TEST_F(ProfileTest, SymlinkedFileIsWrittenThrough) {
  const std::string real = root_ + "/real.ini";
  WriteFile(real, "[Options]\nautoclose=0\n");
  chmod(real.c_str(), 0640);
  std::filesystem::create_directories(folder_);
  ASSERT_EQ(symlink(real.c_str(), ini_.c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileString("Options", "autoclose", "1", kIni));
  // Renaming a new file over the link would replace the link and leave its target stale. The link
  // must survive, with the new text and the old mode found in the target.
  EXPECT_TRUE(std::filesystem::is_symlink(ini_));
  EXPECT_EQ(ReadFile(real), "[Options]\nautoclose=1\n");
  EXPECT_EQ(ModeOf(real), 0640u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 0, kIni), 1u);
  EXPECT_EQ(FolderEntries(), std::set<std::string>{kIni});

  // A dangling link is refused rather than followed into a missing place.
  std::filesystem::remove(real);
  EXPECT_FALSE(WritePrivateProfileString("Options", "autoclose", "1", kIni));
  EXPECT_TRUE(std::filesystem::is_symlink(ini_));
  EXPECT_FALSE(std::filesystem::exists(real));
}

TEST_F(ProfileTest, LargeFileIsStreamed) {
  std::string file = "[Options]\r\n";
  const std::string filler = "; " + std::string(97, '-') + "\r\n";
  while (file.size() < 10 * 1024 * 1024) file += filler;
  file += "autoclose=1\r\n";
  WriteSettings(file);
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 0, kIni), 1u);
  ASSERT_TRUE(WritePrivateProfileString("Options", "autodecode", "1", kIni));
  EXPECT_EQ(ReadFile(ini_), file + "autodecode=1\r\n");
}

// Found by fuzzing: a section delete (key nullptr) that came with a value
// planned the delete but then also wrote a new line for the key, and passed
// the missing key to strlen: the write crashed. A value beside a missing key
// is now ignored, so the section simply goes.
TEST_F(ProfileTest, SectionDeleteWithAValueDeletesAndDoesNotCrash) {
  WriteSettings("[Options]\nautoclose=1\n[Directories]\ndinputdir=/d\n");
  EXPECT_TRUE(WritePrivateProfileString("Options", nullptr, "1", kIni));
  EXPECT_EQ(ReadFile(ini_), "[Directories]\ndinputdir=/d\n");
  // Not there: nothing to delete, nothing written.
  EXPECT_TRUE(WritePrivateProfileString("Other", nullptr, "1", kIni));
  EXPECT_EQ(ReadFile(ini_), "[Directories]\ndinputdir=/d\n");
}

TEST_F(ProfileTest, NameWithSlashIsAPath) {
  // The slash makes the name a path of its own, outside the configuration folder. Its missing
  // parent folder is created, and the usual folder must not appear.
  const std::string path = root_ + "/elsewhere/my.ini";
  ASSERT_TRUE(
      WritePrivateProfileString("Options", "autoclose", "1", path.c_str()));
  EXPECT_EQ(ReadFile(path), "[Options]\nautoclose=1\n");
  EXPECT_EQ(GetPrivateProfileInt("Options", "autoclose", 0, path.c_str()), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(ProfileTest, SettingsFilePathFollowsTheConfigurationHome) {
  char path[kMaxPath];
  ASSERT_TRUE(SettingsFilePath(kIni, path, kMaxPath));
  EXPECT_EQ(std::string(path), ini_);

  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // ignored: not absolute
  ASSERT_TRUE(SettingsFilePath(kIni, path, kMaxPath));
  EXPECT_STREQ(path, "/home/someone/.config/pelkor/pelkor.ini");
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(SettingsFilePath(kIni, path, kMaxPath));
  EXPECT_STREQ(path, "/home/someone/.config/pelkor/pelkor.ini");

  // Without HOME the folder comes from the user's entry in the password database.
  unsetenv("HOME");
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(SettingsFilePath(kIni, path, kMaxPath));
  EXPECT_EQ(std::string(path),
            std::string(user->pw_dir) + "/.config/pelkor/pelkor.ini");

  ASSERT_TRUE(SetSettingsFolder("/some/where"));
  ASSERT_TRUE(SettingsFilePath(kIni, path, kMaxPath));
  EXPECT_STREQ(path, "/some/where/pelkor.ini");
  // Ends the override so that the remaining cases follow the environment again.
  SetSettingsFolder(nullptr);

  // A name with a slash is returned as it is, even when relative.
  ASSERT_TRUE(SettingsFilePath("dir/x.ini", path, kMaxPath));
  EXPECT_STREQ(path, "dir/x.ini");
  for (const char* refused : {"", ".", ".."}) {
    EXPECT_FALSE(SettingsFilePath(refused, path, kMaxPath)) << refused;
    // A refused name also empties the buffer, so a caller that ignores the result does not go on
    // with the path of an earlier call.
    EXPECT_STREQ(path, "") << refused;
  }
  setenv("XDG_CONFIG_HOME", "/c", 1);
  // "/c/pelkor/pelkor.ini" and its NUL take 21 bytes.
  EXPECT_FALSE(SettingsFilePath(kIni, path, 20));
  EXPECT_STREQ(path, "");
  EXPECT_TRUE(SettingsFilePath(kIni, path, 21));
}

}  // namespace
