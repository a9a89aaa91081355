// The main window on Qt: the frame, its menu bar built from the window's menu
// (commands post WM_COMMAND, a bar menu about to open sends WM_INITMENU), the
// close button, titles, check marks and the client size.
#include "platform/qt/qt_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QString>

#include "platform/qt/qt_backend.h"

namespace {

QString WindowText(const std::string& text) {
  return QString::fromLocal8Bit(text.c_str());
}

QColor WindowColour(COLORREF colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

Qt::WindowFlags WindowFlagsFor(DWORD style) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (style & WS_SYSMENU) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  return flags;  // never a maximise button: the window has a fixed size
}

// The command's check mark belongs to the program: Qt's own toggle on a
// click is put back before the command is posted, and only CheckMenuItem
// (through MenuChanged) moves it. An unchecked item is not checkable at all,
// so that styles which draw an empty box for it show nothing, as the
// classic menu does.
void WindowShowCheck(const MenuAction& entry) {
  const bool checked = entry.menu->items[entry.index].checked;
  entry.action->setCheckable(checked);
  entry.action->setChecked(checked);
}

void WindowAddMenuItems(WindowFrame* frame, QWidget* target, HMENU menu,
                        bool barLevel) {
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    const QString text = WindowText(item.text);
    if (item.popup != nullptr) {
      QMenu* popup = new QMenu(text, target);
      if (barLevel) {
        // The classic WM_INITMENU comes once, as the menu bar opens; here
        // that is when one of its menus is about to show.
        const HWND window = frame->window;
        QObject::connect(popup, &QMenu::aboutToShow,
                         [window] { SendInitMenu(window); });
      }
      WindowAddMenuItems(frame, popup, item.popup, false);
      if (auto* bar = qobject_cast<QMenuBar*>(target)) {
        bar->addMenu(popup);
      } else {
        static_cast<QMenu*>(target)->addMenu(popup);
      }
      continue;
    }
    QAction* action = new QAction(text, target);
    target->addAction(action);
    const MenuAction entry{menu, i, action};
    frame->actions.push_back(entry);
    WindowShowCheck(entry);
    const HWND window = frame->window;
    const UINT id = item.id;
    QObject::connect(action, &QAction::triggered, [window, id, entry] {
      WindowShowCheck(entry);
      PostMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
    });
  }
}

}  // namespace

QSize ClientSizeFor(int width, int height) {
  return QSize(width - 2 * kFrameBorder,
               height - 2 * kFrameBorder - kCaptionHeight - kMenuBarHeight);
}

ClientArea::ClientArea(const QImage* image, QWidget* parent)
    : QWidget(parent), image_(image) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the image covers every pixel
}

WindowFrame::WindowFrame(HWND record)
    : QMainWindow(nullptr, WindowFlagsFor(record->style)),
      window(record),
      client(nullptr) {
  setWindowTitle(WindowText(record->title));
  if (record->icon != nullptr && record->icon->resource != nullptr) {
    setWindowIcon(QIcon(QPixmap(record->icon->resource->xpm)));
  }
  if (record->menu != nullptr) {
    WindowAddMenuItems(this, menuBar(), record->menu, true);
  }
  const QSize size = ClientSizeFor(record->width, record->height);
  image = QImage(size, QImage::Format_RGB32);
  image.fill(WindowColour(BrushColour(record->background)));
  client = new ClientArea(&image, this);
  client->setFixedSize(size);
  setCentralWidget(client);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  if (record->x != CW_USEDEFAULT) move(record->x, record->y);
}

void WindowFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  PostMessage(window, WM_CLOSE, 0, 0);
}

WindowFrame* FrameOf(HWND window) {
  if (window == nullptr || window->kind != WindowKind::kTopLevel) {
    return nullptr;
  }
  return static_cast<WindowFrame*>(window->native);
}

void QtBackend::CreateNativeWindow(HWND window) {
  if (window->kind != WindowKind::kTopLevel) return;
  window->native = new WindowFrame(window);
}

void QtBackend::DestroyNativeWindow(HWND window) {
  WindowFrame* frame = FrameOf(window);
  if (frame == nullptr) return;
  window->native = nullptr;
  frame->hide();
  delete frame;
}

void QtBackend::ShowNativeWindow(HWND window, int showCommand) {
  WindowFrame* frame = FrameOf(window);
  if (frame == nullptr) return;
  switch (showCommand) {
    case SW_HIDE:
      frame->hide();
      break;
    case SW_SHOWMINIMIZED:
      frame->showMinimized();
      break;
    default:
      frame->showNormal();
      break;
  }
  // A window that comes on screen is painted, as on the classic desktop:
  // the client area is invalid (and erased) until the program's WM_PAINT.
  // Later exposes only show the image again.
  if (showCommand != SW_HIDE) InvalidateRect(window, nullptr, TRUE);
}

void QtBackend::TitleChanged(HWND window) {
  if (WindowFrame* frame = FrameOf(window)) {
    frame->setWindowTitle(WindowText(window->title));
  } else if (window->kind == WindowKind::kDialog && window->native) {
    static_cast<QWidget*>(window->native)
        ->setWindowTitle(WindowText(window->title));
  }
}

void QtBackend::MenuChanged(HMENU) {
  // A check mark may sit in any submenu: show them all again, a handful of
  // commands.
  for (HWND window : LiveWindows()) {
    if (WindowFrame* frame = FrameOf(window)) {
      for (const MenuAction& entry : frame->actions) WindowShowCheck(entry);
    }
  }
}

RECT QtBackend::ClientRect(HWND window) {
  if (WindowFrame* frame = FrameOf(window)) {
    return RECT{0, 0, frame->image.width(), frame->image.height()};
  }
  if (window->kind == WindowKind::kDialog && window->native) {
    const QWidget* dialog = static_cast<QWidget*>(window->native);
    return RECT{0, 0, dialog->width(), dialog->height()};
  }
  const QSize size = ClientSizeFor(window->width, window->height);
  return RECT{0, 0, size.width(), size.height()};
}
