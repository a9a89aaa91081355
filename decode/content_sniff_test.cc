// Tests of content sniffing on real files: every signature in its order, the
// RIFF and compound-document look-aheads, and where the input is left.
#include "decode/content_sniff.h"

#include <gtest/gtest.h>

#include <string>

#include "decode/decode_input_fixture.h"
#include "state/app_state.h"

namespace {

constexpr char kBaseName[] = "/mail/INBOX";
constexpr char kNext[] = "Tm8gc2lnbmF0dXJl\r\n";  // a later line of the body

// n lines of Base64 that hold neither "/c" nor "/9S" nor "AAACAAAAAF".
std::string PlainLines(int n) {
  std::string lines;
  for (int i = 0; i < n; ++i)
    lines += "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n";
  return lines;
}

struct SniffCase {
  const char* label;
  std::string input;
  const char* extension;  // nullptr: nothing recognised
  ContentKind kind;
  std::string rest;  // what is left to read afterwards
};

class ContentSniffTest : public DecodeInputTest {
 protected:
  void ExpectSniff(const SniffCase& row) {
    SCOPED_TRACE(row.label);
    Open(row.input);
    char outputName[kPathCapacity] = "";
    CopyText(outputName, kPathCapacity, kBaseName);
    const char* result = SniffContentType(outputName, kPathCapacity);
    EXPECT_EQ(app.contentKind, row.kind);
    if (row.extension == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_STREQ(outputName, kBaseName);
      EXPECT_EQ(app.scanLineCount, 1);
    } else {
      EXPECT_EQ(result, outputName);
      EXPECT_EQ(std::string(outputName),
                std::string(kBaseName) + row.extension);
      EXPECT_EQ(app.scanLineCount, 0);
    }
    EXPECT_EQ(Rest(), row.rest);
  }
};

TEST_F(ContentSniffTest, EverySignature) {
  const std::string next = kNext;
  const SniffCase kCases[] = {
      {"JPEG", "/9j/4AAQSkZJRg\r\n" + next, ".jpg", KindJpeg, next},
      {"GIF87a", "R0lGODdhAQABAIAAAP\r\n" + next, ".gif", KindGif, next},
      {"bitmap", "Qk02AAAAAAAAADYAAAAo\r\n" + next, ".bmp", KindBmp, next},
      {"ZIP", "UEsDBBQAAAAIA\r\n" + next, ".zip", KindZip, next},
      {"MPEG", "AAABsxQA8MMAAAA\r\n" + next, ".mpg", KindMpeg, next},
      {"MIDI before EXE", "TVRoZAAAAAYAAQ\r\n" + next, ".mid", KindMisc, next},
      {"EXE", "TVqQAAMAAAAEAAAA\r\n" + next, ".exe", KindExe, next},
      {"PostScript", "JSFQUy1BZG9iZS0z\r\n" + next, ".eps", KindPostscript,
       next},
      {"TIFF", "SUkqAAgAAAA\r\n" + next, ".tif", KindTiff, next},
      {"PCX", "CgUBCAAAAAAA\r\n" + next, ".pcx", KindPcx, next},
      {"movie", "AA3QAAAAbW9vdg\r\n" + next, ".mov", KindMisc, next},
      {"Write", "Mb4AAACrAAAAAAAA\r\n" + next, ".wri", KindMisc, next},
      {"help", "P18DAAAAAAA\r\n" + next, ".hlp", KindMisc, next},
      {"prefix alone, no line break", "/9j/", ".jpg", KindJpeg, ""},
      {"plain text beginning with TV", "TV guide tonight\r\n", ".exe", KindExe,
       ""},
  };
  for (const SniffCase& row : kCases) ExpectSniff(row);
}

TEST_F(ContentSniffTest, NearMissesAreNotRecognised) {
  const std::string next = kNext;
  const SniffCase kCases[] = {
      {"GIF89a", "R0lGODlhAQABAIAAAP\r\n" + next, nullptr, KindNone, next},
      {"other case", "/9J/4AAQSkZJRg\r\n" + next, nullptr, KindNone, next},
      {"blank before the prefix", " /9j/4AAQSkZJRg\r\n", nullptr, KindNone, ""},
      {"one character short", "R0lGODd", nullptr, KindNone, ""},
      {"one character short, then CR LF", "UEsD\r\n", nullptr, KindNone, ""},
      {"empty line", "\r\n" + next, nullptr, KindNone, next},
      {"end of input", "", nullptr, KindNone, ""},
      {"header text", "Content-Type: image/jpeg\r\n", nullptr, KindNone, ""},
  };
  for (const SniffCase& row : kCases) ExpectSniff(row);
}

TEST_F(ContentSniffTest, RiffLooksAtTheNextLine) {
  const std::string next = kNext;
  const std::string riff = "UklGRiQAAABXQVZF\r\n";
  const SniffCase kCases[] = {
      {"AVI", riff + "xxAAACAAAAAFxx\r\n" + next, ".avi", KindMisc, next},
      {"WAV", riff + "Zm10IBAAAAABAAEA\r\n" + next, ".wav", KindWav, next},
      {"mark only in the line after next", riff + next + "AAACAAAAAF\r\n",
       ".wav", KindWav, "AAACAAAAAF\r\n"},
      // The line is a NUL-ended text: nothing after its first NUL counts.
      {"mark after a NUL", riff + std::string("xx\0AAACAAAAAF\r\n", 15) + next,
       ".wav", KindWav, next},
      {"end of input", riff, nullptr, KindNone, ""},
  };
  for (const SniffCase& row : kCases) ExpectSniff(row);
}

// A result moves the input back to just after the signature line; the end of
// the input at once leaves it there.
TEST_F(ContentSniffTest, CompoundDocumentLooksAtEightLines) {
  const std::string document = "0M8R4KGxGuEAAAAA\r\n";
  const std::string mark = "AAAA/cAAAA\r\n";
  const std::string slash9S = "AAAA/9SAAA\r\n";
  const SniffCase kCases[] = {
      {"no mark in 8", document + PlainLines(8), ".xls", KindExcel,
       PlainLines(8)},
      {"/c in line 1", document + mark, ".doc", KindWord, mark},
      {"/9S in line 1", document + slash9S, ".doc", KindWord, slash9S},
      {"/c in line 8", document + PlainLines(7) + mark, ".doc", KindWord,
       PlainLines(7) + mark},
      {"/9S in line 8", document + PlainLines(7) + slash9S, ".doc", KindWord,
       PlainLines(7) + slash9S},
      {"/c only in line 9", document + PlainLines(8) + mark, ".xls", KindExcel,
       PlainLines(8) + mark},
      {"input ends after 3 lines", document + PlainLines(3), ".xls", KindExcel,
       PlainLines(3)},
      {"/c and /9S only after a NUL",
       document + std::string("AA\0/c/9S\r\n", 10) + PlainLines(7), ".xls",
       KindExcel, std::string("AA\0/c/9S\r\n", 10) + PlainLines(7)},
      {"end of input at once", document, nullptr, KindNone, ""},
  };
  for (const SniffCase& row : kCases) ExpectSniff(row);
}

// The session calls once per line until a type is found; every call that
// finds nothing counts, and a piece of a long line counts as a line.
TEST_F(ContentSniffTest, CountsEachLineUntilASignature) {
  Open("\r\n" + std::string(79, 'x') + "/9j/4AAQSkZJRg\r\n");
  char outputName[kPathCapacity] = "";
  CopyText(outputName, kPathCapacity, kBaseName);
  EXPECT_EQ(SniffContentType(outputName, kPathCapacity), nullptr);
  EXPECT_EQ(SniffContentType(outputName, kPathCapacity), nullptr);
  EXPECT_EQ(app.scanLineCount, 2);
  EXPECT_EQ(SniffContentType(outputName, kPathCapacity), outputName);
  EXPECT_STREQ(outputName, "/mail/INBOX.jpg");
  EXPECT_EQ(app.contentKind, KindJpeg);
  EXPECT_EQ(app.scanLineCount, 2);
}

// An extension that does not fit is never cut: the type is known, the name
// stays as it was, and the caller is told by the null result.
TEST_F(ContentSniffTest, ExtensionThatDoesNotFitIsNotCut) {
  const struct {
    int capacity;
    const char* name;
    bool fits;
  } kCases[] = {{16, "/mail/INBOX.jpg", true}, {15, "/mail/INBOX", false}};
  for (const auto& row : kCases) {
    SCOPED_TRACE(testing::Message() << "capacity " << row.capacity);
    Open("/9j/4AAQSkZJRg\r\n");
    char outputName[16] = "";
    CopyText(outputName, sizeof outputName, kBaseName);
    const char* result = SniffContentType(outputName, row.capacity);
    EXPECT_EQ(result, row.fits ? outputName : nullptr);
    EXPECT_STREQ(outputName, row.name);
    EXPECT_EQ(app.contentKind, KindJpeg);
    EXPECT_EQ(app.scanLineCount, 0);
  }
}

}  // namespace
