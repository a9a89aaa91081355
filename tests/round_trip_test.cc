// Whole files through the encode session and back through the decoding loop:
// random data of many lengths comes back byte for byte, and an encoding that
// follows a decode writes what a fresh run writes.
#include <gtest/gtest.h>

#include <string>

#include "codec/decode_body.h"
#include "encode/encode_file.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

namespace {

class RoundTripTest : public test::PelkorTest {
 protected:
  // Encodes input through EncodeFile and returns the encoded file.
  std::string EncodeWhole(const std::string& input) {
    test::WriteFile(dir_.File("data.BIN"), input);
    fake_->AnswerFileDialog(dir_.File("data.B64"));
    EXPECT_EQ(EncodeFile(dir_.File("data.BIN").c_str()), 1);
    return test::ReadFile(dir_.File("data.B64"));
  }

  // Decodes the body of the encoded file, which starts after the header's
  // empty line, and returns the bytes.
  std::string DecodeWhole() {
    const std::string encoded = test::ReadFile(dir_.File("data.B64"));
    const size_t body = encoded.find("\r\n\r\n");
    EXPECT_NE(body, std::string::npos);
    EXPECT_EQ(StreamOpen(&app.decodeInput, dir_.File("data.B64").c_str(), "rb"),
              1);
    EXPECT_EQ(StreamSeek(&app.decodeInput, static_cast<int64_t>(body + 4)), 1);
    EXPECT_EQ(StreamOpen(&app.decodeOutput, dir_.File("decoded").c_str(), "wb"),
              1);
    app.sessionDone = 0;
    app.badCharSeen = 0;
    app.bitsPrimed = 0;
    DecodeBody();
    EXPECT_EQ(app.sessionDone, 1);
    EXPECT_EQ(app.badCharSeen, 0);
    StreamClose(&app.decodeInput);
    EXPECT_EQ(StreamClose(&app.decodeOutput), 1);
    return test::ReadFile(dir_.File("decoded"));
  }
};

TEST_F(RoundTripTest, RandomDataOfManyLengthsComesBackWhole) {
  for (size_t n = 0; n <= 3000; n += (n < 300 ? 1 : 37)) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::string input = test::RandomBytes(n, static_cast<uint32_t>(n));
    EncodeWhole(input);
    ASSERT_EQ(DecodeWhole(), input);
  }
}

TEST_F(RoundTripTest, SeveralMegabytesComeBackWhole) {
  const std::string input = test::RandomBytes(5 * 1024 * 1024 + 1, 42);
  EncodeWhole(input);
  EXPECT_TRUE(DecodeWhole() == input) << "the decoded bytes differ";
}

TEST_F(RoundTripTest, EncodingAfterADecodeWithAShortLastGroupIsUnchanged) {
  const std::string input = test::RandomBytes(1000, 1);
  const std::string fresh = EncodeWhole(input);
  // A body whose last group is one character leaves 6 bits behind; two
  // characters leave 4.
  for (const char* body : {"YWJjY", "YWJjYQ", "YWJjYWI"}) {
    SCOPED_TRACE(body);
    test::WriteFile(dir_.File("short.B64"), body);
    ASSERT_EQ(
        StreamOpen(&app.decodeInput, dir_.File("short.B64").c_str(), "rb"), 1);
    ASSERT_EQ(StreamOpen(&app.decodeOutput, dir_.File("short").c_str(), "wb"),
              1);
    app.bitsPrimed = 0;
    DecodeBody();
    StreamClose(&app.decodeInput);
    StreamClose(&app.decodeOutput);
    ASSERT_NE(app.bitCount, 0);
    EXPECT_TRUE(EncodeWhole(input) == fresh);
  }
}

}  // namespace
