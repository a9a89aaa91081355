// The bounded text helpers: they never overrun and always say when they cut.
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TextTest, CopyAndAppendReportACutAndStayInsideTheBuffer) {
  char buffer[6];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(CopyText(buffer, sizeof buffer, "abcde"), 1);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(CopyText(buffer, sizeof buffer, "abcdef"), 0);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(CopyText(buffer, sizeof buffer, "ab"), 1);
  EXPECT_EQ(AppendText(buffer, sizeof buffer, "cd"), 1);
  // The e still fits and the f does not, so the result is 0 although the text grew.
  EXPECT_EQ(AppendText(buffer, sizeof buffer, "ef"), 0);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(AppendChar(buffer, sizeof buffer, 'z'), 0);
  EXPECT_EQ(CopyTextPart(buffer, sizeof buffer, "abcdef", 3), 1);
  EXPECT_STREQ(buffer, "abc");
  // Only five of the seven characters fit beside the NUL.
  EXPECT_EQ(CopyTextPart(buffer, sizeof buffer, "abcdefgh", 7), 0);
}

TEST(TextTest, CaseFoldingTouchesOnlyAsciiLetters) {
  // The @ and [ stand next to A..Z, the ` and { next to a..z, so a range that is off by one shows
  // here.
  char text[] = "AbZ\xC4@[`{";
  FoldLowerAscii(text);
  EXPECT_STREQ(text, "abz\xC4@[`{");
  EXPECT_TRUE(EqualsIgnoreCaseAscii("B64WIN", "b64win"));
  EXPECT_FALSE(EqualsIgnoreCaseAscii("B64WIN", "b64wi"));
  // In Latin-1 these are one letter in two cases, 0x20 apart like ASCII letters, yet they lie
  // outside A..Z.
  EXPECT_FALSE(EqualsIgnoreCaseAscii("\xC4", "\xE4"));
  EXPECT_TRUE(EndsWithIgnoreCaseAscii("/mail/LETTER.TXT", ".txt"));
  EXPECT_FALSE(EndsWithIgnoreCaseAscii("txt", ".txt"));
}

}  // namespace
