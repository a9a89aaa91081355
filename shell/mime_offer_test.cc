// The default mode's offer of MIME mode in the window, on the fake backend:
// the question after "No Data to Decode" when the message's MIME structure
// holds attachments, what Yes and No do, and Auto Close waiting for the
// answer; no question when there is nothing to offer.
#include "shell/mime_offer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "shell/shell_test_fixture.h"
#include "state/app_state.h"

namespace {

namespace fs = std::filesystem;

constexpr char kNoData[] = "No Data to Decode";

class MimeOfferTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    fs::create_directories(Path("out"));
  }

  // The window program with path on its command line, the settings given
  // (autodecode and the output folder always).
  int Run(const std::string& path, const std::string& options) {
    WriteIni("[Options]\nautodecode=1\n" + options +
             "[Directories]\ndoutputdir=" + Path("out") + "\n");
    std::string commandLine = path;
    return WinMain(GetProgramInstance(), nullptr, commandLine.data(),
                   SW_SHOWMINIMIZED);
  }

  std::string Sample(const std::string& name, const std::string& as) {
    return WriteFile(as, ReadFile(std::string(PELKOR_MAIL_DIR) + "/" + name));
  }

  std::set<std::string> Outputs() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ + "/out")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(MimeOfferTest, YesReadsTheMessageOnceInMimeModeAndNoEndsAsBefore) {
  struct Case {
    int answer;
    bool autoClose;
  } cases[] = {
      {IDYES, false},
      {IDNO, false},
      {IDYES, true},
      {IDNO, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer == IDYES ? "Yes" : "No") +
                 (c.autoClose ? " with Auto Close" : ""));
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    fs::remove_all(Path("out"));
    fs::create_directories(Path("out"));
    const std::string path = Sample("mail-mime-parser__m1005.txt", "in/m.txt");
    bool windowAtTheQuestion = false;
    fake_->onMessageBox = [&](const fake::MessageBoxCall& box) {
      if (box.type == MB_YESNO) windowAtTheQuestion = app.mainWindow != nullptr;
    };
    fake_->AnswerMessageBox(IDOK);
    fake_->AnswerMessageBox(c.answer);
    EXPECT_EQ(Run(path, c.autoClose ? "autoclose=1\n" : ""), 0);

    ASSERT_EQ(fake_->messageBoxes.size(), 2u);
    EXPECT_EQ(fake_->messageBoxes[0].text, kNoData);
    EXPECT_EQ(fake_->messageBoxes[1].text,
              "This message holds 4 attachments in its MIME structure. Read "
              "them now?");
    EXPECT_EQ(fake_->messageBoxes[1].caption, path);
    EXPECT_EQ(fake_->messageBoxes[1].type, MB_YESNO);
    EXPECT_TRUE(windowAtTheQuestion) << "Auto Close waits for the answer";
    if (c.answer == IDYES) {
      EXPECT_EQ(Outputs(), (std::set<std::string>{
                               "C:TEMPnsmailEG.png", "C:TEMPnsmail39.png",
                               "redball.png", "greenball.png"}));
    } else {
      EXPECT_TRUE(Outputs().empty());
    }
    // The window closes after the answer with Auto Close, by the MIME
    // session's end or in its place; the option stays off.
    EXPECT_EQ(fake_->destroyedWindows.size(), c.autoClose ? 1u : 0u);
    EXPECT_EQ(fake_->idleWaits, c.autoClose ? 0 : 1);
    EXPECT_EQ(app.mimeStructure, 0);
    EXPECT_EQ(ReadIni().find("mimestructure"), std::string::npos);
    EXPECT_EQ(app.mimeHintCount, 0);
  }
}

TEST_F(MimeOfferTest, OneAttachmentIsNamedInTheSingular) {
  std::string mail =
      "From: a@example.org\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
      "--XX\r\nContent-Type: text/plain\r\n\r\n";
  for (int i = 0; i < 100; ++i) mail += "A line of the letter.\r\n";
  mail +=
      "--XX\r\nContent-Type: application/octet-stream; name=\"late.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nbGF0ZQo=\r\n--XX--\r\n";
  fake_->AnswerMessageBox(IDOK);
  fake_->AnswerMessageBox(IDYES);
  Run(WriteFile("in/late.txt", mail), "");
  ASSERT_EQ(fake_->messageBoxes.size(), 2u);
  EXPECT_EQ(fake_->messageBoxes[1].text,
            "This message holds 1 attachment in its MIME structure. Read it "
            "now?");
  EXPECT_EQ(ReadFile(Path("out/late.bin")), "late\n");
}

// Nothing to offer: one box, and Auto Close closes at once as it always did.
// With MIME Structure on the MIME session runs instead, and asks nothing.
TEST_F(MimeOfferTest, NoQuestionWhenThereIsNothingToOffer) {
  struct Case {
    const char* name;
    std::string text;
    const char* options;
  } cases[] = {
      {"in/plain.txt", "Only a letter, nothing attached.\n", ""},
      {"in/empty.txt", "", ""},
      {"in/plain.txt", "Only a letter, nothing attached.\n",
       "mimestructure=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.options);
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    EXPECT_EQ(Run(WriteFile(c.name, c.text),
                  std::string("autoclose=1\n") + c.options),
              0);
    ASSERT_EQ(fake_->messageBoxes.size(), 1u);
    EXPECT_EQ(fake_->messageBoxes[0].text, kNoData);
    EXPECT_EQ(fake_->destroyedWindows.size(), 1u);
    EXPECT_EQ(fake_->unscriptedDialogs, 0);
  }
}

}  // namespace
