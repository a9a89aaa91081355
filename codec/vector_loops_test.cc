// The vector loops alone, for every set this CPU runs, against a plain
// encoding: on buffers of exactly the size each loop may touch, so that
// under AddressSanitizer a load or store past either end fails the test.
#include "codec/vector_loops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// The vector sets this CPU runs.
std::vector<CodecPath> VectorPaths() {
  std::vector<CodecPath> paths;
  for (int i = 1; i < kCodecPathCount; ++i) {
    const CodecPath path = static_cast<CodecPath>(i);
    if (CodecPathSupported(path)) paths.push_back(path);
  }
  return paths;
}

// A heap block of exactly the bytes of text: nothing readable past it.
std::unique_ptr<unsigned char[]> Exactly(const std::string& text) {
  auto block = std::make_unique<unsigned char[]>(text.size() + !text.size());
  std::memcpy(block.get(), text.data(), text.size());
  return block;
}

std::string Text(const unsigned char* bytes, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// n lines of Base64 text as the encoder writes them, and their bytes.
struct Lines {
  std::string bytes;
  std::string text;
};

Lines MakeLines(size_t n, uint32_t seed) {
  Lines lines;
  lines.bytes = test::RandomBytes(n * kLineInputBytes, seed);
  lines.text = test::Base64Text(lines.bytes, 72, "\r\n");
  return lines;
}

// 1 for a byte the fast paths take as a plain character: one of the 64 of
// the alphabet, bit 7 clear.
bool IsPlain(int byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '+' || byte == '/';
}

class VectorLoopsTest : public ::testing::TestWithParam<CodecPath> {
 protected:
  VectorLoops loops_ = LoopsOfCodecPath(GetParam());
};

TEST_P(VectorLoopsTest, EncodesWholeLines) {
  for (size_t n = 0; n <= 40; ++n) {
    SCOPED_TRACE(std::to_string(n) + " lines");
    const Lines lines = MakeLines(n, static_cast<uint32_t>(n));
    auto src = Exactly(lines.bytes);
    auto dst = std::make_unique<unsigned char[]>(n * kLineFileBytes + !n);
    loops_.encodeLines(src.get(), n, dst.get());
    EXPECT_EQ(Text(dst.get(), n * kLineFileBytes), lines.text);
  }
}

TEST_P(VectorLoopsTest, DecodesWholeLinesUpToTheFirstThatIsNone) {
  const Lines lines = MakeLines(3, 7);
  auto dst = std::make_unique<unsigned char[]>(3 * kLineInputBytes);
  for (size_t n = 1; n <= 3; ++n) {
    const std::string text = lines.text.substr(0, n * kLineFileBytes);
    EXPECT_EQ(loops_.decodeLines(Exactly(text).get(), n, dst.get()), n);
    EXPECT_EQ(Text(dst.get(), n * kLineInputBytes),
              lines.bytes.substr(0, n * kLineInputBytes));
  }
  // Every byte value at places in each chunk of the second line, and in its
  // line break: the first line is decoded all the same, the second only
  // where the byte is a plain character in its place.
  for (const size_t at :
       {0, 1, 30, 31, 32, 39, 40, 47, 63, 64, 70, 71, 72, 73}) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = lines.text.substr(0, 2 * kLineFileBytes);
      text[kLineFileBytes + at] = static_cast<char>(byte);
      const bool fine =
          at < 72 ? IsPlain(byte) : text == lines.text.substr(0, text.size());
      SCOPED_TRACE("byte " + std::to_string(byte) + " at " +
                   std::to_string(at));
      const size_t done = loops_.decodeLines(Exactly(text).get(), 2, dst.get());
      ASSERT_EQ(done, fine ? 2u : 1u);
      EXPECT_EQ(Text(dst.get(), kLineInputBytes),
                lines.bytes.substr(0, kLineInputBytes));
    }
  }
}

TEST_P(VectorLoopsTest, DecodesQuadsUpToTheFirstByteThatIsNoCharacter) {
  const std::string bytes = test::RandomBytes(3 * 70, 3);
  const std::string text = test::Base64Text(bytes, 0, "");
  for (size_t quads = 0; quads <= 70; ++quads) {
    // Plain all through, then with a stop at every place.
    for (size_t stop = 0; stop <= 4 * quads; stop += 3) {
      SCOPED_TRACE(std::to_string(quads) + " quads, stop at " +
                   std::to_string(stop));
      std::string run = text.substr(0, 4 * quads);
      if (stop < run.size()) run[stop] = stop % 2 ? '\n' : '=';
      const size_t before = stop < run.size() ? stop / 4 : quads;
      auto dst = std::make_unique<unsigned char[]>(3 * quads + !quads);
      const size_t done =
          loops_.decodeQuads(Exactly(run).get(), quads, dst.get());
      ASSERT_LE(done, before);
      // What it leaves to the caller is at most the last chunk's worth.
      if (done < before) {
        EXPECT_LT(quads - done, 16u);
      }
      EXPECT_EQ(Text(dst.get(), 3 * done), bytes.substr(0, 3 * done));
    }
  }
}

TEST_P(VectorLoopsTest, DecodesLineRunsOfEveryShapeUpToTheFirstThatIsNone) {
  for (const int chars : {64, 68, 72, 76, 100, 124, 128}) {
    for (const int lineEnd : {kLineEndLf, kLineEndCrLf}) {
      const auto lineBytes = static_cast<size_t>(chars / 4 * 3);
      const auto stride = static_cast<size_t>(chars + lineEnd);
      const std::string bytes =
          test::RandomBytes(3 * lineBytes, static_cast<uint32_t>(chars));
      const std::string text =
          test::Base64Text(bytes, static_cast<size_t>(chars),
                           lineEnd == kLineEndLf ? "\n" : "\r\n");
      ASSERT_EQ(text.size(), 3 * stride);
      for (size_t n = 0; n <= 3; ++n) {
        SCOPED_TRACE(std::to_string(chars) + " characters, end of " +
                     std::to_string(lineEnd) + ", " + std::to_string(n) +
                     " lines");
        auto dst = std::make_unique<unsigned char[]>(n * lineBytes + !n);
        EXPECT_EQ(
            loops_.decodeLineRuns(Exactly(text.substr(0, n * stride)).get(), n,
                                  chars, lineEnd, dst.get()),
            n);
        EXPECT_EQ(Text(dst.get(), n * lineBytes),
                  bytes.substr(0, n * lineBytes));
      }
      // A byte that is no plain character, or a line end of another shape,
      // at places in each chunk of the second line and in its line end:
      // the first line alone is decoded, and nothing of the second written.
      for (size_t at = 0; at < stride;
           at += at < 8 || at + 9 > stride ? 1 : 7) {
        for (const char byte : {'=', '\n', '\r', '\0', '*', '\x80', '\xFF'}) {
          std::string bad = text.substr(0, 2 * stride);
          if (bad[stride + at] == byte) continue;
          bad[stride + at] = byte;
          SCOPED_TRACE(std::to_string(chars) + " characters, end of " +
                       std::to_string(lineEnd) + ", byte " +
                       std::to_string(static_cast<unsigned char>(byte)) +
                       " at " + std::to_string(at));
          auto dst = std::make_unique<unsigned char[]>(2 * lineBytes);
          std::memset(dst.get(), 0xA5, 2 * lineBytes);
          ASSERT_EQ(loops_.decodeLineRuns(Exactly(bad).get(), 2, chars, lineEnd,
                                          dst.get()),
                    1u);
          EXPECT_EQ(Text(dst.get(), lineBytes), bytes.substr(0, lineBytes));
          EXPECT_EQ(Text(dst.get() + lineBytes, lineBytes),
                    std::string(lineBytes, '\xA5'));
        }
      }
    }
  }
}

std::string PathName(const ::testing::TestParamInfo<CodecPath>& info) {
  return CodecPathName(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryVectorPathOfThisCpu, VectorLoopsTest,
                         ::testing::ValuesIn(VectorPaths()), PathName);
// A CPU without vector loops runs none of these.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorLoopsTest);

TEST(CodecPathTest, TheBestPathIsChosenAtStartAndEachCanBeForced) {
  EXPECT_EQ(ActiveCodecPath(), BestCodecPath());
  for (int i = 0; i < kCodecPathCount; ++i) {
    const CodecPath path = static_cast<CodecPath>(i);
    CodecPath named;
    ASSERT_EQ(CodecPathFromName(CodecPathName(path), &named), 1);
    EXPECT_EQ(named, path);
    EXPECT_EQ(ForceCodecPath(path), CodecPathSupported(path));
    if (CodecPathSupported(path)) {
      EXPECT_EQ(ActiveCodecPath(), path);
    }
  }
  CodecPath unchanged = CodecPath::kAvx2;
  EXPECT_EQ(CodecPathFromName("avx", &unchanged), 0);
  EXPECT_EQ(unchanged, CodecPath::kAvx2);
  ForceCodecPath(BestCodecPath());
}

}  // namespace
