// Long bodies read in slices, whose lines that cannot end the body GMime
// does not read (mime_body_skip.cc): every body must end where a parse of
// the whole message in one slice ends it, with lines that begin with "--"
// but are no boundary of a multipart around the part, boundaries of outer
// multiparts, a line longer than any read, and single parts that run to
// the end of their message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/mime/mime_test_support.h"
#include "tests/test_support.h"

namespace {

// A budget that cuts every body here into many slices, and one that reads
// each message in one.
constexpr int64_t kSmallBudget = 64 * 1024;
constexpr int64_t kWholeBudget = int64_t{1} << 30;

// About size bytes of Base64 text in lines of 76 and end, with the lines of
// extra among them at every 1500th line (far apart: between them the
// slices leave lines out).
std::string LongBody(size_t size, const std::string& end,
                     const std::vector<std::string>& extra, uint32_t seed) {
  const std::string lines =
      test::Base64Text(test::RandomBytes(size / 4 * 3, seed), 76, end);
  if (extra.empty()) return lines;
  const size_t stride = 78 + end.size() - 2;
  std::string text;
  size_t k = 0;
  for (size_t at = 0; at < lines.size(); at += stride) {
    text += lines.substr(at, stride);
    if (at / stride % 1500 == 1499) text += extra[k++ % extra.size()] + end;
  }
  return text;
}

std::string Part(const std::string& name, const std::string& body,
                 const std::string& end) {
  return "Content-Type: application/octet-stream; name=\"" + name + "\"" + end +
         "Content-Transfer-Encoding: base64" + end + end + body;
}

class MimeBodySkipTest : public test::PelkorTest {
 protected:
  // The attachments of text read in small slices, expected to be those of
  // text read whole, of which there must be count.
  std::vector<test::MimeFound> ExpectSameAsWhole(const std::string& text,
                                                 size_t count) {
    const std::string path = dir_.File("mail.eml");
    test::WriteFile(path, text);
    std::vector<std::string> notices;
    const auto whole =
        test::EngineAttachments(path, dir_.path(), kWholeBudget, &notices);
    const auto sliced =
        test::EngineAttachments(path, dir_.path(), kSmallBudget, &notices);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(whole.size(), count);
    EXPECT_EQ(sliced.size(), whole.size());
    for (size_t i = 0; i < whole.size() && i < sliced.size(); ++i) {
      EXPECT_EQ(sliced[i].name, whole[i].name);
      EXPECT_TRUE(sliced[i].bytes == whole[i].bytes)
          << whole[i].name << ": " << sliced[i].bytes.size()
          << " bytes against " << whole[i].bytes.size();
    }
    return sliced;
  }
};

TEST_F(MimeBodySkipTest, BodiesEndWhereAWholeParseEndsThem) {
  // Lines that begin with "--" and are no boundary here, a '-' alone.
  const std::vector<std::string> dashes = {"--", "--b-",  "--bx", "--c",
                                           "-",  "--b x", "---b"};
  for (const std::string end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end.size() == 2 ? "CR LF" : "LF");
    const std::string body = LongBody(600 << 10, end, dashes, 1);
    // The first body ends at the boundary, the second at the end one.
    ExpectSameAsWhole("Content-Type: multipart/mixed; boundary=b" + end + end +
                          "--b" + end + Part("one.bin", body, end) + "--b" +
                          end + Part("two.bin", body, end) + "--b--" + end,
                      2);
    // An inner multipart that never closes: the outer boundary ends its
    // part.
    ExpectSameAsWhole(
        "Content-Type: multipart/mixed; boundary=out" + end + end + "--out" +
            end + "Content-Type: multipart/mixed; boundary=in" + end + end +
            "--in" + end + Part("inner.bin", body, end) + "--out" + end +
            Part("after.bin", "QUJD" + end, end) + "--out--" + end,
        2);
    // A forwarded message inside a multipart: the multipart's boundary ends
    // the single part of the inner message.
    ExpectSameAsWhole("Content-Type: multipart/mixed; boundary=b" + end + end +
                          "--b" + end + "Content-Type: message/rfc822" + end +
                          end + Part("forwarded.bin", body, end) + "--b" + end +
                          Part("after.bin", "QUJD" + end, end) + "--b--" + end,
                      2);
    // A single part: no line ends it but the last; a multipart whose end
    // never comes: its last part runs to the end too.
    ExpectSameAsWhole(Part("single.bin", body, end), 1);
    ExpectSameAsWhole("Content-Type: multipart/mixed; boundary=b" + end + end +
                          "--b" + end + Part("open.bin", body, end),
                      1);
  }
}

TEST_F(MimeBodySkipTest, ALineLongerThanAnyReadThatHoldsABoundary) {
  const std::string body = LongBody(300 << 10, "\n", {}, 2);
  const std::string run(200 << 10, 'A');
  ExpectSameAsWhole(
      "Content-Type: multipart/mixed; boundary=b\n\n--b\n" +
          Part("one.bin", body + run + "--b\n" + run + "\n", "\n") + "--b\n" +
          Part("two.bin", "QUJD\n", "\n") + "--b--\n",
      2);
}

}  // namespace
