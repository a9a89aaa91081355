// The block path of the MIME part loop against its exact path: the same
// ranges and starting states through DecodeBase64Part and
// DecodeBase64PartExact must give the same output bytes, result, progress
// fields, repaints (each with the state it saw) and input position, with
// the scalar loops and each vector loop this CPU runs, under the program's
// pump rhythm and two that pump far more often (taken in turn). The block
// path pumps at some of the exact path's pumps only: each of its pumps must
// see what the exact path saw there, and a run stopped at a pump must end
// as the exact run stopped at that same pump.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "codec/base64_part.h"
#include "codec/pump_rhythm.h"
#include "codec/vector_loops.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Bytes the loop skips: line ends, blanks, stray text, NUL, bit 7.
constexpr char kJunk[] = "\r\n\t \x00*-.\"@~\x7F\x80\xC1\xE1\xFF";
constexpr uint32_t kSteps[] = {0, 1, 2, 3, 7, 100};
// The block runs' rhythms, taken in turn: the program's; a pump at every
// third pump point; a look at every point that pumps by volume alone, at
// every seventh.
constexpr PumpRhythm kRhythms[] = {
    kFastPumpRhythm,
    {3, 3, 0},
    {1, 7, std::numeric_limits<int64_t>::max()},
};
constexpr int kRhythmCount = sizeof kRhythms / sizeof kRhythms[0];

// Every set of loops a block run can take here: the scalar one and each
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
// the bar and the progress count.
using Seen = std::vector<int64_t>;

struct Start {
  uint64_t progressStep;
  uint64_t progressCount;
  int32_t progressPos;
  int closeAtPump;        // the user closes the window at the block run's
                          // pump of that number; 0: never
  bool fullDisk = false;  // the output is /dev/full: its first flush fails
};

// How a run goes: the exact path, or the block path with a rhythm; where
// the user closes the window.
struct Way {
  bool blocks;
  CodecPath path;
  PumpRhythm rhythm;
  int closeAtPump;      // at this pump of the run, 0: not by number
  const Seen* closeAt;  // at the pump that sees this, nullptr: not by state
};

struct Outcome {
  std::string output;
  int result;
  int64_t inputPosition, outputPosition;
  std::vector<Seen> atPump, atRepaint;
  uint64_t progressCount;
  int32_t progressPos;
  int16_t stopRequested;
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

class Base64PartDifferentialTest : public test::PelkorTest {
 protected:
  void TearDown() override {
    fastPumpRhythm = kFastPumpRhythm;
    ForceCodecPath(BestCodecPath());
    test::PelkorTest::TearDown();
  }

  // Decodes [skip, skip + length) of file one way.
  Outcome Run(const Way& way, const std::string& file, size_t skip,
              size_t length, const Start& start) {
    const std::string in = dir_.File("in");
    const std::string out = start.fullDisk ? "/dev/full" : dir_.File("out");
    std::remove(in.c_str());
    if (!start.fullDisk) std::remove(out.c_str());
    test::WriteFile(in, file);
    UpdateWindow(window_);
    app.stopRequested = 0;
    app.progressStep = start.progressStep;
    app.progressCount = start.progressCount;
    app.progressPos = start.progressPos;
    app.pumpPointsPassed = 0;
    app.lastPumpNanos = 0;
    fastPumpRhythm = way.rhythm;
    EXPECT_EQ(ForceCodecPath(way.path), 1);
    Stream* input = &input_;
    Stream* output = &output_;
    EXPECT_EQ(StreamOpen(input, in.c_str(), "rb"), 1);
    EXPECT_EQ(StreamOpen(output, out.c_str(), "wb"), 1);
    // Reading the bytes before the range leaves them in the input buffer,
    // as the engine leaves a part's header there.
    for (size_t i = 0; i < skip; ++i) StreamGetByte(input);

    Outcome o{};
    auto now = [&] {
      return Seen{StreamTell(input), StreamTell(output),
                  int64_t{app.progressPos},
                  static_cast<int64_t>(app.progressCount)};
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
    const auto n = static_cast<int64_t>(length);
    o.result = way.blocks ? DecodeBase64Part(input, n, output)
                          : DecodeBase64PartExact(input, n, output);
    fake_->onPoll = nullptr;
    fake_->onInvalidate = nullptr;
    o.inputPosition = StreamTell(input);
    o.outputPosition = StreamTell(output);
    EXPECT_EQ(StreamClose(input), 1);
    EXPECT_EQ(StreamClose(output), start.fullDisk ? 0 : 1);
    if (!start.fullDisk) o.output = test::ReadFile(out);
    o.progressCount = app.progressCount;
    o.progressPos = app.progressPos;
    o.stopRequested = app.stopRequested;
    return o;
  }

  // Runs the range through the exact path and through the block path, and
  // compares what they left. Returns the block run's outcome.
  Outcome ExpectSame(const std::string& file, size_t skip, size_t length,
                     const Start& start, const std::string& label) {
    const int turn = turn_++;
    const int rhythm = turn % kRhythmCount;
    const CodecPath path = forcedPath_ >= 0
                               ? static_cast<CodecPath>(forcedPath_)
                               : paths_[(turn / kRhythmCount) % paths_.size()];
    SCOPED_TRACE(label + ", step " + std::to_string(start.progressStep) +
                 ", count " + std::to_string(start.progressCount) +
                 ", close at pump " + std::to_string(start.closeAtPump) +
                 ", path " + CodecPathName(path) + ", rhythm " +
                 std::to_string(rhythm));
    const Way way{true, path, kRhythms[rhythm], start.closeAtPump, nullptr};
    const Outcome fast = Run(way, file, skip, length, start);
    Way reference{false, CodecPath::kScalar, kFastPumpRhythm, 0, nullptr};
    if (start.closeAtPump > 0 &&
        static_cast<int>(fast.atPump.size()) >= start.closeAtPump) {
      // The exact run stops where the block run was.
      reference.closeAt = &fast.atPump[start.closeAtPump - 1];
    }
    const Outcome exact = Run(reference, file, skip, length, start);
    EXPECT_TRUE(fast.output == exact.output)
        << "output differs: " << fast.output.size() << " bytes against "
        << exact.output.size();
    EXPECT_EQ(fast.result, exact.result);
    EXPECT_EQ(fast.inputPosition, exact.inputPosition);
    EXPECT_EQ(fast.outputPosition, exact.outputPosition);
    EXPECT_TRUE(fast.atRepaint == exact.atRepaint)
        << "a repaint request saw another state";
    EXPECT_TRUE(IsSubsequence(fast.atPump, exact.atPump))
        << "a pump fell where the exact path has none, or saw another state";
    EXPECT_GE(fast.atPump.size(),
              exact.atPump.size() / kRhythms[rhythm].pointsPerPump);
    EXPECT_EQ(fast.progressCount, exact.progressCount);
    EXPECT_EQ(fast.progressPos, exact.progressPos);
    EXPECT_EQ(fast.stopRequested, exact.stopRequested);
    return fast;
  }

  void ExpectSameForEveryStep(const std::string& file, size_t skip,
                              size_t length, const std::string& label) {
    for (uint32_t step : kSteps) {
      for (uint32_t count : {0u, step + 5}) {
        ExpectSame(file, skip, length,
                   {step, count, static_cast<int32_t>(count % 297), 0}, label);
      }
    }
  }

  // Base64 text with the given chances (per thousand characters) of a line
  // break, a pad and a byte outside the alphabet.
  std::string RandomText(size_t length, int breaks, int pads, int junk) {
    std::string text;
    auto chance = [this](int perThousand) {
      return static_cast<int>(random_() % 1000) < perThousand;
    };
    while (text.size() < length) {
      if (chance(breaks)) {
        text += random_() % 2 ? "\r\n" : "\n";
      } else if (chance(pads)) {
        text += '=';
      } else if (chance(junk)) {
        text += kJunk[random_() % (sizeof kJunk - 1)];
      } else {
        text += kAlphabet[random_() % (sizeof kAlphabet - 1)];
      }
    }
    return text;
  }

  Stream input_{};
  Stream output_{};
  std::mt19937 random_{20240917};
  int turn_ = 0;
  int forcedPath_ = -1;  // a CodecPath every block run takes, or -1
  const std::vector<CodecPath> paths_ = FastPaths();
};

TEST_F(Base64PartDifferentialTest, RandomAndAdversarialBodies) {
  const struct {
    const char* label;
    int breaks, pads, junk;
  } kMixes[] = {
      {"plain, no breaks", 0, 0, 0},
      {"lines", 14, 0, 0},
      {"short lines", 200, 0, 0},
      {"pads in odd places", 14, 30, 0},
      {"junk", 14, 0, 40},
      {"everything at once", 50, 50, 50},
      {"mostly noise", 200, 200, 300},
  };
  for (const auto& mix : kMixes) {
    for (size_t length : {1, 4, 5, 72, 99, 100, 101, 257, 1500}) {
      const std::string body =
          RandomText(length, mix.breaks, mix.pads, mix.junk);
      // A header before the range and a boundary after it, in the same
      // buffer: neither may be decoded.
      const std::string file = "Content-Type: x\r\n\r\n" + body + "\r\n--b--";
      ExpectSameForEveryStep(
          file, 19, body.size(),
          std::string(mix.label) + ", length " + std::to_string(length));
    }
  }
}

TEST_F(Base64PartDifferentialTest, RangesThatEndAtEveryOffset) {
  const std::string text = RandomText(300, 30, 10, 20);
  for (size_t end = 0; end <= text.size(); ++end) {
    for (uint32_t step : {0u, 3u, 100u}) {
      ExpectSame(text, 0, end, {step, 0, 0, 0},
                 "ends at " + std::to_string(end));
    }
  }
}

TEST_F(Base64PartDifferentialTest, AcrossBufferRefillsAndFlushes) {
  std::string lines;  // 76 characters and CR LF, as mail programs write
  std::string oneRun;
  while (lines.size() < 3 * size_t{kStreamBufferSize}) {
    const std::string line = RandomText(76, 0, 0, 0);
    lines += line + "\r\n";
    oneRun += line;
  }
  std::string oddLines;  // groups broken across lines of every length
  for (size_t length = 1; oddLines.size() < 3 * size_t{kStreamBufferSize};
       length = length % 83 + 1) {
    oddLines += RandomText(length, 0, 0, 0) + "\n";
  }
  const std::string noisy =
      RandomText(3 * size_t{kStreamBufferSize}, 14, 2, 20);
  ExpectSameForEveryStep(lines, 0, lines.size(), "lines of 76");
  ExpectSameForEveryStep(oneRun, 0, oneRun.size(), "one long run");
  ExpectSameForEveryStep(oddLines, 0, oddLines.size(), "lines of every length");
  ExpectSameForEveryStep(noisy, 0, noisy.size(), "noise");
  // A range that starts deep in the first buffer and ends past a refill.
  ExpectSameForEveryStep(lines, 40001, 100003, "inside the file");
  // A range longer than the file: the input ends first.
  ExpectSameForEveryStep(oddLines, 3, oddLines.size() + 1000, "past the end");
}

// Bodies in the line shapes mail programs write (72 or 76 characters, CR LF
// or LF), which the block path takes a run of lines at a time, on every
// set of loops: whole, with stray bytes and lines, with pads and a short
// last line, and in ranges that start and end inside a line, across buffer
// refills that fall at every place in a line.
TEST_F(Base64PartDifferentialTest, LineShapesOnEveryPath) {
  std::vector<std::pair<std::string, std::string>> bodies;
  for (const size_t chars : {72, 76}) {
    for (const char* end : {"\r\n", "\n"}) {
      const std::string shape =
          std::to_string(chars) + (end[0] == '\r' ? " and CR LF" : " and LF");
      // Not a whole number of lines, nor of groups: a short last line and
      // its pads.
      const std::string lines = test::Base64Text(
          test::RandomBytes(2 * size_t{kStreamBufferSize} + 1001, 5), chars,
          end);
      bodies.emplace_back(shape, lines);
      // Stray bytes, and characters that make a line longer than its
      // neighbours ("Q", "QUJD"), at places that fall all over the lines.
      const std::string stray[] = {std::string("\0", 1),
                                   "*",
                                   "Q",
                                   "\xC3\xA9",
                                   "\r",
                                   "\n",
                                   "QUJD",
                                   end,
                                   "-- x --" + std::string(end),
                                   " ",
                                   "\t"};
      std::string strayed = lines;
      for (size_t at = 1000, k = 0; at + 200 < strayed.size();
           at += 3001, ++k) {
        strayed.insert(at, stray[k % (sizeof stray / sizeof stray[0])]);
      }
      bodies.emplace_back(shape + ", stray bytes", strayed);
      std::string pads = lines;
      for (size_t at = 5000; at + 200 < pads.size(); at += 20011) {
        pads.insert(at, at % 2 ? "=" : "==");
      }
      bodies.emplace_back(shape + ", pads inside", pads);
      bodies.emplace_back(shape + ", ends with a pad",
                          lines.substr(0, 30 * (chars + std::strlen(end))) +
                              "YQ==" + end + lines);
    }
  }
  for (const CodecPath path : paths_) {
    forcedPath_ = static_cast<int>(path);
    for (const auto& [label, body] : bodies) {
      for (uint32_t step : {0u, 7u}) {
        ExpectSame(body, 0, body.size(), {step, 0, 0, 0}, label);
      }
      // Ranges that start and end inside a line and a buffer's end.
      ExpectSame(body, 37, body.size() - 80, {0, 0, 0, 0}, label + ", inside");
      ExpectSame(body, 3, size_t{kStreamBufferSize} - 1, {100, 0, 0, 0},
                 label + ", to a buffer's end");
    }
  }
  forcedPath_ = -1;
}

TEST_F(Base64PartDifferentialTest, BothStopAtTheFirstFailedWrite) {
  const std::string text =
      test::Base64Text(test::RandomBytes(3 * size_t{kStreamBufferSize}, 9), 76,
                       "\r\n") +
      RandomText(1000, 30, 10, 20);
  for (uint32_t step : kSteps) {
    const Start start{step, 0, 0, 0, true};
    const Outcome fast = ExpectSame(text, 0, text.size(), start, "full disk");
    // One output buffer's worth of input, not all of it.
    EXPECT_LT(fast.inputPosition, static_cast<int64_t>(text.size()) / 2);
  }
}

TEST_F(Base64PartDifferentialTest, StoppedAtAPump) {
  const std::string text = RandomText(5000, 14, 5, 20);
  for (int pump : {1, 2, 3, 17, 40}) {
    for (uint32_t step : kSteps) {
      ExpectSame(text, 0, text.size(), {step, 0, 0, pump}, "stopped");
    }
  }
}

}  // namespace
