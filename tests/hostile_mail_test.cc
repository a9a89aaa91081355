// Mail that no mail program would write, through whole decode sessions with
// Auto Decode: lines of 100 000 characters, NUL bytes, no line breaks at all,
// a header without a body, a body cut inside a group, and a thousand
// attachments in one message. Each ends with the right files (or none, and
// the message that says so), and with no stream or descriptor left open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "decode/decode_session.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"
#include "util/text.h"

namespace {

using Files = std::map<std::string, std::string>;  // name -> bytes
using Messages = std::vector<std::string>;         // "text / caption"

constexpr char kNoData[] = "No Data to Decode / ";
constexpr char kTopHeader[] =
    "From: a@example.org\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";

std::string PartHeader(const std::string& name) {
  return "Content-Type: application/octet-stream; name=\"" + name +
         "\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         name + "\"\r\n\r\n";
}

// Base64 in lines of 76, as mail programs write it.
std::string Lines(const std::string& bytes) {
  return test::Base64Text(bytes, 76, "\r\n");
}

// A multipart mail holding parts (each a header and a body), closed by the
// final boundary.
std::string Multipart(const std::vector<std::string>& parts) {
  std::string mail = kTopHeader;
  for (const std::string& part : parts) mail += "--b\r\n" + part;
  return mail + "--b--\r\n";
}

struct Case {
  std::string label;
  std::string mail;
  Files files;         // the whole output folder afterwards
  bool noDataMessage;  // "No Data to Decode" shown, else no message at all
};

class HostileMailTest : public test::PelkorTest {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    out_ = dir_.File("out");
    mail_ = dir_.File("m.txt");
    CopyText(app.decodeOutputDir, kPathCapacity, out_.c_str());
    app.decodeOutputDirEmpty = 0;
    app.autoDecode = 1;
  }

  // Writes mail to m.txt and decodes it as the shell does, into an empty
  // output folder. Returns the number of passes.
  int Decode(const std::string& mail) {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    fake_->messageBoxes.clear();
    test::WriteFile(mail_, mail);
    return test::RunDecodeSession(mail_, 5000);
  }

  Files Outputs() const {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(out_)) {
      files[entry.path().filename().string()] =
          test::ReadFile(entry.path().string());
    }
    return files;
  }

  Messages Shown() const {
    Messages shown;
    for (const auto& box : fake_->messageBoxes) {
      shown.push_back(box.text + " / " + box.caption);
    }
    return shown;
  }

  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Decode(c.mail);
      const Files files = Outputs();
      EXPECT_EQ(files.size(), c.files.size()) << c.label;
      for (const auto& [name, bytes] : c.files) {
        const auto found = files.find(name);
        if (found == files.end()) {
          ADD_FAILURE() << c.label << ": no file " << name;
          continue;
        }
        // Not EXPECT_EQ: a mismatch of 100 000 bytes would flood the log.
        EXPECT_TRUE(found->second == bytes)
            << c.label << ": " << name << " has " << found->second.size()
            << " bytes, not the " << bytes.size() << " expected";
      }
      EXPECT_EQ(Shown(),
                c.noDataMessage ? Messages{kNoData + mail_} : Messages{})
          << c.label;
    }
  }

  std::string out_;
  std::string mail_;
};

TEST_F(HostileMailTest, LinesOf100000Characters) {
  const std::string one = test::RandomBytes(75000, 1);  // 100 000 characters
  const std::string four = test::RandomBytes(300000, 2);
  const std::string small = test::RandomBytes(500, 3);
  const std::string longLine(100000, 'x');
  RunCases({
      {"a body that is one line of 100 000 characters",
       Multipart(
           {PartHeader("one.bin") + test::Base64Text(one, 0, "") + "\r\n"}),
       {{"one.bin", one}},
       false},
      {"a body in lines of 100 000 characters",
       Multipart(
           {PartHeader("four.bin") + test::Base64Text(four, 100000, "\r\n")}),
       {{"four.bin", four}},
       false},
      {"a text part of one long line after the attachment",
       Multipart({PartHeader("s.bin") + Lines(small),
                  "Content-Type: text/plain\r\n\r\n" + longLine + "\r\n"}),
       {{"s.bin", small}},
       false},
      {"a long line after the last boundary",
       Multipart({PartHeader("s.bin") + Lines(small)}) + longLine + "\r\n",
       {{"s.bin", small}},
       false},
      // A long line counts once per piece of 79: the name after it lies
      // beyond the 72 pieces a pass looks at, so nothing is found.
      {"a long header line before the attachment's name",
       "Subject: " + longLine + "\r\n" +
           Multipart({PartHeader("s.bin") + Lines(small)}),
       {},
       true},
  });
}

// Found by these tests: the rest of an attachment's header was read in pieces
// of 79, at most 72 of them, so one header line of 100 000 characters in it
// used them all up. The body was then taken to start right after the
// filename line (or inside the long line): an empty or garbled file was
// saved under the attachment's name without a word, and the real body was
// lost. The 72 now count header lines, however long.
TEST_F(HostileMailTest, LongPartHeaderLineNoLongerHidesTheBody) {
  const std::string small = test::RandomBytes(500, 3);
  const std::string longLine(100000, 'x');
  RunCases({
      {"a long header line after the filename line",
       Multipart({"Content-Type: application/octet-stream; name=\"s.bin\"\r\n"
                  "Content-Disposition: attachment; filename=\"s.bin\"\r\n"
                  "X-Long: " +
                  longLine +
                  "\r\n"
                  "Content-Transfer-Encoding: base64\r\n\r\n" +
                  Lines(small)}),
       {{"s.bin", small}},
       false},
      {"a long header line between the name and the filename line",
       Multipart({"Content-Type: application/octet-stream; name=\"s.bin\"\r\n"
                  "X-Long: " +
                  longLine +
                  "\r\n"
                  "Content-Disposition: attachment; filename=\"s.bin\"\r\n"
                  "Content-Transfer-Encoding: base64\r\n\r\n" +
                  Lines(small)}),
       {{"s.bin", small}},
       false},
  });
}

TEST_F(HostileMailTest, NulBytes) {
  const std::string z = test::RandomBytes(3000, 4);
  std::string spread;  // a NUL after every tenth character
  const std::string lines = Lines(z);
  for (size_t i = 0; i < lines.size(); ++i) {
    spread += lines[i];
    if (i % 10 == 9) spread += '\0';
  }
  const std::string nul(1, '\0');
  RunCases({
      {"NULs between the body's characters",
       Multipart({PartHeader("z.bin") + spread}),
       {{"z.bin", z}},
       false},
      // A line is a NUL-ended text: a name or "filename" after a NUL is not
      // seen, so neither header line names the part, and its Base64 (of
      // random bytes) begins with no known signature.
      {"NULs before the name in every header line",
       Multipart({"Content-Type: application/octet-stream;" + nul +
                  " name=\"z.bin\"\r\n" + nul +
                  "Content-Transfer-Encoding: base64\r\n"
                  "Content-Disposition:" +
                  nul + nul + " attachment; filename=\"z.bin\"\r\n\r\n" +
                  Lines(z)}),
       {},
       true},
      {"NULs after the name in every header line",
       Multipart({"Content-Type: application/octet-stream; name=\"z.bin\"" +
                  nul + "\r\n" + nul +
                  "Content-Transfer-Encoding: base64\r\n"
                  "Content-Disposition: attachment; filename=\"z.bin\"" +
                  nul + nul + "\r\n\r\n" + Lines(z)}),
       {{"z.bin", z}},
       false},
      // The name ends at the NUL; no '.' before it, so no extension.
      {"a NUL in the name",
       Multipart({PartHeader("a" + nul + "b.bin") + Lines(z)}),
       {{"a.", z}},
       false},
      {"nothing but NUL bytes", std::string(100000, '\0'), {}, true},
  });
}

TEST_F(HostileMailTest, NoLineBreaksAtAll) {
  const std::string jpeg = "\xFF\xD8\xFF\xE0" + test::RandomBytes(5000, 5);
  const std::string n = test::RandomBytes(4000, 6);
  std::string prose;
  while (prose.size() < 200000) prose += "lorem ipsum dolor sit amet, ";
  RunCases({
      // Named after the input, typed by its first characters.
      {"bare Base64 of a JPEG image in one line",
       test::Base64Text(jpeg, 0, ""),
       {{"m.jpg", jpeg}},
       false},
      {"a header, then a body without any line end",
       PartHeader("n.bin") + test::Base64Text(n, 0, ""),
       {{"n.bin", n}},
       false},
      {"text without any line break", prose, {}, true},
  });
}

TEST_F(HostileMailTest, HeaderAndNoBody) {
  const std::string f = test::RandomBytes(700, 7);
  const std::string own =
      "Mime-Version: 1.0\r\n"
      "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
      "Content-Transfer-Encoding: Base64\r\n"
      "Content-Disposition: attachment; filename=\"a.bin\"";
  // A header without a body reads as the encoding of an empty file: the
  // attachment is saved, empty.
  RunCases({
      {"our own header and its empty line",
       own + "\r\n\r\n",
       {{"a.bin", ""}},
       false},
      {"our own header without the empty line",
       own + "\r\n",
       {{"a.bin", ""}},
       false},
      {"the filename line without its line end", own, {{"a.bin", ""}}, false},
      {"a name and no filename line",
       "MIME-Version: 1.0\r\n"
       "Content-Type: application/octet-stream; name=\"c.bin\"\r\n",
       {{"c.bin", ""}},
       false},
      {"a part without a body, then one with a body",
       Multipart({PartHeader("e.bin"), PartHeader("f.bin") + Lines(f)}),
       {{"e.bin", ""}, {"f.bin", f}},
       false},
      {"a mail header and nothing after it",
       "From: a@example.org\r\nSubject: hello\r\nMIME-Version: 1.0\r\n\r\n",
       {},
       true},
  });
}

// The bytes of a cut body are those its whole characters give: a group of
// two or three characters gives one or two bytes, a lone character none.
TEST_F(HostileMailTest, BodyCutInsideAGroup) {
  const std::string c = test::RandomBytes(3000, 8);
  const std::string g = test::RandomBytes(100, 9);
  const std::string text = Lines(c);
  const std::string head =
      std::string(kTopHeader) + "--b\r\n" + PartHeader("c.bin");
  // The text up to and including the n-th Base64 character.
  auto upTo = [&text](size_t n) {
    size_t at = 0;
    for (size_t seen = 0; seen < n; ++at) {
      if (text[at] != '\r' && text[at] != '\n') ++seen;
    }
    return text.substr(0, at);
  };
  std::vector<Case> cases;
  for (const size_t n : {2000u, 2001u, 2002u, 2003u, 2004u}) {
    cases.push_back({"cut after " + std::to_string(n) + " characters",
                     head + upTo(n),
                     {{"c.bin", c.substr(0, n * 6 / 8)}},
                     false});
  }
  // 2052 characters end the 27th line; the cut falls between its CR and LF.
  cases.push_back({"cut between a CR and its LF",
                   head + upTo(2052) + "\r",
                   {{"c.bin", c.substr(0, 2052 * 6 / 8)}},
                   false});
  cases.push_back({"cut inside a group, then the next part",
                   head + upTo(2002) + "\r\n--b\r\n" + PartHeader("g.bin") +
                       Lines(g) + "--b--\r\n",
                   {{"c.bin", c.substr(0, 1501)}, {"g.bin", g}},
                   false});
  RunCases(cases);
}

// One pass per attachment, each file right, and between the passes only the
// input held open: the descriptors afterwards are those there were before.
TEST_F(HostileMailTest, AThousandAttachmentsInOneMessage) {
  constexpr int kAttachments = 1000;
  std::vector<std::string> parts;
  Files expected;
  for (int i = 0; i < kAttachments; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.bin", i);
    const std::string bytes =
        test::RandomBytes(10 + static_cast<size_t>(i % 97), 100 + i);
    parts.push_back(PartHeader(name) + Lines(bytes));
    expected[name] = bytes;
  }
  std::filesystem::create_directory(out_);
  test::WriteFile(mail_, Multipart(parts));
  CopyText(app.fileName, kPathCapacity, mail_.c_str());
  const int before = test::CountOpenDescriptors();
  int passes = 0;
  int mostOpen = before;
  while (app.sessionDone == 0 && passes < 2 * kAttachments) {
    DecodeNext();
    ++passes;
    mostOpen = std::max(mostOpen, test::CountOpenDescriptors());
  }
  EXPECT_EQ(test::CountOpenDescriptors(), before);
  EXPECT_EQ(mostOpen, before + 1) << "the input alone stays open";
  // The last pass finds only the final boundary's end.
  EXPECT_EQ(passes, kAttachments + 1);
  EXPECT_EQ(app.decodeBusy, 0);
  EXPECT_FALSE(app.decodeInput.isOpen);
  EXPECT_TRUE(Shown().empty());
  const Files files = Outputs();
  EXPECT_EQ(files.size(), expected.size());
  int wrong = 0;
  for (const auto& [name, bytes] : expected) {
    const auto found = files.find(name);
    if (found == files.end() || found->second != bytes) {
      ++wrong;
      ADD_FAILURE() << name << " missing or wrong";
    }
  }
  EXPECT_EQ(wrong, 0);
}

// n copies of text.
std::string Repeat(const std::string& text, size_t n) {
  std::string repeated;
  repeated.reserve(text.size() * n);
  for (size_t i = 0; i < n; ++i) repeated += text;
  return repeated;
}

// Found by timing crafted mail: each pass looked up to 72 lines ahead, and
// the header skip to the end of a header line of any length, and the next
// pass, a few bytes on, read it all again: 1.6 MB of one header line took
// 13 s, 16 000 lines of filename="" 2 s for 203 KB. Every decode now reads
// its input at most three times over: once for the scans, once more where a
// header line runs on beyond what the scans keep, once for the bodies. That
// is shown by the bytes the input stream hands out, not by a clock.
TEST_F(HostileMailTest, CraftedMailIsReadAtMostThreeTimesOver) {
  const std::string abc = "YWJj\r\n";
  const std::string named =
      "Content-Type: application/octet-stream; name=\"late.bin\"\r\n\r\n" + abc;
  const struct {
    const char* label;
    std::string mail;
    int passes;  // at least this many
    Files files;
    bool noDataMessage;
  } kCases[] = {
      {"lines of empty names, a name at the end",
       Repeat("filename=\"\"\r\n", 50000) + named,
       1,
       {},
       true},
      {"a long line of empty names, a name at the end",
       Repeat("name=\"\"", 100000) + "\r\n" + named,
       1,
       {},
       true},
      {"one header line of 300 KB, then the header's end",
       "Content-Type: application/octet-stream\r\n"
       "Content-Disposition: attachment; " +
           Repeat("filename=\"a.b\"; ", 20000) + "\r\n\r\n" + abc,
       1,
       {{"a.b", "abc"}},
       false},
      // Without an end to the header, each body ends a few bytes on, in
      // the line: a pass every 79 bytes or so, each saving a.b again.
      {"one header line of 300 KB and no header end",
       "Content-Type: application/octet-stream\r\n"
       "Content-Disposition: attachment; " +
           Repeat("filename=\"a.b\"; ", 20000) + "\r\n" + abc,
       3000,
       {{"a.b", ""}},
       false},
      {"a long line of names and no header end",
       "Subject: x\r\n" + Repeat("name=\"a.b\"; ", 25000) + "\r\n",
       50,
       {{"a.b", ""}},
       false},
      // A body of two characters and a pass every 4 bytes, each looking
      // 72 lines ahead for a name.
      {"short lines of a sniffed body",
       Repeat("Qk.\n", 2000),
       1000,
       {{"m.bmp", "B"}},
       false},
      {"a filename line and a name 60 lines on, over and over",
       Repeat(Repeat("filename.\r\n", 60) + "X: name=\"a.b\"\r\n", 40),
       1000,
       {{"a.b", ""}},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    fake_->messageBoxes.clear();
    test::WriteFile(mail_, c.mail);
    const int passes = test::RunDecodeSession(mail_, 1000000);
    EXPECT_GE(passes, c.passes);
    EXPECT_LE(StreamBytesRead(&app.decodeInput),
              3 * static_cast<int64_t>(c.mail.size()));
    EXPECT_EQ(Outputs(), c.files);
    EXPECT_EQ(Shown(),
              c.noDataMessage ? Messages{kNoData + mail_} : Messages{});
  }
}

}  // namespace
