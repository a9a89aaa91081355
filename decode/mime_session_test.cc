// The decode session in MIME mode on the fake backend: the default session's
// save dialog for each attachment, its messages, Auto Decode and Auto Close,
// write and read faults with nothing left open, a stop, the engine's notice;
// and the shell's switch between the two sessions.
#include "decode/mime_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/file_sessions.h"
#include "shell/win_main.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/failing_file_system.h"

namespace {

// A message as a webmail client sends it today: a long header, a text and
// an HTML alternative, then the attachments (name, type, bytes). The
// default mode's scans, 72 lines ahead, find none of them.
struct Attached {
  std::string name;
  std::string type;
  std::string bytes;
};

std::string ModernMessage(const std::vector<Attached>& attachments) {
  std::string mail;
  for (int i = 0; i < 60; ++i) {
    mail += "Received: from relay" + std::to_string(i) +
            ".example.org by mx.example.net; Thu, 24 Dec 2026 10:00:00 "
            "+0000\r\n";
  }
  mail +=
      "From: a@example.org\r\nTo: b@example.net\r\nSubject: files\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
      "--outer\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n"
      "\r\n--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
      "See the files.\r\n--alt\r\nContent-Type: text/html\r\n\r\n"
      "<p>See the files.</p>\r\n--alt--\r\n";
  for (const Attached& a : attachments) {
    mail += "--outer\r\nContent-Type: " + a.type + "; name=\"" + a.name +
            "\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"" +
            a.name + "\"\r\n\r\n" + test::Base64Text(a.bytes, 76, "\r\n");
  }
  return mail + "--outer--\r\n";
}

class MimeSessionTest : public test::PelkorTest {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    out_ = dir_.File("out");
    std::filesystem::create_directory(out_);
    CopyText(app.decodeOutputDir, kPathCapacity, out_.c_str());
    app.decodeOutputDirEmpty = 0;
    pdf_ = {"Quarterly report 2026.pdf", "application/pdf",
            "%PDF-1.4\n" + test::RandomBytes(70000, 3)};
    jpeg_ = {"photo.jpg", "image/jpeg", test::RandomBytes(5000, 4)};
    mail_ = dir_.File("mail.eml");
    test::WriteFile(mail_, ModernMessage({pdf_, jpeg_}));
  }

  // A whole MIME session on path, as the shell starts one; expects it to
  // end with nothing open.
  void Decode(const std::string& path) {
    CopyText(app.fileName, kPathCapacity, path.c_str());
    ResetSessionFields();
    DecodeMimeSession();
    ExpectSessionOver();
  }

  void ExpectSessionOver() {
    EXPECT_EQ(app.sessionDone, 1);
    EXPECT_EQ(app.decodeBusy, 0);
    EXPECT_EQ(app.mime.reader, nullptr) << "the engine left a file open";
    EXPECT_FALSE(app.decodeOutput.isOpen);
  }

  std::set<std::string> Outputs() const { return test::Listing(out_); }

  void EmptyOut() const {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
  }

  std::string out_, mail_;
  Attached pdf_, jpeg_;
};

TEST_F(MimeSessionTest, EachAttachmentGetsTheDefaultSessionsSaveDialog) {
  fake_->AnswerFileDialog(out_ + "/" + pdf_.name);
  fake_->AnswerFileDialog(out_ + "/chosen.jpg");
  Decode(mail_);
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_EQ(test::ReadFile(out_ + "/" + pdf_.name), pdf_.bytes);
  EXPECT_EQ(test::ReadFile(out_ + "/chosen.jpg"), jpeg_.bytes);
  EXPECT_EQ(Outputs(), (std::set<std::string>{pdf_.name, "chosen.jpg"}));

  ASSERT_EQ(fake_->fileDialogs.size(), 2u);
  // The PDF has no entry of its own in the list: "All(*.*)", the 14th; the
  // JPEG preselects "JPEG(*.JPG)", the first.
  const DWORD kIndex[] = {14, 1};
  const std::string kProposed[] = {out_ + "/" + pdf_.name, out_ + "/photo.jpg"};
  for (int i = 0; i < 2; ++i) {
    const fake::FileDialogCall& save = fake_->fileDialogs[i];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.owner, window_);
    ASSERT_EQ(save.filters.size(), 28u);
    EXPECT_EQ(save.filters[26], "All(*.*)");
    EXPECT_EQ(save.filterIndex, kIndex[i]);
    EXPECT_EQ(save.file, kProposed[i]);
    EXPECT_EQ(save.initialDir, kProposed[i]);
    EXPECT_EQ(save.maxFile, static_cast<DWORD>(kPathCapacity));
    EXPECT_FALSE(save.hasTitle);
    EXPECT_FALSE(save.defaultExtension);
    EXPECT_EQ(save.flags, 0x0806u);
  }
  // "decoding NAME" while each body runs, "Pelkor" after it.
  std::vector<std::string> titles;
  for (const auto& change : fake_->titles) titles.push_back(change.title);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "decoding mail.eml"), 2);
  EXPECT_EQ(titles.back(), "Pelkor");
  // The bar ran over the input's bytes.
  EXPECT_EQ(app.progressStep, std::filesystem::file_size(mail_) / 302);
  EXPECT_EQ(app.progressPos, 296);
}

TEST_F(MimeSessionTest, WithoutAnOutputDirectoryTheNameAloneIsProposed) {
  app.decodeOutputDir[0] = '\0';
  app.decodeOutputDirEmpty = 1;
  fake_->CancelFileDialog();
  Decode(mail_);
  ASSERT_EQ(fake_->fileDialogs.size(), 1u);
  EXPECT_EQ(fake_->fileDialogs[0].file, pdf_.name);
}

TEST_F(MimeSessionTest, CancelEndsTheSessionWithTheDefaultMessage) {
  fake_->CancelFileDialog();
  app.autoClose = 1;
  Decode(mail_);
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "Save Operation Cancelled");
  EXPECT_EQ(fake_->messageBoxes[0].caption, out_ + "/" + pdf_.name);
  EXPECT_EQ(fake_->fileDialogs.size(), 1u) << "the second is not asked for";
  EXPECT_TRUE(Outputs().empty());
  EXPECT_TRUE(IsWindow(window_)) << "no automatic close after a cancel";
}

TEST_F(MimeSessionTest, AutoDecodeSavesWithoutAskingAndReplaces) {
  test::WriteFile(out_ + "/photo.jpg", "old contents");
  app.autoDecode = 2;  // any non-zero value
  Decode(mail_);
  EXPECT_TRUE(fake_->fileDialogs.empty());
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_EQ(test::ReadFile(out_ + "/photo.jpg"), jpeg_.bytes);
  EXPECT_EQ(test::ReadFile(out_ + "/" + pdf_.name), pdf_.bytes);
}

TEST_F(MimeSessionTest, NoAttachmentAtAllSaysNoData) {
  test::WriteFile(dir_.File("text.eml"), ModernMessage({}));
  test::WriteFile(dir_.File("empty.eml"), "");
  for (const char* name : {"text.eml", "empty.eml"}) {
    fake_->messageBoxes.clear();
    Decode(dir_.File(name));
    ASSERT_EQ(fake_->messageBoxes.size(), 1u) << name;
    EXPECT_EQ(fake_->messageBoxes[0].text, "No Data to Decode");
    EXPECT_EQ(fake_->messageBoxes[0].caption, dir_.File(name));
    EXPECT_EQ(app.progressPos, 0);
  }
  EXPECT_TRUE(fake_->fileDialogs.empty());
}

TEST_F(MimeSessionTest, InputThatCannotBeOpened) {
  std::filesystem::create_directory(dir_.File("folder.eml"));
  for (const std::string& path :
       {dir_.File("missing.eml"), dir_.File("folder.eml")}) {
    fake_->messageBoxes.clear();
    Decode(path);
    ASSERT_EQ(fake_->messageBoxes.size(), 1u) << path;
    EXPECT_EQ(fake_->messageBoxes[0].text, "Unable to Open Input File");
    EXPECT_EQ(fake_->messageBoxes[0].caption, path);
  }
}

TEST_F(MimeSessionTest, AutoCloseOnlyAtExactlyOneAndOnlyAfterARealEnd) {
  test::WriteFile(dir_.File("text.eml"), ModernMessage({}));
  struct Case {
    uint16_t autoClose;
    std::string input;
    bool closes;
  } cases[] = {
      {1, mail_, true},
      {1, dir_.File("text.eml"), true},  // "No Data to Decode"
      {1, dir_.File("missing.eml"), false},
      {2, mail_, false},
      {0, mail_, false},
  };
  for (const Case& c : cases) {
    SetUp();  // a fresh window for each row
    app.autoDecode = 1;
    app.autoClose = c.autoClose;
    Decode(c.input);
    EXPECT_EQ(!IsWindow(window_), c.closes)
        << c.input << " autoClose " << c.autoClose;
  }
}

TEST_F(MimeSessionTest, OutputThatIsTheInputIsRefused) {
  const std::string mail =
      ModernMessage({{"mail.eml", "application/octet-stream", "abc"}});
  test::WriteFile(mail_, mail);
  CopyText(app.decodeOutputDir, kPathCapacity, dir_.path().c_str());
  app.autoDecode = 1;
  Decode(mail_);
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "Unable to Open Output File");
  EXPECT_EQ(fake_->messageBoxes[0].caption, mail_);
  EXPECT_EQ(test::ReadFile(mail_), mail);
}

// A failed write of an output or read of the input, at the first, a middle
// or the last such call: the default session's message, the session over,
// nothing open, the failed output gone and those finished before it whole.
TEST_F(MimeSessionTest,
       FileFaultsEndTheSessionWithNothingLeftOpenOrHalfWritten) {
  struct Fault {
    FileCall call;
    int error;
    bool onInput;  // the input's calls fail, else the output folder's
    const char* text;
  } kFaults[] = {
      {FileCall::kWrite, ENOSPC, false, "Unable to Write Output File"},
      {FileCall::kRead, EIO, true, "Unable to Read Input File"},
  };
  app.autoDecode = 1;
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(FileCallName(fault.call));
    const std::string where = fault.onInput ? mail_ : out_;
    int calls = 0;
    {
      FailingFileSystem files;
      files.OnlyPaths(where);
      Decode(mail_);
      calls = files.Calls(fault.call);
    }
    ASSERT_GE(calls, 2);
    for (const int n : {1, (calls + 1) / 2, calls}) {
      SCOPED_TRACE("call " + std::to_string(n) + " of " +
                   std::to_string(calls));
      EmptyOut();
      fake_->messageBoxes.clear();
      FailingFileSystem files;
      files.OnlyPaths(where);
      files.FailCall(fault.call, n, fault.error);
      Decode(mail_);
      ASSERT_EQ(fake_->messageBoxes.size(), 1u);
      EXPECT_EQ(fake_->messageBoxes[0].text, fault.text);
      if (fault.onInput) {
        EXPECT_EQ(fake_->messageBoxes[0].caption, mail_);
      } else {
        EXPECT_EQ(fake_->messageBoxes[0].caption.rfind(out_ + "/", 0), 0u);
      }
      EXPECT_EQ(files.OpenDescriptors(), 0) << "a file was left open";
      for (const std::string& name : Outputs()) {
        EXPECT_EQ(test::ReadFile(out_ + "/" + name),
                  name == pdf_.name ? pdf_.bytes : jpeg_.bytes)
            << name << " is not whole";
      }
      EXPECT_EQ(fake_->titles.back().title, "Pelkor");
    }
  }
}

TEST_F(MimeSessionTest, ClosingTheWindowStopsAndRemovesTheFile) {
  test::WriteFile(mail_, ModernMessage({{"big.bin", "application/x-big",
                                         test::RandomBytes(600000, 9)}}));
  app.autoDecode = 1;
  CloseWindowAtPump(3);
  Decode(mail_);
  EXPECT_TRUE(Outputs().empty());
  EXPECT_TRUE(fake_->messageBoxes.empty());
}

TEST_F(MimeSessionTest, TheEnginesNoticeIsShown) {
  // A forwarded message in Base64 is read through a temporary file; where
  // none can be made it is saved whole, and the engine says so.
  const std::string tmp = dir_.File("tmp");
  std::filesystem::create_directory(tmp);
  const char* old = std::getenv("TMPDIR");
  const std::string oldTmp = old != nullptr ? old : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  test::WriteFile(mail_, test::ReadFile(PELKOR_MAIL_DIR
                                        "/php-mime-mail-parser__issue274.eml"));
  app.autoDecode = 1;
  {
    FailingFileSystem files;
    files.OnlyPaths(tmp);
    files.FailCallsFrom(FileCall::kCreate, 1, ENOSPC);
    Decode(mail_);
  }
  if (oldTmp.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", oldTmp.c_str(), 1);
  }
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_NE(fake_->messageBoxes[0].text.find("temporary file"),
            std::string::npos);
  EXPECT_EQ(fake_->messageBoxes[0].caption, mail_);
  EXPECT_EQ(Outputs().size(), 5u);
}

// The shell's way in: with the switch off, Decode File, a drop and the
// command line run the default session, which finds nothing in a message
// whose attachments follow a long header; with it on, the MIME session.
// DecodeFileInMimeMode runs one whatever the switch says.
TEST_F(MimeSessionTest, TheSwitchChoosesTheSession) {
  test::WriteFile(dir_.File("mail.txt"), test::ReadFile(mail_));
  const std::string asText = dir_.File("mail.txt");
  struct Case {
    uint16_t mimeStructure;
    const char* entry;
    bool mimeMode;
  } cases[] = {
      {0, "chosen", false},   {1, "chosen", true},   {0, "dropped", false},
      {1, "dropped", true},   {0, "command", false}, {1, "command", true},
      {0, "mime-mode", true}, {2, "chosen", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " with mimeStructure " +
                 std::to_string(c.mimeStructure));
    EmptyOut();
    fake_->messageBoxes.clear();
    app.autoDecode = 1;
    app.mimeStructure = c.mimeStructure;
    ResetSessionFields();
    const std::string entry = c.entry;
    if (entry == "chosen") DecodeChosenFile(asText.c_str());
    if (entry == "dropped") HandleFileByName(asText.c_str());
    if (entry == "command") RunCommandLineFile(asText.c_str());
    if (entry == "mime-mode") DecodeFileInMimeMode(asText.c_str());
    ExpectSessionOver();
    if (c.mimeMode) {
      EXPECT_EQ(Outputs(), (std::set<std::string>{pdf_.name, jpeg_.name}));
      EXPECT_TRUE(fake_->messageBoxes.empty());
    } else {
      // The default mode, then its offer of MIME mode (the fake says No).
      EXPECT_TRUE(Outputs().empty());
      ASSERT_EQ(fake_->messageBoxes.size(), 2u);
      EXPECT_EQ(fake_->messageBoxes[0].text, "No Data to Decode");
      EXPECT_EQ(fake_->messageBoxes[1].type, MB_YESNO);
    }
    EXPECT_EQ(app.mimeStructure, c.mimeStructure);
  }
  // fileName itself may be handed in; never while a session runs.
  EmptyOut();
  CopyText(app.fileName, kPathCapacity, mail_.c_str());
  app.decodeBusy = 1;
  DecodeFileInMimeMode(app.fileName);
  EXPECT_TRUE(Outputs().empty());
  app.decodeBusy = 0;
  DecodeFileInMimeMode(app.fileName);
  EXPECT_EQ(Outputs().size(), 2u);
}

}  // namespace
