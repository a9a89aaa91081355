// The open and save dialogs on Qt's offscreen platform: what the record asks
// for is what the dialog shows, and the chosen path comes back whole or not
// at all.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/qt_test_support.h"
#include "platform/windows_api.h"

namespace {

// The filter list of the Decode File dialog, as the program builds it.
const char kFilters[] =
    "Base64 Encoded Files(*.B64)\0*.b64\0Text Files(*.TXT)\0*.txt\0"
    "All Files(*.*)\0*.*\0";

// Each test adjusts record_ and file_, calls Run with an action for the open dialog, then checks
// the returned BOOL and what the call left in file_. The call blocks while the dialog is up, so
// all user input has to be queued beforehand.
class FileDialogTest : public QtBackendTest {
 protected:
  void SetUp() override {
    QtBackendTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    dir_ = QFile::encodeName(folder_.path()).toStdString();
    // Clears every field, so whatever a test doesn't set is zero or null.
    record_ = OPENFILENAME{};
    record_.lpstrFilter = kFilters;
    // Filter numbers count from 1, so this picks the Base64 entry.
    record_.nFilterIndex = 1;
    file_[0] = '\0';
    // The record holds bare pointers to file_ and dir_; both are members, so they stay valid
    // through every Run of the test.
    record_.lpstrFile = file_;
    record_.nMaxFile = sizeof file_;
    record_.lpstrInitialDir = dir_.c_str();
    record_.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  }

  void MakeFile(const char* name) {
    QFile file(folder_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  // Shows the dialog; user acts on it once it is up.
  BOOL Run(bool save, std::function<void(QFileDialog*)> user) {
    // Queued before the call below, which returns only when the dialog has ended. The lambda keeps
    // its own copy of user.
    WhenIdle([user] {
      auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      user(box);
    });
    return save ? GetSaveFileName(&record_) : GetOpenFileName(&record_);
  }

  // Chooses name as a user typing it and pressing the dialog's button;
  // a message box that comes up on the way is answered with answer, and
  // *asked tells whether one did.
  static void Choose(QFileDialog* box, const QString& name,
                     QMessageBox::StandardButton answer,
                     std::shared_ptr<bool> asked) {
    // Queued before the button is clicked, because a message box raised by that click runs its own
    // event loop inside click(), and only a waiting callback can answer it. The shared pointer
    // keeps the flag alive however late the callback runs.
    WhenIdle([answer, asked] {
      auto* message =
          qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // With no message box up, the active modal widget is the file dialog or nothing, the cast
      // gives null, and *asked stays false.
      if (message == nullptr) return;
      *asked = true;
      message->button(answer)->click();
    });
    box->findChild<QLineEdit*>("fileNameEdit")->setText(name);
    auto* buttons = box->findChild<QDialogButtonBox*>("buttonBox");
    // The accepting button depends on the mode: a saving dialog has Save, an opening one has Open.
    buttons
        ->button(box->acceptMode() == QFileDialog::AcceptSave
                     ? QDialogButtonBox::Save
                     : QDialogButtonBox::Open)
        ->click();
    // Gives the queued callback its turn if no message box ran it, so it isn't left over for a
    // later dialog.
    QCoreApplication::processEvents();
    // An accepted dialog is already hidden. One still visible would keep Run blocked, so rejecting
    // it lets Run return FALSE.
    if (box->isVisible()) box->reject();  // refused: the user gives up
  }

  QTemporaryDir folder_;
  std::string dir_;
  OPENFILENAME record_;
  char file_[256];
};

TEST_F(FileDialogTest, ShowsFiltersFolderAndDefaultTitle) {
  struct Row {
    DWORD index;
    int shown;  // 0-based filter shown
  };
  // The index is 1-based and the expected position 0-based: 2 gives shown[1], the text filter. 0
  // and 4 lie outside the three filters and fall back to the first.
  const Row rows[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    record_.nFilterIndex = row.index;
    EXPECT_FALSE(Run(false, [&row, this](QFileDialog* box) {
      EXPECT_EQ(box->windowTitle(), "Open");
      EXPECT_EQ(box->fileMode(), QFileDialog::ExistingFile);
      EXPECT_EQ(box->acceptMode(), QFileDialog::AcceptOpen);
      EXPECT_EQ(
          box->nameFilters(),
          QStringList({"Base64 Encoded Files(*.B64) (*.b64)",
                       "Text Files(*.TXT) (*.txt)", "All Files(*.*) (*.*)"}));
      // The dialog shows the descriptions, which carry their patterns.
      const QStringList shown = {"Base64 Encoded Files(*.B64)",
                                 "Text Files(*.TXT)", "All Files(*.*)"};
      EXPECT_EQ(box->selectedNameFilter(), shown[row.shown]);
      EXPECT_EQ(box->directory().absolutePath(), folder_.path());
      box->reject();
    }));
    EXPECT_STREQ(file_, "") << "a cancelled dialog leaves the buffer";
  }
}

TEST_F(FileDialogTest, ChosenFileComesBackAsAFullPath) {
  MakeFile("LETTER.B64");
  record_.nFilterIndex = 1;
  auto asked = std::make_shared<bool>(false);
  ASSERT_TRUE(Run(false, [asked](QFileDialog* box) {
    Choose(box, "LETTER.B64", QMessageBox::Ok, asked);
  }));
  EXPECT_EQ(std::string(file_), dir_ + "/LETTER.B64");
  // nFileOffset is the index in file_ where the bare name starts, here dir_.size() + 1, just past
  // the slash.
  EXPECT_EQ(file_ + record_.nFileOffset, std::string("LETTER.B64"));
  EXPECT_FALSE(*asked);
  EXPECT_EQ(record_.nFilterIndex, 1u);
}

TEST_F(FileDialogTest, ProposedPathOpensInItsFolderWithItsName) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("out"));
  const std::string proposed = dir_ + "/out/photo.B64";
  // file_ works both ways: the proposed path goes in, and the chosen path replaces it.
  std::snprintf(file_, sizeof file_, "%s", proposed.c_str());
  // Deliberately another folder than the proposed one, so the directory check below shows that the
  // path in file_ wins over lpstrInitialDir.
  record_.lpstrInitialDir = "/";
  record_.lpstrTitle = "Encode As";
  record_.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  auto asked = std::make_shared<bool>(false);
  ASSERT_TRUE(Run(true, [this, asked](QFileDialog* box) {
    EXPECT_EQ(box->windowTitle(), "Encode As");
    EXPECT_EQ(box->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(box->directory().absolutePath(), folder_.filePath("out"));
    EXPECT_EQ(box->findChild<QLineEdit*>("fileNameEdit")->text(), "photo.B64");
    Choose(box, "photo.B64", QMessageBox::Ok, asked);
  }));
  EXPECT_EQ(std::string(file_), proposed);
  EXPECT_FALSE(*asked) << "nothing to replace";
}

TEST_F(FileDialogTest, ReplacingAFileAsksOnlyWithOverwritePrompt) {
  MakeFile("photo.B64");
  struct Row {
    DWORD flags;
    QMessageBox::StandardButton answer;
    bool asked;
    BOOL chosen;
  };
  // Answering No leaves the file dialog open, and Choose then rejects it, hence FALSE. Without the
  // flag no question comes, so the answer in the last row goes unused.
  const Row rows[] = {
      {OFN_OVERWRITEPROMPT, QMessageBox::Yes, true, TRUE},
      {OFN_OVERWRITEPROMPT, QMessageBox::No, true, FALSE},
      {0, QMessageBox::Yes, false, TRUE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    SCOPED_TRACE(row.answer);
    // An earlier accepted row leaves its path here, which would otherwise become the next row's
    // proposal.
    file_[0] = '\0';
    record_.Flags = row.flags;
    auto asked = std::make_shared<bool>(false);
    EXPECT_EQ(Run(true,
                  [&row, asked](QFileDialog* box) {
                    Choose(box, "photo.B64", row.answer, asked);
                  }),
              row.chosen);
    EXPECT_EQ(*asked, row.asked);
  }
}

TEST_F(FileDialogTest, RefusesAMissingFolderAndAPathTooLong) {
  struct Row {
    const char* label;
    DWORD flags;
    DWORD maxFile;
    std::string name;
    BOOL chosen;
  };
  // nMaxFile counts the terminating null. If dir_ has 20 bytes, "/x.b64" makes the path 26 and the
  // buffer needs 27: dir_.size() + 1 + 5 is 26 and is refused, dir_.size() + 1 + 6 is 27 and fits.
  const Row rows[] = {
      {"missing folder", OFN_PATHMUSTEXIST, 256, dir_ + "/missing/x.b64",
       FALSE},
      {"missing folder allowed", 0, 256, dir_ + "/missing/x.b64", TRUE},
      {"path one byte too long", 0, static_cast<DWORD>(dir_.size() + 1 + 5),
       dir_ + "/x.b64", FALSE},
      {"path just fits", 0, static_cast<DWORD>(dir_.size() + 1 + 6),
       dir_ + "/x.b64", TRUE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A marker that shows whether a refused dialog wrote to the buffer.
    std::snprintf(file_, sizeof file_, "keep");
    record_.Flags = row.flags;
    record_.nMaxFile = row.maxFile;
    auto asked = std::make_shared<bool>(false);
    EXPECT_EQ(Run(true,
                  [&row, asked](QFileDialog* box) {
                    Choose(box, QString::fromStdString(row.name),
                           QMessageBox::Ok, asked);
                  }),
              row.chosen);
    // In these rows a message box appears exactly when the choice is refused; Choose dismisses it
    // with OK.
    EXPECT_EQ(*asked, !row.chosen) << "a refusal says why";
    EXPECT_EQ(std::string(file_), row.chosen ? row.name : "keep")
        << "never cut";
  }
}

}  // namespace
