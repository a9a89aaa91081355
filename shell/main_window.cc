// The main window's procedure.
#include "shell/main_window.h"

#include <string>

#include "resources/menu_resource.h"
#include "shell/commands.h"
#include "shell/file_sessions.h"
#include "shell/shell_paths.h"
#include "state/app_state.h"
#include "util/text.h"

namespace {

// The inset of the progress bar from the client area's edge, in pixels.
constexpr int kBarInset = 2;

void OnInitMenu(HWND hwnd, WPARAM wParam) {
  HMENU menu = GetMenu(hwnd);
  // The system menu, say, has no check marks of ours.
  if (reinterpret_cast<HMENU>(wParam) != menu) return;
  CheckMenuItem(
      menu, IDM_AUTO_CLOSE,
      MF_BYCOMMAND | (app.autoClose == 1 ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(
      menu, IDM_AUTO_DECODE,
      MF_BYCOMMAND | (app.autoDecode == 1 ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(
      menu, IDM_MIME_STRUCTURE,
      MF_BYCOMMAND | (app.mimeStructure == 1 ? MF_CHECKED : MF_UNCHECKED));
}

// A dropped path that fits no path buffer: it cannot be opened, and cutting
// it could name another file, so it is refused with the message of the
// session its name asks for.
void RefuseDroppedPath(HDROP drop, UINT index, UINT length) {
  std::string path(length, '\0');
  DragQueryFile(drop, index, path.data(), length + 1);
  RefuseInputPath(path.c_str(), IsEncodedFileName(path.c_str()));
}

void OnDropFiles(HDROP drop) {
  if (SessionRunning()) {
    DragFinish(drop);
    return;
  }
  const UINT count = DragQueryFile(drop, kDragQueryCount, nullptr, 0);
  app.dropFileCount = static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count);
  for (UINT i = 0; i < count && app.stopRequested == 0; ++i) {
    char path[kPathCapacity];
    const UINT copied = DragQueryFile(drop, i, path, kPathCapacity);
    // From the second file on the run must not close the program: with
    // autoClose on the first decode may already have closed the window, and
    // the files after it are still handled.
    if (app.autoClose != 0 && i != 0) app.autoClose = 0;
    const UINT needed = DragQueryFile(drop, i, nullptr, 0);
    if (copied == 0 && needed != 0) {
      RefuseDroppedPath(drop, i, needed);
      continue;
    }
    ResetSessionFields();
    HandleFileByName(path);
  }
  DragFinish(drop);
}

void OnPaint(HWND hwnd) {
  if (app.sessionDone == 1) app.progressPos = 0;
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd, &paint);
  RECT rect;
  GetClientRect(hwnd, &rect);
  FrameRect(hdc, &rect, GetStockObject(BLACK_BRUSH));
  InflateRect(&rect, -kBarInset, -kBarInset);
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  Rectangle(hdc, rect.left, rect.top, rect.left + app.progressPos, rect.bottom);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  EndPaint(hwnd, &paint);
}

}  // namespace

LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (!RunCommand(hwnd, static_cast<UINT>(wParam))) break;
      return 0;
    case WM_INITMENU:
      OnInitMenu(hwnd, wParam);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    case WM_CLOSE:
      CloseMainWindow(hwnd);
      return 0;
    case WM_DESTROY:
      WinHelp(hwnd, kHelpFile, HELP_QUIT, 0);
      if (hwnd == app.mainWindow) app.mainWindow = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
