// The open and save dialogs on QFileDialog (Qt's own widget, the same on
// every desktop and without a display server's portal): filters, the
// preselected filter, folder and proposed name, title and the OFN_ checks.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <cstring>
#include <vector>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_window.h"
#include "util/text.h"

namespace {

QString FileText(const char* text) { return QFile::decodeName(text); }

// One pair of the record's filter list as a Qt name filter,
// "Description (pattern)", and the description alone, which is what the
// dialog shows and reports as the chosen filter.
struct FileFilter {
  QString nameFilter;
  QString description;
};

// The double-NUL list of description and pattern pairs. A classic list
// separates patterns with ';', Qt with blanks.
std::vector<FileFilter> FileFilters(const char* list) {
  std::vector<FileFilter> filters;
  if (list == nullptr) return filters;
  while (list[0] != '\0') {
    const char* pattern = list + std::strlen(list) + 1;
    if (pattern[0] == '\0') break;  // a description without its pattern
    QString patterns = QString::fromLocal8Bit(pattern);
    patterns.replace(';', ' ');
    const QString description = QString::fromLocal8Bit(list);
    filters.push_back(
        {description + " (" + patterns.simplified() + ")", description});
    list = pattern + std::strlen(pattern) + 1;
  }
  return filters;
}

// The 1-based number of the filter the dialog shows, 0 when none.
DWORD FileChosenFilter(const std::vector<FileFilter>& filters,
                       const QString& shown) {
  for (size_t i = 0; i < filters.size(); ++i) {
    if (shown == filters[i].nameFilter || shown == filters[i].description) {
      return static_cast<DWORD>(i + 1);
    }
  }
  return 0;
}

class FileDialogBox : public QFileDialog {
 public:
  FileDialogBox(QWidget* owner, const OPENFILENAME& record)
      : QFileDialog(owner), record_(record) {}

  // Refuses, with the dialog still open, a folder that must exist and does
  // not, and a path the program's buffer cannot hold (it is never cut).
  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return QFileDialog::accept();
    const QFileInfo file(chosen.first());
    if ((record_.Flags & OFN_PATHMUSTEXIST) && !file.dir().exists()) {
      Refuse(tr("The folder %1 does not exist.")
                 .arg(QDir::toNativeSeparators(file.path())));
      return;
    }
    if (!file.isDir() && QFile::encodeName(file.absoluteFilePath()).size() + 1 >
                             static_cast<qsizetype>(record_.nMaxFile)) {
      Refuse(tr("The path %1 is too long.").arg(file.absoluteFilePath()));
      return;
    }
    QFileDialog::accept();
  }

 private:
  void Refuse(const QString& why) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), why, QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  const OPENFILENAME& record_;
};

QWidget* FileDialogOwner(HWND owner) {
  HWND live = LiveWindow(owner);
  if (live == nullptr) return nullptr;
  if (WindowFrame* frame = FrameOf(live)) return frame;
  return DialogOf(live);
}

// The file buffer may hold nothing, a bare name or a full path; a path's
// folder is where the dialog opens.
void FileProposeName(QFileDialog& box, const OPENFILENAME& record) {
  QString folder = record.lpstrInitialDir != nullptr
                       ? FileText(record.lpstrInitialDir)
                       : QString();
  QString name;
  if (record.lpstrFile != nullptr && record.lpstrFile[0] != '\0') {
    const QString proposed = FileText(record.lpstrFile);
    const qsizetype slash = proposed.lastIndexOf('/');
    if (slash >= 0) {
      folder = slash == 0 ? QStringLiteral("/") : proposed.left(slash);
      name = proposed.mid(slash + 1);
    } else {
      name = proposed;
    }
  }
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = QDir::currentPath();
  }
  box.setDirectory(folder);
  if (!name.isEmpty()) box.selectFile(name);
}

// Copies path into the record's buffers. 0 when it does not fit.
BOOL FileReturnPath(OPENFILENAME* record, const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  if (record->lpstrFile == nullptr || bytes.isEmpty() ||
      bytes.size() + 1 > static_cast<qsizetype>(record->nMaxFile)) {
    return FALSE;
  }
  CopyText(record->lpstrFile, static_cast<int>(record->nMaxFile),
           bytes.constData());
  const qsizetype slash = bytes.lastIndexOf('/');
  const qsizetype dot = bytes.lastIndexOf('.');
  record->nFileOffset = static_cast<WORD>(slash + 1);
  record->nFileExtension = static_cast<WORD>(dot > slash ? dot + 1 : 0);
  if (record->lpstrFileTitle != nullptr && record->nMaxFileTitle > 0) {
    CopyText(record->lpstrFileTitle, static_cast<int>(record->nMaxFileTitle),
             bytes.constData() + slash + 1);
  }
  return TRUE;
}

}  // namespace

BOOL QtBackend::ShowFileDialog(OPENFILENAME* dialog, bool save) {
  FileDialogBox box(FileDialogOwner(dialog->hwndOwner), *dialog);
  box.setOption(QFileDialog::DontUseNativeDialog);
  // The classic dialog lists the descriptions only; ours carry their pattern
  // in the text already.
  box.setOption(QFileDialog::HideNameFilterDetails);
  box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  box.setFileMode((dialog->Flags & OFN_FILEMUSTEXIST)
                      ? QFileDialog::ExistingFile
                      : QFileDialog::AnyFile);
  if (save && !(dialog->Flags & OFN_OVERWRITEPROMPT)) {
    box.setOption(QFileDialog::DontConfirmOverwrite);
  }
  box.setWindowTitle(dialog->lpstrTitle != nullptr
                         ? FileText(dialog->lpstrTitle)
                         : QString(save ? "Save As" : "Open"));
  if (dialog->lpstrDefExt != nullptr) {
    box.setDefaultSuffix(FileText(dialog->lpstrDefExt));
  }
  const std::vector<FileFilter> filters = FileFilters(dialog->lpstrFilter);
  if (!filters.empty()) {
    QStringList nameFilters;
    for (const FileFilter& filter : filters) nameFilters << filter.nameFilter;
    box.setNameFilters(nameFilters);
    const DWORD index = dialog->nFilterIndex;
    box.selectNameFilter(
        nameFilters[index >= 1 && index <= filters.size() ? index - 1 : 0]);
  }
  FileProposeName(box, *dialog);
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) {
    return FALSE;
  }
  if (const DWORD chosen =
          FileChosenFilter(filters, box.selectedNameFilter())) {
    dialog->nFilterIndex = chosen;
  }
  return FileReturnPath(dialog, box.selectedFiles().first());
}
