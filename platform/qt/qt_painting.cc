// Painting on Qt: the program paints into the frame's image between
// BeginPaint and EndPaint; the client area only ever shows that image, so an
// expose is a copy and never a call into the program.
#include <QPainter>
#include <algorithm>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_window.h"

namespace {

QRgb PaintPixel(COLORREF colour) {
  return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Fills exactly the pixels of rect (right and bottom excluded), clipped to
// the image.
void PaintFill(QImage& image, const RECT& rect, COLORREF colour) {
  const int left = std::max<int>(rect.left, 0);
  const int top = std::max<int>(rect.top, 0);
  const int right = std::min<int>(rect.right, image.width());
  const int bottom = std::min<int>(rect.bottom, image.height());
  const QRgb pixel = PaintPixel(colour);
  for (int y = top; y < bottom; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line + left, line + std::max(left, right), pixel);
  }
}

}  // namespace

void ClientArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, *image_);
}

void QtBackend::Invalidated(HWND, BOOL) {
  // Nothing to do yet: the paint comes through the queue as WM_PAINT, and
  // the screen keeps the last image until then.
}

void QtBackend::PaintStarted(HWND window, BOOL erase, COLORREF background) {
  WindowFrame* frame = FrameOf(window);
  if (frame == nullptr || !erase) return;
  frame->image.fill(PaintPixel(background));
}

void QtBackend::FillClientRect(HWND window, const RECT& rect, COLORREF colour) {
  if (WindowFrame* frame = FrameOf(window)) {
    PaintFill(frame->image, rect, colour);
  }
}

void QtBackend::PaintFinished(HWND window) {
  if (WindowFrame* frame = FrameOf(window)) frame->client->update();
}
