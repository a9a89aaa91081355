// The program's own code on the Qt backend: the main window that StartUp
// makes with WNDPROC, the Directories dialog opened from its menu with
// DirDialogProc and the settings file it writes, and files dropped on the
// window from a file manager, encoded and decoded to the end.
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_test_support.h"
#include "platform/qt/qt_window.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "resources/dialog_templates.h"
#include "resources/menu_resource.h"
#include "shell/win_main.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

// Runs action on the modal widget of kind T once the program waits in it;
// until then looks again each time Qt's event loop runs. A widget that never
// comes fails the test instead of hanging it.
template <typename T>
void WhenShown(std::function<void(T*)> action, int triesLeft = 10000) {
  WhenIdle([action, triesLeft] {
    if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
      action(widget);
    } else if (triesLeft > 0) {
      WhenShown<T>(action, triesLeft - 1);
    } else {
      ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
    }
  });
}

// The template dialog that is open, or nullptr.
HWND OpenDialog() {
  for (HWND window : LiveWindows()) {
    if (window->kind == WindowKind::kDialog) return window;
  }
  return nullptr;
}

QLineEdit* Edit(HWND dialog, int id) {
  return qobject_cast<QLineEdit*>(ControlOf(GetDlgItem(dialog, id)));
}

// bytes as the encoder writes a body: Base64 in lines of 72, CR LF ends.
std::string Base64Lines(const std::string& bytes, int width) {
  const QByteArray body =
      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
  std::string text;
  for (qsizetype i = 0; i < body.size(); i += width) {
    text += body.mid(i, width).toStdString() + "\r\n";
  }
  return text;
}

// n bytes that are not all alike.
std::string SomeBytes(size_t n, uint32_t seed) {
  std::string bytes(n, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 16);
  }
  return bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// A fresh run of the program for each test: a zeroed AppState, the Qt
// backend with no windows, a temporary folder as the current directory and
// a settings folder of its own ($XDG_CONFIG_HOME inside that folder).
class ProgramTest : public QtBackendTest {
 protected:
  void SetUp() override {
    QtBackendTest::SetUp();
    ResetAppState();
    std::string pattern = testing::TempDir() + "pelkor_qt_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = std::filesystem::canonical(pattern).string();
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    SetSettingsFolder(nullptr);
  }

  void TearDown() override {
    StreamClose(&app.decodeInput);
    StreamClose(&app.decodeOutput);
    StreamClose(&app.encodeInput);
    StreamClose(&app.encodeOutput);
    QtBackendTest::TearDown();
    ResetAppState();
    std::filesystem::current_path(oldCwd_);
    if (oldConfig_) {
      setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    std::filesystem::create_directories(
        std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string IniPath() const { return Path("config/pelkor/pelkor.ini"); }
  void WriteIni(const std::string& text) {
    WriteFile("config/pelkor/pelkor.ini", text);
  }

  // The program's start-up with nothing on the command line: the main window
  // of class B64WIN with WNDPROC, shown, taking drops, the settings read.
  void StartProgram() {
    ASSERT_EQ(StartUp(GetProgramInstance(), nullptr, "", SW_SHOWNORMAL), 1);
    ASSERT_NE(app.mainWindow, nullptr);
    frame_ = FrameOf(app.mainWindow);
    ASSERT_NE(frame_, nullptr);
    DeliverAll();
  }

  // The menu bar's action for command id.
  QAction* MenuCommand(UINT id) const {
    for (const MenuAction& item : frame_->actions) {
      if (item.menu->items[item.index].id == id) return item.action;
    }
    return nullptr;
  }

  std::string dir_;
  WindowFrame* frame_ = nullptr;

 private:
  std::filesystem::path oldCwd_;
  std::optional<std::string> oldConfig_;
};

// The settings file before each Directories dialog, and what the dialog's
// pair holds in it.
const char kIniBefore[] =
    "[Options]\n"
    "autodecode=0\n"
    "[Directories]\n"
    "dinputdir=/old/mail\n"
    "doutputdir=/old/saved\n"
    "einputdir=/old/files\n"
    "eoutputdir=/old/sent\n";

TEST_F(ProgramTest, DirectoriesDialogStoresTheTypedTextOnlyOnOk) {
  enum Ending { kOkButton, kCancelButton, kEscape };
  struct Row {
    const char* label;
    UINT command;
    const char* title;
    const char* shownInput;
    const char* shownOutput;
    const char* inputKey;
    const char* outputKey;
    Ending ending;
  };
  const Row rows[] = {
      {"decoding, OK", IDM_DIRS_DECODING, "Default Decoding Directories",
       "/old/mail", "/old/saved", "dinputdir", "doutputdir", kOkButton},
      {"decoding, Cancel", IDM_DIRS_DECODING, "Default Decoding Directories",
       "/old/mail", "/old/saved", "dinputdir", "doutputdir", kCancelButton},
      {"decoding, Escape", IDM_DIRS_DECODING, "Default Decoding Directories",
       "/old/mail", "/old/saved", "dinputdir", "doutputdir", kEscape},
      {"encoding, OK", IDM_DIRS_ENCODING, "Default Encoding Directories",
       "/old/files", "/old/sent", "einputdir", "eoutputdir", kOkButton},
      {"encoding, Cancel", IDM_DIRS_ENCODING, "Default Encoding Directories",
       "/old/files", "/old/sent", "einputdir", "eoutputdir", kCancelButton},
      {"encoding, Escape", IDM_DIRS_ENCODING, "Default Encoding Directories",
       "/old/files", "/old/sent", "einputdir", "eoutputdir", kEscape},
  };
  const std::string typedInput = "/home/user/Mail in";
  const std::string typedOutput = "~/saved attachments";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    QtBackendTest::SetUp();
    ResetAppState();
    WriteIni(kIniBefore);
    StartProgram();
    QAction* action = MenuCommand(row.command);
    ASSERT_NE(action, nullptr);
    bool shown = false;
    WhenShown<QDialog>([&](QDialog* widget) {
      shown = true;
      HWND dialog = OpenDialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(DialogOf(dialog), widget);
      EXPECT_EQ(widget->windowTitle(), row.title);
      QLineEdit* input = Edit(dialog, IDC_INPUT_DIR);
      QLineEdit* output = Edit(dialog, IDC_OUTPUT_DIR);
      ASSERT_NE(input, nullptr);
      ASSERT_NE(output, nullptr);
      EXPECT_EQ(input->text(), row.shownInput);
      EXPECT_EQ(output->text(), row.shownOutput);
      EXPECT_EQ(widget->focusWidget(), input);
      // The user replaces both fields, going from one to the next with Tab.
      QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(input, QString::fromStdString(typedInput));
      QTest::keyClick(input, Qt::Key_Tab);
      EXPECT_EQ(widget->focusWidget(), output);
      QTest::keyClick(output, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(output, QString::fromStdString(typedOutput));
      switch (row.ending) {
        case kOkButton:
          qobject_cast<QPushButton*>(ControlOf(GetDlgItem(dialog, IDOK)))
              ->click();
          break;
        case kCancelButton:
          qobject_cast<QPushButton*>(ControlOf(GetDlgItem(dialog, IDCANCEL)))
              ->click();
          break;
        case kEscape:
          QTest::keyClick(output, Qt::Key_Escape);
          break;
      }
    });
    action->trigger();
    DeliverAll();
    EXPECT_TRUE(shown);
    EXPECT_EQ(OpenDialog(), nullptr) << "the dialog has ended";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const bool forDecode = row.command == IDM_DIRS_DECODING;
    const char* input = forDecode ? app.decodeInputDir : app.encodeInputDir;
    const char* output = forDecode ? app.decodeOutputDir : app.encodeOutputDir;
    std::string expected = kIniBefore;
    if (row.ending == kOkButton) {
      // Both keys of the pair, in place, with the text as typed.
      const auto replace = [&expected](const std::string& key,
                                       const std::string& old,
                                       const std::string& value) {
        const std::string line = key + "=" + old + "\n";
        const size_t at = expected.find(line);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, line.size(), key + "=" + value + "\n");
      };
      replace(row.inputKey, row.shownInput, typedInput);
      replace(row.outputKey, row.shownOutput, typedOutput);
      EXPECT_EQ(input, typedInput);
      EXPECT_EQ(output, typedOutput);
    } else {
      EXPECT_STREQ(input, row.shownInput);
      EXPECT_STREQ(output, row.shownOutput);
    }
    EXPECT_EQ(ReadFile(IniPath()), expected);
    // The other pair is never touched.
    EXPECT_STREQ(forDecode ? app.encodeInputDir : app.decodeInputDir,
                 forDecode ? "/old/files" : "/old/mail");
    EXPECT_TRUE(IsWindow(app.mainWindow)) << "the program goes on";
  }
}

// Sends a file manager's drag of data over the window, then its drop.
void DropOn(QWidget* target, const QMimeData* data) {
  const QPoint where(150, 40);
  QDragEnterEvent enter(where, Qt::CopyAction | Qt::MoveAction, data,
                        Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(where), Qt::CopyAction | Qt::MoveAction, data,
                  Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  ASSERT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
}

// The last item of the Options menu, MIME Structure: checked when the menu
// opens while the setting is 1, and each choice of it turns the option over
// and writes `mimestructure` at once, keeping the rest of the file.
TEST_F(ProgramTest, MimeStructureItemFollowsTheSettingAndWritesIt) {
  WriteIni("[Options]\nautodecode=1\nmimestructure=1\n");
  StartProgram();
  QMenu* options = nullptr;
  for (QAction* bar : frame_->menuBar()->actions()) {
    if (bar->text() == "&Options") options = bar->menu();
  }
  ASSERT_NE(options, nullptr);
  QAction* mime = MenuCommand(IDM_MIME_STRUCTURE);
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(options->actions().last(), mime);
  EXPECT_EQ(mime->text(), "&MIME Structure");
  for (const char* written : {"0", "1", "0"}) {
    SCOPED_TRACE(written);
    const bool on = app.mimeStructure == 1;
    options->popup(QPoint(0, 0));
    EXPECT_EQ(mime->isChecked(), on);
    options->hide();
    mime->trigger();
    DeliverAll();
    EXPECT_EQ(app.mimeStructure, on ? 0 : 1);
    EXPECT_EQ(ReadFile(IniPath()), std::string("[Options]\nautodecode=1\n"
                                               "mimestructure=") +
                                       written + "\n");
  }
  options->popup(QPoint(0, 0));
  EXPECT_FALSE(mime->isChecked());
  options->hide();
}

TEST_F(ProgramTest, DroppedFilesAreEncodedAndDecodedToTheEnd) {
  // A picture to encode, under a name that the uri-list percent-encodes,
  // and a saved mail whose Base64 attachment follows a text part.
  const std::string picture = SomeBytes(40000, 7);
  const std::string attachment = SomeBytes(3000, 11);
  const std::string picturePath = WriteFile("in/Holiday Photo.jpg", picture);
  const std::string mail =
      "From: Sender <sender@example.org>\r\n"
      "Subject: the notes\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"=_part_7\"\r\n"
      "\r\n"
      "--=_part_7\r\n"
      "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
      "\r\n"
      "The notes are attached.\r\n"
      "\r\n"
      "--=_part_7\r\n"
      "Content-Type: application/zip; name=\"notes.zip\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"notes.zip\"\r\n"
      "\r\n" +
      Base64Lines(attachment, 76) +
      "\r\n"
      "--=_part_7--\r\n";
  const std::string mailPath = WriteFile("in/letter.txt", mail);
  std::filesystem::create_directories(Path("encoded"));
  std::filesystem::create_directories(Path("decoded"));
  WriteIni("[Options]\nautodecode=1\n[Directories]\ndoutputdir=" +
           Path("decoded") + "\neoutputdir=" + Path("encoded") + "\n");
  StartProgram();

  // The encoder asks where to put its output: the user takes what the
  // "Encode As" dialog proposes.
  bool asked = false;
  WhenShown<QFileDialog>([&](QFileDialog* box) {
    asked = true;
    EXPECT_EQ(box->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(QDir(box->directory()).absolutePath(),
              QString::fromStdString(Path("encoded")));
    auto* name = box->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Holiday Photo.B64");
    box->findChild<QDialogButtonBox*>("buttonBox")
        ->button(QDialogButtonBox::Save)
        ->click();
  });
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(picturePath)),
                QUrl::fromLocalFile(QString::fromStdString(mailPath))});
  ASSERT_TRUE(data.data("text/uri-list").contains("Holiday%20Photo.jpg"));
  DropOn(frame_, &data);
  DeliverAll();
  EXPECT_TRUE(asked);

  const std::string header =
      "Mime-Version: 1.0\r\n"
      "Content-Type: application/octet-stream; name=\"holiday photo.jpg\"\r\n"
      "Content-Transfer-Encoding: Base64\r\n"
      "Content-Disposition: attachment; filename=\"holiday photo.jpg\"\r\n"
      "\r\n";
  EXPECT_EQ(ReadFile(Path("encoded/Holiday Photo.B64")),
            header + Base64Lines(picture, 72));
  EXPECT_EQ(ReadFile(Path("decoded/notes.zip")), attachment);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("decoded")),
                          std::filesystem::directory_iterator()),
            1)
      << "one attachment, one file";
  // Both sessions are over: the title is back and the bar is empty.
  EXPECT_EQ(frame_->windowTitle(), "Pelkor");
  EXPECT_EQ(app.sessionDone, 1);
  const QImage client = frame_->client->grab().toImage();
  EXPECT_EQ(client.pixel(0, 25), qRgb(0, 0, 0));
  for (int x = 2; x < 297; ++x) {
    ASSERT_NE(client.pixel(x, 25), qRgb(0, 0, 0)) << "column " << x;
  }
}

// A saved mail whose one attachment follows a text part longer than the
// default mode looks ahead: "No Data to Decode", then the offer of MIME
// mode, in a Yes and No box with those words; Yes saves the attachment.
TEST_F(ProgramTest, NoDataOffersMimeModeAndYesReadsTheMessage) {
  std::string mail =
      "From: a@example.org\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
      "--XX\r\nContent-Type: text/plain\r\n\r\n";
  for (int i = 0; i < 100; ++i) mail += "A line of the letter.\r\n";
  mail +=
      "--XX\r\nContent-Type: application/octet-stream; name=\"late.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nbGF0ZQo=\r\n--XX--\r\n";
  const std::string path = WriteFile("in/late.txt", mail);
  std::filesystem::create_directories(Path("out"));
  WriteIni("[Options]\nautodecode=1\n[Directories]\ndoutputdir=" + Path("out") +
           "\n");
  StartProgram();
  const QString question =
      "This message holds 1 attachment in its MIME structure. Read it now?";
  std::vector<QString> texts;
  bool yesAndNo = false;
  // Each box answered once it is the one up.
  std::function<void(int)> answer = [&](int triesLeft) {
    WhenIdle([&, triesLeft] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      const size_t seen = texts.size();
      if (box != nullptr && box->isVisible() &&
          box->text() == (seen == 0 ? "No Data to Decode" : question)) {
        texts.push_back(box->text());
        EXPECT_EQ(box->windowTitle(), QString::fromStdString(path));
        if (seen == 0) {
          box->button(QMessageBox::Ok)->click();
          answer(10000);
          return;
        }
        yesAndNo =
            box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
        box->button(QMessageBox::Yes)->click();
        return;
      }
      if (triesLeft > 0) {
        answer(triesLeft - 1);
      } else {
        ADD_FAILURE() << "box " << seen << " never came";
      }
    });
  };
  answer(10000);
  RunCommandLineFile(path.c_str());
  DeliverAll();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(yesAndNo);
  EXPECT_EQ(ReadFile(Path("out/late.bin")), "late\n");
  EXPECT_EQ(app.mimeStructure, 0) << "the option stays as it is";
  EXPECT_EQ(frame_->windowTitle(), "Pelkor");
}

}  // namespace
