// The fast paths of both codec loops against their exact paths: the same
// inputs and starting states through EncodeBody and EncodeBodyExact, and
// through DecodeBody and DecodeBodyExact, must give the same output bytes,
// flags, counters, accumulator, repaints (each with the state it saw) and
// input position, for every set of vector loops this CPU runs and for the
// scalar one, under the program's pump rhythm and two that pump far more
// often. The fast paths pump at some of the exact path's pumps only: each
// of their pumps must see what the exact path saw there, and a fast run
// stopped at a pump must end as the exact run stopped at that same pump.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "codec/decode_body.h"
#include "codec/encode_body.h"
#include "codec/pump_rhythm.h"
#include "codec/vector_loops.h"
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
// The fast runs' rhythms, taken in turn: the program's; a pump at every
// third pump point, so that runs are cut and stops fall every 300 units; a
// look at every point that pumps by volume alone, at every seventh.
constexpr PumpRhythm kRhythms[] = {
    kFastPumpRhythm,
    {3, 3, 0},
    {1, 7, std::numeric_limits<int64_t>::max()},
};
constexpr int kRhythmCount = sizeof kRhythms / sizeof kRhythms[0];

// Every set of loops a fast run can take here: the scalar one and each
// vector one this CPU runs.
std::vector<CodecPath> FastPaths() {
  std::vector<CodecPath> paths;
  for (int i = 0; i < kCodecPathCount; ++i) {
    const CodecPath path = static_cast<CodecPath>(i);
    if (CodecPathSupported(path)) paths.push_back(path);
  }
  return paths;
}

// What a pump or a repaint request saw: the input and output positions,
// the bar, the progress count, the accumulator's bit count and the line.
using Seen = std::vector<int64_t>;

// The state a body starts from.
struct Start {
  uint64_t progressStep;
  uint64_t progressCount;
  int32_t progressPos;
  uint32_t bitBuffer;
  int16_t bitCount;
  int16_t bitsPrimed;
  int closeAtPump;        // the scripted user closes the window at the fast
                          // run's pump of that number; 0: never
  bool fullDisk = false;  // the output is /dev/full: its first flush fails
};

// How a run goes: the exact path, or the fast one with a set of loops and a
// rhythm; where the user closes the window.
struct Way {
  bool fast;
  CodecPath path;
  PumpRhythm rhythm;
  int closeAtPump;      // at this pump of the run, 0: not by number
  const Seen* closeAt;  // at the pump that sees this, nullptr: not by state
};

// Everything a run leaves that the user or the next body could see. A pass
// is one body; the decoder is called again after a body that ended at an
// ending character, as the session does.
struct Outcome {
  std::string output;
  std::vector<int64_t> afterPass;  // per pass: input and output position
  std::vector<Seen> atPump;        // per pump: the state it saw
  std::vector<Seen> atRepaint;     // per repaint request: the state and the
                                   // erase flag
  int16_t sessionDone, badCharSeen, encodeEof, stopRequested;
  uint64_t progressCount;
  int32_t progressPos;
  int16_t lineCharCount, encodePumpCount, bitCount, bitsPrimed;
  uint32_t liveBits;
};

// True when every element of part is in whole, in the same order.
bool IsSubsequence(const std::vector<Seen>& part,
                   const std::vector<Seen>& whole) {
  size_t at = 0;
  for (const Seen& seen : part) {
    while (at < whole.size() && whole[at] != seen) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// The first offset at which a and b differ, for a short failure message.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

class CodecDifferentialTest : public test::PelkorTest {
 protected:
  void TearDown() override {
    fastPumpRhythm = kFastPumpRhythm;
    ForceCodecPath(BestCodecPath());
  }

  Outcome Run(bool encode, const Way& way, const std::string& input,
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
    app.pumpPointsPassed = 0;
    app.lastPumpNanos = 0;
    fastPumpRhythm = way.rhythm;
    EXPECT_EQ(ForceCodecPath(way.path), 1);
    Stream* input_stream = encode ? &app.encodeInput : &app.decodeInput;
    Stream* output_stream = encode ? &app.encodeOutput : &app.decodeOutput;
    EXPECT_EQ(StreamOpen(input_stream, in.c_str(), "rb"), 1);
    EXPECT_EQ(StreamOpen(output_stream, out.c_str(), "wb"), 1);

    Outcome o{};
    auto now = [&] {
      return Seen{StreamTell(input_stream),
                  StreamTell(output_stream),
                  app.progressPos,
                  static_cast<int64_t>(app.progressCount),
                  app.bitCount,
                  app.lineCharCount};
    };
    fake_->onPoll = [&](int) {
      o.atPump.push_back(now());
      if (static_cast<int>(o.atPump.size()) == way.closeAtPump ||
          (way.closeAt != nullptr && o.atPump.back() == *way.closeAt)) {
        PostMessage(window_, WM_CLOSE, 0, 0);
      }
    };
    fake_->onInvalidate = [&](const fake::Invalidation& invalidation) {
      o.atRepaint.push_back(now());
      o.atRepaint.back().push_back(invalidation.erase);
    };
    const bool fast = way.fast;
    if (encode) {
      fast ? EncodeBody() : EncodeBodyExact();
      o.afterPass = {StreamTell(input_stream), StreamTell(output_stream)};
    } else {
      for (int pass = 0; pass < kMostPasses; ++pass) {
        if (pass > 0) app.bitsPrimed = 0;  // as the session sets it
        fast ? DecodeBody() : DecodeBodyExact();
        o.afterPass.push_back(StreamTell(input_stream));
        o.afterPass.push_back(StreamTell(output_stream));
        if (app.sessionDone != 0 || app.stopRequested != 0 ||
            output_stream->error != 0) {
          break;
        }
      }
    }
    fake_->onPoll = nullptr;
    fake_->onInvalidate = nullptr;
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
    return o;
  }

  // Runs input from start through the exact path and through the fast one
  // with every set of loops, and compares what they left.
  void ExpectSame(bool encode, const std::string& input, const Start& start,
                  const std::string& label) {
    SCOPED_TRACE(label + ", step " + std::to_string(start.progressStep) +
                 ", close at pump " + std::to_string(start.closeAtPump));
    const Way reference{false, CodecPath::kScalar, kFastPumpRhythm, 0, nullptr};
    const Outcome unstopped = Run(encode, reference, input, start);
    for (const CodecPath path : FastPaths()) {
      const int rhythm = turn_++ % kRhythmCount;
      SCOPED_TRACE(std::string("path ") + CodecPathName(path) + ", rhythm " +
                   std::to_string(rhythm));
      const Way way{true, path, kRhythms[rhythm], start.closeAtPump, nullptr};
      const Outcome fast = Run(encode, way, input, start);
      if (start.closeAtPump == 0 ||
          static_cast<int>(fast.atPump.size()) < start.closeAtPump) {
        ExpectAlike(fast, unstopped, kRhythms[rhythm]);
        continue;
      }
      // The exact run stopped where the fast one was.
      Way stopped = reference;
      stopped.closeAt = &fast.atPump[start.closeAtPump - 1];
      ExpectAlike(fast, Run(encode, stopped, input, start), kRhythms[rhythm]);
    }
  }

  void ExpectAlike(const Outcome& fast, const Outcome& exact,
                   const PumpRhythm& rhythm) {
    EXPECT_TRUE(fast.output == exact.output)
        << "output differs at byte "
        << FirstDifference(fast.output, exact.output) << " of "
        << exact.output.size();
    EXPECT_EQ(fast.afterPass, exact.afterPass);
    EXPECT_TRUE(fast.atRepaint == exact.atRepaint)
        << "a repaint request saw another state";
    EXPECT_TRUE(IsSubsequence(fast.atPump, exact.atPump))
        << "a pump fell where the exact path has none, or saw another state";
    // At least every pointsPerPump pump points (carried over runs: no less).
    EXPECT_GE(fast.atPump.size(), exact.atPump.size() / rhythm.pointsPerPump);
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
  int turn_ = 0;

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
  for (int pump : {1, 2, 3, 5, 9}) {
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
      const Outcome fast =
          Run(encode, {true, BestCodecPath(), kFastPumpRhythm, 0, nullptr},
              input, start);
      ASSERT_FALSE(fast.afterPass.empty());
      // One output buffer's worth of input, not all of it.
      EXPECT_LT(fast.afterPass[0], static_cast<int64_t>(input.size()) / 2);
    }
  }
}

TEST_F(CodecDifferentialTest, DecodingStoppedAtAPump) {
  const std::string text = RandomText(5000, 14, 5, 5, 5, 0);
  for (int pump : {1, 2, 3, 5, 9}) {
    for (uint32_t step : kSteps) {
      ExpectSame(false, text, {step, 0, 0, 0, 0, 0, pump}, "stopped");
    }
  }
}

}  // namespace
