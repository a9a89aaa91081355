// The block path of the MIME part loop against its exact path: the same
// ranges and starting states through DecodeBase64Part and
// DecodeBase64PartExact must give the same output bytes, result, progress
// fields, pumps (and what each pump saw), repaints and input position.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "codec/base64_part.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Bytes the loop skips: line ends, blanks, stray text, NUL, bit 7.
constexpr char kJunk[] = "\r\n\t \x00*-.\"@~\x7F\x80\xC1\xE1\xFF";
constexpr uint32_t kSteps[] = {0, 1, 2, 3, 7, 100};

struct Start {
  uint64_t progressStep;
  uint64_t progressCount;
  int32_t progressPos;
  int closeAtPump;        // 0: never
  bool fullDisk = false;  // the output is /dev/full: its first flush fails
};

struct Outcome {
  std::string output;
  int result;
  int64_t inputPosition, outputPosition;
  std::vector<int64_t> atPump;
  uint64_t progressCount;
  int32_t progressPos;
  int16_t stopRequested;
  int pumps, repaints;
};

class Base64PartDifferentialTest : public test::PelkorTest {
 protected:
  // Decodes [skip, skip + length) of file with one path.
  Outcome Run(bool blocks, const std::string& file, size_t skip, size_t length,
              const Start& start) {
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
    Stream* input = &input_;
    Stream* output = &output_;
    EXPECT_EQ(StreamOpen(input, in.c_str(), "rb"), 1);
    EXPECT_EQ(StreamOpen(output, out.c_str(), "wb"), 1);
    // Reading the bytes before the range leaves them in the input buffer,
    // as the engine leaves a part's header there.
    for (size_t i = 0; i < skip; ++i) StreamGetByte(input);

    Outcome o{};
    const int polls = fake_->pollCount;
    const size_t invalidations = fake_->invalidations.size();
    fake_->onPoll = [&](int count) {
      for (int64_t seen :
           {StreamTell(input), StreamTell(output), int64_t{app.progressPos},
            static_cast<int64_t>(app.progressCount)}) {
        o.atPump.push_back(seen);
      }
      if (count - polls == start.closeAtPump) {
        PostMessage(window_, WM_CLOSE, 0, 0);
      }
    };
    const auto n = static_cast<int64_t>(length);
    o.result = blocks ? DecodeBase64Part(input, n, output)
                      : DecodeBase64PartExact(input, n, output);
    fake_->onPoll = nullptr;
    o.inputPosition = StreamTell(input);
    o.outputPosition = StreamTell(output);
    EXPECT_EQ(StreamClose(input), 1);
    EXPECT_EQ(StreamClose(output), start.fullDisk ? 0 : 1);
    if (!start.fullDisk) o.output = test::ReadFile(out);
    o.progressCount = app.progressCount;
    o.progressPos = app.progressPos;
    o.stopRequested = app.stopRequested;
    o.pumps = fake_->pollCount - polls;
    o.repaints = static_cast<int>(fake_->invalidations.size() - invalidations);
    return o;
  }

  void ExpectSame(const std::string& file, size_t skip, size_t length,
                  const Start& start, const std::string& label) {
    SCOPED_TRACE(label + ", step " + std::to_string(start.progressStep) +
                 ", count " + std::to_string(start.progressCount) +
                 ", close at pump " + std::to_string(start.closeAtPump));
    const Outcome exact = Run(false, file, skip, length, start);
    const Outcome fast = Run(true, file, skip, length, start);
    EXPECT_TRUE(fast.output == exact.output)
        << "output differs: " << fast.output.size() << " bytes against "
        << exact.output.size();
    EXPECT_EQ(fast.result, exact.result);
    EXPECT_EQ(fast.inputPosition, exact.inputPosition);
    EXPECT_EQ(fast.outputPosition, exact.outputPosition);
    EXPECT_TRUE(fast.atPump == exact.atPump) << "a pump saw another state";
    EXPECT_EQ(fast.progressCount, exact.progressCount);
    EXPECT_EQ(fast.progressPos, exact.progressPos);
    EXPECT_EQ(fast.stopRequested, exact.stopRequested);
    EXPECT_EQ(fast.pumps, exact.pumps);
    EXPECT_EQ(fast.repaints, exact.repaints);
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

TEST_F(Base64PartDifferentialTest, BothStopAtTheFirstFailedWrite) {
  const std::string text =
      test::Base64Text(test::RandomBytes(3 * size_t{kStreamBufferSize}, 9), 76,
                       "\r\n") +
      RandomText(1000, 30, 10, 20);
  for (uint32_t step : kSteps) {
    const Start start{step, 0, 0, 0, true};
    ExpectSame(text, 0, text.size(), start, "full disk");
    const Outcome fast = Run(true, text, 0, text.size(), start);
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
