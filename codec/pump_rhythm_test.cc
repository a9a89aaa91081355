// The fast paths' pump rhythm as the window sees it: pumps fall on pump
// points of the exact paths (every 100th unit), at least every 60 000
// units, and at the next look at the clock once 5 ms have passed.
#include "codec/pump_rhythm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "codec/decode_body.h"
#include "codec/encode_body.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

namespace {

constexpr int64_t kUnitsPerCheck = 100 * kFastPumpRhythm.pointsPerCheck;
constexpr int64_t kUnitsPerPump = 100 * kFastPumpRhythm.pointsPerPump;

class PumpRhythmTest : public test::PelkorTest {
 protected:
  // Runs EncodeBody on input, or DecodeBody on it as a body, with the
  // given progress step; returns the units counted when each pump came.
  // With step 0 the count is never reset: it is the units so far.
  std::vector<int64_t> UnitsAtPumps(bool encode, const std::string& input,
                                    uint64_t step) {
    const std::string in = dir_.File("in");
    const std::string out = dir_.File("out");
    test::WriteFile(in, input);
    Stream* input_stream = encode ? &app.encodeInput : &app.decodeInput;
    Stream* output_stream = encode ? &app.encodeOutput : &app.decodeOutput;
    EXPECT_EQ(StreamOpen(input_stream, in.c_str(), "rb"), 1);
    EXPECT_EQ(StreamOpen(output_stream, out.c_str(), "wb"), 1);
    app.progressStep = step;
    app.progressCount = 0;
    app.bitsPrimed = 0;
    std::vector<int64_t> units;
    // Encoding, a unit is an input byte.
    auto counted = [&] {
      return encode ? StreamTell(input_stream)
                    : static_cast<int64_t>(app.progressCount);
    };
    fake_->onPoll = [&](int) { units.push_back(counted()); };
    encode ? EncodeBody() : DecodeBody();
    fake_->onPoll = nullptr;
    EXPECT_EQ(StreamClose(input_stream), 1);
    EXPECT_EQ(StreamClose(output_stream), 1);
    return units;
  }
};

TEST_F(PumpRhythmTest, PumpsFallOnPumpPointsAtLeastEvery60000Units) {
  const std::string bytes = test::RandomBytes(1000000, 5);
  // Lines of 76 and LF, as another mailer writes them.
  const std::string text = test::Base64Text(bytes, 76, "\n");
  for (const bool encode : {true, false}) {
    SCOPED_TRACE(encode ? "encode" : "decode");
    const std::vector<int64_t> units =
        UnitsAtPumps(encode, encode ? bytes : text, 0);
    const int64_t total = encode ? bytes.size() : text.size() / 77 * 76;
    ASSERT_GE(static_cast<int64_t>(units.size()), total / kUnitsPerPump);
    int64_t before = 0;
    for (const int64_t at : units) {
      EXPECT_EQ(at % 100, 0) << "a pump at unit " << at;
      EXPECT_LE(at - before, kUnitsPerPump) << "no pump before unit " << at;
      before = at;
    }
  }
}

TEST_F(PumpRhythmTest, APumpComesAtTheNextLookOnce5msHavePassed) {
  // Each repaint request stands for a slow moment of 6 ms; the next look at
  // the clock, at most 4 000 units on, must then pump.
  std::vector<int64_t> slowAt;
  fake_->onInvalidate = [&slowAt](const fake::Invalidation&) {
    slowAt.push_back(StreamTell(&app.encodeInput));
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
  };
  const std::string bytes = test::RandomBytes(400000, 8);
  const std::vector<int64_t> units = UnitsAtPumps(true, bytes, 20000);
  fake_->onInvalidate = nullptr;
  ASSERT_EQ(slowAt.size(), 20u);
  for (const int64_t slow : slowAt) {
    if (slow + kUnitsPerCheck > static_cast<int64_t>(bytes.size())) continue;
    bool pumped = false;
    for (const int64_t at : units) {
      pumped = pumped || (at > slow && at <= slow + kUnitsPerCheck);
    }
    EXPECT_TRUE(pumped) << "no pump within 4 000 units of unit " << slow;
  }
}

}  // namespace
