// The MIME-structure engine on the real mail of tests/data/mail: every
// attachment that Python's email package (policy default) finds in a sample
// (tests/mime_reference.py), in the same order, byte for byte, with
// Python's name made safe. Where we differ, the table says what we give
// instead and why. Every sample is read twice: in one slice, and in slices
// of a small budget, which must change nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "decode/mime/mime_test_support.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs one parameterised test per row of a static table, where a row names a sample file and the
// ways its expected result departs from the reference. The test takes the reference's attachments,
// checks which rows were repaired, writes the table's own names and bytes over them, and only then
// compares. The first engine run is held against that corrected list, the second against the first
// run. A separate test keeps the table and the sample directory in step, so neither can grow or
// shrink alone.
constexpr char kSamplesDir[] = PELKOR_MAIL_DIR;
// A budget that cuts every sample of some size into several slices.
constexpr int64_t kSmallBudget = 24 * 1024;

using test::MimeFound;

// One attachment where we differ from Python: our name, and our bytes
// (nullptr: Python's).
struct Ours {
  // Must lie between 1 and the number of attachments found, which the test asserts before it uses
  // row - 1 as an index: row 1 changes expected[0].
  int row;  // from 1, in Python's order
  // Replaces the expected name unconditionally, so an entry that is needed only for its bytes must
  // still spell the name out.
  const char* name;
  // Assigned as a C string, so it can only state content without a NUL byte; "<html>\n" stands for
  // seven bytes.
  const char* bytes;
};

struct MimeSample {
  // A bare file name: it is joined to kSamplesDir, gives the test its name, and must be unique in
  // the table.
  const char* file;
  std::vector<Ours> ours;  // rows where our name or bytes are not Python's
  // Must match exactly, so a repair that stops happening fails the test just as a new one does.
  std::set<int> repaired;  // rows the reference repairs (its note says how)
  const char* why;         // why we differ, or what the sample shows
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MimeSample. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const MimeSample& sample, std::ostream* os) { *os << sample.file; }

// A nameless attachment is named after the input, with the extension of its
// type from /etc/mime.types, or for application/octet-stream from
// libmagic; Python gives no name for it.
const std::vector<MimeSample>& Samples() {
  // clang-format off
  static const std::vector<MimeSample> samples = {
    {"MimeKit__message-partial.0.eml", {}, {},
     "the first piece of a split message is read as a message: its JPEG is "
     "cut where the piece ends, as in Python"},
    {"MimeKit__multipart-related-mhtml.txt",
     {{1, "MimeKit__multipart-related-mhtml.png", nullptr}}, {},
     "a nameless image/png"},
    {"MimeKit__ukr.eml", {}, {}, "Content-Disposition before Content-Type"},
    {"enmime__attachment-octet.raw",
     {{1, "enmime__attachment-octet.bin", nullptr}}, {},
     "nameless octet-stream whose junk bytes libmagic does not know"},
    {"enmime__bad-header-wrap.raw",
     {{1, "7DDA4_foo_9E5D72.zip", "<html>\n"}}, {},
     "the name= line after Content-Type is not indented: Python ends the "
     "header there and decodes the rest of the header with the body; GMime "
     "drops the stray line, takes the filename of Content-Disposition and "
     "decodes the body alone"},
    {"enmime__malformed-base64-attach.raw", {}, {},
     "a stray '*' inside the Base64 is skipped"},
    {"enmime__mime-bad-8bit-filename.raw", {}, {},
     "a raw UTF-8 name is kept"},
    {"enmime__mime-unquoted-tspecials-param.raw", {}, {},
     "the name comes from Content-Disposition; the cut PDF's last partial "
     "group still gives its bytes"},
    {"james-mime4j__attachment-filename-encoding-UTF8.msg", {}, {},
     "RFC 2231 filename*= and an encoded word agree"},
    {"james-mime4j__bluedot-simple.msg", {}, {}, "a single-part message"},
    {"james-mime4j__dup-names.msg", {}, {},
     "five parts, two names: each is handed out (the session frees names)"},
    {"james-mime4j__multi-2evil.msg", {}, {},
     "'/' become '-'; the encoded words in the middle of a word stay as "
     "they are (RFC 2047 section 5: GMime's strict mode), as in Python"},
    {"james-mime4j__twopart.msg", {}, {1},
     "the encoding header ends in a blank: Python leaves the body encoded, "
     "we decode it (the reference's repaired bytes)"},
    {"james-mime4j__x-gzip64.msg", {}, {},
     "x-gzip64 is no encoding of RFC 2045: the body is saved as it is, as "
     "Python does"},
    {"mail-mime-parser__m0003.txt", {}, {},
     "a nameless text body in Base64: a body, no attachment"},
    {"mail-mime-parser__m0011.txt", {}, {}, "folded name= and filename="},
    {"mail-mime-parser__m0012.txt", {}, {}, "a single-part image message"},
    {"mail-mime-parser__m0021.txt", {}, {},
     "a boundary folded inside its quoted value"},
    {"mail-mime-parser__m0024.txt", {}, {},
     "a name that is one whole encoded word is decoded"},
    {"mail-mime-parser__m1005.txt", {}, {},
     "Windows paths: Python and GMime both drop the backslashes as quoting"},
    {"mail-mime-parser__m1014.txt", {}, {},
     "x-uuencode parts, decoded by GMime's filter"},
    {"mail-mime-parser__m2005.txt", {}, {}, "four PNGs after long bodies"},
    {"mail-mime-parser__m3001.txt", {}, {}, "upper-case headers"},
    {"mail-mime-parser__m3004.txt", {}, {}, "RFC 2231 name in ISO-8859-1"},
    {"mail-mime-parser__m4009.txt", {}, {},
     "a body cut mid-group: its last partial group gives its bytes"},
    {"mail-parser__002.eml", {}, {}, "nameless text bodies: no attachment"},
    {"mail__attachment_content_location.eml",
     {{1, "mail__attachment_content_location.jpeg", nullptr}}, {},
     "only Content-Location: a nameless image/jpeg"},
    {"mail__attachment_only_email.eml", {}, {}, "upper-case NAME="},
    {"mail__attachment_pdf.eml", {}, {}, "a JavaMail message"},
    {"mail__attachment_with_base64_encoded_name.eml",
     {{1, "mail__attachment_with_base64_encoded_name.pdf", nullptr}}, {},
     "the name is an unquoted encoded word, which RFC 2047 does not allow "
     "in a parameter: neither GMime's strict mode nor Python reads it"},
    {"mail__attachment_with_encoded_name.eml", {}, {},
     "an RFC 2231 name whose bytes are not ISO-2022-JP: U+FFFD, as Python"},
    {"mail__attachment_with_quoted_filename.eml", {}, {},
     "RFC 2231 filename*= in ISO-8859-1"},
    {"mail__raw_email_with_nested_attachment.eml", {}, {},
     "multipart/signed around multipart/mixed; the filename wins over name"},
    {"mailparser__nodemailer.eml", {}, {},
     "nested alternative and related parts; RFC 2231 continuations"},
    {"php-mime-mail-parser__issue274.eml", {}, {5, 6, 7, 8},
     "a forwarded message in Base64: Python finds nothing inside it, we "
     "decode it and find its four attachments (the reference's repair)"},
    {"php-mime-mail-parser__m0027", {}, {},
     "a header without a body; the path in its name made one name"},
    {"php-mime-mail-parser__m0028", {}, {},
     "plain text under a Base64 header: the blanks are skipped"},
  };
  // clang-format on
  return samples;
}

}  // namespace

namespace {

// WithParamInterface adds only GetParam(); TestWithParam would bring in a second ::testing::Test
// base beside the one PelkorTest supplies.
class MimeSampleTest : public test::PelkorTest,
                       public ::testing::WithParamInterface<MimeSample> {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    // Starts an empty program instead of looking for the file, so an interpreter that is present
    // but cannot run also leads to the skip. A skip in SetUp keeps the test body from running.
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "python3 is not on PATH: no reference to compare with";
    }
  }
};

TEST_P(MimeSampleTest, FindsEveryAttachmentPythonFinds) {
  const MimeSample& sample = GetParam();
  SCOPED_TRACE(std::string(sample.file) + ": " + sample.why);
  const std::string input = std::string(kSamplesDir) + "/" + sample.file;
  // Read before the reference script and the engine touch the file, so the check at the end covers
  // both.
  const std::string before = test::ReadFile(input);
  std::vector<MimeFound> expected =
      test::ReferenceAttachments(input, dir_.File("reference"), false);

  std::set<int> repaired;
  // Rows count from 1 like the table's: a note on expected[4] is recorded as row 5.
  for (size_t i = 0; i < expected.size(); ++i) {
    if (!expected[i].note.empty()) repaired.insert(static_cast<int>(i + 1));
  }
  EXPECT_EQ(repaired, sample.repaired) << "rows the reference repaired";
  for (const Ours& ours : sample.ours) {
    ASSERT_GE(ours.row, 1);
    ASSERT_LE(ours.row, static_cast<int>(expected.size()));
    // A reference, not a copy: the corrections must land in expected itself, which the comparisons
    // below read.
    MimeFound& row = expected[ours.row - 1];
    row.name = ours.name;
    if (ours.bytes != nullptr) row.bytes = ours.bytes;
  }
  // Has to follow the corrections, since a row Python leaves nameless gets its name only there.
  // One still empty here needs an entry in the table.
  for (const MimeFound& row : expected) {
    EXPECT_FALSE(row.name.empty()) << "a nameless row the table does not name";
  }

  std::vector<std::string> notices;
  const std::vector<MimeFound> whole =
      test::EngineAttachments(input, dir_.path(), 0, &notices);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(notices.empty()) << notices.front();
  // Fatal on purpose: the loop indexes both lists by the same i and would run past the shorter
  // one.
  ASSERT_EQ(whole.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("attachment " + std::to_string(i + 1) + ", " +
                 expected[i].name);
    EXPECT_EQ(whole[i].name, expected[i].name);
    EXPECT_EQ(whole[i].type, expected[i].type);
    // A forwarded message does not raise the number: the attachments found inside one still belong
    // to message 1.
    EXPECT_EQ(whole[i].message, 1);
    // Compared through EXPECT_TRUE so that a failure prints the two sizes and not whole
    // attachments.
    EXPECT_TRUE(whole[i].bytes == expected[i].bytes)
        << whole[i].bytes.size() << " bytes where Python has "
        << expected[i].bytes.size();
  }

  // Slices change nothing.
  const std::vector<MimeFound> sliced =
      test::EngineAttachments(input, dir_.path(), kSmallBudget, &notices);
  // PlanNextSlice gives up with a notice when a slice cannot start later than the one before; this
  // budget must not lead to that for any sample.
  EXPECT_TRUE(notices.empty()) << notices.front();
  ASSERT_EQ(sliced.size(), whole.size());
  // Held against the first run and not against Python, so a failure here points at the slicing
  // alone.
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(sliced[i].name, whole[i].name);
    EXPECT_EQ(sliced[i].type, whole[i].type);
    EXPECT_TRUE(sliced[i].bytes == whole[i].bytes) << whole[i].name;
  }
  EXPECT_TRUE(test::ReadFile(input) == before) << "the input changed";
}

// GoogleTest wants unique parameter names without characters such as '.' and '-', which the file
// names contain, so the name goes through TestNameOf.
std::string TestName(const ::testing::TestParamInfo<MimeSample>& info) {
  return test::TestNameOf(info.param.file);
}

INSTANTIATE_TEST_SUITE_P(RealMail, MimeSampleTest,
                         ::testing::ValuesIn(Samples()), TestName);

// Does not use the fixture, so it runs even where python3 is missing.
TEST(MimeSamplesTable, HasOneRowPerSample) {
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(kSamplesDir)) {
    const std::string name = entry.path().filename().string();
    if (name != "SOURCES.md" && name[0] != '.') files.insert(name);
  }
  std::set<std::string> rows;
  for (const MimeSample& sample : Samples()) {
    // The set would swallow a repeated file and the final comparison would still pass, so the
    // duplicate is caught at the insertion.
    EXPECT_TRUE(rows.insert(sample.file).second) << "two rows: " << sample.file;
  }
  // Equality works both ways: it fails for a sample without a row and for a row whose file is
  // gone.
  EXPECT_EQ(rows, files);
}

}  // namespace
