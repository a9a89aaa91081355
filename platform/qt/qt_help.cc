// The help window on Qt: WinHelp's help file is shown as the HTML page of
// the same name in a QTextBrowser, found beside the installed program or,
// in a build tree, in the sources.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "platform/qt/qt_backend.h"

namespace {

// The installed page, relative to the program in bin/.
constexpr char kHelpInstalledDir[] = "/../share/pelkor/help/";
constexpr QSize kHelpWindowSize(640, 520);

// "pelkor.hlp" -> "pelkor.html": only the bare name counts, so no folder of
// the caller's choosing is ever read.
QString HelpPageName(LPCSTR helpFile) {
  QString name = QFileInfo(QFile::decodeName(helpFile)).completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("pelkor");
  return name + ".html";
}

QString HelpFindPage(const QString& page) {
  const QString candidates[] = {
      QCoreApplication::applicationDirPath() + kHelpInstalledDir + page,
      QStringLiteral(PELKOR_HELP_SOURCE_DIR "/") + page,
  };
  for (const QString& path : candidates) {
    if (QFileInfo(path).isFile()) return QFileInfo(path).canonicalFilePath();
  }
  return QString();
}

}  // namespace

BOOL QtBackend::ShowHelp(LPCSTR helpFile, UINT command) {
  if (command == HELP_QUIT) {
    delete help_.data();
    return TRUE;
  }
  if (command != HELP_INDEX && command != HELP_CONTEXT) return FALSE;
  if (help_ == nullptr) {
    help_ = new QTextBrowser();
    help_->setOpenExternalLinks(true);
    help_->resize(kHelpWindowSize);
  }
  const QString page = HelpPageName(helpFile);
  const QString path = HelpFindPage(page);
  if (path.isEmpty()) {
    help_->setPlainText(
        QStringLiteral("The help page %1 is not installed.").arg(page));
    help_->setWindowTitle(QStringLiteral("Pelkor Help"));
  } else {
    help_->setSource(QUrl::fromLocalFile(path));
    const QString title = help_->documentTitle();
    help_->setWindowTitle(title.isEmpty() ? QStringLiteral("Pelkor Help")
                                          : title);
  }
  help_->show();
  help_->raise();
  help_->activateWindow();
  return path.isEmpty() ? FALSE : TRUE;
}
