// Files dropped on the main window: the text/uri-list of a file manager,
// local files only, becomes one WM_DROPFILES for the program.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_window.h"

namespace {

// The local files of a drop, in the order given. toLocalFile has already
// undone the URL's percent-encoding; the bytes are the file system's.
std::vector<std::string> DropLocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;  // http:, trash:, ... are not files
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    if (!path.isEmpty()) paths.emplace_back(path.constData(), path.size());
  }
  return paths;
}

// A window under a modal dialog or message box takes nothing, as a disabled
// classic window would not.
bool DropAllowed(const WindowFrame* frame, const QDropEvent* event) {
  return frame->window->acceptsDrops &&
         QApplication::activeModalWidget() == nullptr &&
         (event->possibleActions() & Qt::CopyAction) &&
         !DropLocalPaths(event->mimeData()).empty();
}

// Always a copy: a file manager that proposes a move would delete the files
// it believes were moved here, and the program only reads them.
void DropTakeAsCopy(QDropEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace

void WindowFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (DropAllowed(this, event)) {
    DropTakeAsCopy(event);
  } else {
    event->ignore();
  }
}

void WindowFrame::dragMoveEvent(QDragMoveEvent* event) {
  if (DropAllowed(this, event)) {
    DropTakeAsCopy(event);
  } else {
    event->ignore();
  }
}

void WindowFrame::dropEvent(QDropEvent* event) {
  if (!DropAllowed(this, event)) {
    event->ignore();
    return;
  }
  DropTakeAsCopy(event);
  PostDrop(window, DropLocalPaths(event->mimeData()));
}

void QtBackend::AcceptDrops(HWND window, BOOL accept) {
  if (WindowFrame* frame = FrameOf(window)) {
    frame->setAcceptDrops(accept != FALSE);
  }
}
