// A disk that fills up under the sessions: the output is a link to /dev/full,
// or a small tmpfs that runs out of room (mounted when the tests run as
// root). The write error is reported, the incomplete file goes (a device or
// a link to one never does), files finished before it stay, a file that was
// at the name stays as it was, nothing else is left in the folder, and the
// program goes on working.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "decode/decode_session.h"
#include "encode/encode_file.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/safe_output.h"
#include "util/stream.h"
#include "util/text.h"

namespace {

// A tmpfs of this size holds the small files below but not the big ones.
constexpr char kSmallDisk[] = "size=64k";
constexpr size_t kSmallFile = 1000;
constexpr size_t kBigFile = 200 * 1000;
// A sparse input of this size: reading it whole takes seconds.
constexpr off_t kHugeFile = off_t{3} << 30;
// What a session may read of it before it sees the disk is full: a few
// buffers, nowhere near the whole.
constexpr int64_t kReadBeforeTheFailure = 1 << 20;

// Makes path a sparse file of kHugeFile bytes that begins with head.
void WriteHugeFile(const std::string& path, const std::string& head) {
  test::WriteFile(path, head);
  ASSERT_EQ(truncate(path.c_str(), kHugeFile), 0) << path;
}

// A multipart mail with one attachment per (name, bytes).
std::string Mail(
    const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string mail =
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
  for (const auto& [name, bytes] : parts) {
    mail += "--b\r\nContent-Type: application/octet-stream; name=\"" + name +
            "\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"" +
            name + "\"\r\n\r\n" + test::Base64Text(bytes, 76, "\r\n");
  }
  return mail + "--b--\r\n";
}

bool IsLinkTo(const std::string& link, const std::string& target) {
  char buffer[4096];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
  return length > 0 &&
         std::string(buffer, static_cast<size_t>(length)) == target;
}

bool DevFullIsADevice() {
  struct stat info;
  return stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode);
}

class DiskFullTest : public test::PelkorTest {
 protected:
  int16_t Encode(const std::string& input, const std::string& output) {
    fake_->AnswerFileDialog(output);
    return EncodeFile(input.c_str());
  }

  // A whole decode session with automatic decoding into outputDir.
  void Decode(const std::string& path, const std::string& outputDir) {
    app.autoDecode = 1;
    CopyText(app.decodeOutputDir, kPathCapacity, outputDir.c_str());
    app.decodeOutputDirEmpty = 0;
    test::RunDecodeSession(path, 100);
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> shown;
    for (const auto& box : fake_->messageBoxes) {
      shown.push_back(box.text + " / " + box.caption);
    }
    return shown;
  }

  // Encodes a fresh file into output and decodes it back into outputDir:
  // the program still works after the failure.
  void ExpectStillWorking(const std::string& output,
                          const std::string& outputDir) {
    fake_->messageBoxes.clear();
    const std::string bytes = test::RandomBytes(kSmallFile, 77);
    test::WriteFile(dir_.File("after.bin"), bytes);
    ASSERT_EQ(Encode(dir_.File("after.bin"), output), 1);
    Decode(output, outputDir);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_TRUE(test::ReadFile(outputDir + "/after.bin") == bytes);
  }
};

TEST_F(DiskFullTest, EncodingIntoALinkToDevFull) {
  const std::string input = dir_.File("Photo.JPG");
  test::WriteFile(input, test::RandomBytes(kBigFile, 1));
  const std::string link = dir_.File("Photo.B64");
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  EXPECT_EQ(Encode(input, link), 0);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Can't Write Output File / " + link});
  EXPECT_EQ(app.encodeBusy, 0);
  EXPECT_TRUE(IsLinkTo(link, "/dev/full")) << "the link must stay";
  EXPECT_TRUE(DevFullIsADevice());
  EXPECT_EQ(test::Listing(dir_.path()),
            (std::set<std::string>{"Photo.JPG", "Photo.B64"}));
  EXPECT_STREQ(app.windowTitle, "Pelkor");
  ExpectStillWorking(dir_.File("after.B64"), dir_.path());
}

TEST_F(DiskFullTest, DecodingIntoALinkToDevFullKeepsTheFileBeforeIt) {
  const std::string first = test::RandomBytes(kSmallFile, 2);
  const std::string mail = dir_.File("m.txt");
  test::WriteFile(mail, Mail({{"a.bin", first},
                              {"b.bin", test::RandomBytes(kBigFile, 3)},
                              {"c.bin", "never reached"}}));
  const std::string link = dir_.File("b.bin");
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  fake_->AnswerFileDialog(dir_.File("a.bin"));
  fake_->AnswerFileDialog(link);
  CopyText(app.fileName, kPathCapacity, mail.c_str());
  for (int passes = 0; app.sessionDone == 0 && passes < 10; ++passes) {
    DecodeNext();
  }
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Unable to Write Output File / " + link});
  EXPECT_EQ(fake_->fileDialogs.size(), 2u) << "the third is not decoded";
  EXPECT_EQ(app.decodeBusy, 0);
  EXPECT_FALSE(app.decodeInput.isOpen);
  EXPECT_TRUE(test::ReadFile(dir_.File("a.bin")) == first);
  EXPECT_TRUE(IsLinkTo(link, "/dev/full")) << "the link must stay";
  EXPECT_TRUE(DevFullIsADevice());
  EXPECT_FALSE(test::FileExists(dir_.File("c.bin")));
  EXPECT_EQ(test::Listing(dir_.path()),
            (std::set<std::string>{"m.txt", "a.bin", "b.bin"}));
  ExpectStillWorking(dir_.File("after.B64"), dir_.path());
}

TEST_F(DiskFullTest, EncodingFillsASmallDisk) {
  test::TmpfsMount disk(kSmallDisk);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::string small = test::RandomBytes(kSmallFile, 4);
  test::WriteFile(dir_.File("small.bin"), small);
  test::WriteFile(dir_.File("big.bin"), test::RandomBytes(kBigFile, 5));
  const std::string done = disk.path() + "/small.B64";
  const std::string full = disk.path() + "/big.B64";
  ASSERT_EQ(Encode(dir_.File("small.bin"), done), 1);
  const std::string encoded = test::ReadFile(done);

  EXPECT_EQ(Encode(dir_.File("big.bin"), full), 0);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Can't Write Output File / " + full});
  EXPECT_FALSE(test::FileExists(full)) << "the incomplete file must go";
  EXPECT_TRUE(test::ReadFile(done) == encoded) << "the earlier file must stay";
  EXPECT_EQ(test::Listing(disk.path()), std::set<std::string>{"small.B64"});
  // The room the incomplete file took is free again.
  ExpectStillWorking(disk.path() + "/after.B64", dir_.path());
}

// Found with a full disk: both sessions went on reading their whole input
// after the first failed write (3 GB took 8.7 s to say so). Each now ends at
// the first failed write; how much of the input it read shows it.
TEST_F(DiskFullTest, AHugeInputStopsAtTheFirstFailedWrite) {
  test::TmpfsMount disk(kSmallDisk);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::string huge = dir_.File("huge.bin");
  WriteHugeFile(huge, "");
  const std::string full = disk.path() + "/huge.B64";
  EXPECT_EQ(Encode(huge, full), 0);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Can't Write Output File / " + full});
  EXPECT_LT(StreamBytesRead(&app.encodeInput), kReadBeforeTheFailure);
  EXPECT_FALSE(test::FileExists(full));
  EXPECT_TRUE(test::Listing(disk.path()).empty());

  // A body of 'A's (zero bytes) that fills the disk, then 3 GB of NUL
  // bytes, which the decoder would read and skip to the end.
  fake_->messageBoxes.clear();
  const std::string mail = dir_.File("huge.txt");
  WriteHugeFile(mail,
                "Content-Type: application/octet-stream; name=\"z.bin\"\r\n"
                "Content-Disposition: attachment; filename=\"z.bin\"\r\n\r\n" +
                    test::Base64Text(std::string(300000, '\0'), 76, "\r\n"));
  Decode(mail, disk.path());
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Unable to Write Output File / " +
                                     disk.path() + "/z.bin"});
  EXPECT_LT(StreamBytesRead(&app.decodeInput), kReadBeforeTheFailure);
  EXPECT_FALSE(test::FileExists(disk.path() + "/z.bin"));
  EXPECT_TRUE(test::Listing(disk.path()).empty());
  ExpectStillWorking(dir_.File("after.B64"), disk.path());
}

TEST_F(DiskFullTest, DecodingFillsASmallDisk) {
  test::TmpfsMount disk(kSmallDisk);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::string first = test::RandomBytes(kSmallFile, 6);
  const std::string mail = dir_.File("m.txt");
  test::WriteFile(mail, Mail({{"a.bin", first},
                              {"b.bin", test::RandomBytes(kBigFile, 7)},
                              {"c.bin", "never reached"}}));
  Decode(mail, disk.path());
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Unable to Write Output File / " +
                                     disk.path() + "/b.bin"});
  EXPECT_TRUE(test::ReadFile(disk.path() + "/a.bin") == first);
  EXPECT_FALSE(test::FileExists(disk.path() + "/b.bin"));
  EXPECT_FALSE(test::FileExists(disk.path() + "/c.bin"));
  EXPECT_EQ(test::Listing(disk.path()), std::set<std::string>{"a.bin"});
  ExpectStillWorking(dir_.File("after.B64"), disk.path());
}

// Files chosen as outputs that are there already: a failed encode and a
// failed decode leave each byte for byte as it was, and nothing beside it,
// both ways an output is written.
TEST_F(DiskFullTest, AnExistingFileSurvivesAFailedEncodeAndDecode) {
  test::TmpfsMount disk(kSmallDisk);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::string oldEncoded = test::RandomBytes(kSmallFile, 8);
  const std::string oldDecoded = test::RandomBytes(kSmallFile, 9);
  const std::string encoded = disk.path() + "/big.B64";
  const std::string decoded = disk.path() + "/b.bin";
  test::WriteFile(dir_.File("big.bin"), test::RandomBytes(kBigFile, 10));
  const std::string mail = dir_.File("m.txt");
  test::WriteFile(mail, Mail({{"b.bin", test::RandomBytes(kBigFile, 11)}}));
  for (const int unnamed : {1, 0}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "hidden");
    UseUnnamedOutputs(unnamed);
    test::WriteFile(encoded, oldEncoded);
    test::WriteFile(decoded, oldDecoded);
    fake_->messageBoxes.clear();
    EXPECT_EQ(Encode(dir_.File("big.bin"), encoded), 0);
    Decode(mail, disk.path());
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Can't Write Output File / " + encoded,
                  "Unable to Write Output File / " + decoded}));
    EXPECT_TRUE(test::ReadFile(encoded) == oldEncoded);
    EXPECT_TRUE(test::ReadFile(decoded) == oldDecoded);
    EXPECT_EQ(test::Listing(disk.path()),
              (std::set<std::string>{"big.B64", "b.bin"}));
  }
  UseUnnamedOutputs(1);
}

}  // namespace
