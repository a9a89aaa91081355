// Painting: BeginPaint and EndPaint, stock pens and brushes, and the few
// drawing operations the program uses, turned into filled rectangles for the
// backend.
#include <algorithm>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Indexed by the stock object numbers of windows_api.h.
HGDIOBJ__ stockObjects[] = {
    {false, false, kWhite},              // WHITE_BRUSH
    {false, false, RGB(192, 192, 192)},  // LTGRAY_BRUSH
    {false, false, RGB(128, 128, 128)},  // GRAY_BRUSH
    {false, false, RGB(64, 64, 64)},     // DKGRAY_BRUSH
    {false, false, kBlack},              // BLACK_BRUSH
    {false, true, kBlack},               // NULL_BRUSH
    {true, false, kWhite},               // WHITE_PEN
    {true, false, kBlack},               // BLACK_PEN
    {true, true, kBlack},                // NULL_PEN
};
constexpr int kStockCount = sizeof stockObjects / sizeof stockObjects[0];

// The system colours a class background may name as index + 1.
COLORREF SystemColour(int index) {
  // Every index other than the window text colour comes out white.
  return index == COLOR_WINDOWTEXT ? kBlack : kWhite;
}

// Such a brush is a small number and not an address, so this must be asked before any brush is
// dereferenced. Null is 0 and falls outside the range.
bool IsSystemColourBrush(HBRUSH brush) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  return value >= 1 && value <= 31;
}

// Right and bottom are exclusive. Empty and inverted rectangles are dropped here, so callers may
// shrink one past nothing without checking.
void Fill(HDC hdc, const RECT& rect, COLORREF colour) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  if (Backend* backend = CurrentBackend()) {
    backend->FillClientRect(hdc->window, rect, colour);
  }
}

}  // namespace

COLORREF BrushColour(HBRUSH brush) {
  if (IsSystemColourBrush(brush)) {
    return SystemColour(static_cast<int>(reinterpret_cast<uintptr_t>(brush)) -
                        1);
  }
  return brush != nullptr ? brush->colour : kWhite;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return nullptr;
  // Saved before the flag is cleared below, because PaintStarted still needs it.
  const bool erase = window->erase;
  // The queue counts invalid windows, so the count drops only if this one was invalid; otherwise
  // another window's due paint could be missed.
  if (window->invalid) NoteValid(window);
  window->invalid = false;
  window->erase = false;
  // The context lives in the window record and is set afresh for each paint, so pens and brushes
  // selected in the last one do not carry over.
  window->dc =
      HDC__{window, GetStockObject(BLACK_PEN), GetStockObject(WHITE_BRUSH)};
  GetClientRect(window, &paint->rcPaint);
  paint->hdc = &window->dc;
  // The backend is told about the erase below, so the program is not asked to do it.
  paint->fErase = FALSE;
  if (Backend* backend = CurrentBackend()) {
    backend->PaintStarted(window, erase ? TRUE : FALSE,
                          BrushColour(window->background));
  }
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return FALSE;
  if (Backend* backend = CurrentBackend()) backend->PaintFinished(window);
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= kStockCount) return nullptr;
  // Points into the shared table: callers get the same object each time and do not own it.
  return &stockObjects[index];
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  if (hdc == nullptr || object == nullptr) return nullptr;
  // A reference, so the assignment below changes the context itself; the object's own flag decides
  // whether it replaces the pen or the brush.
  HGDIOBJ& slot = object->isPen ? hdc->pen : hdc->brush;
  HGDIOBJ previous = slot;
  slot = object;
  return previous;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (hdc == nullptr || rect == nullptr) return 0;
  // The system colour test must come before isNull is read, as such a brush is no pointer. A null
  // brush draws nothing but still succeeds, while a null pointer goes on to fill in white.
  if (brush != nullptr && !IsSystemColourBrush(brush) && brush->isNull) {
    return 1;
  }
  Fill(hdc, *rect, BrushColour(brush));
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (hdc == nullptr || rect == nullptr) return 0;
  const RECT r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  // The sides skip the first and last rows so that corners are not painted twice: a 10 x 5 box
  // gives two 10 x 1 edges and two 1 x 3 edges. At height 1 the sides are inverted and Fill drops
  // them.
  const RECT edges[] = {
      {r.left, r.top, r.right, r.top + 1},              // top
      {r.left, r.bottom - 1, r.right, r.bottom},        // bottom
      {r.left, r.top + 1, r.left + 1, r.bottom - 1},    // left
      {r.right - 1, r.top + 1, r.right, r.bottom - 1},  // right
  };
  for (const RECT& edge : edges) FillRect(hdc, &edge, brush);
  return 1;
}

// Negative amounts shrink: {0, 0, 10, 5} by -1, -1 becomes {1, 1, 9, 4}. Nothing stops a small
// rectangle from turning inside out.
BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  if (hdc == nullptr) return FALSE;
  const bool outline = hdc->pen != nullptr && !hdc->pen->isNull;
  const bool fill = hdc->brush != nullptr && !hdc->brush->isNull;
  if (!outline) {
    // Without a pen the classic platform stops one short on the right and
    // at the bottom.
    if (fill)
      Fill(hdc, RECT{left, top, right - 1, bottom - 1}, hdc->brush->colour);
    return TRUE;
  }
  if (fill) {
    // The interior leaves a one-pixel border for the pen.
    Fill(hdc, RECT{left + 1, top + 1, right - 1, bottom - 1},
         hdc->brush->colour);
  }
  const COLORREF pen = hdc->pen->colour;
  // The clamps keep each edge inside the rectangle, so one of zero height or width yields empty
  // edges. Corners are covered twice, in the same colour.
  Fill(hdc, RECT{left, top, right, std::min(top + 1, bottom)}, pen);
  Fill(hdc, RECT{left, std::max(bottom - 1, top), right, bottom}, pen);
  Fill(hdc, RECT{left, top, std::min(left + 1, right), bottom}, pen);
  Fill(hdc, RECT{std::max(right - 1, left), top, right, bottom}, pen);
  return TRUE;
}
