// Template dialogs on Qt's offscreen platform: the "DIR" and "AboutBox"
// templates in pixels, the controls' texts and focus, and typed text reaching
// the dialog procedure on OK but not on Cancel, Escape or the close button.
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "platform/qt/qt_test_support.h"
#include "platform/qt/qt_window.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "resources/dialog_templates.h"

namespace {

// The test procedure is a plain function and some idle callbacks capture nothing, so what they
// share lives at file scope. The dialog's record can still be read after RunDialog returns, though
// its widgets are gone by then.
HWND dialogShown = nullptr;  // the dialog, from its WM_INITDIALOG on
std::string typedInput;      // what the procedure read from 700 on OK
bool okSeen = false;

// Both differ from IDOK (1) and IDCANCEL (2), so a matching result can only be the value this
// procedure gave to EndDialog.
constexpr int kOkResult = 11;
constexpr int kCancelResult = 22;

BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      dialogShown = dialog;
      SetDlgItemText(dialog, IDC_INPUT_DIR, "/start");
      SetWindowText(dialog, "Default Decoding Directories");
      SetFocus(GetDlgItem(dialog, IDC_INPUT_DIR));
      return TRUE;
    case WM_COMMAND:
      // The frame and the buttons post the bare control id with nothing in the high word, so
      // wParam can be compared whole.
      if (wParam == static_cast<WPARAM>(IDOK)) {
        char text[160];
        // Reads the text back through the dialog API, not from the QLineEdit, so it holds the
        // typing only if textEdited carried it into the control's record.
        GetDlgItemText(dialog, IDC_INPUT_DIR, text, sizeof text);
        typedInput = text;
        okSeen = true;
        EndDialog(dialog, kOkResult);
        return TRUE;
      }
      // The Cancel button, Escape and the close button all arrive here as the same command;
      // typedInput stays as it was.
      if (wParam == static_cast<WPARAM>(IDCANCEL)) {
        EndDialog(dialog, kCancelResult);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Looks the control up in the dialog now showing, so it is for use inside a WhenIdle callback,
// once WM_INITDIALOG has set dialogShown.
QWidget* Control(int id) { return ControlOf(GetDlgItem(dialogShown, id)); }

class TemplateDialogTest : public QtBackendTest {
 protected:
  void SetUp() override {
    QtBackendTest::SetUp();
    dialogShown = nullptr;
    typedInput.clear();
    okSeen = false;
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = OwnerProc;
    // By the classic convention a class may give a system colour index plus one in place of a
    // brush; the one keeps index 0 apart from a null brush.
    windowClass.hbrBackground =
        reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = "OWNER";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    owner_ =
        CreateWindow("OWNER", "Pelkor", WS_CAPTION | WS_SYSMENU, 50, 50, 301,
                     94, nullptr, nullptr, GetProgramInstance(), nullptr);
    ShowWindow(owner_, SW_SHOWNORMAL);
  }

  // Blocks until the procedure calls EndDialog. Checks on the open dialog must therefore be queued
  // with WhenIdle beforehand, and that callback must finish by ending the dialog.
  int RunDialog(const char* name) {
    return DialogBox(GetProgramInstance(), name, owner_, TestDialogProc);
  }

  HWND owner_ = nullptr;
};

TEST_F(TemplateDialogTest, DirDialogLaysOutItsTemplateInPixels) {
  const DialogTemplate* source = FindDialogTemplate("DIR");
  ASSERT_NE(source, nullptr);
  WhenIdle([source, this] {
    QDialog* dialog = DialogOf(dialogShown);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), FrameOf(owner_));
    EXPECT_EQ(dialog->windowTitle(), "Default Decoding Directories");
    // A sane substitute for the 8-point classic dialog font.
    const DialogBaseUnits units = DialogUnitsOf(dialog->font());
    // The font is 8 * 96 / 72 = 10.67, so 11 pixels high. An alphabet 312 pixels wide, for
    // example, gives x = (312 / 26 + 1) / 2 = 6. The ranges leave room for whichever substitute
    // face is installed.
    EXPECT_GE(units.x, 5);
    EXPECT_LE(units.x, 8);
    EXPECT_GE(units.y, 11);
    EXPECT_LE(units.y, 18);
    // The expected size uses the same conversion as the backend, so this proves that the
    // template's numbers reach the widget, not that the rounding is right.
    EXPECT_EQ(dialog->size(),
              DialogPixels(units, 0, 0, source->width, source->height).size());
    for (int i = 0; i < source->controlCount; ++i) {
      const DialogControl& control = source->controls[i];
      SCOPED_TRACE(control.text);
      // The record keeps its controls in template order, so one index serves both lists.
      QWidget* widget = ControlOf(dialogShown->controls[i]);
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(widget->geometry(),
                DialogPixels(units, control.x, control.y, control.width,
                             control.height));
      EXPECT_TRUE(dialog->rect().contains(widget->geometry()));
    }
    EXPECT_EQ(static_cast<QLabel*>(dialogShown->controls[0]->native)->text(),
              "Input Directory:");
    EXPECT_EQ(static_cast<QLineEdit*>(Control(IDC_INPUT_DIR))->text(),
              "/start");
    EXPECT_EQ(dialog->focusWidget(), Control(IDC_INPUT_DIR));
    auto* ok = static_cast<QPushButton*>(Control(IDOK));
    EXPECT_TRUE(ok->isDefault());
    // QPushButton::text keeps the mnemonic mark.
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_FALSE(static_cast<QPushButton*>(Control(IDCANCEL))->isDefault());
    // Tab goes through the tab stops in template order, and round.
    for (int id : {IDC_OUTPUT_DIR, IDOK, IDCANCEL, IDC_INPUT_DIR}) {
      // The focus starts on the input field, which is why that id comes last in the list. The
      // target is fetched anew each turn because Tab has just moved it.
      QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(dialog->focusWidget(), Control(id)) << "tab to " << id;
    }
    // The click only posts WM_COMMAND; the dialog ends later, when its procedure handles the
    // message.
    static_cast<QPushButton*>(Control(IDCANCEL))->click();
  });
  EXPECT_EQ(RunDialog("DIR"), kCancelResult);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(dialogShown->native, nullptr) << "the dialog's widgets are gone";
}

TEST_F(TemplateDialogTest, TypedTextReachesTheProcedureOnlyOnOk) {
  enum Ending { kOkButton, kEnterInEdit, kCancelButton, kEscape, kCloseButton };
  struct Row {
    const char* label;
    Ending ending;
    bool stored;
  };
  const Row rows[] = {
      {"OK button", kOkButton, true},
      {"Enter in the edit field", kEnterInEdit, true},
      {"Cancel button", kCancelButton, false},
      {"Escape", kEscape, false},
      {"close button", kCloseButton, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Without this reset a Cancel row would still see the text and flag left by the OK rows before
    // it.
    typedInput.clear();
    okSeen = false;
    WhenIdle([&row] {
      auto* edit = static_cast<QLineEdit*>(Control(IDC_INPUT_DIR));
      ASSERT_NE(edit, nullptr);
      // Typing then replaces the "/start" set at WM_INITDIALOG instead of adding to it.
      edit->selectAll();
      // Real key events are needed: setText does not emit textEdited, so the control's record
      // would keep the old text.
      QTest::keyClicks(edit, "/home/user/mail");
      switch (row.ending) {
        case kOkButton:
          static_cast<QPushButton*>(Control(IDOK))->click();
          break;
        case kEnterInEdit:
          // The line edit passes Return on to the frame, which looks for the default button and
          // posts its id.
          QTest::keyClick(edit, Qt::Key_Return);
          break;
        case kCancelButton:
          static_cast<QPushButton*>(Control(IDCANCEL))->click();
          break;
        case kEscape:
          QTest::keyClick(edit, Qt::Key_Escape);
          break;
        case kCloseButton:
          // The frame ignores the close event and posts IDCANCEL, so the widget stays until the
          // procedure ends the dialog.
          DialogOf(dialogShown)->close();
          break;
      }
    });
    EXPECT_EQ(RunDialog("DIR"), row.stored ? kOkResult : kCancelResult);
    EXPECT_EQ(okSeen, row.stored);
    EXPECT_EQ(typedInput, row.stored ? "/home/user/mail" : "");
  }
}

TEST_F(TemplateDialogTest, EnterOnAFocusedButtonPressesThatButton) {
  WhenIdle([] {
    QWidget* cancel = Control(IDCANCEL);
    // OK is the default button, so a Return that reached the frame would end with kOkResult. A
    // push button in a QDialog is auto-default and takes the key itself.
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
  });
  EXPECT_EQ(RunDialog("DIR"), kCancelResult);
  EXPECT_FALSE(okSeen);
}

TEST_F(TemplateDialogTest, AboutBoxShowsItsIconAndTextsWhole) {
  WhenIdle([] {
    QDialog* dialog = DialogOf(dialogShown);
    ASSERT_NE(dialog, nullptr);
    int texts = 0;
    for (HWND control : dialogShown->controls) {
      auto* label = qobject_cast<QLabel*>(ControlOf(control));
      if (label == nullptr) continue;
      // Only the icon static has a pixmap. Its label shrinks to the picture, whatever size the
      // template gives.
      if (!label->pixmap().isNull()) {
        EXPECT_EQ(label->pixmap().size(), QSize(32, 32));
        EXPECT_EQ(label->size(), QSize(32, 32));
        continue;
      }
      ++texts;
      SCOPED_TRACE(label->text().toStdString());
      EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
      // Each line fits its control: nothing wraps out of sight.
      EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                label->width());
    }
    // Keeps the loop from passing without having checked the text labels.
    EXPECT_EQ(texts, 4);
    // Sent to the frame itself, so no focused control can take the key first.
    QTest::keyClick(dialog, Qt::Key_Return);  // the default button, OK
  });
  EXPECT_EQ(RunDialog("AboutBox"), kOkResult);
}

}  // namespace
