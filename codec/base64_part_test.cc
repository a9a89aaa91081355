// The RFC 2045 loop of a MIME part on real files: what each body gives (the
// rows are what Python's email package gives for the same body, except where
// a row says otherwise), where the input stands after the range, and the
// progress units, pumps and stop of the window.
#include "codec/base64_part.h"

#include <gtest/gtest.h>

#include <string>

#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

namespace {

class Base64PartTest : public test::PelkorTest {
 protected:
  // Decodes the bytes of body in [skip, skip + length) of a file that holds
  // before + body + after; returns what was written. pumps_ and position_
  // say what the loop did.
  std::string Decode(const std::string& body, const std::string& before = "",
                     const std::string& after = "", bool exact = false) {
    const std::string in = dir_.File("part");
    const std::string out = dir_.File("decoded");
    test::WriteFile(in, before + body + after);
    EXPECT_EQ(StreamOpen(&input_, in.c_str(), "rb"), 1);
    EXPECT_EQ(StreamOpen(&output_, out.c_str(), "wb"), 1);
    EXPECT_EQ(StreamSeek(&input_, static_cast<int64_t>(before.size())), 1);
    const int polls = fake_->pollCount;
    const auto length = static_cast<int64_t>(body.size());
    result_ = exact ? DecodeBase64PartExact(&input_, length, &output_)
                    : DecodeBase64Part(&input_, length, &output_);
    pumps_ = fake_->pollCount - polls;
    position_ = StreamTell(&input_);
    EXPECT_EQ(StreamClose(&input_), 1);
    EXPECT_EQ(StreamClose(&output_), 1);
    return test::ReadFile(out);
  }

  Stream input_{};
  Stream output_{};
  int result_ = 0;
  int pumps_ = 0;
  int64_t position_ = 0;
};

TEST_F(Base64PartTest, DecodesAsRfc2045ReadsBase64) {
  const struct {
    const char* label;
    std::string body;
    std::string bytes;
  } kCases[] = {
      {"a full group", "YWJj", "abc"},
      {"lines of CR LF", "SGVs\r\nbG8=\r\n", "Hello"},
      {"a stray character is skipped", "PGh0*bWw+Cg==", "<html>\n"},
      {"a NUL byte is skipped", std::string("YWJj\0YWJj", 9), "abcabc"},
      {"a blank and a dash are skipped", "YW Jj-YW\tJj", "abcabc"},
      {"bytes with bit 7 are not the alphabet", "Y\xd9W\xc1Jj", "abc"},
      {"a complete pad ends the data", "YQ==YWJj", "a"},
      {"a pad on a line of its own ends it too", "YQ=\r\n=\r\nYWJj", "a"},
      {"text after the pad is not decoded", "ecO2dMOkIHZhYW4uCg== ignored",
       "y\xc3\xb6t\xc3\xa4 vaan.\n"},
      {"one pad after three characters ends it", "YWI=YWJj", "ab"},
      {"a pad after a whole group is skipped", "YWJj=YWJj", "abcabc"},
      {"a lone pad does not end a group of two", "YQ=YWJj", "a\x06\x16&"},
      {"nor a pad in the middle of a group", "YW=Jj", "abc"},
      {"blanks between pads do not part them", "YQ= =YWJj", "a"},
      {"a partial last group of three", "YWI", "ab"},
      {"a partial last group of two", "YQ", "a"},
      // Python returns the five raw characters for this body: a last group
      // of one character holds no byte, and we drop its 6 bits.
      {"a last group of one character", "YWJjZ", "abc"},
      {"two characters past the last group", "YWJjZA", "abcd"},
      {"nothing but text", "?garbage", "\x81\xaa\xdbj\x07"},
      {"an empty body", "", ""},
      {"only pads", "====", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Decode(c.body), c.bytes);
    EXPECT_EQ(Decode(c.body, "", "", true), c.bytes);
  }
}

TEST_F(Base64PartTest, ReadsExactlyTheRangeAndStandsAtItsEnd) {
  // The boundary after the body ends it: "--b" would decode to more bytes.
  const std::string before = "Content-Type: x\r\n\r\n";
  EXPECT_EQ(Decode("YWJj\r\nYQ==", before, "\r\n--b--\r\nYWJj"), "abca");
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(position_, static_cast<int64_t>(before.size() + 10));
  // Past the pad the rest of the range is still read.
  EXPECT_EQ(Decode("YQ==" + std::string(300000, 'A'), "", "tail"), "a");
  EXPECT_EQ(position_, 300004);
}

TEST_F(Base64PartTest, AnInputThatEndsEarlyEndsTheBody) {
  const std::string in = dir_.File("short");
  const std::string out = dir_.File("decoded");
  test::WriteFile(in, "YWJjYW");
  ASSERT_EQ(StreamOpen(&input_, in.c_str(), "rb"), 1);
  ASSERT_EQ(StreamOpen(&output_, out.c_str(), "wb"), 1);
  EXPECT_EQ(DecodeBase64Part(&input_, 1000, &output_), 1);
  EXPECT_EQ(input_.eof, 1);
  EXPECT_EQ(StreamClose(&input_), 1);
  EXPECT_EQ(StreamClose(&output_), 1);
  EXPECT_EQ(test::ReadFile(out), "abca");
}

TEST_F(Base64PartTest, EveryInputByteIsAUnitOfProgress) {
  // 1000 bytes: 10 pump points; with a step of 100, 10 steps of the bar.
  // The reference pumps at every point; the block path at some of them
  // (codec/pump_rhythm.h) and steps the bar alike.
  std::string body;
  while (body.size() < 1000) body += "YWJj\r\n";
  body.resize(1000);
  for (const bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "exact" : "blocks");
    app.progressStep = 100;
    app.progressCount = 0;
    app.progressPos = 0;
    const size_t invalidations = fake_->invalidations.size();
    Decode(body, "", "", exact);
    if (exact) {
      EXPECT_EQ(pumps_, 10);
    }
    EXPECT_LE(pumps_, 10);
    EXPECT_EQ(app.progressPos, 10);
    EXPECT_EQ(app.progressCount, 0u);
    EXPECT_EQ(fake_->invalidations.size() - invalidations, 10u);
  }
  // 99 bytes: no pump point.
  app.progressStep = 0;
  app.progressCount = 0;
  Decode(body.substr(0, 99), "", "", true);
  EXPECT_EQ(pumps_, 0);
  EXPECT_EQ(app.progressCount, 99u);
}

TEST_F(Base64PartTest, ClosingTheWindowStopsTheBodyAtThatPump) {
  const std::string body(5000, 'Q');
  CloseWindowAtPump(3);
  const std::string bytes = Decode(body, "", "", true);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(app.stopRequested, 1);
  EXPECT_EQ(pumps_, 3);
  EXPECT_EQ(position_, 300);
  EXPECT_EQ(bytes.size(), 225u);
}

}  // namespace
