// The block paths of both codec loops against their exact paths: the same
// inputs and starting states through EncodeBody and EncodeBodyExact, and
// through DecodeBody and DecodeBodyExact, must give the same output bytes,
// flags, counters, accumulator, pumps, repaints and input position.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "codec/decode_body.h"
#include "codec/encode_body.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Bytes the decoder skips, and printable ones that end a body.
constexpr char kSkipped[] = "\r\n\t\x00\x1A\x1F\x7F\x80\x9F\xFF";
constexpr char kEnding[] = " -.:\"@[`{~\xA0\xAD\xC0\xFE";
// The progress steps every input is run with: none, an event at every
// unit, at every few, and rarer than the pump.
constexpr uint32_t kSteps[] = {0, 1, 2, 3, 7, 100};
// More passes than any input here has ending characters.
constexpr int kMostPasses = 400;

// The state a body starts from.
struct Start {
  uint64_t progressStep;
  uint64_t progressCount;
  int32_t progressPos;
  uint32_t bitBuffer;
  int16_t bitCount;
  int16_t bitsPrimed;
  int closeAtPump;        // the scripted user closes the window there; 0: never
  bool fullDisk = false;  // the output is /dev/full: its first flush fails
};

// Everything a run leaves that the user or the next body could see. A pass
// is one body; the decoder is called again after a body that ended at an
// ending character, as the session does.
struct Outcome {
  std::string output;
  std::vector<int64_t> afterPass;  // per pass: input and output position
  std::vector<int64_t> atPump;     // per pump: the state it saw
  int16_t sessionDone, badCharSeen, encodeEof, stopRequested;
  uint64_t progressCount;
  int32_t progressPos;
  int16_t lineCharCount, encodePumpCount, bitCount, bitsPrimed;
  uint32_t liveBits;
  int pumps, repaints, erasingRepaints, paints;
};

// The first offset at which a and b differ, for a short failure message.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

class CodecDifferentialTest : public test::PelkorTest {
 protected:
  Outcome Run(bool encode, bool blocks, const std::string& input,
              const Start& start) {
    const std::string in = dir_.File("in");
    const std::string out = start.fullDisk ? "/dev/full" : dir_.File("out");
    // Fresh files each run: emptying a file that holds data costs the file
    // system a flush, far more than the run itself.
    std::remove(in.c_str());
    if (!start.fullDisk) std::remove(out.c_str());
    test::WriteFile(in, input);
    UpdateWindow(window_);  // no paint left over from the last run
    app.sessionDone = 0;
    app.badCharSeen = 0;
    app.encodeEof = 0;
    app.stopRequested = 0;
    app.encodePumpCount = 0;
    app.lineCharCount = 0;
    app.progressStep = start.progressStep;
    app.progressCount = start.progressCount;
    app.progressPos = start.progressPos;
    app.bitBuffer = start.bitBuffer;
    app.bitCount = start.bitCount;
    app.bitsPrimed = start.bitsPrimed;
    Stream* input_stream = encode ? &app.encodeInput : &app.decodeInput;
    Stream* output_stream = encode ? &app.encodeOutput : &app.decodeOutput;
    EXPECT_EQ(StreamOpen(input_stream, in.c_str(), "rb"), 1);
    EXPECT_EQ(StreamOpen(output_stream, out.c_str(), "wb"), 1);

    Outcome o{};
    const int polls = fake_->pollCount;
    const size_t invalidations = fake_->invalidations.size();
    const size_t paints = fake_->paints.size();
    fake_->onPoll = [&](int count) {
      for (int64_t seen :
           {StreamTell(input_stream), StreamTell(output_stream),
            int64_t{app.progressPos}, static_cast<int64_t>(app.progressCount),
            int64_t{app.bitCount}, int64_t{app.lineCharCount}}) {
        o.atPump.push_back(seen);
      }
      if (count - polls == start.closeAtPump) {
        PostMessage(window_, WM_CLOSE, 0, 0);
      }
    };
    if (encode) {
      blocks ? EncodeBody() : EncodeBodyExact();
      o.afterPass = {StreamTell(input_stream), StreamTell(output_stream)};
    } else {
      for (int pass = 0; pass < kMostPasses; ++pass) {
        if (pass > 0) app.bitsPrimed = 0;  // as the session sets it
        blocks ? DecodeBody() : DecodeBodyExact();
        o.afterPass.push_back(StreamTell(input_stream));
        o.afterPass.push_back(StreamTell(output_stream));
        if (app.sessionDone != 0 || app.stopRequested != 0 ||
            output_stream->error != 0) {
          break;
        }
      }
    }
    fake_->onPoll = nullptr;
    EXPECT_EQ(StreamClose(input_stream), 1);
    EXPECT_EQ(StreamClose(output_stream), start.fullDisk ? 0 : 1);
    if (!start.fullDisk) o.output = test::ReadFile(out);
    o.sessionDone = app.sessionDone;
    o.badCharSeen = app.badCharSeen;
    o.encodeEof = app.encodeEof;
    o.stopRequested = app.stopRequested;
    o.progressCount = app.progressCount;
    o.progressPos = app.progressPos;
    o.lineCharCount = app.lineCharCount;
    o.encodePumpCount = app.encodePumpCount;
    o.bitCount = app.bitCount;
    o.bitsPrimed = app.bitsPrimed;
    o.liveBits = app.bitBuffer & ((uint32_t{1} << (app.bitCount & 31)) - 1);
    o.pumps = fake_->pollCount - polls;
    for (size_t i = invalidations; i < fake_->invalidations.size(); ++i) {
      ++(fake_->invalidations[i].erase ? o.erasingRepaints : o.repaints);
    }
    o.paints = static_cast<int>(fake_->paints.size() - paints);
    return o;
  }

  // Runs input through both paths from start and compares what they left.
  void ExpectSame(bool encode, const std::string& input, const Start& start,
                  const std::string& label) {
    SCOPED_TRACE(label + ", step " + std::to_string(start.progressStep) +
                 ", close at pump " + std::to_string(start.closeAtPump));
    const Outcome exact = Run(encode, false, input, start);
    const Outcome fast = Run(encode, true, input, start);
    EXPECT_TRUE(fast.output == exact.output)
        << "output differs at byte "
        << FirstDifference(fast.output, exact.output) << " of "
        << exact.output.size();
    EXPECT_EQ(fast.afterPass, exact.afterPass);
    EXPECT_TRUE(fast.atPump == exact.atPump) << "a pump saw another state";
    EXPECT_EQ(fast.sessionDone, exact.sessionDone);
    EXPECT_EQ(fast.badCharSeen, exact.badCharSeen);
    EXPECT_EQ(fast.encodeEof, exact.encodeEof);
    EXPECT_EQ(fast.stopRequested, exact.stopRequested);
    EXPECT_EQ(fast.progressCount, exact.progressCount);
    EXPECT_EQ(fast.progressPos, exact.progressPos);
    EXPECT_EQ(fast.lineCharCount, exact.lineCharCount);
    EXPECT_EQ(fast.encodePumpCount, exact.encodePumpCount);
    EXPECT_EQ(fast.bitCount, exact.bitCount);
    EXPECT_EQ(fast.bitsPrimed, exact.bitsPrimed);
    EXPECT_EQ(fast.liveBits, exact.liveBits);
    EXPECT_EQ(fast.pumps, exact.pumps);
    EXPECT_EQ(fast.repaints, exact.repaints);
    EXPECT_EQ(fast.erasingRepaints, exact.erasingRepaints);
    EXPECT_EQ(fast.paints, exact.paints);
  }

  // Every progress step, from a count of 0 and from one past the step.
  void ExpectSameForEveryStep(bool encode, const std::string& input,
                              const std::string& label, int16_t bitCount = 0,
                              int16_t bitsPrimed = 0) {
    for (uint32_t step : kSteps) {
      const uint32_t counts[] = {0, step + 5};
      for (uint32_t count : counts) {
        const Start start{step,
                          count,
                          static_cast<int32_t>(count % 297),
                          0x5A5A5A5Au,
                          bitCount,
                          bitsPrimed,
                          0};
        ExpectSame(encode, input, start, label);
      }
    }
  }

  std::mt19937 random_{20240601};

  // Base64 text with the given chances (per thousand characters) of a line
  // break (LF, CR LF or CR, at random), a pad, bit 7, a skipped byte and an
  // ending character.
  std::string RandomText(size_t length, int breaks, int pads, int high,
                         int skips, int endings) {
    std::string text;
    auto chance = [this](int perThousand) {
      return static_cast<int>(random_() % 1000) < perThousand;
    };
    auto pick = [this](const char* set, size_t size) {
      return set[random_() % size];
    };
    while (text.size() < length) {
      if (chance(breaks)) {
        static const char* const kBreaks[] = {"\n", "\r\n", "\r"};
        text += kBreaks[random_() % 3];
      } else if (chance(pads)) {
        text += '=';
      } else if (chance(skips)) {
        text += pick(kSkipped, sizeof kSkipped - 1);
      } else if (chance(endings)) {
        text += pick(kEnding, sizeof kEnding - 1);
      } else {
        char c = pick(kAlphabet, sizeof kAlphabet - 1);
        if (chance(high)) c = static_cast<char>(c | 0x80);
        text += c;
      }
    }
    return text;
  }
};

TEST_F(CodecDifferentialTest, EncodingRandomBytesOfEveryShortLength) {
  for (size_t n = 0; n <= 330; ++n) {
    ExpectSameForEveryStep(true, test::RandomBytes(n, static_cast<uint32_t>(n)),
                           "length " + std::to_string(n));
  }
}

TEST_F(CodecDifferentialTest, EncodingAcrossBufferRefillsAndFlushes) {
  // Around one input buffer, and long enough for several output flushes.
  for (size_t n : {size_t{kStreamBufferSize} - 1, size_t{kStreamBufferSize},
                   size_t{kStreamBufferSize} + 1, size_t{kStreamBufferSize} + 2,
                   size_t{200003}}) {
    ExpectSameForEveryStep(true, test::RandomBytes(n, static_cast<uint32_t>(n)),
                           "length " + std::to_string(n));
  }
}

TEST_F(CodecDifferentialTest, EncodingStoppedAtAPump) {
  const std::string input = test::RandomBytes(5000, 3);
  for (int pump : {1, 2, 3, 17, 49}) {
    for (uint32_t step : kSteps) {
      ExpectSame(true, input, {step, 0, 0, 0, 0, 0, pump}, "stopped");
    }
  }
}

TEST_F(CodecDifferentialTest, DecodingRandomAndAdversarialText) {
  const struct {
    const char* label;
    int breaks, pads, high, skips, endings;
  } kMixes[] = {
      {"plain, no breaks", 0, 0, 0, 0, 0},
      {"lines", 14, 0, 0, 0, 0},
      {"short lines", 200, 0, 0, 0, 0},
      {"pads in odd places", 14, 30, 0, 0, 0},
      {"bit 7", 14, 0, 20, 0, 0},
      {"skipped bytes", 14, 0, 0, 40, 0},
      {"ending characters", 14, 0, 0, 0, 10},
      {"everything at once", 50, 50, 50, 50, 20},
      {"mostly noise", 200, 200, 200, 200, 30},
  };
  for (const auto& mix : kMixes) {
    for (size_t length : {1, 4, 5, 72, 99, 100, 101, 257, 1500}) {
      const std::string text = RandomText(length, mix.breaks, mix.pads,
                                          mix.high, mix.skips, mix.endings);
      const std::string label =
          std::string(mix.label) + ", length " + std::to_string(length);
      ExpectSameForEveryStep(false, text, label);
      // A primed accumulator holding 0 to 7 bits, as a pad or a pump may
      // leave it inside a body.
      for (int16_t bits = 0; bits < 8; ++bits) {
        ExpectSame(false, text, {7, 0, 0, 0xFFFFFFFFu, bits, 1, 0}, label);
      }
    }
  }
}

TEST_F(CodecDifferentialTest, DecodingBodiesThatEndAtEveryOffset) {
  const std::string text = RandomText(300, 30, 10, 10, 10, 3);
  for (size_t end = 0; end <= text.size(); ++end) {
    for (uint32_t step : {0u, 3u, 100u}) {
      ExpectSame(false, text.substr(0, end), {step, 0, 0, 0x2A5, 5, 0, 0},
                 "ends at " + std::to_string(end));
    }
  }
}

TEST_F(CodecDifferentialTest, DecodingAcrossBufferRefillsAndFlushes) {
  std::string lines;  // what the encoder writes: lines of 72 and CR LF
  std::string mail;   // lines of 76 ended by LF, then a boundary
  std::string oneRun;
  while (lines.size() < 3 * size_t{kStreamBufferSize}) {
    const std::string line = RandomText(76, 0, 0, 0, 0, 0);
    lines += line.substr(0, 72) + "\r\n";
    mail += line + "\n";
    oneRun += line;
  }
  mail += "--boundary\n" + mail;
  // Lines whose lengths are not multiples of 4 break groups in the middle,
  // so most runs start and go on with 2, 4 or 6 bits left over.
  std::string oddLines;
  for (size_t length = 1; oddLines.size() < 3 * size_t{kStreamBufferSize};
       length = length % 83 + 1) {
    oddLines += RandomText(length, 0, 0, 0, 0, 0) + "\r\n";
  }
  ExpectSameForEveryStep(false, lines, "lines of 72");
  ExpectSameForEveryStep(false, mail, "mail with two bodies");
  ExpectSameForEveryStep(false, oneRun, "one long run");
  ExpectSameForEveryStep(false, oddLines, "lines of every length");
  // Every run of this one, across every refill and flush, starts with 4
  // bits in the accumulator.
  ExpectSameForEveryStep(false, oneRun, "one long run after 4 bits", 4, 1);
}

// A full disk: both paths stop at the first failed write, on the same input
// byte, instead of reading the rest of the input into nothing.
TEST_F(CodecDifferentialTest, BothStopAtTheFirstFailedWrite) {
  const std::string bytes = test::RandomBytes(3 * size_t{kStreamBufferSize}, 9);
  const std::string text = test::Base64Text(bytes, 76, "\r\n");
  for (const bool encode : {true, false}) {
    const std::string& input = encode ? bytes : text;
    for (uint32_t step : kSteps) {
      const Start start{step, 0, 0, 0, 0, 0, 0, true};
      ExpectSame(encode, input, start, encode ? "encode" : "decode");
      const Outcome fast = Run(encode, true, input, start);
      ASSERT_FALSE(fast.afterPass.empty());
      // One output buffer's worth of input, not all of it.
      EXPECT_LT(fast.afterPass[0], static_cast<int64_t>(input.size()) / 2);
    }
  }
}

TEST_F(CodecDifferentialTest, DecodingStoppedAtAPump) {
  const std::string text = RandomText(5000, 14, 5, 5, 5, 0);
  for (int pump : {1, 2, 3, 17, 40}) {
    for (uint32_t step : kSteps) {
      ExpectSame(false, text, {step, 0, 0, 0, 0, 0, pump}, "stopped");
    }
  }
}

}  // namespace
