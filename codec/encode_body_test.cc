// The encoding loop on real files through the fake backend: bodies byte for
// byte, line breaks around 72 characters, padding, partial bit groups,
// progress steps, pump calls and a stop requested mid-body.
#include "codec/encode_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/decode_body.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class EncodeBodyTest : public test::PelkorTest {
 protected:
  // Encodes input with EncodeBody (EncodeBodyExact when exact_) and returns
  // the body written. The progress model is as the session leaves it: count
  // 0, step progressStep.
  std::string Encode(const std::string& input, uint32_t progressStep = 0) {
    const std::string in = dir_.File("input");
    const std::string out = dir_.File("output");
    test::WriteFile(in, input);
    EXPECT_EQ(StreamOpen(&app.encodeInput, in.c_str(), "rb"), 1);
    EXPECT_EQ(StreamOpen(&app.encodeOutput, out.c_str(), "wb"), 1);
    app.progressStep = progressStep;
    app.progressCount = 0;
    app.sessionDone = 0;
    const int pollsBefore = fake_->pollCount;
    exact_ ? EncodeBodyExact() : EncodeBody();
    pumps_ = fake_->pollCount - pollsBefore;
    inputPosition_ = StreamTell(&app.encodeInput);
    EXPECT_EQ(StreamClose(&app.encodeInput), 1);
    EXPECT_EQ(StreamClose(&app.encodeOutput), 1);
    return test::ReadFile(out);
  }

  // The pump rhythm these tests count is the reference's (every 100 reads);
  // the fast path pumps at some of those only (codec/pump_rhythm.h).
  bool exact_ = false;
  int pumps_ = 0;
  int64_t inputPosition_ = 0;
};

TEST_F(EncodeBodyTest, BodiesByteForByte) {
  const std::string abc18 = Repeat("abc", 18);
  const std::string line = Repeat("YWJj", 18);
  const struct {
    const char* label;
    std::string input;
    std::string body;
  } kCases[] = {
      {"empty", "", "\r\n"},
      {"one byte", "a", "YQ==\r\n"},
      {"two bytes", "ab", "YWI=\r\n"},
      {"three bytes", "abc", "YWJj\r\n"},
      {"JPEG start", "\xFF\xD8\xFF", "/9j/\r\n"},
      {"255 is data", "\xFF", "/w==\r\n"},
      {"CR LF Ctrl-Z are data", "\r\n\x1A", "DQoa\r\n"},
      {"NUL bytes", std::string(4, '\0'), "AAAAAA==\r\n"},
      {"RFC 4648 fo", "fo", "Zm8=\r\n"},
      {"RFC 4648 foob", "foob", "Zm9vYg==\r\n"},
      {"RFC 4648 fooba", "fooba", "Zm9vYmE=\r\n"},
      {"RFC 4648 foobar", "foobar", "Zm9vYmFy\r\n"},
      {"51 bytes: 68 characters", Repeat("abc", 17),
       Repeat("YWJj", 17) + "\r\n"},
      // Padding fills the line to 72 without breaking it: one CR LF only.
      {"52 bytes: padded to 72", Repeat("abc", 17) + "a",
       Repeat("YWJj", 17) + "YQ==\r\n"},
      {"53 bytes: padded to 72", Repeat("abc", 17) + "ab",
       Repeat("YWJj", 17) + "YWI=\r\n"},
      // A full line breaks, then the body's own line break follows.
      {"54 bytes: exactly one line", abc18, line + "\r\n\r\n"},
      {"55 bytes", abc18 + "a", line + "\r\nYQ==\r\n"},
      {"56 bytes", abc18 + "ab", line + "\r\nYWI=\r\n"},
      {"108 bytes", abc18 + abc18, line + "\r\n" + line + "\r\n\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Encode(c.input), c.body);
    EXPECT_EQ(app.sessionDone, 1);
    EXPECT_EQ(app.encodeEof, 1);
    EXPECT_EQ(app.progressPos, 296);
    EXPECT_EQ(app.bitCount, 0);
  }
}

TEST_F(EncodeBodyTest, EveryLengthGivesFullLinesThenOneShortOrEmptyLine) {
  for (int n = 0; n <= 220; ++n) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::string body = Encode(test::RandomBytes(n, n));
    const size_t characters = 4 * ((n + 2) / 3);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = body.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(body.substr(start, end - start));
    }
    ASSERT_EQ(start, body.size()) << "body does not end with CR LF";
    size_t total = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), 72u) << "line " << i;
      total += lines[i].size();
    }
    total += lines.back().size();
    EXPECT_EQ(total, characters);
    // Only a line filled by data characters breaks before the body's own
    // line break, which then leaves an empty line; padding never breaks.
    const size_t dataCharacters = (8 * n + 5) / 6;
    EXPECT_EQ(lines.back().empty(), dataCharacters % 72 == 0);
    EXPECT_LE(lines.back().size(), 72u);
    EXPECT_EQ(body.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                  "0123456789+/=\r\n"),
              std::string::npos);
  }
}

TEST_F(EncodeBodyTest, GetBitsPutsTheLastRealBitsAtTheTopOfTheGroup) {
  const struct {
    const char* label;
    std::string input;
    std::vector<int16_t> asks;  // n of each call; -1: ask for the last got
    std::vector<uint16_t> values;
    std::vector<int16_t> gots;
  } kCases[] = {
      {"empty input", "", {6}, {0}, {0}},
      {"one byte, 6 then 2 bits", "\xFF", {6, 6, -1}, {63, 48, 0}, {6, 2, 0}},
      {"two bytes leave 4 bits",
       "\xFF\xFF",
       {6, 6, 6, -1},
       {63, 63, 60, 0},
       {6, 6, 4, 0}},
      {"3-bit groups", "\xA5", {3, 3, 3, -1}, {5, 1, 2, 0}, {3, 3, 2, 0}},
      {"a whole byte", "\x80", {8, 1}, {128, 0}, {8, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string in = dir_.File("input");
    test::WriteFile(in, c.input);
    ASSERT_EQ(StreamOpen(&app.encodeInput, in.c_str(), "rb"), 1);
    app.bitBuffer = 0;
    app.bitCount = 0;
    int16_t got = 0;
    for (size_t i = 0; i < c.asks.size(); ++i) {
      const int16_t n = c.asks[i] < 0 ? got : c.asks[i];
      const uint16_t value = GetBits(n, &got);
      EXPECT_EQ(value, c.values[i]) << "call " << i;
      EXPECT_EQ(got, c.gots[i]) << "call " << i;
    }
    // Only the call that met the end of the input sets the flag.
    EXPECT_EQ(app.encodeEof, 1);
    StreamClose(&app.encodeInput);
  }
}

TEST_F(EncodeBodyTest, ProgressStepsAndPumpsCountEveryRead) {
  exact_ = true;
  // Reads are the bytes, the read that meets the end, and one more read when
  // a short last group asks again: n + 1 reads when n % 3 == 0, else n + 2.
  const struct {
    const char* label;
    int size;
    uint32_t step;
    int pumps;
    int invalidations;
  } kCases[] = {
      {"short input: step 0", 301, 0, 3, 0},
      {"98 bytes: 99th read is the end", 98, 0, 0, 0},
      {"99 bytes: the end read pumps", 99, 0, 1, 0},
      {"100 bytes", 100, 0, 1, 0},
      {"199 bytes", 199, 0, 2, 0},
      {"200 bytes", 200, 0, 2, 0},
      {"12 bytes, step 3: 13 reads", 12, 3, 0, 4},
      {"10 bytes, step 3: 12 reads", 10, 3, 0, 4},
      {"11 bytes, step 3: 13 reads", 11, 3, 0, 4},
      {"9 bytes, step 5: 10 reads", 9, 5, 0, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fake_->invalidations.clear();
    Encode(std::string(c.size, 'x'), c.step);
    EXPECT_EQ(pumps_, c.pumps);
    EXPECT_EQ(fake_->CountInvalidations(window_, FALSE), c.invalidations);
    EXPECT_EQ(fake_->CountInvalidations(window_, TRUE), 0);
    EXPECT_EQ(app.progressPos, 296);
  }
}

TEST_F(EncodeBodyTest, BarStopsAt296AndRepaintsAtEveryStep) {
  exact_ = true;
  // 302 steps of 100 bytes. A pump comes before the step of the same read,
  // so the pump at read r sees the steps of reads 1 .. r - 1.
  std::vector<int32_t> seen;
  fake_->onPoll = [&seen](int) { seen.push_back(app.progressPos); };
  Encode(std::string(302 * 100, '\x7F'), 100);
  ASSERT_EQ(seen.size(), 302u);
  for (size_t i = 0; i < seen.size(); ++i) {
    const int32_t stepsBefore = static_cast<int32_t>(i);
    EXPECT_EQ(seen[i], std::min(stepsBefore, 296)) << "pump " << i + 1;
  }
  EXPECT_EQ(fake_->CountInvalidations(window_, FALSE), 302);
}

TEST_F(EncodeBodyTest, BitsLeftByADecodeNeverReachTheOutput) {
  const std::string fresh = Encode("abc");
  // A decode of a lone "Y" leaves 6 bits behind in the shared accumulator.
  test::WriteFile(dir_.File("encoded"), "Y");
  ASSERT_EQ(StreamOpen(&app.decodeInput, dir_.File("encoded").c_str(), "rb"),
            1);
  ASSERT_EQ(StreamOpen(&app.decodeOutput, dir_.File("decoded").c_str(), "wb"),
            1);
  app.bitsPrimed = 0;
  DecodeBody();
  StreamClose(&app.decodeInput);
  StreamClose(&app.decodeOutput);
  ASSERT_EQ(app.bitCount, 6);
  EXPECT_EQ(Encode("abc"), fresh);
}

TEST_F(EncodeBodyTest, ClosingTheWindowEndsTheInputAtThatPump) {
  exact_ = true;
  const std::string input = test::RandomBytes(1000, 7);
  CloseWindowAtPump(1);
  const std::string body = Encode(input);
  // The pump comes at the 100th read: that byte is dropped, nothing more is
  // read, and the body is closed off as if the input had ended there.
  EXPECT_EQ(app.stopRequested, 1);
  EXPECT_EQ(inputPosition_, 100);
  EXPECT_EQ(app.sessionDone, 1);
  EXPECT_EQ(app.progressPos, 296);
  fake_->onPoll = nullptr;
  app.stopRequested = 0;
  EXPECT_EQ(body, Encode(input.substr(0, 99)));
}

}  // namespace
