// The decoder on real mail written by other programs (tests/data/mail):
// each message is decoded with Auto Decode into a fresh folder, and every file
// we write is compared with the parts that Python's email package decodes from
// the same message (tests/mail_reference.py). Where we rightly differ, the
// table says what we write instead, and why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "decode/decode_session.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/text.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSamplesDir[] = PELKOR_MAIL_DIR;
constexpr char kReferenceScript[] =
    PELKOR_SOURCE_DIR "/tests/mail_reference.py";
constexpr char kNoData[] = "No Data to Decode";
// More passes than any sample needs: a session that loops shows as a failure.
constexpr int kMaxPasses = 1000;

// Where the expected bytes of one of our output files come from.
enum class From {
  kPart,        // all of Python's part
  kPartPrefix,  // its first `length` bytes: our body ended early
  kBytes,       // the bytes given: Python has no such part
};

struct Output {
  std::string name;  // in the output folder
  From from;
  int part;           // kPart, kPartPrefix: Python's part number, from 1
  size_t length;      // kPartPrefix
  std::string bytes;  // kBytes
};

Output Whole(std::string name, int part) {
  return {std::move(name), From::kPart, part, 0, ""};
}
Output Prefix(std::string name, int part, size_t length) {
  return {std::move(name), From::kPartPrefix, part, length, ""};
}
Output Bytes(std::string name, std::string bytes) {
  return {std::move(name), From::kBytes, 0, 0, std::move(bytes)};
}

struct Sample {
  const char* file;
  int passes;  // DecodeNext calls until the session is done
  std::vector<std::string> messages;  // texts shown, each captioned the input
  std::vector<Output> outputs;        // the whole output folder afterwards
  int parts;                          // Python's base64 parts
  std::vector<int> unmatched;  // Python's parts with no identical file of ours
  const char* reason;          // why this is right, or why it differs
};

void PrintTo(const Sample& sample, std::ostream* os) { *os << sample.file; }

// One row per sample: passes, messages, every file we write and where its
// bytes come from, Python's base64 parts and those we do not reproduce, and
// why. Our names are the text after the first "name=" (also the one inside
// "filename="), cut to 8.3: at most 8 characters, '.', at most 3 after the
// first '.' of that 79-byte line piece; '/' and blanks become '-'. A pass
// seeks a name within the 72 line pieces after its first, a signature within
// 48.
const std::vector<Sample>& Samples() {
  // clang-format off
  static const std::vector<Sample> samples = {
    {"MimeKit__message-partial.0.eml", 1, {},
     {Whole("earrings.jpg", 1)}, 1, {},
     "first piece of a split message: the Base64 runs to the end of the "
     "input, where our body ends too"},
    {"MimeKit__multipart-related-mhtml.txt", 1, {kNoData},
     {}, 1, {1},
     "the PNG part has no name, and PNG is not a type we sniff; nothing else "
     "within the first pass's look-ahead"},
    {"MimeKit__ukr.eml", 2, {},
     {Whole("winmail.dat", 1)}, 1, {},
     "Content-Disposition comes first: the name comes from its filename=, "
     "and the Content-Transfer-Encoding and Content-Type lines after it are "
     "read as the rest of the header"},
    {"enmime__attachment-octet.raw", 1, {kNoData},
     {}, 1, {1},
     "only a file= parameter, no name=; the junk data matches no signature"},
    {"enmime__bad-header-wrap.raw", 2, {},
     {Bytes("7DDA4_fo.zip", "<html>\n")}, 1, {1},
     "the unindented name= line ends Python's header, so Python decodes the "
     "header text after it with the body; we take the name from that line "
     "and decode the real body, PGh0bWw+Cg=="},
    {"enmime__malformed-base64-attach.raw", 2, {},
     {Prefix("some.doc", 1, 3)}, 1, {1},
     "the body PGh0*bWw+Cg== ends for us at the '*', after <ht; Python skips "
     "the '*' and goes on"},
    {"enmime__mime-bad-8bit-filename.raw", 2, {},
     // The name's raw UTF-8 bytes (two CJK characters) are kept.
     {Whole("\xe7\xae\xa1\xe7\x90\x86.doc", 1)}, 1, {},
     "an unquoted 8-bit name, tab-folded, is taken byte for byte"},
    {"enmime__mime-unquoted-tspecials-param.raw", 1, {kNoData},
     {}, 1, {1},
     "the first name= stands in line piece 77, past the 72 pieces the first "
     "pass scans after its probe line, and no signature begins one of the "
     "first 48 lines: the session ends there"},
    {"james-mime4j__attachment-filename-encoding-UTF8.msg", 2, {},
     {Whole("=?UTF-8?.", 1)}, 1, {},
     "the encoded word is kept as raw text and cut; no '.' in its line, so "
     "no extension"},
    {"james-mime4j__bluedot-simple.msg", 1, {},
     {Whole("bluedot.jpg", 1)}, 1, {},
     "single part: the body runs to the end of the input"},
    {"james-mime4j__dup-names.msg", 6, {},
     {Whole("one.gif", 2), Whole("two.nic", 5)}, 5, {1, 3},
     "five bodies, five passes, two short names: each later part replaces "
     "the file of the one before (parts 1 and 3, 419 bytes, are lost; part 4 "
     "has the bytes of part 5); two.nice.gif gives two.nic, the first '.' "
     "decides"},
    {"james-mime4j__multi-2evil.msg", 4, {},
     {Whole("-evil-be.", 1), Whole("3d-eye-i.", 2)}, 2, {},
     "the text mentions \"filenames\" before the first header, so the first "
     "pass decodes an empty body there and the second replaces that file; "
     "'/' and '\\' become '-'; both long lines end their first piece before "
     "any '.'"},
    {"james-mime4j__twopart.msg", 2, {},
     {Whole("-home1-e.", 1)}, 1, {},
     "an absolute path made safe; the name's line is longer than 79, so .jpg "
     "lies in its next piece; the reference decodes this part itself because "
     "its encoding header ends in a blank"},
    {"james-mime4j__x-gzip64.msg", 1, {},
     {Whole(".sig", 1)}, 1, {},
     "x-gzip64 is Base64 over gzip: we write the gzip stream, which is what "
     "the reference lists for it; .signature gives the base part \".\" and "
     "sig"},
    {"mail-mime-parser__m0003.txt", 1, {kNoData},
     {}, 1, {1},
     "German text in Base64 without any name; RGllIEhh matches no signature"},
    {"mail-mime-parser__m0011.txt", 4, {},
     {Whole("blueball.png", 1), Whole("greenbal.png", 2),
      Whole("redball.png", 3)}, 3, {},
     "name= on tab-folded lines; each body ends at the '-' of the next "
     "boundary line"},
    {"mail-mime-parser__m0012.txt", 1, {},
     {Whole("redball.png", 1)}, 1, {},
     "a single-part image message"},
    {"mail-mime-parser__m0021.txt", 4, {},
     {Whole("blueball.png", 1), Whole("greenbal.png", 2),
      Whole("redball.png", 3)}, 3, {},
     "the boundary is folded inside its value: we never read boundaries, and "
     "Python's default policy splits it right (compat32 does not)"},
    {"mail-mime-parser__m0024.txt", 2, {},
     {Whole("=?UTF-8?.doc", 1)}, 1, {},
     "a Q encoded word kept raw; the first '.' of its line is that of .doc"},
    {"mail-mime-parser__m1005.txt", 1, {kNoData},
     {}, 4, {1, 2, 3, 4},
     "the first name= stands in line piece 84, past the first pass's 72, and "
     "no signature begins one of the first 48 lines: nothing is decoded"},
    {"mail-mime-parser__m1014.txt", 4, {},
     // Base64 "begi": the blank after "begin" ends each body, and the 'n'
     // leaves 6 bits, which are dropped.
     {Bytes("redball.png", "\x6d\xe8\x22"),
      Bytes("greenbal.png", "\x6d\xe8\x22"),
      Bytes("blueball.png", "\x6d\xe8\x22")}, 0, {},
     "x-uuencode, not Base64 (the reference lists no part): we do not read "
     "the encoding header, so each named part gives the 3 bytes of "
     "\"begin 644 ...\" up to its first blank"},
    {"mail-mime-parser__m2005.txt", 1, {kNoData},
     {}, 4, {1, 2, 3, 4},
     "the first name= stands in line piece 77, past the first pass's 72, and "
     "no signature begins one of the first 48 lines"},
    {"mail-mime-parser__m3001.txt", 3, {},
     {Whole("redball.png", 1), Whole("blueball.png", 2)}, 2, {},
     "upper-case headers, but the key name= itself is lower case; the "
     "boundary begins with '-', which ends a body as any other"},
    {"mail-mime-parser__m3004.txt", 1, {kNoData},
     {}, 1, {1},
     "named only by RFC 2231 name*= and filename*=, which hold no \"name=\"; "
     "the text data matches no signature"},
    {"mail-mime-parser__m4009.txt", 2, {},
     {Whole("test10Mb.db", 1)}, 1, {},
     "a body cut mid-group (AAAAAA): 4 bytes and 4 bits; we drop the bits, "
     "Python pads, both give the same 4 bytes"},
    {"mail-parser__002.eml", 1, {kNoData},
     {}, 2, {1, 2},
     "no names, and neither body begins with a signature"},
    {"mail__attachment_content_location.eml", 1, {kNoData},
     {}, 1, {1},
     "only Content-Location, no name; the anonymised JPEG does not begin "
     "with /9j/"},
    {"mail__attachment_only_email.eml", 1, {},
     {Whole("blah.gz", 1)}, 1, {},
     "NAME= (upper case) is not the key; filename=blah.gz, unquoted, ends at "
     "the line break; the Content-Type line after it is read as header"},
    {"mail__attachment_pdf.eml", 2, {},
     {Whole("broken.pdf", 1)}, 1, {},
     "a JavaMail part with name= and filename="},
    {"mail__attachment_with_base64_encoded_name.eml", 3, {},
     {Whole("=?utf-8?.", 1)}, 1, {},
     "the text says \"filename\" before the header: the first pass decodes an "
     "empty body there, the second replaces the file with the real one; the "
     "unquoted B encoded word is kept raw"},
    {"mail__attachment_with_encoded_name.eml", 1, {kNoData},
     {}, 1, {1},
     "named only by RFC 2231 name*=; the data matches no signature"},
    {"mail__attachment_with_quoted_filename.eml", 2, {},
     {Whole("=?ISO-88.jpg", 1)}, 1, {},
     "filename*= comes first but holds no \"name=\"; the name comes from the "
     "Q encoded word of name=, raw"},
    {"mail__raw_email_with_nested_attachment.eml", 3, {},
     {Whole("byo-ror-.png", 1), Whole("smime.p7s", 2)}, 2, {},
     "name=byo-ror-cover.png comes before filename=truncated.png, so we name "
     "it after the first (Python after the second)"},
    {"mailparser__nodemailer.eml", 1, {kNoData},
     {}, 2, {1, 2},
     "the first name= stands in line piece 80, past the first pass's 72, and "
     "no signature begins one of the first 48 lines"},
    {"php-mime-mail-parser__issue274.eml", 6, {},
     {Whole("Hello-fr.doc", 1), Whole("Hello-fr.pdf", 2),
      Whole("Hello-fr.odt", 3), Whole("=?utf-8?.", 4),
      Whole("test-loc.eml", 5)}, 5, {},
     "blanks become '-'; .docx keeps 3 characters; a message/rfc822 part in "
     "Base64 is an attachment like any other"},
    {"php-mime-mail-parser__m0027", 1, {},
     {Whole("1234-..-.", 1)}, 1, {},
     "header only: the body begins at the end of the input, an empty file "
     "like Python's part; the path 1234/../../1234.txt stays one file name"},
    {"php-mime-mail-parser__m0028", 11, {},
     // Each body is the text "This is an attachment": Base64 "This", then a
     // blank, which ends our body, while Python skips the blanks.
     {Prefix("789AA8B6.txt", 1, 3), Prefix("FC034994.txt", 2, 3),
      Prefix("608B96ED.txt", 3, 3), Prefix("BDF0169F.txt", 4, 3),
      Prefix("7ADBF758.txt", 5, 3), Prefix("8343AC09.txt", 6, 3),
      Prefix("6A347E5E.txt", 7, 3), Prefix("1B2491C4.txt", 8, 3),
      Prefix("4BA92D8A.txt", 9, 3), Prefix("63C34BC2.txt", 10, 3)},
     10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     "plain text under a base64 header: each of our bodies ends at its first "
     "blank"},
  };
  // clang-format on
  return samples;
}

// One part as the reference decoded it.
struct ReferencePart {
  std::string bytes;
  bool plainName;    // its header holds "name="
  std::string name;  // as Python reads it, for messages only
};

// "" when got is want, else how it differs.
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  std::ostringstream text;
  text << got.size() << " bytes where " << want.size()
       << " were expected, first difference at offset " << at;
  return text.str();
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class MailSampleTest : public test::PelkorTest,
                       public ::testing::WithParamInterface<Sample> {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    ASSERT_TRUE(fs::is_directory(kSamplesDir)) << kSamplesDir;
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "python3 is not on PATH: no reference decoder to "
                      "compare with";
    }
    input_ = std::string(kSamplesDir) + "/" + GetParam().file;
    out_ = dir_.File("out");
    reference_ = dir_.File("reference");
    cwd_ = dir_.File("cwd");
    for (const std::string& dir : {out_, reference_, cwd_}) {
      fs::create_directory(dir);
    }
    const std::string command =
        "python3 " + test::ShellQuoted(kReferenceScript) + " " +
        test::ShellQuoted(input_) + " " + test::ShellQuoted(reference_);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ReadManifest();
  }

  void TearDown() override {
    if (!oldCwd_.empty()) fs::current_path(oldCwd_);
    test::PelkorTest::TearDown();
  }

  // The manifest's lines: number, size, sha256, encoding, plain, name.
  void ReadManifest() {
    std::ifstream manifest(reference_ + "/manifest.txt");
    ASSERT_TRUE(manifest) << "the reference wrote no manifest";
    std::string line;
    while (std::getline(manifest, line)) {
      std::vector<std::string> fields;
      std::istringstream columns(line);
      for (std::string field; std::getline(columns, field, '\t');) {
        fields.push_back(field);
      }
      ASSERT_EQ(fields.size(), 6u) << line;
      ASSERT_EQ(std::stoul(fields[0]), parts_.size() + 1) << line;
      ReferencePart part;
      part.bytes = test::ReadFile(reference_ + "/part-" + fields[0] + ".bin");
      ASSERT_EQ(part.bytes.size(), std::stoul(fields[1])) << line;
      part.plainName = fields[4] == "1";
      part.name = fields[5];
      parts_.push_back(std::move(part));
    }
  }

  // Runs a whole session on the sample as the shell does, with Auto Decode
  // into out_, from inside cwd_, so that a file written by a relative path
  // would show there. Returns the number of passes.
  int Decode() {
    app.autoDecode = 1;
    CopyText(app.decodeOutputDir, kPathCapacity, out_.c_str());
    app.decodeOutputDirEmpty = 0;
    oldCwd_ = fs::current_path().string();
    fs::current_path(cwd_);
    const int passes = test::RunDecodeSession(input_, kMaxPasses);
    fs::current_path(oldCwd_);
    oldCwd_.clear();
    return passes;
  }

  std::string input_, out_, reference_, cwd_, oldCwd_;
  std::vector<ReferencePart> parts_;
};

TEST_P(MailSampleTest, DecodesEachAttachmentAsTheReferenceDoes) {
  const Sample& sample = GetParam();
  SCOPED_TRACE(std::string(sample.file) + ": " + sample.reason);
  ASSERT_EQ(parts_.size(), static_cast<size_t>(sample.parts))
      << "the reference decoded another number of base64 parts";
  const std::string inputBefore = test::ReadFile(input_);
  const std::set<std::string> samplesBefore = Listing(kSamplesDir);

  EXPECT_EQ(Decode(), sample.passes);

  // The session is over and holds nothing open.
  EXPECT_EQ(app.sessionDone, 1);
  EXPECT_EQ(app.decodeBusy, 0);
  EXPECT_EQ(app.inputOpen, 0);
  EXPECT_FALSE(app.decodeInput.isOpen);
  EXPECT_FALSE(app.decodeOutput.isOpen);

  std::vector<std::string> texts;
  for (const fake::MessageBoxCall& box : fake_->messageBoxes) {
    texts.push_back(box.text);
    EXPECT_EQ(box.caption, input_) << box.text;
  }
  EXPECT_EQ(texts, sample.messages);

  // Nothing was written anywhere but the output folder: not beside it, not
  // in the current directory, not among the samples, not into the input.
  EXPECT_EQ(Listing(dir_.path()),
            (std::set<std::string>{"cwd", "out", "reference"}));
  EXPECT_TRUE(Listing(cwd_).empty());
  EXPECT_EQ(Listing(kSamplesDir), samplesBefore);
  EXPECT_TRUE(test::ReadFile(input_) == inputBefore) << "the input changed";

  std::set<std::string> expectedNames;
  for (const Output& output : sample.outputs) expectedNames.insert(output.name);
  EXPECT_EQ(Listing(out_), expectedNames);

  std::vector<std::string> written;
  for (const Output& output : sample.outputs) {
    const std::string path = out_ + "/" + output.name;
    if (!fs::is_regular_file(fs::symlink_status(path))) {
      ADD_FAILURE() << output.name << " is not a file we wrote";
      continue;
    }
    const std::string bytes = test::ReadFile(path);
    written.push_back(bytes);
    if (output.from == From::kBytes) {
      EXPECT_EQ(Difference(bytes, output.bytes), "") << output.name;
      continue;
    }
    ASSERT_GE(output.part, 1);
    ASSERT_LE(output.part, static_cast<int>(parts_.size()));
    const ReferencePart& part = parts_[output.part - 1];
    if (output.from == From::kPart) {
      EXPECT_EQ(Difference(bytes, part.bytes), "")
          << output.name << " against part " << output.part << " (" << part.name
          << ")";
    } else {
      ASSERT_LT(output.length, part.bytes.size()) << output.name;
      EXPECT_EQ(Difference(bytes, part.bytes.substr(0, output.length)), "")
          << output.name << " against the start of part " << output.part << " ("
          << part.name << ")";
    }
  }

  // Every part the reference decoded has a byte-identical file of ours,
  // except those the table lists, which have none.
  const std::set<int> unmatched(sample.unmatched.begin(),
                                sample.unmatched.end());
  for (size_t i = 0; i < parts_.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    bool found = false;
    for (const std::string& bytes : written) {
      found = found || bytes == parts_[i].bytes;
    }
    EXPECT_EQ(found, unmatched.count(number) == 0)
        << "part " << number << " (" << parts_[i].name << ", "
        << parts_[i].bytes.size() << " bytes, "
        << (parts_[i].plainName ? "named" : "no name=") << ") "
        << (found ? "is matched although listed as unmatched"
                  : "has no identical file of ours");
  }
}

std::string TestName(const ::testing::TestParamInfo<Sample>& info) {
  return test::TestNameOf(info.param.file);
}

INSTANTIATE_TEST_SUITE_P(RealMail, MailSampleTest,
                         ::testing::ValuesIn(Samples()), TestName);

// A sample added to the folder without a row would go untested.
TEST(MailSamplesTable, HasOneRowPerSample) {
  ASSERT_TRUE(fs::is_directory(kSamplesDir)) << kSamplesDir;
  std::set<std::string> files = Listing(kSamplesDir);
  for (const char* notMail : {"SOURCES.md", ".gitattributes", ".editorconfig"})
    files.erase(notMail);
  std::set<std::string> rows;
  for (const Sample& sample : Samples()) {
    EXPECT_TRUE(rows.insert(sample.file).second) << "two rows: " << sample.file;
  }
  EXPECT_EQ(rows, files);
}

}  // namespace
