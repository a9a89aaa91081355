// The look-ahead index against the plain reading it stands for: on random
// input larger than its ring, read as the passes of a session read it
// (forward, with jumps, far looks for a line end), every piece, every
// marked text and every line end it gives must be what the bytes say.
#include "decode/scan_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "decode/decode_input_fixture.h"
#include "decode/scan_line.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

// What the index marks, and the texts it marks them for.
struct Marked {
  ScanMark mark;
  std::string_view text;
};
constexpr Marked kTexts[] = {
    {kMarkNul, std::string_view("\0", 1)},
    {kMarkCr, "\r"},
    {kMarkColon, ":"},
    {kMarkNameKey, "name="},
    {kMarkFilename, "filename"},
    {kMarkAviMark, "AAACAAAAAF"},
};

class ScanIndexTest : public DecodeInputTest {
 protected:
  // Random text of n bytes, rich in what the index looks for.
  std::string RandomInput(size_t n, bool lineFeeds) {
    static constexpr std::string_view kPieces[] = {
        "name=", "filename", "AAACAAAAAF", "/c",      "/9S",
        ":",     "\r",       "\r\n",       "\n",      std::string_view("\0", 1),
        "Qk",    "=",        "nam",        "filenam", "AAACAAAAA",
        "/9",    " "};
    constexpr int kPieceCount = sizeof kPieces / sizeof kPieces[0];
    std::string text;
    while (text.size() < n) {
      const int pick = static_cast<int>(random_() % 40);
      if (pick < kPieceCount) {
        text.append(kPieces[pick]);
      } else if (pick < kPieceCount + 2) {
        text += std::string(random_() % 300, 'y');  // a long stretch
      } else {
        text += static_cast<char>('a' + random_() % 26);
      }
    }
    text.resize(n);
    if (!lineFeeds) std::replace(text.begin(), text.end(), '\n', 'z');
    return text;
  }

  // The first position in [from, to) where text begins wholly inside
  // [from, limit), or -1.
  static int64_t Naive(const std::string& input, std::string_view text,
                       int64_t from, int64_t to, int64_t limit) {
    for (int64_t p = from; p < to; ++p) {
      if (p + static_cast<int64_t>(text.size()) > limit) return -1;
      if (input.compare(static_cast<size_t>(p), text.size(), text) == 0) {
        return p;
      }
    }
    return -1;
  }

  std::mt19937 random_{20240602};
};

TEST_F(ScanIndexTest, PiecesMarksAndLineEndsAreWhatTheBytesSay) {
  for (const bool lineFeeds : {true, false}) {
    SCOPED_TRACE(lineFeeds ? "LF lines" : "CR lines");
    const std::string input = RandomInput(700 * 1024, lineFeeds);
    const int64_t size = static_cast<int64_t>(input.size());
    Open(input);
    DetectLineEnds();
    ASSERT_EQ(app.crLineEnds, lineFeeds ? 0 : 1);
    const char lineEnd = lineFeeds ? '\n' : '\r';
    for (int64_t pass = 0; pass < size;) {
      // Pieces from the pass start, as the scans take them.
      StreamSeek(&app.decodeInput, pass);
      int64_t at = pass;
      for (int i = 0; i < 150 && at < size; ++i) {
        const ScanPiece piece = NextScanPiece();
        ASSERT_EQ(piece.start, at);
        const int64_t limit = std::min(size, at + 79);
        const size_t found = input.find(lineEnd, static_cast<size_t>(at));
        const int64_t end =
            found != std::string::npos && static_cast<int64_t>(found) < limit
                ? static_cast<int64_t>(found) + 1
                : limit;
        ASSERT_EQ(piece.end, end) << "piece at " << at;
        const int64_t nul =
            Naive(input, std::string_view("\0", 1), at, end, end);
        ASSERT_EQ(piece.textEnd, nul >= 0 ? nul : end) << "piece at " << at;
        ASSERT_EQ(StreamTell(&app.decodeInput), end);
        at = end;
      }
      // Marked texts in spans ahead of the pass start.
      for (int i = 0; i < 5; ++i) {
        const int64_t from = pass + static_cast<int64_t>(random_() % 8000);
        const int64_t to = from + static_cast<int64_t>(random_() % 3000);
        const int64_t upTo = std::min(to, size);
        for (const Marked& m : kTexts) {
          ASSERT_EQ(ScanFind(m.mark, from, to),
                    Naive(input, m.text, from, upTo, size))
              << m.text << " in [" << from << ", " << to << ")";
        }
        // "/c" and "/9S" share their mark.
        int64_t word = Naive(input, "/c", from, upTo, size);
        const int64_t nine = Naive(input, "/9S", from, upTo, size);
        if (word < 0 || (nine >= 0 && nine < word)) word = nine;
        ASSERT_EQ(ScanFind(kMarkWordMark, from, to), word)
            << "/c or /9S in [" << from << ", " << to << ")";
      }
      // A line end looked for far ahead, past the ring at times.
      const int64_t from = pass + static_cast<int64_t>(random_() % 2000);
      const int64_t to = from + static_cast<int64_t>(random_() % 400000);
      ASSERT_EQ(ScanFindLineEnd(from, to),
                Naive(input, std::string_view(&lineEnd, 1), from,
                      std::min(to, size), size))
          << "line end in [" << from << ", " << to << ")";
      // On, by a short body or past a long one.
      pass += random_() % 50 == 0
                  ? 30000 + static_cast<int64_t>(random_() % 200000)
                  : 1 + static_cast<int64_t>(random_() % 600);
    }
  }
}

// Jumps and far looks may read again, but only a little of the input.
TEST_F(ScanIndexTest, ReadsTheInputAboutOnce) {
  const std::string input = RandomInput(2 * 1024 * 1024, true);
  Open(input);
  for (int64_t pass = 0; pass < static_cast<int64_t>(input.size());
       pass += 40) {
    StreamSeek(&app.decodeInput, pass);
    for (int i = 0; i < 72; ++i) NextScanPiece();
  }
  const int64_t read = StreamBytesRead(&app.decodeInput);
  EXPECT_GE(read, static_cast<int64_t>(input.size()));
  EXPECT_LE(read, static_cast<int64_t>(input.size()) + 64 * 1024);
}

}  // namespace
