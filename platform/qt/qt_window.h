// The main window on Qt: a fixed-size frame with the menu bar built from the
// window's menu and a client area that shows the image the program painted.
// A top-level window record's `native` is its WindowFrame.
#ifndef PELKOR_PLATFORM_QT_QT_WINDOW_H_
#define PELKOR_PLATFORM_QT_QT_WINDOW_H_

#include <QImage>
#include <QMainWindow>
#include <cstddef>
#include <vector>

#include "platform/window_record.h"
#include "platform/windows_api.h"

class QAction;

// The classic frame metrics that turn a window's outer size into its client
// size: one-pixel borders, a 20-pixel caption and a 20-pixel menu bar. So the
// main window's 301 by 94 gives a client area of 299 by 52.
inline constexpr int kFrameBorder = 1;
inline constexpr int kCaptionHeight = 20;
inline constexpr int kMenuBarHeight = 20;

// A menu command and the item of the window's menu it shows.
struct MenuAction {
  HMENU menu;    // the (sub)menu holding the item
  size_t index;  // the item's place in menu->items
  QAction* action;
};

// The client area: shows the frame's image and nothing else, so exposes
// never run the program's code.
class ClientArea : public QWidget {
 public:
  // Shows *image, which the frame owns and keeps at the client size.
  explicit ClientArea(const QImage* image, QWidget* parent);

 protected:
  // Copies the image to the screen (qt_painting.cc).
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* image_;
};

class WindowFrame : public QMainWindow {
 public:
  // Builds the frame for window: title, class icon, menu bar and a client
  // area of the size the record's outer size gives, filled with the class
  // background.
  explicit WindowFrame(HWND window);

  HWND window;                      // the record this frame shows
  QImage image;                     // the client area as last painted
  ClientArea* client;               // shows image
  std::vector<MenuAction> actions;  // every command of the menu bar

 protected:
  // The close button asks the program (WM_CLOSE); the program destroys the
  // window itself.
  void closeEvent(QCloseEvent* event) override;
  // Files dropped from a file manager (qt_drops.cc).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The frame of a top-level window record, or nullptr (another kind of
// window, or none made yet).
WindowFrame* FrameOf(HWND window);
// The client size of a top-level window of outer size width by height.
QSize ClientSizeFor(int width, int height);

#endif  // PELKOR_PLATFORM_QT_QT_WINDOW_H_
