// The MIME-structure engine when a file call fails: a read of the input or
// of a temporary file at the first, a middle or the last read ends the walk
// with kMimeCannotRead; a temporary file that cannot be made or written
// leaves the forwarded message to be handed out whole, with a notice. In
// every case nothing is left open and no temporary file is left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "decode/mime/mime_engine.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/failing_file_system.h"

namespace {

// A message with a forwarded message in Base64 (read through a temporary
// file) and attachments before and after it.
constexpr char kSample[] =
    PELKOR_MAIL_DIR "/php-mime-mail-parser__issue274.eml";

// What one walk gave.
struct Walk {
  int attachments = 0;
  int lastResult = 0;  // of MimeNext or MimeDecode: what ended the walk
  std::string notice;
  std::string lastName;
};

class MimeFaultsTest : public test::PelkorTest {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    // Temporary files go to this test's folder, where they can be seen.
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old != nullptr ? old : "";
    tmp_ = dir_.File("tmp");
    std::filesystem::create_directory(tmp_);
    setenv("TMPDIR", tmp_.c_str(), 1);
    input_ = dir_.File("mail.eml");
    test::WriteFile(input_, test::ReadFile(kSample));
  }
  void TearDown() override {
    if (oldTmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    }
    test::PelkorTest::TearDown();
  }

  // Every attachment of the input, each decoded (counted only).
  Walk RunWalk() {
    Walk walk;
    EXPECT_EQ(MimeOpen(input_.c_str()), kMimeOpened);
    for (;;) {
      walk.lastResult = MimeNext();
      if (app.mime.notice[0] != '\0') walk.notice = app.mime.notice;
      if (walk.lastResult != kMimeFound) break;
      ++walk.attachments;
      walk.lastName = app.mime.attachment.name;
      const int64_t size = MimeDecode(nullptr);
      if (size < 0) {
        walk.lastResult = static_cast<int>(size);
        break;
      }
    }
    MimeClose();
    return walk;
  }

  void ExpectNothingLeft(const FailingFileSystem& files) {
    EXPECT_EQ(files.OpenDescriptors(), 0) << "a file was left open";
    EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "a temporary file is left";
  }

  std::string oldTmp_, tmp_, input_;
};

TEST_F(MimeFaultsTest, AFailedReadEndsTheWalk) {
  int reads = 0;
  {
    FailingFileSystem files;
    files.OnlyPaths(dir_.path());
    const Walk clean = RunWalk();
    EXPECT_EQ(clean.lastResult, kMimeNone);
    EXPECT_EQ(clean.attachments, 8);
    reads = files.Calls(FileCall::kRead);
    ExpectNothingLeft(files);
  }
  ASSERT_GT(reads, 2);
  for (const int n : {1, reads / 2, reads}) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads));
    FailingFileSystem files;
    files.OnlyPaths(dir_.path());
    files.FailCall(FileCall::kRead, n, EIO);
    const Walk walk = RunWalk();
    EXPECT_EQ(walk.lastResult, kMimeCannotRead);
    EXPECT_LT(walk.attachments, 9);
    ExpectNothingLeft(files);
  }
}

TEST_F(MimeFaultsTest, AForwardedMessageWithoutATemporaryFileIsHandedOutWhole) {
  const struct {
    FileCall call;
    int error;
  } kFaults[] = {{FileCall::kCreate, ENOSPC}, {FileCall::kWrite, ENOSPC}};
  for (const auto& fault : kFaults) {
    SCOPED_TRACE(FileCallName(fault.call));
    FailingFileSystem files;
    files.OnlyPaths(tmp_);
    files.FailCallsFrom(fault.call, 1, fault.error);
    const Walk walk = RunWalk();
    EXPECT_EQ(walk.lastResult, kMimeNone);
    // The four attachments, then the message itself instead of its four.
    EXPECT_EQ(walk.attachments, 5);
    EXPECT_EQ(walk.lastName, "test-localhost.eml");
    EXPECT_NE(walk.notice.find("temporary file"), std::string::npos);
    ExpectNothingLeft(files);
  }
}

}  // namespace
