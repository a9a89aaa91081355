// mbox files in the MIME-structure mode: one made by Python's mailbox from
// the real mail gives every attachment of every message, as Python reads
// them back; a "From " line inside a body splits as mailbox splits; and an
// mbox of 1 GiB goes through in the memory a small one takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "decode/mime/mime_test_support.h"
#include "tests/test_support.h"

namespace {

constexpr char kSamplesDir[] = PELKOR_MAIL_DIR;

class MboxTest : public test::PelkorTest {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "python3 is not on PATH";
    }
  }

  // Compares the engine's attachments of path with the reference's.
  void ExpectAsPython(const std::string& path) {
    const std::vector<test::MimeFound> expected =
        test::ReferenceAttachments(path, dir_.File("reference"), true);
    std::vector<std::string> notices;
    const std::vector<test::MimeFound> found =
        test::EngineAttachments(path, dir_.path(), 0, &notices);
    EXPECT_TRUE(notices.empty()) << notices.front();
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE("attachment " + std::to_string(i + 1) + ", " +
                   expected[i].name);
      if (!expected[i].name.empty()) {
        EXPECT_EQ(found[i].name, expected[i].name);
      }
      EXPECT_EQ(found[i].message, expected[i].message);
      EXPECT_EQ(found[i].type, expected[i].type);
      EXPECT_TRUE(found[i].bytes == expected[i].bytes)
          << found[i].bytes.size() << " bytes where Python has "
          << expected[i].bytes.size();
    }
  }
};

TEST_F(MboxTest, AnMboxOfRealMailGivesEveryAttachmentOfEveryMessage) {
  // Messages with names, nested parts, a message that begins with its own
  // "From " line, uuencoded parts and a forwarded message in Base64 (the
  // reference decodes it too: its note "encoded-message").
  const char* const kMessages[] = {
      "mail-mime-parser__m1005.txt",        "james-mime4j__twopart.msg",
      "mailparser__nodemailer.eml",         "mail-mime-parser__m1014.txt",
      "php-mime-mail-parser__issue274.eml", "james-mime4j__dup-names.msg",
      "mail-mime-parser__m3004.txt",
  };
  std::string list;
  for (const char* name : kMessages) {
    list += std::string(" '") + kSamplesDir + "/" + name + "'";
  }
  const std::string mbox = dir_.File("mbox");
  // The raw bytes of each message: mailbox adds the "From " lines and the
  // empty line after each, and escapes a body line that begins with "From ".
  const std::string command =
      "python3 -c 'import mailbox, sys\n"
      "box = mailbox.mbox(sys.argv[1])\n"
      "for path in sys.argv[2:]:\n"
      "    box.add(open(path, \"rb\").read())\n"
      "box.flush()' '" +
      mbox + "'" + list;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ExpectAsPython(mbox);
}

TEST_F(MboxTest, AFromLineInABodySplitsTheMboxAsMailboxDoes) {
  // An unescaped "From " line followed by text, not headers: GMime's own
  // mbox mode would stop there for good. The piece after it holds no
  // header, is no message and has no attachment; the next message still
  // gives its own.
  const std::string attachment =
      "Content-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: application/pdf; name=\"after.pdf\"\n"
      "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n--b--\n";
  const std::string mbox = dir_.File("mbox");
  test::WriteFile(mbox,
                  "From a@example.com Mon Jan  1 00:00:00 2024\n"
                  "Subject: one\n\nA body.\n"
                  "From the desk of the editor, a line of text.\n"
                  "More text.\n\n"
                  "From b@example.com Mon Jan  1 00:00:00 2024\n"
                  "Subject: two\n" +
                      attachment + "\n");
  ExpectAsPython(mbox);
  std::vector<std::string> notices;
  const auto found = test::EngineAttachments(mbox, dir_.path(), 0, &notices);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "after.pdf");
  EXPECT_EQ(found[0].message, 3);
  EXPECT_EQ(found[0].bytes, "%PDF-1.4\n");
}

// A bound on the engine's peak memory (not a timing): an mbox of 1 GiB
// (256 messages, each with 4 MiB of attachment in Base64 and a small one)
// takes little more than one of a single message. An engine that held the
// file, a message or a part would grow by hundreds of megabytes.
TEST(MboxMemoryTest, AnMboxOfOneGigabyteGoesThroughInFixedMemory) {
  constexpr int kMessages = 256;
  constexpr size_t kAttachmentBytes = 3 * 1024 * 1024;  // 4 MiB in Base64
  constexpr long kMostGrowthKb = 8 * 1024;
  test::TempDir dir;
  const std::string body =
      test::Base64Text(test::RandomBytes(kAttachmentBytes, 7), 76, "\r\n");
  auto message = [&](int number) {
    return "From sender@example.com Mon Jan  1 00:00:00 2024\n"
           "Subject: message " +
           std::to_string(number) +
           "\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
           "--b\nContent-Type: text/plain\n\nHello.\n"
           "--b\nContent-Type: application/octet-stream; name=\"big-" +
           std::to_string(number) +
           ".bin\"\nContent-Transfer-Encoding: base64\n\n" + body +
           "--b\nContent-Type: text/plain; name=\"note.txt\"\n\nA note.\n"
           "--b--\n\n";
  };
  const std::string small = dir.File("small.mbox");
  test::WriteFile(small, message(1));
  const std::string big = dir.File("big.mbox");
  {
    std::ofstream out(big, std::ios::binary);
    for (int i = 1; i <= kMessages; ++i) out << message(i);
    ASSERT_TRUE(out.good());
  }
  const test::ProbeRun tiny = test::RunProbe(small, dir.path());
  ASSERT_EQ(tiny.status, 0) << tiny.out;
  ASSERT_EQ(test::Lines(tiny.out).size(), 2u) << tiny.out;

  const test::ProbeRun run = test::RunProbe(big, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_LT(run.maxRssKb - tiny.maxRssKb, kMostGrowthKb)
      << "peak " << run.maxRssKb << " kB, one message's " << tiny.maxRssKb
      << " kB";
  const std::vector<std::string> lines = test::Lines(run.out);
  ASSERT_EQ(lines.size(), 2u * kMessages);
  for (int i = 1; i <= kMessages; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(lines[2 * i - 2], std::to_string(2 * i - 1) + "\t" +
                                    std::to_string(kAttachmentBytes) +
                                    "\tapplication/octet-stream\t" + n +
                                    "\tbig-" + n + ".bin");
    EXPECT_EQ(lines[2 * i - 1],
              std::to_string(2 * i) + "\t7\ttext/plain\t" + n + "\tnote.txt");
  }
}

}  // namespace
