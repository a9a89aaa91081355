// The Directories dialog and the About box on the fake backend: what they
// show, what OK and Cancel store, and the field limit.
#include "shell/dir_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/window_record.h"
#include "resources/dialog_templates.h"
#include "shell/about_box.h"
#include "shell/settings.h"
#include "shell/shell_test_fixture.h"
#include "state/app_state.h"

namespace {

using fake::DialogAction;

class DirDialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app.instance = GetProgramInstance();
    CopyText(app.decodeInputDir, kPathCapacity, "/mail/in");
    CopyText(app.decodeOutputDir, kPathCapacity, "/mail/out");
    CopyText(app.encodeInputDir, kPathCapacity, "/pics");
    CopyText(app.encodeOutputDir, kPathCapacity, "/b64");
  }

  // Runs "DIR" for the decoding (1) or encoding (0) pair with the script.
  int Run(int16_t forDecode, std::vector<DialogAction> actions) {
    app.dirDialogForDecode = forDecode;
    fake_->ScriptDialog(std::move(actions));
    return DialogBox(app.instance, kDirDialogTemplate, nullptr, DirDialogProc);
  }

  // The text control id showed when the dialog came up.
  std::string Shown(int id) const {
    const DialogTemplate* dir = FindDialogTemplate(kDirDialogTemplate);
    const fake::DialogShown& shown = fake_->dialogs.back();
    for (int i = 0; i < dir->controlCount; ++i) {
      if (dir->controls[i].id == id) return shown.texts[i];
    }
    return "(no such control)";
  }

  std::string Stored(const char* key) {
    char value[kPathCapacity];
    GetPrivateProfileString(kDirectoriesSection, key, "(missing)", value,
                            kPathCapacity, kSettingsFile);
    return value;
  }
};

TEST_F(DirDialogTest, ShowsTheChosenPairWithCaptionAndFocus) {
  struct Case {
    int16_t forDecode;
    const char* caption;
    const char* input;
    const char* output;
  };
  const Case kCases[] = {
      {1, "Default Decoding Directories", "/mail/in", "/mail/out"},
      {0, "Default Encoding Directories", "/pics", "/b64"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Run(c.forDecode, {{DialogAction::kPress, IDCANCEL, ""}}), 1);
    ASSERT_FALSE(fake_->dialogs.empty());
    EXPECT_EQ(fake_->dialogs.back().captionAtStart, c.caption);
    EXPECT_EQ(Shown(IDC_INPUT_DIR), c.input) << c.caption;
    EXPECT_EQ(Shown(IDC_OUTPUT_DIR), c.output) << c.caption;
    ASSERT_NE(fake_->dialogs.back().focus, nullptr);
    EXPECT_EQ(fake_->dialogs.back().focus->controlId, IDC_INPUT_DIR);
  }
}

TEST_F(DirDialogTest, OkStoresBothFieldsOfItsPairExactlyAsTyped) {
  struct Case {
    int16_t forDecode;
    const char* inputKey;
    const char* outputKey;
    char* input;
    char* output;
  };
  const Case kCases[] = {
      {1, kDecodeInputDirKey, kDecodeOutputDirKey, app.decodeInputDir,
       app.decodeOutputDir},
      {0, kEncodeInputDirKey, kEncodeOutputDirKey, app.encodeInputDir,
       app.encodeOutputDir},
  };
  for (const Case& c : kCases) {
    // No trimming, no '/' added, no check that the directory exists.
    EXPECT_EQ(
        Run(c.forDecode, {{DialogAction::kSetText, IDC_INPUT_DIR, " /new in"},
                          {DialogAction::kSetText, IDC_OUTPUT_DIR, "rel/out/"},
                          {DialogAction::kPress, IDOK, ""}}),
        1);
    EXPECT_STREQ(c.input, " /new in") << c.inputKey;
    EXPECT_STREQ(c.output, "rel/out/") << c.outputKey;
    EXPECT_EQ(Stored(c.inputKey), " /new in");
    EXPECT_EQ(Stored(c.outputKey), "rel/out/");
  }
}

TEST_F(DirDialogTest, OkTouchesOnlyItsOwnPair) {
  Run(1, {{DialogAction::kSetText, IDC_INPUT_DIR, "/x"},
          {DialogAction::kPress, IDOK, ""}});
  EXPECT_STREQ(app.encodeInputDir, "/pics");
  EXPECT_STREQ(app.encodeOutputDir, "/b64");
  EXPECT_EQ(Stored(kEncodeInputDirKey), "(missing)");
  EXPECT_EQ(Stored(kEncodeOutputDirKey), "(missing)");
  EXPECT_EQ(Stored(kDecodeOutputDirKey), "/mail/out");  // shown, then stored
}

TEST_F(DirDialogTest, EmptyFieldsStoreEmptyValuesAndTheKeysStay) {
  Run(0, {{DialogAction::kSetText, IDC_INPUT_DIR, ""},
          {DialogAction::kSetText, IDC_OUTPUT_DIR, ""},
          {DialogAction::kPress, IDOK, ""}});
  EXPECT_STREQ(app.encodeInputDir, "");
  EXPECT_STREQ(app.encodeOutputDir, "");
  EXPECT_EQ(Stored(kEncodeInputDirKey), "");
  EXPECT_EQ(Stored(kEncodeOutputDirKey), "");
}

TEST_F(DirDialogTest, CancelAndCloseChangeNothing) {
  for (DialogAction::Kind end : {DialogAction::kPress, DialogAction::kClose}) {
    EXPECT_EQ(Run(1, {{DialogAction::kSetText, IDC_INPUT_DIR, "/typed"},
                      {end, IDCANCEL, ""}}),
              1);
    EXPECT_STREQ(app.decodeInputDir, "/mail/in");
    EXPECT_FALSE(Exists(IniPath())) << "nothing may be written";
  }
}

TEST_F(DirDialogTest, TypedFieldIsReadUpTo159Characters) {
  const std::string typed(200, 't');
  Run(1, {{DialogAction::kSetText, IDC_INPUT_DIR, typed},
          {DialogAction::kSetText, IDC_OUTPUT_DIR, typed.substr(0, 159)},
          {DialogAction::kPress, IDOK, ""}});
  EXPECT_EQ(std::string(app.decodeInputDir), typed.substr(0, 159));
  EXPECT_EQ(Stored(kDecodeInputDirKey), typed.substr(0, 159));
  EXPECT_EQ(std::string(app.decodeOutputDir), typed.substr(0, 159));
}

// Found checking the cut: 159 bytes could end inside a UTF-8 character, and
// half of it was stored in pelkor.ini, to be read back as garbage. The cut
// now keeps whole characters; bytes that are not UTF-8 are cut as before.
TEST_F(DirDialogTest, TypedFieldIsCutAtAWholeCharacter) {
  const struct {
    const char* label;
    std::string typed;
    std::string stored;
  } kCases[] = {
      {"two-byte character across the cut",
       std::string(158, 'a') + "\xC3\xA9/x", std::string(158, 'a')},
      {"three-byte character across the cut",
       std::string(157, 'a') + "\xE6\x97\xA5/x", std::string(157, 'a')},
      {"four-byte character across the cut",
       std::string(156, 'a') + "\xF0\x9F\x98\x80/x", std::string(156, 'a')},
      {"character ending at the cut", std::string(157, 'a') + "\xC3\xA9/x",
       std::string(157, 'a') + "\xC3\xA9"},
      {"Latin-1 byte just before the cut", std::string(158, 'a') + "\xE9tt",
       std::string(158, 'a') + "\xE9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Run(1, {{DialogAction::kSetText, IDC_INPUT_DIR, c.typed},
            {DialogAction::kPress, IDOK, ""}});
    EXPECT_EQ(std::string(app.decodeInputDir), c.stored);
    EXPECT_EQ(Stored(kDecodeInputDirKey), c.stored);
  }
}

// A remembered directory can be longer than the field's 159 characters (a
// deep current directory, or a hand-edited value of up to 164). Confirming
// it unchanged must store it whole: cutting it would name another place.
TEST_F(DirDialogTest, LongShownDirectoryIsStoredWholeUnlessEdited) {
  const std::string longDir = "/" + std::string(299, 'L');
  CopyText(app.decodeInputDir, kPathCapacity, longDir.c_str());
  CopyText(app.decodeOutputDir, kPathCapacity, longDir.c_str());
  Run(1, {{DialogAction::kSetText, IDC_OUTPUT_DIR, longDir + "/sub"},
          {DialogAction::kPress, IDOK, ""}});
  EXPECT_EQ(Shown(IDC_INPUT_DIR), longDir);
  EXPECT_EQ(std::string(app.decodeInputDir), longDir);
  EXPECT_EQ(Stored(kDecodeInputDirKey), longDir);
  // An edited field is typed text again, read up to the field's limit.
  EXPECT_EQ(std::string(app.decodeOutputDir), longDir.substr(0, 159));
}

TEST(AboutBoxTest, OkOrCancelEndItWithOne) {
  for (int button : {IDOK, IDCANCEL}) {
    fake::FakeBackend& fake = fake::InstallFakeBackend();
    fake.ScriptDialog({{DialogAction::kPress, button, ""}});
    EXPECT_EQ(
        DialogBox(GetProgramInstance(), kAboutBoxTemplate, nullptr, ABOUT), 1);
    ASSERT_EQ(fake.dialogs.size(), 1u);
    EXPECT_EQ(fake.dialogs[0].templateName, kAboutBoxTemplate);
    EXPECT_EQ(fake.unscriptedDialogs, 0);
  }
}

}  // namespace
