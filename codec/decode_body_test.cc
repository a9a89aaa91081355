// The decoding loop on real files through the fake backend: bytes written,
// how the body ended, bits left, characters counted, the class of every byte
// value, progress steps, pump calls and a stop requested mid-body.
#include "codec/decode_body.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codec/progress.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

namespace {

// What the accumulator holds before each body, to show whether it was
// emptied.
constexpr uint32_t kStaleBits = 0x2A5;
constexpr int16_t kStaleCount = 5;

class DecodeBodyTest : public test::PelkorTest {
 protected:
  void SetUp() override {
    PelkorTest::SetUp();
    app.bitBuffer = kStaleBits;
    app.bitCount = kStaleCount;
  }

  // Decodes encoded with DecodeBody (DecodeBodyExact when exact_) from its
  // first byte and returns the bytes written. With a progress step of 0 the
  // count never resets, so app.progressCount is then the number of characters
  // counted.
  std::string Decode(const std::string& encoded) {
    const std::string in = dir_.File("encoded");
    const std::string out = dir_.File("decoded");
    test::WriteFile(in, encoded);
    EXPECT_EQ(StreamOpen(&app.decodeInput, in.c_str(), "rb"), 1);
    EXPECT_EQ(StreamOpen(&app.decodeOutput, out.c_str(), "wb"), 1);
    app.bitsPrimed = 0;
    const int pollsBefore = fake_->pollCount;
    exact_ ? DecodeBodyExact() : DecodeBody();
    pumps_ = fake_->pollCount - pollsBefore;
    inputPosition_ = StreamTell(&app.decodeInput);
    EXPECT_EQ(StreamClose(&app.decodeInput), 1);
    EXPECT_EQ(StreamClose(&app.decodeOutput), 1);
    return test::ReadFile(out);
  }

  // Zeroes what one body leaves behind, for the next row of a table.
  void ResetBody() {
    app.sessionDone = 0;
    app.badCharSeen = 0;
    app.progressCount = 0;
    app.progressPos = 0;
    app.bitBuffer = kStaleBits;
    app.bitCount = kStaleCount;
    fake_->invalidations.clear();
  }

  // The pump rhythm these tests count is the reference's (every 100
  // characters); the fast path pumps at some of those only
  // (codec/pump_rhythm.h).
  bool exact_ = false;
  int pumps_ = 0;
  int64_t inputPosition_ = 0;
};

constexpr int kAtEnd = -1;  // the input was read to its end

TEST_F(DecodeBodyTest, BodiesEndAtTheEndOfInputOrAtAnEndingCharacter) {
  const struct {
    const char* label;
    std::string encoded;
    std::string bytes;
    int16_t badChar;  // 1: ended at an ending character (else at the end)
    int16_t bitsLeft;
    uint32_t counted;
    int position;  // where the input stands after a bad character
  } kCases[] = {
      {"a full group", "YWJj", "abc", 0, 0, 4, kAtEnd},
      {"one byte, padded", "YQ==", "a", 0, 4, 4, kAtEnd},
      {"two bytes, padded", "YWI=", "ab", 0, 2, 4, kAtEnd},
      {"two bytes, no pad", "YWI", "ab", 0, 2, 3, kAtEnd},
      {"one byte, no pad", "YQ", "a", 0, 4, 2, kAtEnd},
      {"a lone character", "Y", "", 0, 6, 1, kAtEnd},
      {"line breaks skipped", "SGVs\r\nbG8=\r\n", "Hello", 0, 2, 8, kAtEnd},
      {"boundary line", "YWJj\r\n\r\n--next\r\n", "abc", 1, 0, 4, 9},
      {"space ends", "YW Jj", "a", 1, 4, 2, 3},
      {"TAB is skipped", "YW\tJj", "abc", 0, 0, 4, kAtEnd},
      {"dot ends before any byte", "Y.WJj", "", 1, 6, 1, 2},
      {"quote ends", "YWJj\"x", "abc", 1, 0, 4, 5},
      {"pads do not realign", "YQ==YQ==", "\x61\x06\x10", 0, 0, 8, kAtEnd},
      {"leading pad", "=YWJj", "abc", 0, 0, 5, kAtEnd},
      {"bit 7 ignored", "\xD9\xD1\xBD\xBD", "a", 0, 4, 4, kAtEnd},
      {"Ctrl-Z is skipped", "YWJj\x1AYWJj", "abcabc", 0, 0, 8, kAtEnd},
      {"DEL and 0xFF skipped", "Y\x7FW\xFFJj", "abc", 0, 0, 4, kAtEnd},
      {"NUL skipped", std::string("YW\0Jj", 5), "abc", 0, 0, 4, kAtEnd},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    ResetBody();
    EXPECT_EQ(Decode(c.encoded), c.bytes);
    EXPECT_EQ(app.badCharSeen, c.badChar);
    EXPECT_EQ(app.sessionDone, c.badChar ? 0 : 1);
    EXPECT_EQ(app.bitCount, c.bitsLeft);
    EXPECT_EQ(app.progressCount, c.counted);
    if (c.position != kAtEnd) {
      EXPECT_EQ(inputPosition_, c.position);
    }
  }
}

TEST_F(DecodeBodyTest, ABodyWithoutBase64LeavesTheAccumulatorAlone) {
  const struct {
    const char* label;
    std::string encoded;
    int16_t badChar;
  } kCases[] = {
      {"empty input", "", 0},
      {"only line breaks", "\r\n\r\n", 0},
      {"only pads", "==", 0},
      {"an ending character first", "-YWJj", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    ResetBody();
    EXPECT_EQ(Decode(c.encoded), "");
    EXPECT_EQ(app.badCharSeen, c.badChar);
    EXPECT_EQ(app.bitsPrimed, 0);
    EXPECT_EQ(app.bitBuffer, kStaleBits);
    EXPECT_EQ(app.bitCount, kStaleCount);
  }
}

enum ByteClass { kSkipped, kBase64, kPad, kEnding };

// The class of a byte, from the low seven bits: controls and DEL are
// skipped, the alphabet is data, '=' is the pad, any other printable
// character ends a body.
ByteClass ExpectedClass(int byte) {
  const int low = byte & 0x7F;
  if (low < 0x20 || low == 0x7F) return kSkipped;
  if (low == '=') return kPad;
  if ((low >= 'A' && low <= 'Z') || (low >= 'a' && low <= 'z') ||
      (low >= '0' && low <= '9') || low == '+' || low == '/') {
    return kBase64;
  }
  return kEnding;
}

TEST_F(DecodeBodyTest, EveryByteValueFallsInOneOfFourClasses) {
  for (int byte = 0; byte < 256; ++byte) {
    char label[32];
    std::snprintf(label, sizeof label, "byte 0x%02X", byte);
    SCOPED_TRACE(label);
    ResetBody();
    const std::string bytes =
        Decode(std::string("YW") + static_cast<char>(byte) + "Jj");
    switch (ExpectedClass(byte)) {
      case kSkipped:
      case kPad:
        EXPECT_EQ(bytes, "abc");
        EXPECT_EQ(app.badCharSeen, 0);
        EXPECT_EQ(app.progressCount, ExpectedClass(byte) == kPad ? 5u : 4u);
        break;
      case kBase64: {
        EXPECT_EQ(bytes.size(), 3u);
        EXPECT_EQ(app.progressCount, 5u);
        EXPECT_EQ(app.badCharSeen, 0);
        ResetBody();
        const std::string plain =
            Decode(std::string("YW") + static_cast<char>(byte & 0x7F) + "Jj");
        EXPECT_EQ(bytes, plain) << "bit 7 changed the value";
        break;
      }
      case kEnding:
        EXPECT_EQ(bytes, "a");
        EXPECT_EQ(app.badCharSeen, 1);
        EXPECT_EQ(app.sessionDone, 0);
        EXPECT_EQ(app.progressCount, 2u);
        EXPECT_EQ(inputPosition_, 3) << "the ending byte is read";
        break;
    }
  }
}

// A size no test needs to have on disk: 2 TB, whose step does not fit in
// 32 bits.
constexpr int64_t kTwoTerabytes = int64_t{2000} * 1000 * 1000 * 1000;

TEST(ProgressStepTest, IsTheSizeOver302In64Bits) {
  const struct {
    int64_t size;
    uint64_t step;
  } kCases[] = {
      {-1, 0},
      {0, 0},
      {301, 0},
      {302 * 1000, 1000},
      // 302 x 2^32 bytes: in 32 bits this wrapped to 0.
      {int64_t{302} << 32, uint64_t{1} << 32},
      {kTwoTerabytes, 6622516556},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ProgressStepForSize(c.size), c.step) << c.size;
  }
}

TEST_F(DecodeBodyTest, ProgressStepsCountBase64AndPadCharactersOnly) {
  const struct {
    const char* label;
    std::string encoded;
    uint64_t step;
    uint64_t countBefore;
    int32_t posBefore;
    int invalidations;
    int32_t posAfter;
    uint64_t countAfter;
  } kCases[] = {
      {"12 characters, step 3", "YWJjYWJjYWJj", 3, 0, 0, 4, 4, 0},
      {"line breaks not counted", "YWJj\r\nYWJj\r\nYWJj\r\n", 3, 0, 0, 4, 4, 0},
      {"pads counted", "YQ==YQ==YQ==", 3, 0, 10, 4, 14, 0},
      {"ending character not counted", "YWJjYW-Jj", 3, 0, 0, 2, 2, 0},
      {"bar full: stays, still repaints", "YWJjYWJjYWJj", 3, 0, 296, 4, 296, 0},
      {"bar almost full", "YWJjYWJjYWJj", 3, 0, 295, 4, 296, 0},
      {"count carries over from the last body", "Y", 3, 2, 0, 1, 1, 0},
      {"step 0: never a step", "YWJjYWJjYWJj", 0, 0, 7, 0, 7, 12},
      // The step of a 2 TB input, past 32 bits: reached 2 characters in.
      {"step past 2^32", "YWJj", ProgressStepForSize(kTwoTerabytes),
       ProgressStepForSize(kTwoTerabytes) - 2, 5, 1, 6, 2},
      {"count past 2^32 short of the step", "YWJj",
       ProgressStepForSize(kTwoTerabytes), uint64_t{1} << 32, 5, 0, 5,
       (uint64_t{1} << 32) + 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    ResetBody();
    app.progressStep = c.step;
    app.progressCount = c.countBefore;
    app.progressPos = c.posBefore;
    Decode(c.encoded);
    EXPECT_EQ(fake_->CountInvalidations(window_, FALSE), c.invalidations);
    EXPECT_EQ(fake_->CountInvalidations(window_, TRUE), 0);
    EXPECT_EQ(app.progressPos, c.posAfter);
    EXPECT_EQ(app.progressCount, c.countAfter);
  }
}

TEST_F(DecodeBodyTest, PumpsAfterEveryHundredCountedCharacters) {
  exact_ = true;
  const struct {
    int characters;
    int pumps;
  } kCases[] = {{99, 0}, {100, 1}, {199, 1}, {200, 2}, {1000, 10}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.characters) + " characters");
    ResetBody();
    // Line breaks between them are not counted and do not pump.
    std::string encoded;
    for (int i = 0; i < c.characters; ++i) {
      encoded += 'A';
      if (i % 10 == 9) encoded += "\r\n";
    }
    Decode(encoded);
    EXPECT_EQ(pumps_, c.pumps);
  }
}

TEST_F(DecodeBodyTest, ClosingTheWindowReturnsAtThatPump) {
  exact_ = true;
  std::string encoded;
  for (int i = 0; i < 100; ++i) encoded += "YWJj";
  CloseWindowAtPump(1);
  const std::string bytes = Decode(encoded);
  // The pump follows the 100th character: 25 groups are written and only
  // the 101st character has been read beyond them.
  std::string expected;
  for (int i = 0; i < 25; ++i) expected += "abc";
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(inputPosition_, 101);
  EXPECT_EQ(app.stopRequested, 1);
  EXPECT_EQ(app.sessionDone, 0);
  EXPECT_EQ(app.badCharSeen, 0);
}

}  // namespace
