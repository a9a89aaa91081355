// The menu commands on the fake backend: the open dialogs, the busy
// refusals, the remembered directories and their flags, the option toggles,
// help, About and Exit.
#include "shell/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/dialog_templates.h"
#include "resources/menu_resource.h"
#include "shell/dir_dialog.h"
#include "shell/main_window.h"
#include "shell/settings.h"
#include "shell/shell_test_fixture.h"
#include "state/app_state.h"

namespace {

using fake::DialogAction;

// Drives the menu commands of a running main window on a fake backend and checks what they showed,
// changed in the global app state and stored in the settings file. A test queues its file dialog
// answers and dialog scripts first, then sends the command. That order matters, because a command
// runs its dialogs and its whole session before it returns. File dialog answers are used up in the
// order queued, and the backend's records keep growing through a test, so later checks index past
// the earlier calls.
class CommandsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartWindow();
  }

  // Reads the key back through the profile API, so a test sees what was written and not the value
  // in memory. The default "(missing)" tells an absent key from a stored "0".
  std::string StoredOption(const char* key) {
    char value[32];
    GetPrivateProfileString(kOptionsSection, key, "(missing)", value,
                            sizeof value, kSettingsFile);
    return value;
  }
};

TEST_F(CommandsTest, DecodeFileAsksForAnExistingEncodedFile) {
  fake_->CancelFileDialog();
  Command(IDM_DECODE_FILE);
  ASSERT_EQ(fake_->fileDialogs.size(), 1u);
  const fake::FileDialogCall& call = fake_->fileDialogs[0];
  EXPECT_FALSE(call.save);
  EXPECT_EQ(call.owner, app.mainWindow);
  EXPECT_EQ(call.filters,
            (std::vector<std::string>{"Base64 Encoded Files(*.B64)", "*.b64",
                                      "Text Files(*.TXT)", "*.txt",
                                      "All Files(*.*)", "*.*"}));
  // The filter index counts pairs from 1, so 1 preselects the *.b64 pair.
  EXPECT_EQ(call.filterIndex, 1u);
  EXPECT_EQ(call.file, "");
  EXPECT_EQ(call.maxFile, static_cast<DWORD>(kPathCapacity));
  EXPECT_TRUE(call.hasFileTitle);
  EXPECT_EQ(call.initialDir, dir_) << "no dinputdir: the current directory";
  EXPECT_FALSE(call.hasTitle);
  EXPECT_EQ(call.flags, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
}

TEST_F(CommandsTest, EncodeFileAsksForAnyNameInAnExistingDirectory) {
  fake_->CancelFileDialog();
  Command(IDM_ENCODE_FILE);
  ASSERT_EQ(fake_->fileDialogs.size(), 1u);
  const fake::FileDialogCall& call = fake_->fileDialogs[0];
  EXPECT_FALSE(call.save);
  EXPECT_EQ(call.filters, (std::vector<std::string>{"All Files(*.*)", "*.*"}));
  EXPECT_EQ(call.filterIndex, 1u);
  EXPECT_EQ(call.initialDir, dir_);
  // Without OFN_FILEMUSTEXIST a name that does not exist can pass this dialog, unlike the one for
  // decoding.
  EXPECT_EQ(call.flags, OFN_PATHMUSTEXIST);
}

TEST_F(CommandsTest, DecodeFileResetsTheLastSessionEvenWhenCancelled) {
  // Every field starts away from its reset value. progressPos matters twice: ResetSessionFields
  // invalidates the window only when it is not 0.
  app.progressPos = 296;
  app.progressStep = 9;
  app.progressCount = 5;
  app.sessionDone = 1;
  app.badCharSeen = 1;
  fake_->CancelFileDialog();
  const int erasesBefore = fake_->CountInvalidations(app.mainWindow, TRUE);
  Command(IDM_DECODE_FILE);
  EXPECT_EQ(app.progressPos, 0);
  EXPECT_EQ(app.progressStep, 0u);
  EXPECT_EQ(app.progressCount, 0u);
  EXPECT_EQ(app.sessionDone, 0);
  EXPECT_EQ(app.badCharSeen, 0);
  // Going from 296 to 0 costs exactly one erasing repaint, and the cancelled dialog adds none.
  EXPECT_EQ(fake_->CountInvalidations(app.mainWindow, TRUE), erasesBefore + 1);
}

TEST_F(CommandsTest, DecodeFileDecodesTheChosenFileToTheEnd) {
  const std::string input = WriteFile(
      "mail/two.txt", "--b\r\n" + EncodedText("one.bin", "first") + "--b\r\n" +
                          EncodedText("two.bin", "second") + "--b--\r\n");
  // One command uses three answers: the input file for the open dialog, then an output name for
  // each of the two encoded parts, in file order.
  fake_->AnswerFileDialog(input);
  fake_->AnswerFileDialog(Path("one.bin"));
  fake_->AnswerFileDialog(Path("two.bin"));
  Command(IDM_DECODE_FILE);
  EXPECT_STREQ(app.fileName, input.c_str());
  EXPECT_EQ(ReadFile(Path("one.bin")), "first");
  EXPECT_EQ(ReadFile(Path("two.bin")), "second");
  EXPECT_EQ(app.sessionDone, 1);
  EXPECT_EQ(app.decodeBusy, 0);
  EXPECT_TRUE(fake_->messageBoxes.empty());
}

TEST_F(CommandsTest, NoSessionStartsWhileOneRuns) {
  // Either session's busy flag refuses both commands: no dialog, no reset.
  for (int16_t* busy : {&app.decodeBusy, &app.encodeBusy}) {
    *busy = 1;
    // A reset would turn this 100 into 0, so finding it unchanged shows that the refusal comes
    // before ResetSessionFields.
    app.progressPos = 100;
    Command(IDM_DECODE_FILE);
    Command(IDM_ENCODE_FILE);
    EXPECT_TRUE(fake_->fileDialogs.empty());
    EXPECT_EQ(app.progressPos, 100);
    *busy = 0;
  }
}

TEST_F(CommandsTest, CommandsDeliveredMidSessionStartNothingButOptionsWork) {
  // The input must be large enough for the encode to poll for messages at least twice, or the hook
  // below would post nothing.
  const std::string big = WriteFile("in/big.bin", SomeBytes(400000));
  // The messages are only posted here. The session's own pump delivers them while encodeBusy is
  // set, in the order posted.
  fake_->onPoll = [&](int poll) {
    if (poll == 2) {
      PostMessage(app.mainWindow, WM_COMMAND, IDM_DECODE_FILE, 0);
      PostMessage(app.mainWindow, WM_COMMAND, IDM_ENCODE_FILE, 0);
      PostMessage(app.mainWindow, WM_COMMAND, IDM_AUTO_DECODE, 0);
    }
  };
  fake_->AnswerFileDialog(big);
  fake_->AnswerFileDialog(Path("big.B64"));
  Command(IDM_ENCODE_FILE);
  EXPECT_EQ(fake_->fileDialogs.size(), 2u) << "open, then Encode As only";
  // The toggle was posted last, so its effect also shows that the two refused commands before it
  // were delivered. Without this check, the dialog count could pass with nothing delivered.
  EXPECT_EQ(app.autoDecode, 1);
  EXPECT_EQ(StoredOption(kAutoDecodeKey), "1");
  EXPECT_NE(ReadFile(Path("big.B64")).size(), 0u);
}

TEST_F(CommandsTest, OpenDialogsFollowTheLastFileWhileNoDirectoryIsSet) {
  const std::string first = WriteFile("pics/a.jpg", "a");
  const std::string second = WriteFile("more/b.jpg", "b");
  // Three commands share five answers: the first two use an open and an Encode As answer each, and
  // the third is cancelled at its open dialog. The open dialogs are therefore records 0, 2 and 4.
  fake_->AnswerFileDialog(first);
  fake_->AnswerFileDialog(Path("a.B64"));
  fake_->AnswerFileDialog(second);
  fake_->AnswerFileDialog(Path("b.B64"));
  fake_->CancelFileDialog();
  Command(IDM_ENCODE_FILE);
  Command(IDM_ENCODE_FILE);
  Command(IDM_ENCODE_FILE);
  ASSERT_EQ(fake_->fileDialogs.size(), 5u);
  EXPECT_EQ(fake_->fileDialogs[0].initialDir, dir_);
  // The remembered directory keeps its trailing slash: pics/a.jpg leaves "/pics/" after the base
  // directory.
  EXPECT_EQ(fake_->fileDialogs[2].initialDir, dir_ + "/pics/");
  EXPECT_EQ(fake_->fileDialogs[4].initialDir, dir_ + "/more/");
  EXPECT_FALSE(Exists(IniPath())) << "remembered in memory only";

  // The same for decoding.
  const std::string mail = WriteFile("mail/x.b64", EncodedText("x.bin", "x"));
  fake_->AnswerFileDialog(mail);
  fake_->AnswerFileDialog(Path("x.bin"));
  fake_->CancelFileDialog();
  Command(IDM_DECODE_FILE);
  Command(IDM_DECODE_FILE);
  ASSERT_EQ(fake_->fileDialogs.size(), 8u);
  // Decoding starts from the current directory although encoding has moved on to "/more/", because
  // each pair remembers its own. Record 5 is the first open dialog, 6 the save dialog and 7 the
  // second open dialog.
  EXPECT_EQ(fake_->fileDialogs[5].initialDir, dir_);
  EXPECT_EQ(fake_->fileDialogs[7].initialDir, dir_ + "/mail/");
}

TEST_F(CommandsTest, SetInputDirectoryIsNotReplacedByTheLastFile) {
  WriteIni("[Directories]\neinputdir=/set/by/user\n");
  // The settings are read when the window starts, so the file must be written before this. The
  // directory then counts as set, and EncodeChosenFile skips RememberDirectory.
  RestartWindow();
  const std::string file = WriteFile("pics/a.jpg", "a");
  fake_->AnswerFileDialog(file);
  fake_->AnswerFileDialog(Path("a.B64"));
  Command(IDM_ENCODE_FILE);
  EXPECT_STREQ(app.encodeInputDir, "/set/by/user");
}

TEST_F(CommandsTest,
       DirectoriesDialogShowsTheRememberedDirectoryAndOkStoresIt) {
  const std::string file = WriteFile("pics/a.jpg", "a");
  fake_->AnswerFileDialog(file);
  fake_->AnswerFileDialog(Path("a.B64"));
  Command(IDM_ENCODE_FILE);
  // OK is pressed without editing, so what gets stored is the text the dialog was opened with.
  fake_->ScriptDialog({{DialogAction::kPress, IDOK, ""}});
  Command(IDM_DIRS_ENCODING);
  ASSERT_EQ(fake_->dialogs.size(), 1u);
  EXPECT_EQ(fake_->dialogs[0].templateName, kDirDialogTemplate);
  EXPECT_EQ(fake_->dialogs[0].captionAtStart, "Default Encoding Directories");
  char stored[kPathCapacity];
  GetPrivateProfileString(kDirectoriesSection, kEncodeInputDirKey, "", stored,
                          kPathCapacity, kSettingsFile);
  EXPECT_EQ(std::string(stored), dir_ + "/pics/");
  // The Encode As dialog filled the output directory with the current one.
  GetPrivateProfileString(kDirectoriesSection, kEncodeOutputDirKey, "", stored,
                          kPathCapacity, kSettingsFile);
  EXPECT_EQ(std::string(stored), dir_);
  // UpdateDirectoryFlags runs after the dialog and finds the directory filled, so later files no
  // longer replace it.
  EXPECT_EQ(app.encodeInputDirEmpty, 0);
}

TEST_F(CommandsTest, EitherDialogRecomputesAllFourFlagsOnOkAndOnCancel) {
  struct Case {
    UINT dialog;
    DialogAction::Kind end;
    int button;
  };
  const Case kCases[] = {
      {IDM_DIRS_DECODING, DialogAction::kPress, IDCANCEL},
      {IDM_DIRS_DECODING, DialogAction::kPress, IDOK},
      {IDM_DIRS_ENCODING, DialogAction::kClose, 0},
  };
  for (const Case& c : kCases) {
    // Each pass needs the empty flag back at 1. A restart gives that as long as no earlier pass
    // has stored einputdir.
    RestartWindow();
    const std::string first = WriteFile("pics/a.jpg", "a");
    fake_->AnswerFileDialog(first);
    fake_->AnswerFileDialog(Path("a.B64"));
    Command(IDM_ENCODE_FILE);
    // The directory is already filled in memory here, but the flag still says 1, which is what
    // lets it follow the last file until a dialog recomputes it.
    ASSERT_EQ(app.encodeInputDirEmpty, 1);
    fake_->ScriptDialog({{c.end, c.button, ""}});
    Command(c.dialog);
    // The remembered directory now counts as set and no longer follows.
    EXPECT_EQ(app.encodeInputDirEmpty, 0) << "dialog " << c.dialog;
    EXPECT_EQ(app.encodeOutputDirEmpty, 0) << "the current directory, set";
    const std::string second = WriteFile("more/b.jpg", "b");
    fake_->AnswerFileDialog(second);
    fake_->AnswerFileDialog(Path("b.B64"));
    Command(IDM_ENCODE_FILE);
    EXPECT_STREQ(app.encodeInputDir, (dir_ + "/pics/").c_str());
    // It reaches the file only through OK in the dialog of its own pair.
    const bool stored = ReadIni().find("einputdir") != std::string::npos;
    // Even OK in the decoding dialog leaves this key out, since DirDialogProc writes only the pair
    // that dirDialogForDecode selects.
    EXPECT_FALSE(stored) << "dialog " << c.dialog;
  }
}

TEST_F(CommandsTest, TogglesWriteAtOnceAndLeaveOtherValuesAlone) {
  struct Case {
    UINT command;
    uint16_t* option;
    const char* key;
    uint16_t before;
    uint16_t after;
    const char* stored;
  };
  // The rows starting from 2 expect no change and no write: the option stays 2 and the key stays
  // missing.
  const Case kCases[] = {
      {IDM_AUTO_CLOSE, &app.autoClose, kAutoCloseKey, 0, 1, "1"},
      {IDM_AUTO_CLOSE, &app.autoClose, kAutoCloseKey, 1, 0, "0"},
      {IDM_AUTO_CLOSE, &app.autoClose, kAutoCloseKey, 2, 2, "(missing)"},
      {IDM_AUTO_DECODE, &app.autoDecode, kAutoDecodeKey, 0, 1, "1"},
      {IDM_AUTO_DECODE, &app.autoDecode, kAutoDecodeKey, 1, 0, "0"},
      {IDM_AUTO_DECODE, &app.autoDecode, kAutoDecodeKey, 2, 2, "(missing)"},
      {IDM_MIME_STRUCTURE, &app.mimeStructure, kMimeStructureKey, 0, 1, "1"},
      {IDM_MIME_STRUCTURE, &app.mimeStructure, kMimeStructureKey, 1, 0, "0"},
  };
  for (const Case& c : kCases) {
    // Removing the file drops what the previous row wrote, so "(missing)" can only mean that this
    // command wrote nothing.
    std::filesystem::remove(IniPath());
    *c.option = c.before;
    Command(c.command);
    EXPECT_EQ(*c.option, c.after) << c.key << " from " << c.before;
    EXPECT_EQ(StoredOption(c.key), c.stored) << c.key << " from " << c.before;
  }
}

TEST_F(CommandsTest, ToggleKeepsEveryOtherLineOfTheFile) {
  // The names differ in case from the usual spelling, and another section holds the same key.
  // Profile lookups ignore case, so the toggle has to find AUTOCLOSE under [OPTIONS] and leave the
  // 5 under [Other] alone.
  const std::string before =
      "; kept by hand\n"
      "[Other]\nautoclose=5\n"
      "[OPTIONS]\nAutoDecode=1\nAUTOCLOSE=0\n"
      "[Directories]\ndinputdir=/in\n";
  WriteIni(before);
  // Loads AUTOCLOSE=0 into app.autoClose, so that the toggle goes from 0 to 1.
  RestartWindow();
  Command(IDM_AUTO_CLOSE);
  const std::string after = ReadIni();
  EXPECT_NE(after.find("; kept by hand\n"), std::string::npos) << after;
  EXPECT_EQ(GetPrivateProfileInt("Other", "autoclose", 0, kSettingsFile), 5u);
  EXPECT_EQ(
      GetPrivateProfileInt(kOptionsSection, kAutoCloseKey, 0, kSettingsFile),
      1u);
  EXPECT_EQ(
      GetPrivateProfileInt(kOptionsSection, kAutoDecodeKey, 0, kSettingsFile),
      1u);
  EXPECT_NE(after.find("dinputdir=/in"), std::string::npos) << after;
  // One line changed, no key added: the file keeps its length.
  EXPECT_EQ(after.size(), before.size()) << after;
}

TEST_F(CommandsTest, HelpOpensTheContentsAndAboutShowsItsBox) {
  Command(IDM_HELP);
  ASSERT_EQ(fake_->helpCalls.size(), 1u);
  EXPECT_EQ(fake_->helpCalls[0].file, kHelpFile);
  EXPECT_EQ(fake_->helpCalls[0].command, HELP_INDEX);
  fake_->ScriptDialog({{DialogAction::kPress, IDOK, ""}});
  Command(IDM_ABOUT);
  ASSERT_EQ(fake_->dialogs.size(), 1u);
  EXPECT_EQ(fake_->dialogs[0].templateName, "AboutBox");
  // Zero shows that the About box ran on the script queued for it.
  EXPECT_EQ(fake_->unscriptedDialogs, 0);
}

TEST_F(CommandsTest, ExitWhileIdleDestroysTheWindowAndEndsWithZero) {
  // The handle is kept from before Exit, so the check does not depend on what app.mainWindow holds
  // afterwards.
  HWND window = app.mainWindow;
  Command(IDM_EXIT);
  EXPECT_FALSE(IsWindow(window));
  // Exit has already posted the quit message, so the loop ends with code 0 without once waiting
  // idle.
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(fake_->idleWaits, 0);
}

TEST_F(CommandsTest, UnknownCommandGoesToTheDefaultHandling) {
  // Called directly, not through the window, because the return value is what counts: 0 tells the
  // caller that the id was not a menu command.
  EXPECT_EQ(RunCommand(app.mainWindow, 9999), 0);
  EXPECT_TRUE(fake_->fileDialogs.empty());
  EXPECT_TRUE(IsWindow(app.mainWindow));
}

}  // namespace
