// The decoder's line pieces on real files: where a line ends, and which byte
// ends the lines of an input.
#include "decode/scan_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/decode_input_fixture.h"
#include "state/app_state.h"

namespace {

class ScanLineTest : public DecodeInputTest {
 protected:
  // Every piece of the input, as NextScanPiece gives them.
  std::vector<std::string> Pieces() {
    std::vector<std::string> pieces;
    for (ScanPiece piece = NextScanPiece(); piece.end > piece.start;
         piece = NextScanPiece()) {
      char line[kScanLineCapacity];
      ScanCopy(piece.start, piece.end, line);
      pieces.emplace_back(line, static_cast<size_t>(piece.end - piece.start));
    }
    return pieces;
  }
};

TEST_F(ScanLineTest, CrEndsTheLinesOnlyWithoutAnyLfInTheFirst64KiB) {
  const std::string noLf(kLineEndProbeBytes, 'x');
  const struct {
    const char* label;
    std::string input;
    int16_t crLineEnds;
  } kCases[] = {
      {"LF", "a\nb\n", 0},
      {"CR LF", "a\r\nb\r\n", 0},
      {"CR CR LF", "a\r\r\nb\r\r\n", 0},
      {"CR only", "a\rb\r", 1},
      {"CR only, no CR at the end", "a\rb", 1},
      {"neither", "ab", 0},
      {"empty", "", 0},
      {"a CR early, an LF late but within 64 KiB",
       "a\r" + noLf.substr(3) + "\n", 0},
      {"CR only in the first 64 KiB, an LF after them",
       "a\r" + noLf.substr(2) + "\n", 1},
      {"a CR only after the first 64 KiB", noLf + "\r", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Open(c.input);
    DetectLineEnds();
    EXPECT_EQ(app.crLineEnds, c.crLineEnds);
    EXPECT_EQ(Rest(), c.input) << "the input must stand at its start again";
  }
}

// Found by the fault tests: a CR that no LF followed ended a line, so CR CR
// LF mail counted every line twice and a CR inside a line split it. A line
// ends after its LF, or after 79 characters.
TEST_F(ScanLineTest, ALineEndsAfterItsLfOrAfter79Characters) {
  const std::string x78(78, 'x');
  const struct {
    const char* label;
    std::string input;
    std::vector<std::string> pieces;
  } kCases[] = {
      {"CR CR LF", "ab\r\r\ncd\r\r\n", {"ab\r\r\n", "cd\r\r\n"}},
      {"a CR inside a line", "a\rb\nc\n", {"a\rb\n", "c\n"}},
      {"CR LF after 78", x78 + "\r\n", {x78 + "\r", "\n"}},
      {"80 characters", x78 + "yz\n", {x78 + "y", "z\n"}},
      {"no line end at the end", "ab\ncd", {"ab\n", "cd"}},
      {"NUL bytes are bytes",
       std::string("a\0b\n\0", 5),
       {std::string("a\0b\n", 4), std::string(1, '\0')}},
      {"CR lines", "a\rb\r\r", {"a\r", "b\r", "\r"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Open(c.input);
    EXPECT_EQ(Pieces(), c.pieces);
  }
}

}  // namespace
