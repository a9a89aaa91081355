// Tests of the attachment-name scan on real files: the 8.3 names it makes,
// the lines it counts, and the names it must never produce.
#include "decode/name_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "decode/decode_input_fixture.h"
#include "state/app_state.h"

namespace {

// The Content-Type line our encoder writes, with value as given.
std::string ContentTypeLine(const std::string& value) {
  return "Content-Type: application/octet-stream; name=\"" + value + "\"\r\n";
}

// The same line with the rest of the parameter as given (unquoted forms).
std::string ParameterLine(const std::string& parameter) {
  return "Content-Type: application/octet-stream; name=" + parameter + "\r\n";
}

struct NameCase {
  const char* label;
  std::string input;
  const char* name;
};

class NameScanTest : public DecodeInputTest {
 protected:
  // Scans the first line of input and checks that it gives the name,
  // uncounted.
  void ExpectName(const NameCase& row) {
    SCOPED_TRACE(row.label);
    Open(row.input);
    const char* result = ScanNameLine();
    ASSERT_EQ(result, app.scanName);
    EXPECT_STREQ(result, row.name);
    EXPECT_EQ(app.nameFound, 1);
    EXPECT_EQ(app.scanLineCount, 0);
  }
};

TEST_F(NameScanTest, ExampleNames) {
  const NameCase kCases[] = {
      {"8.3 unchanged", ContentTypeLine("photo.jpg"), "photo.jpg"},
      {"cut to 8.3", ContentTypeLine("longfilename.html"), "longfile.htm"},
      {"blank then cut", ContentTypeLine("my letter.doc"), "my-lette.doc"},
      {"case kept", ContentTypeLine("READ ME.TXT"), "READ-ME.TXT"},
      {"blanks in 9", ContentTypeLine("a b c d e f.txt"), "a-b-c-d-.txt"},
      {"tenth blank stays", ContentTypeLine("abcdefg.x y"), "abcdefg.x y"},
      {"ninth blank goes", ContentTypeLine("abcdef.x yz"), "abcdef.x-y"},
      {"first dot decides", ContentTypeLine("x.tar.gz"), "x.tar"},
      {"short extension", ContentTypeLine("a.gz"), "a.gz"},
      {"no dot", ContentTypeLine("longnamewithoutdot"), "longname."},
      {"leading dot", ContentTypeLine(".profile"), ".pro"},
      {"dot in the type",
       "Content-Type: application/vnd.ms-excel; name=\"budget.xls\"\r\n",
       "budget.ms-"},
      {"inside filename=",
       "Content-Disposition: attachment; filename=\"photo.jpg\"\r\n",
       "photo.jpg"},
      {"continuation line", "\tname=\"x.doc\"\r\n", "x.doc"},
  };
  for (const NameCase& row : kCases) ExpectName(row);
}

// Names from the mail decide a path: none may leave the output directory,
// name an absolute path or a directory, or carry control bytes.
TEST_F(NameScanTest, UnsafeNamesAreMadeSafe) {
  const NameCase kCases[] = {
      {"climbing out", ContentTypeLine("../../x.sh"), "..-."},
      {"absolute path", ContentTypeLine("/etc/cron.d"), "-etc-cro.d"},
      {"backslash", ContentTypeLine("a\\b.txt"), "a-b.txt"},
      {"tab", ContentTypeLine("a\tb.txt"), "a-b.txt"},
      {"control and DEL", ContentTypeLine("x\x01y\x7F.z"), "x-y-.z"},
      {"escape in extension", ContentTypeLine("photo.j\x1bg"), "photo.j-g"},
      {"slash in an extension from the type",
       "Content-Type: application/x.a/b; name=\"q\"\r\n", "q.a-b"},
      {"dot alone", ContentTypeLine("."), "-."},
      {"parent", ContentTypeLine(".."), "-.."},
      {"parent, unquoted", ParameterLine(".."), "-.."},
      {"parent in filename=",
       "Content-Disposition: attachment; filename=\"..\"\r\n", "-.."},
      {"parent from dots in the type", "Content-Type: x/y..; name=.\r\n",
       "-.."},
      {"three dots are a file name", ContentTypeLine("..."), "..."},
      {"bytes above 127 kept", ContentTypeLine("caf\xE9.txt"), "caf\xE9.txt"},
  };
  for (const NameCase& row : kCases) ExpectName(row);
}

// Found by the fault tests: a UTF-8 name whose cut at 8 (or at 3 for the
// extension) fell inside a character kept the first bytes of that
// character: 日本語.txt gave 日本 and half of 語. Such a name is not valid
// UTF-8, shows as garbage, and a file dialog working in Unicode saves it
// under other bytes than those proposed. The cut now keeps whole characters;
// bytes that are not UTF-8 are kept as before.
TEST_F(NameScanTest, Utf8NamesAreCutAtWholeCharacters) {
  const NameCase kCases[] = {
      {"third character cut", ContentTypeLine("日本語.txt"), "日本.txt"},
      {"two-byte character cut", ContentTypeLine("abcdefg\xC3\xA9.txt"),
       "abcdefg.txt"},
      {"two-byte character just fits", ContentTypeLine("abcdef\xC3\xA9.txt"),
       "abcdef\xC3\xA9.txt"},
      {"four-byte character cut", ContentTypeLine("abcde\xF0\x9F\x98\x80.txt"),
       "abcde.txt"},
      {"cut in the extension", ContentTypeLine("x.ab\xC3\xA9"), "x.ab"},
      {"extension of one character", ContentTypeLine("x.\xC3\xA9"),
       "x.\xC3\xA9"},
      {"Latin-1 byte at the cut", ContentTypeLine("abcdefg\xE9\xE9.txt"),
       "abcdefg\xE9.txt"},
      {"stray continuation byte after a whole character",
       ContentTypeLine("abcdef\xC3\xA9\xA9.txt"), "abcdef\xC3\xA9.txt"},
  };
  for (const NameCase& row : kCases) ExpectName(row);
}

// Found checking the searches in a piece: they went past a NUL byte, so
// "X", NUL, "; name=" proposed a name. A piece is a NUL-ended text: the
// key, the name and its '.' are looked for before its first NUL only.
TEST_F(NameScanTest, APieceEndsAtItsFirstNulByte) {
  const std::string nul(1, '\0');
  const struct {
    const char* label;
    std::string input;
    const char* name;  // nullptr: nothing, the line counted
  } kCases[] = {
      {"key after a NUL", "X" + nul + "; name=\"a.bin\"\r\n", nullptr},
      {"NUL in the name", ContentTypeLine("a" + nul + "b.c"), "a."},
      {"NUL in the extension", ContentTypeLine("a.b" + nul + "c"), "a.b"},
      {"NUL right after the quote", ContentTypeLine(nul + "a.c"), ""},
      {"NUL after the name", ContentTypeLine("a.bin") + nul, "a.bin"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Open(c.input);
    const char* result = ScanNameLine();
    if (c.name == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(app.scanLineCount, 1);
      continue;
    }
    ASSERT_EQ(result, app.scanName);
    EXPECT_STREQ(result, c.name);
    EXPECT_EQ(app.nameFound, c.name[0] != '\0' ? 1 : 0);
    EXPECT_EQ(app.scanLineCount, 0);
  }
}

TEST_F(NameScanTest, ValueForms) {
  const NameCase kCases[] = {
      {"unquoted whole", ParameterLine("report.doc"), "report.doc"},
      {"unquoted, blank first", ParameterLine(" report.doc"), "report.doc"},
      {"blank before quote", ParameterLine(" \"x.doc\""), "x.doc"},
      {"unquoted ends at ;", ParameterLine("notes; size=10"), "notes."},
      {"unquoted extension ends at ;", ParameterLine("a.b;x"), "a.b"},
      {"quoted keeps ;", ContentTypeLine("a;b.txt"), "a;b.txt"},
      {"short without dot", ContentTypeLine("notes"), "notes."},
      {"unquoted before CR LF", ParameterLine("a.b"), "a.b"},
      {"unquoted before LF", "name=a.b\n", "a.b"},
      {"unquoted at end of input", "name=notes", "notes."},
      {"cut by the end of the piece",
       std::string(76 - 6, 'x') + "name=\"abcdefghij\"\r\n", "abc."},
      {"extension cut by the end of the piece",
       std::string(74 - 6, 'x') + "name=\"ab.cdefg\"\r\n", "ab.cd"},
  };
  for (const NameCase& row : kCases) ExpectName(row);
}

// A piece that ends where the name would begin gives an empty text, no
// name, and does not count; an empty value gives nothing and counts as a
// line without the key.
TEST_F(NameScanTest, EmptyValueGivesNoName) {
  const struct {
    const char* label;
    std::string input;
    bool counted;
  } kCases[] = {
      {"end after the quote", "Content-Type: text/plain; name=\"", false},
      {"end after the key", "Content-Type: text/plain; name=", false},
      {"end after the blank", "Content-Type: text/plain; name= ", false},
      {"piece of 79 ends after the quote",
       std::string(79 - 6, 'x') + "name=\"a.b\"\r\n", false},
      {"line break after the key", ParameterLine(""), true},
      {"blank then line break", ParameterLine(" "), true},
      {"empty quotes", ContentTypeLine(""), true},
      {"quote then line break", ParameterLine("\""), true},
      {"unquoted, then ;", ParameterLine("; size=1"), true},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.label);
    Open(row.input);
    const char* result = ScanNameLine();
    EXPECT_EQ(result, row.counted ? nullptr : app.scanName);
    EXPECT_STREQ(app.scanName, "");
    EXPECT_EQ(app.nameFound, 0);
    EXPECT_EQ(app.scanLineCount, row.counted ? 1 : 0);
  }
}

TEST_F(NameScanTest, CountsLinesWithoutNameAndEveryCallAtTheEnd) {
  Open(
      "Content-Type: image/gif; NAME=\"a.gif\"\r\n"
      "Content-Type: image/gif; Name=\"a.gif\"\r\n"
      "Content-Type: application/octet-stream;\r\n" +
      ContentTypeLine("photo.jpg") + "after\r\n");
  const struct {
    const char* result;  // nullptr: nothing
    int count;
  } kCalls[] = {{nullptr, 1}, {nullptr, 2}, {nullptr, 3}, {"photo.jpg", 3},
                {nullptr, 4}, {nullptr, 5}, {nullptr, 6}};
  for (const auto& call : kCalls) {
    SCOPED_TRACE(testing::Message() << "count " << call.count);
    const char* result = ScanNameLine();
    if (call.result == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(app.nameFound, 0);
    } else {
      ASSERT_NE(result, nullptr);
      EXPECT_STREQ(result, call.result);
      EXPECT_EQ(app.nameFound, 1);
    }
    EXPECT_EQ(app.scanLineCount, call.count);
  }
}

TEST_F(NameScanTest, ReadsExactlyOneLine) {
  Open(ContentTypeLine("photo.jpg") + "next line\r\n");
  ASSERT_NE(ScanNameLine(), nullptr);
  EXPECT_EQ(Rest(), "next line\r\n");
}

// The key must lie within one piece of 79 characters to be found.
TEST_F(NameScanTest, KeySplitAcrossPiecesIsNotFound) {
  for (int inFirst = 1; inFirst <= 4; ++inFirst) {
    SCOPED_TRACE(testing::Message() << inFirst << " key bytes in piece 1");
    Open(std::string(79 - inFirst, 'x') + "name=\"a.b\"\r\n");
    EXPECT_EQ(ScanNameLine(), nullptr);
    EXPECT_EQ(ScanNameLine(), nullptr);
    EXPECT_EQ(app.scanLineCount, 2);
  }
  // One byte earlier the whole key stands in the first piece.
  Open(std::string(74, 'x') + "name=\"a.b\"\r\n");
  EXPECT_STREQ(ScanNameLine(), "");
  EXPECT_EQ(app.nameFound, 0);
  EXPECT_EQ(app.scanLineCount, 0);
}

TEST_F(NameScanTest, NameOnFoldedContinuationLine) {
  Open("Content-Type: application/octet-stream;\r\n\tname=\"x.doc\"\r\n");
  EXPECT_EQ(ScanNameLine(), nullptr);
  EXPECT_STREQ(ScanNameLine(), "x.doc");
  EXPECT_EQ(app.scanLineCount, 1);
}

// Whatever the line holds around the key, a name is at most 12 characters,
// holds its '.', is never empty, "." or "..", and has no '/', '\', quote or
// control byte.
TEST_F(NameScanTest, NoLineGivesAnUnsafeName) {
  const std::string kBytes("ab.. ;\"/\\\t\r\x01\x7F\x80\xFF=Z", 18);
  std::mt19937 random(20240601);
  auto Pick = [&](int most) {
    std::string text;
    const int length = static_cast<int>(random() % (most + 1));
    for (int i = 0; i < length; ++i) text += kBytes[random() % kBytes.size()];
    return text;
  };
  constexpr int kLines = 5000;
  std::string input;
  for (int i = 0; i < kLines; ++i)
    input += Pick(30) + "name=" + Pick(40) + "\r\n";
  Open(input);
  // Each line is one piece (none reaches 79 characters), holding the key.
  for (int line = 1; line <= kLines; ++line) {
    const char* result = ScanNameLine();
    if (result == nullptr) continue;  // an empty value
    const std::string name(result);
    SCOPED_TRACE(testing::Message()
                 << "line " << line << " gave [" << name << "]");
    if (app.nameFound == 0) {
      EXPECT_TRUE(name.empty());
      continue;
    }
    EXPECT_GE(name.size(), 1u);
    EXPECT_LE(name.size(), 12u);
    EXPECT_NE(name.find('.'), std::string::npos);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    for (const char c : name) {
      const unsigned char byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(c != '/' && c != '\\' && c != '"' && byte >= 0x20 &&
                  byte != 0x7F);
    }
  }
}

}  // namespace
