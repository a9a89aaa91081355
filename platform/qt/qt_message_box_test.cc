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
  WhenIdle([=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    *text = box->text();
    *caption = box->windowTitle();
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
  EXPECT_EQ(caption, "/tmp/<b>x</b>");
  AnswerMessageBox(QMessageBox::Ok, &text, &caption);
  EXPECT_EQ(MessageBox(nullptr, "No Data to Decode", "Error", MB_OKCANCEL),
            IDOK);
  WhenIdle([] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OKCANCEL), IDCANCEL);
}

}  // namespace
