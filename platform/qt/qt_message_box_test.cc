// Message boxes on Qt's offscreen platform: caption and text shown as they
// are, and the answer of the button pressed.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "platform/qt/qt_test_support.h"
#include "platform/windows_api.h"

namespace {

// Answers the message box that is up by clicking button.
void AnswerMessageBox(QMessageBox::StandardButton button, QString* text,
                      QString* caption) {
  // Must be queued before MessageBox is called, since that call blocks until a button is pressed.
  // The capture copies the pointers, so the caller's strings have to outlive the box.
  WhenIdle([=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    *text = box->text();
    *caption = box->windowTitle();
    // button() gives null when the box lacks that button, so asking for one outside its type fails
    // here.
    ASSERT_NE(box->button(button), nullptr);
    box->button(button)->click();
  });
}

TEST_F(QtBackendTest, MessageBoxAnswersOkOrCancel) {
  QString text, caption;
  AnswerMessageBox(QMessageBox::Cancel, &text, &caption);
  EXPECT_EQ(MessageBox(nullptr, "Unable to Open Input File", "/tmp/<b>x</b>",
                       MB_OKCANCEL),
            IDCANCEL);
  EXPECT_EQ(text, "Unable to Open Input File");
  // The tags come back literally, so the caption wasn't taken as markup.
  EXPECT_EQ(caption, "/tmp/<b>x</b>");
  AnswerMessageBox(QMessageBox::Ok, &text, &caption);
  EXPECT_EQ(MessageBox(nullptr, "No Data to Decode", "Error", MB_OKCANCEL),
            IDOK);
  // Escape goes to the button ShowMessageBox set as the escape button, Cancel for this type.
  WhenIdle([] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OKCANCEL), IDCANCEL);
}

TEST_F(QtBackendTest, MessageBoxAsksYesOrNo) {
  QString text, caption;
  WhenIdle([] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Yes and No only, Yes the default.
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // The default button is the one Return presses, which the key test further down relies on.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(MessageBox(nullptr, "Read them now?", "a.eml", MB_YESNO), IDYES);
  AnswerMessageBox(QMessageBox::No, &text, &caption);
  EXPECT_EQ(MessageBox(nullptr, "Read them now?", "/tmp/a.eml", MB_YESNO),
            IDNO);
  EXPECT_EQ(text, "Read them now?");
  EXPECT_EQ(caption, "/tmp/a.eml");
  // This type has no Cancel, so Escape has to land on No and give IDNO.
  WhenIdle([] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_YESNO), IDNO);
  // Return is sent to the box itself, not to a button, so IDYES comes from the default button.
  WhenIdle([] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_YESNO), IDYES);
  // Closed by a stop signal, as CancelOpenDialogs closes it: No.
  WhenIdle([] {
    // reject() ends the box with no button clicked, so clickedButton() is null and ShowMessageBox
    // derives the answer from the escape button: No gives IDNO, where an OK and Cancel box would
    // give IDCANCEL.
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    box->reject();
  });
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_YESNO), IDNO);
}

}  // namespace
