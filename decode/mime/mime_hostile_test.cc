// The MIME-structure engine on crafted and unusual input: deep nesting,
// very many parts, boundaries that never close, names that climb out of the
// folder or run to 10 000 characters, huge preambles and headers, messages
// inside encoded messages, uuencoded files in text, line ends, pipes and a
// user who closes the window. Memory is measured in a process of its own
// (the probe program) against one of a tiny message: a bound, not a timing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "decode/mime/mime_engine.h"
#include "decode/mime/mime_test_support.h"
#include "state/app_state.h"
#include "tests/test_support.h"

namespace {

constexpr char kSamplesDir[] = PELKOR_MAIL_DIR;
// The most a crafted input may raise the probe's peak memory above that of
// a tiny message.
constexpr long kMostGrowthKb = 8 * 1024;
constexpr char kTinyMessage[] =
    "Content-Type: application/pdf; name=\"t.pdf\"\n"
    "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n";

// A part that is an attachment named name holding ABC.
std::string AbcPart(const std::string& name) {
  return "Content-Type: application/octet-stream; name=\"" + name +
         "\"\nContent-Transfer-Encoding: base64\n\nQUJD\n";
}

// levels multiparts, one inside the other, around leaf; none is closed.
std::string Nested(int levels, const std::string& leaf) {
  std::string text;
  for (int i = 0; i < levels; ++i) {
    const std::string b = "b" + std::to_string(i);
    text += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n\n--" + b +
            "\n";
  }
  return text + leaf;
}

// One multipart of parts attachments f0.bin, f1.bin, ...
std::string Wide(int parts) {
  std::string text = "Content-Type: multipart/mixed; boundary=\"b\"\n\n";
  for (int i = 0; i < parts; ++i)
    text += "--b\n" + AbcPart("f" + std::to_string(i) + ".bin");
  return text + "--b--\n";
}

// bytes uuencoded, as uuencode writes them: a length character and groups
// of four characters a line, "`" for zero, a "`" line before "end".
std::string Uuencoded(const std::string& bytes, const std::string& eol) {
  auto put = [](unsigned value) {
    return static_cast<char>(value == 0 ? '`' : 0x20 + value);
  };
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 45) {
    const std::string line = bytes.substr(at, 45);
    text += put(static_cast<unsigned>(line.size()));
    for (size_t i = 0; i < line.size(); i += 3) {
      unsigned group = 0;
      for (size_t k = 0; k < 3; ++k) {
        group =
            group << 8 |
            (i + k < line.size() ? static_cast<unsigned char>(line[i + k]) : 0);
      }
      for (int shift = 18; shift >= 0; shift -= 6)
        text += put(group >> shift & 63);
    }
    text += eol;
  }
  return text + "`" + eol + "end" + eol;
}

class MimeHostileTest : public test::PelkorTest {
 protected:
  std::vector<test::MimeFound> Find(const std::string& text,
                                    int64_t budget = 0) {
    const std::string path = dir_.File("mail.eml");
    test::WriteFile(path, text);
    notices_.clear();
    return test::EngineAttachments(path, dir_.path(), budget, &notices_);
  }

  // The probe's peak memory on text, less that on a tiny message, with
  // slices of budget (0: the default).
  long GrowthKb(const std::string& text, test::ProbeRun* run,
                int64_t budget = 0) {
    const std::string tiny = dir_.File("tiny.eml");
    test::WriteFile(tiny, kTinyMessage);
    const test::ProbeRun small = test::RunProbe(tiny, dir_.path());
    EXPECT_EQ(small.status, 0) << small.err;
    const std::string path = dir_.File("big.eml");
    test::WriteFile(path, text);
    *run = test::RunProbe(path, dir_.path(), {}, budget);
    EXPECT_EQ(run->status, 0) << run->err;
    return run->maxRssKb - small.maxRssKb;
  }

  std::vector<std::string> notices_;
};

TEST_F(MimeHostileTest, AMessageNested1000LevelsDeepGivesItsAttachment) {
  const std::string text = Nested(1000, AbcPart("deep.bin"));
  for (const int64_t budget : {int64_t{0}, int64_t{64 * 1024}}) {
    const auto found = Find(text, budget);
    ASSERT_EQ(found.size(), 1u) << "budget " << budget;
    EXPECT_EQ(found[0].name, "deep.bin");
    EXPECT_EQ(found[0].bytes, "ABC");
    EXPECT_TRUE(notices_.empty());
  }
  test::ProbeRun run;
  EXPECT_LT(GrowthKb(text, &run), kMostGrowthKb);
  EXPECT_EQ(run.out, "1\t3\tapplication/octet-stream\t1\tdeep.bin\n");
}

TEST_F(MimeHostileTest, NestingPastGMimesLimitEndsInFixedMemory) {
  // GMime reads no deeper than 1024 levels: what lies below is a preamble.
  // The message, 20 000 levels, ends without an attachment and bounded.
  const std::string text = Nested(20000, AbcPart("lost.bin"));
  EXPECT_TRUE(Find(text).empty());
  test::ProbeRun run;
  EXPECT_LT(GrowthKb(text, &run), kMostGrowthKb);
  EXPECT_EQ(run.out, "");
}

TEST_F(MimeHostileTest, ForwardedMessagesPastGMimesLimitAreReadOn) {
  // 1500 messages, each one the body of the one around it: GMime stops
  // following them after about 500 (its nesting limit) and leaves the rest
  // as a leaf, which is read on as a message of its own.
  std::string text = "Content-Type: multipart/mixed; boundary=in\n\n--in\n" +
                     AbcPart("innermost.bin") + "--in--\n";
  for (int i = 0; i < 1500; ++i) {
    text = "Subject: " + std::to_string(i) +
           "\nContent-Type: message/rfc822\n\n" + text;
  }
  const auto found = Find(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "innermost.bin");
  EXPECT_EQ(found[0].bytes, "ABC");
  test::ProbeRun run;
  EXPECT_LT(GrowthKb(text, &run), kMostGrowthKb);
}

TEST_F(MimeHostileTest, OneHundredThousandPartsAreReadInFixedMemory) {
  constexpr int kParts = 100000;
  const std::string text = Wide(kParts);
  const std::string path = dir_.File("wide.eml");
  test::WriteFile(path, text);
  ASSERT_EQ(MimeOpen(path.c_str()), kMimeOpened);
  int count = 0;
  bool inOrder = true;
  while (MimeNext() == kMimeFound) {
    inOrder = inOrder && std::string(app.mime.attachment.name) ==
                             "f" + std::to_string(count) + ".bin";
    EXPECT_EQ(MimeDecode(nullptr), 3);
    ++count;
  }
  EXPECT_EQ(app.mime.notice[0], '\0') << app.mime.notice;
  MimeClose();
  EXPECT_EQ(count, kParts);
  EXPECT_TRUE(inOrder);
  // GMime alone takes about 2.8 KiB a part: 270 MiB for these.
  test::ProbeRun run;
  EXPECT_LT(GrowthKb(text, &run), kMostGrowthKb);
  EXPECT_EQ(test::Lines(run.out).size(), static_cast<size_t>(kParts));
}

TEST_F(MimeHostileTest, ABoundaryThatNeverClosesEndsTheLastPartAtTheEnd) {
  // The last part runs to the end of the input, its last line end
  // included: no boundary line claims it (Python drops it).
  const auto found = Find(
      "Content-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: application/pdf; name=a.pdf\n"
      "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
      "--b\nContent-Type: text/plain; name=last.txt\n\nline one\nline two\n");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].bytes, "%PDF-1.4\n");
  EXPECT_EQ(found[1].name, "last.txt");
  EXPECT_EQ(found[1].bytes, "line one\nline two\n");
}

TEST_F(MimeHostileTest, NamesThatClimbOrRunOnAreMadeSafe) {
  std::string tenThousand;
  for (int i = 0; i < 10000; ++i) tenThousand += "%C3%A9";
  const auto found = Find(
      "Content-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: application/octet-stream\n"
      "Content-Disposition: attachment; filename*=utf-8''%2E%2E%2F%2E%2E%2Fx\n"
      "\nabc\n"
      "--b\nContent-Type: application/octet-stream\n"
      "Content-Disposition: attachment; filename*=utf-8''" +
      tenThousand +
      ".txt\n\nabc\n"
      "--b\nContent-Type: application/octet-stream; name=\"..\"\n\nabc\n"
      "--b\nContent-Type: application/octet-stream;\n"
      " name*0*=utf-8''%2F%01;\n name*1=\"\\\\x\"\n\nabc\n"
      "--b--\n");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, "..-..-x");
  EXPECT_LE(found[1].name.size(), 255u);
  EXPECT_GE(found[1].name.size(), 253u);
  EXPECT_EQ(found[1].name.substr(found[1].name.size() - 6), "\xC3\xA9.txt");
  EXPECT_EQ(found[2].name, "-..");
  EXPECT_EQ(found[3].name, "---x");
}

TEST_F(MimeHostileTest, RawEightBitNamesDoNotDependOnTheLocale) {
  // A raw Latin-1 name (no RFC 2047 or 2231 at all) is read as
  // Windows-1252; an RFC 2231 name in a charset iconv does not know keeps
  // its bytes, and the byte that is not UTF-8 becomes U+FFFD. The same in
  // every locale.
  const std::string text =
      "Content-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n"
      "Content-Disposition: attachment; filename=\"Fr\xF6sche.txt\"\n\nx\n"
      "--b\nContent-Type: text/plain\n"
      "Content-Disposition: attachment; filename*=x-unknown''Fr%F6sche.txt\n"
      "\nx\n--b--\n";
  const std::string path = dir_.File("latin1.eml");
  test::WriteFile(path, text);
  const std::string expected =
      "1\t1\ttext/plain\t1\tFr\xC3\xB6sche.txt\n"
      "2\t1\ttext/plain\t1\tFr\xEF\xBF\xBDsche.txt\n";
  const std::vector<std::vector<std::string>> locales = {
      {"LC_ALL=C", "LANG"},
      {"LC_ALL", "LANG"},
      {"LC_ALL=C.UTF-8"},
      {"LC_ALL", "LANG=en_US.ISO-8859-1"},
  };
  for (const auto& env : locales) {
    const test::ProbeRun run = test::RunProbe(path, dir_.path(), env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << env[0];
  }
}

TEST_F(MimeHostileTest, AHugePreambleIsReadInSlices) {
  // 32 MiB of preamble before the first part: GMime would hold all of it.
  std::string preamble;
  while (preamble.size() < 32u << 20) preamble += std::string(75, 'p') + "\n";
  const std::string text = "Content-Type: multipart/mixed; boundary=b\n\n" +
                           preamble + "--b\n" + AbcPart("after.bin") +
                           "--b--\n";
  const auto found = Find(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "after.bin");
  EXPECT_TRUE(notices_.empty());
  test::ProbeRun run;
  EXPECT_LT(GrowthKb(text, &run), kMostGrowthKb);
}

TEST_F(MimeHostileTest, AHeaderLargerThanTheBudgetEndsTheMessageWithANotice) {
  // 32 MiB of one folded header: GMime would hold it whole. The part before
  // it is read; the message ends there, and the user is told.
  std::string header = "X-Long: start\n";
  while (header.size() < 32u << 20) header += " " + std::string(75, 'h') + "\n";
  const std::string text =
      "Content-Type: multipart/mixed; boundary=b\n\n--b\n" +
      AbcPart("before.bin") + "--b\n" + header + AbcPart("after.bin") +
      "--b--\n";
  // GMime grows a header's buffer 64 bytes at a time, which costs a build
  // with AddressSanitizer a copy of it every time: a smaller budget keeps
  // the test quick there.
  constexpr int64_t kBudget = 512 * 1024;
  const auto found = Find(text, kBudget);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "before.bin");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("too large to read in fixed memory"),
            std::string::npos);
  test::ProbeRun run;
  EXPECT_LT(GrowthKb(text, &run, kBudget), kMostGrowthKb);
  EXPECT_NE(run.err.find("notice: "), std::string::npos);
}

TEST_F(MimeHostileTest, ForwardedMessagesInBase64AreReadInside) {
  // A message in a message in a message..., each one Base64-encoded. Eight
  // levels are followed; a message deeper than that is handed out whole.
  auto wrapped = [](int times) {
    std::string inner =
        "Subject: inside\nContent-Type: multipart/mixed; "
        "boundary=in\n\n--in\n" +
        AbcPart("inner.bin") + "--in--\n";
    for (int i = 0; i < times; ++i) {
      const std::string b = "w" + std::to_string(i);
      inner = "Content-Type: multipart/mixed; boundary=" + b + "\n\n--" + b +
              "\nContent-Type: message/rfc822\n"
              "Content-Transfer-Encoding: base64\n\n" +
              test::Base64Text(inner, 76, "\n") + "--" + b + "--\n";
    }
    return inner;
  };
  auto three = Find(wrapped(3));
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].name, "inner.bin");
  EXPECT_EQ(three[0].bytes, "ABC");
  const std::string deepest = wrapped(4);
  auto twelve = Find(wrapped(12));
  ASSERT_EQ(twelve.size(), 1u);
  EXPECT_EQ(twelve[0].name, "mail.eml");
  EXPECT_EQ(twelve[0].type, "message/rfc822");
  EXPECT_TRUE(twelve[0].bytes == deepest);
}

TEST_F(MimeHostileTest, PartsThatAreNoAttachments) {
  const struct {
    const char* label;
    std::string text;
  } kCases[] = {
      {"a delivery report",
       "Content-Type: multipart/report; report-type=delivery-status; "
       "boundary=b\n\n--b\nContent-Type: text/plain\n\nIt failed.\n"
       "--b\nContent-Type: message/delivery-status\n\n"
       "Reporting-MTA: dns; example.com\n\nFinal-Recipient: rfc822; a@b\n"
       "Action: failed\n--b--\n"},
      {"a later piece of a split message",
       "Content-Type: message/partial; id=\"x@y\"; number=2; total=3\n\n"
       "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n"},
      {"a text body", "Subject: hello\n\nJust text.\n"},
      {"no mail at all", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"nothing", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_TRUE(Find(c.text).empty()) << c.label;
  }
}

TEST_F(MimeHostileTest, UuencodedFilesInATextBodyAreAttachments) {
  const std::string bytes = test::RandomBytes(1000, 5);
  for (const std::string eol : {"\n", "\r\n"}) {
    const auto found = Find(
        "Subject: files" + eol + eol + "Here it is:" + eol + eol +
        "begin 644 data.bin" + eol + Uuencoded(bytes, eol) + "Bye." + eol +
        "begin 600 words are no file" + eol + "since no data follows" + eol);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "data.bin");
    EXPECT_TRUE(found[0].bytes == bytes);
  }
  // Not a text stored as it is: a uuencoded file inside quoted-printable
  // text is not looked for.
  EXPECT_TRUE(Find("Content-Transfer-Encoding: quoted-printable\n\n"
                   "begin 644 a.bin\n" +
                   Uuencoded("abc", "\n"))
                  .empty());
}

TEST_F(MimeHostileTest, TextPartsAreSavedWithLinuxLineEnds) {
  // Text stored as it is or quoted-printable: CR LF become LF. Base64 and
  // non-text parts keep their bytes (Python also turns the CR LF of a
  // non-text part that is not Base64 into LF; we do not change data).
  const auto found = Find(
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: text/plain; name=a.txt\r\n\r\nl1\r\nl2\r\n"
      "--b\r\nContent-Type: text/plain; name=q.txt\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\nq1=\r\nq2\r\nq3\r\n"
      "--b\r\nContent-Type: text/plain; name=b.txt\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\neA0KeQ==\r\n"
      "--b\r\nContent-Type: application/x-foo; name=c.bin\r\n\r\nb1\r\nb2\r\n"
      "--b--\r\n");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].bytes, "l1\nl2");
  EXPECT_EQ(found[1].bytes, "q1q2\nq3");
  EXPECT_EQ(found[2].bytes, "x\r\ny");
  EXPECT_EQ(found[3].bytes, "b1\r\nb2");
}

TEST_F(MimeHostileTest, APipeIsReadThroughATemporaryCopy) {
  // As "cat mail | pelkor ... /dev/stdin": the input is a pipe with a
  // writer, which GMime cannot read at positions.
  const std::string sample =
      std::string(kSamplesDir) + "/mail-mime-parser__m1005.txt";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(ends[0]);
    const std::string bytes = test::ReadFile(sample);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put =
          write(ends[1], bytes.data() + done, bytes.size() - done);
      if (put <= 0) _exit(1);
      done += static_cast<size_t>(put);
    }
    _exit(0);
  }
  close(ends[1]);
  std::vector<std::string> notices;
  const auto fromPipe = test::EngineAttachments(
      "/dev/fd/" + std::to_string(ends[0]), dir_.path(), 0, &notices);
  close(ends[0]);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(status, 0);
  const auto fromFile =
      test::EngineAttachments(sample, dir_.path(), 0, &notices);
  ASSERT_EQ(fromPipe.size(), 4u);
  ASSERT_EQ(fromFile.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fromPipe[i].name, fromFile[i].name);
    EXPECT_TRUE(fromPipe[i].bytes == fromFile[i].bytes);
  }
}

TEST_F(MimeHostileTest, ClosingTheWindowStopsTheReadAndTheDecode) {
  const std::string path = dir_.File("big.eml");
  test::WriteFile(path,
                  "Content-Type: application/octet-stream; name=x.bin\n"
                  "Content-Transfer-Encoding: base64\n\n" +
                      test::Base64Text(test::RandomBytes(300000, 1), 76, "\n"));
  ASSERT_EQ(MimeOpen(path.c_str()), kMimeOpened);
  CloseWindowAtPump(1);
  EXPECT_EQ(MimeNext(), kMimeStopped);
  MimeClose();

  app.stopRequested = 0;
  ASSERT_EQ(MimeOpen(path.c_str()), kMimeOpened);
  ASSERT_EQ(MimeNext(), kMimeFound);
  CloseWindowAtPump(5);
  EXPECT_EQ(MimeDecode(nullptr), kMimeStopped);
  MimeClose();
  EXPECT_EQ(app.mime.reader, nullptr);
}

TEST_F(MimeHostileTest, TheModuleIsLoadedAsTheProgramWillLoadIt) {
  // The probe loads libpelkor-mime.so from beside it, as the program does,
  // and lists what the engine linked into these tests finds.
  const std::string sample =
      std::string(kSamplesDir) + "/mailparser__nodemailer.eml";
  const test::ProbeRun run = test::RunProbe(sample, dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\t126\timage/png\t1\timage.png\n"
            "2\t29361\timage/gif\t1\tnyan cat \xE2\x9C\x94.gif\n"
            "3\t28\ttext/plain\t1\tnotes.txt\n");
  // A program without its module says so, and opens nothing.
  const std::string lonely = dir_.File("probe");
  {
    std::ifstream in(PELKOR_MIME_PROBE, std::ios::binary);
    std::ofstream out(lonely, std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_EQ(chmod(lonely.c_str(), 0700), 0);
  const std::string command =
      "'" + lonely + "' '" + sample + "' 2>'" + dir_.File("lonely.err") + "'";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(test::ReadFile(dir_.File("lonely.err")).find("is not installed"),
            std::string::npos);
}

}  // namespace
