// Modal dialogs from templates on the fake backend: the controls, the
// procedure's messages, the default handling of close, and quitting.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/stop_signals.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "resources/dialog_templates.h"

namespace {

std::string typed;  // what the procedure read from 700 on OK
int commandsSeen = 0;

BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, IDC_INPUT_DIR, "/start");
      SetWindowText(dialog, "Caption");
      return TRUE;
    case WM_COMMAND: {
      ++commandsSeen;
      if (wParam == static_cast<WPARAM>(IDOK)) {
        char text[8];
        GetDlgItemText(dialog, IDC_INPUT_DIR, text, sizeof text);
        typed = text;
        EndDialog(dialog, 11);
        return TRUE;
      }
      if (wParam == static_cast<WPARAM>(IDCANCEL)) {
        EndDialog(dialog, 22);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &fake::InstallFakeBackend();
    typed.clear();
    commandsSeen = 0;
  }
  fake::FakeBackend* fake_ = nullptr;
};

TEST_F(DialogTest, OkReadsWhatTheUserTypedCutToTheLimit) {
  fake_->ScriptDialog(
      {{fake::DialogAction::kSetText, IDC_INPUT_DIR, "/home/user/mail"},
       {fake::DialogAction::kPress, IDOK, ""}});
  EXPECT_EQ(DialogBox(GetProgramInstance(), "DIR", nullptr, TestDialogProc),
            11);
  EXPECT_EQ(typed, "/home/u");  // GetDlgItemText keeps maxCount - 1
  ASSERT_EQ(fake_->dialogs.size(), 1u);
  const fake::DialogShown& shown = fake_->dialogs[0];
  EXPECT_EQ(shown.templateName, "DIR");
  EXPECT_EQ(shown.captionAtStart, "Caption");
  ASSERT_EQ(shown.texts.size(), 6u);
  EXPECT_EQ(shown.texts[0], "Input Directory:");
  EXPECT_EQ(shown.texts[1], "/start");
  // The procedure returned TRUE: the focus goes to the first tab stop.
  ASSERT_NE(shown.focus, nullptr);
  EXPECT_EQ(shown.focus->controlId, IDC_INPUT_DIR);
}

TEST_F(DialogTest, CloseBecomesCancelAndUnknownTemplatesFail) {
  fake_->ScriptDialog({{fake::DialogAction::kClose, 0, ""}});
  EXPECT_EQ(DialogBox(GetProgramInstance(), "DIR", nullptr, TestDialogProc),
            22);
  EXPECT_EQ(commandsSeen, 1);
  EXPECT_EQ(DialogBox(GetProgramInstance(), "NOSUCH", nullptr, TestDialogProc),
            -1);
}

TEST_F(DialogTest, QuitEndsTheDialogAndStaysPending) {
  fake_->ScriptDialog({});  // the user does nothing: the script runs dry
  EXPECT_EQ(
      DialogBox(GetProgramInstance(), "AboutBox", nullptr, TestDialogProc),
      IDCANCEL);
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(DialogTest, MessageBoxGivesTheAnswerOrRefusesAfterAStop) {
  fake_->AnswerMessageBox(IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Read them now?", "a.eml", MB_YESNO), IDYES);
  // The script has run dry: a question is answered No, a message OK.
  EXPECT_EQ(MessageBox(nullptr, "Read them now?", "a.eml", MB_YESNO), IDNO);
  EXPECT_EQ(fake_->unscriptedDialogs, 1);
  EXPECT_EQ(MessageBox(nullptr, "No Data to Decode", "a.eml", MB_OKCANCEL),
            IDOK);
  ASSERT_EQ(fake_->messageBoxes.size(), 3u);
  EXPECT_EQ(fake_->messageBoxes[0].type, MB_YESNO);
  // After a stop signal nothing is shown, and the answer is the refusing one.
  stopSignalNumber = SIGTERM;
  fake_->AnswerMessageBox(IDYES);
  fake_->AnswerMessageBox(IDOK);
  EXPECT_EQ(MessageBox(nullptr, "Read them now?", "a.eml", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "No Data to Decode", "a.eml", MB_OKCANCEL),
            IDCANCEL);
  stopSignalNumber = 0;
  EXPECT_EQ(fake_->messageBoxes.size(), 3u);
}

}  // namespace
