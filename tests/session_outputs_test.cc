// What the sessions do with what is at the name they write to, on the fake
// backend: a link followed only where a user chose it in a save dialog and it
// is theirs; a file kept whole through a closed window; a name that a file
// takes while a decode runs, asked for again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "decode/decode_session.h"
#include "encode/encode_file.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/text.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOld[] = "the file that was there\n";

// A mail of one attachment, a.bin, holding bytes.
std::string Mail(const std::string& bytes) {
  return "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
         "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\n" +
         test::Base64Text(bytes, 76, "\r\n");
}

class SessionOutputsTest : public test::PelkorTest {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    out_ = dir_.File("out");
    fs::create_directory(out_);
    victim_ = dir_.File("victim");
    // Long enough for several pumps of the fast rhythm (one every 60 000
    // bytes at least).
    bytes_ = test::RandomBytes(1000000, 5);
    test::WriteFile(dir_.File("m.txt"), Mail(bytes_));
    test::WriteFile(dir_.File("a.bin"), bytes_);
    CopyText(app.decodeOutputDir, kPathCapacity, out_.c_str());
    app.decodeOutputDirEmpty = 0;
  }

  void Decode() { test::RunDecodeSession(dir_.File("m.txt"), 10); }

  // Encodes a.bin into output, answering the dialog with it.
  int16_t Encode(const std::string& output) {
    fake_->AnswerFileDialog(output);
    return EncodeFile(dir_.File("a.bin").c_str());
  }

  std::string out_;
  std::string victim_;
  std::string bytes_;
};

// Who chose the path decides whether a link there is followed: a user in a
// save dialog, their own link; never Auto Decode or batch mode.
TEST_F(SessionOutputsTest, ALinkIsFollowedOnlyWhereAUserChoseIt) {
  const struct {
    const char* label;
    bool encode;
    bool autoDecode;
    bool batch;
    bool followed;
  } kCases[] = {
      {"decode, the save dialog", false, false, false, true},
      {"encode, Encode As", true, false, false, true},
      {"decode, Auto Decode", false, true, false, false},
      {"decode, batch mode's dialog", false, false, true, false},
      {"encode, batch mode's dialog", true, false, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string name = out_ + (c.encode ? "/a.B64" : "/a.bin");
    fs::remove_all(out_);
    fs::create_directory(out_);
    test::WriteFile(victim_, kOld);
    ASSERT_EQ(symlink(victim_.c_str(), name.c_str()), 0);
    app.autoDecode = c.autoDecode ? 1 : 0;
    app.batchMode = c.batch ? 1 : 0;
    fake_->messageBoxes.clear();
    if (c.encode) {
      EXPECT_EQ(Encode(name), 1);
    } else {
      if (!c.autoDecode) fake_->AnswerFileDialog(name);
      Decode();
    }
    EXPECT_TRUE(fake_->messageBoxes.empty());
    const std::string written = c.followed ? victim_ : name;
    EXPECT_EQ(fs::is_symlink(name), c.followed);
    const std::string got = test::ReadFile(written);
    if (c.encode) {
      EXPECT_EQ(got.rfind(test::EncodedHeader("a.bin"), 0), 0u);
    } else {
      EXPECT_TRUE(got == bytes_);
    }
    if (!c.followed) {
      EXPECT_EQ(test::ReadFile(victim_), kOld);
    }
    EXPECT_EQ(test::Listing(out_),
              std::set<std::string>{fs::path(name).filename().string()});
  }
}

// The window closed during the body: the file chosen, there before, stays
// as it was, and nothing else is left.
TEST_F(SessionOutputsTest, AFileThereBeforeSurvivesAClosedWindow) {
  const std::string decoded = out_ + "/a.bin";
  const std::string encoded = out_ + "/a.B64";
  test::WriteFile(decoded, kOld);
  test::WriteFile(encoded, kOld);
  CloseWindowAtPump(3);
  fake_->AnswerFileDialog(decoded);
  Decode();
  app.stopRequested = 0;
  CloseWindowAtPump(3);
  EXPECT_EQ(Encode(encoded), 0);
  EXPECT_EQ(test::ReadFile(decoded), kOld);
  EXPECT_EQ(test::ReadFile(encoded), kOld);
  EXPECT_EQ(test::Listing(out_), (std::set<std::string>{"a.bin", "a.B64"}));
  EXPECT_TRUE(fake_->messageBoxes.empty());
}

// A name free when the dialog answered it, taken by another file while the
// attachment is decoded: that file is never replaced unasked. The dialog is
// shown again on the same name, as for a name in use; its new answer gets
// the attachment, and a cancel ends the session as a cancel does.
TEST_F(SessionOutputsTest, ANameTakenWhileDecodingIsAskedForAgain) {
  const std::string name = out_ + "/a.bin";
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "another name");
    fs::remove_all(out_);
    fs::create_directory(out_);
    fake_->fileDialogs.clear();
    fake_->messageBoxes.clear();
    fake_->onPoll = [&name](int) {
      if (!test::FileExists(name)) test::WriteFile(name, kOld);
    };
    fake_->AnswerFileDialog(name);
    if (cancel) {
      fake_->CancelFileDialog();
    } else {
      fake_->AnswerFileDialog(out_ + "/a-1.bin");
    }
    Decode();
    fake_->onPoll = nullptr;
    ASSERT_EQ(fake_->fileDialogs.size(), 2u);
    EXPECT_EQ(fake_->fileDialogs[1].file, name);
    EXPECT_EQ(test::ReadFile(name), kOld);
    if (cancel) {
      ASSERT_EQ(fake_->messageBoxes.size(), 1u);
      EXPECT_EQ(fake_->messageBoxes[0].text, "Save Operation Cancelled");
      EXPECT_EQ(fake_->messageBoxes[0].caption, name);
      EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.bin"});
    } else {
      EXPECT_TRUE(fake_->messageBoxes.empty());
      EXPECT_TRUE(test::ReadFile(out_ + "/a-1.bin") == bytes_);
      EXPECT_EQ(test::Listing(out_),
                (std::set<std::string>{"a.bin", "a-1.bin"}));
    }
    EXPECT_STREQ(app.windowTitle, "Pelkor");
  }
}

}  // namespace
