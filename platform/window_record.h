// The records behind the handles of windows_api.h. Only the portable platform
// and the backends include this; the program's own code sees handles only.
#ifndef PELKOR_PLATFORM_WINDOW_RECORD_H_
#define PELKOR_PLATFORM_WINDOW_RECORD_H_

#include <string>
#include <vector>

#include "platform/resource_formats.h"
#include "platform/windows_api.h"

struct MenuItem {
  std::string text;  // with '&' before the mnemonic letter
  UINT id = 0;       // command id; 0 for a popup
  bool checked = false;
  HMENU popup = nullptr;  // the submenu of a popup item
};

struct HMENU__ {
  std::vector<MenuItem> items;
  HWND owner = nullptr;  // the window whose menu bar this is (top level)
};

struct HICON__ {
  const IconResource* resource = nullptr;
};

struct HCURSOR__ {
  int shape = 0;
};

// A device context: the window painted and the pen and brush selected.
struct HDC__ {
  HWND window = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
};

// A pen or a brush; the null ones draw nothing.
struct HGDIOBJ__ {
  bool isPen = false;
  bool isNull = false;
  COLORREF colour = 0;
};

enum class WindowKind { kTopLevel, kDialog, kControl };

struct HWND__ {
  WindowKind kind = WindowKind::kTopLevel;
  bool alive = true;
  std::string className;
  std::string title;  // the window's title, or a control's text
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // outer size; dialog units for
                                            // dialogs and controls
  HWND parent = nullptr;
  HMENU menu = nullptr;
  HICON icon = nullptr;  // the class icon; for an SS_ICON static, the icon
                         // its text names, loaded when the dialog is built
  HBRUSH background = nullptr;  // a brush, or a system colour index + 1
  WindowProcedure proc = nullptr;
  bool invalid = false;  // a WM_PAINT is due
  bool erase = false;    // the next BeginPaint erases first
  HDC__ dc;              // the device context of BeginPaint
  bool acceptsDrops = false;
  // Dialogs.
  const DialogTemplate* dialogTemplate = nullptr;
  DLGPROC dialogProc = nullptr;
  bool dialogEnded = false;
  int dialogResult = 0;
  std::vector<HWND> controls;  // in tab order
  // Controls.
  int controlId = 0;
  const DialogControl* controlTemplate = nullptr;
  // The backend's own object for this window (a widget, say).
  void* native = nullptr;
};

struct HDROP__ {
  HWND target = nullptr;
  std::vector<std::string> paths;
};

// --- Used inside the portable platform ---
// A new record, alive, owned by the platform for the rest of the run.
HWND NewWindowRecord(WindowKind kind);
// Marks a window dead: no paint is due for it and its posted messages go.
void RetireWindow(HWND window);
// Forgets every window and class, the focus, and every drop.
void ResetWindows();
void ResetFocus();
void ResetDrops();
// What a message sent to a dialog does: its dialog procedure first, then the
// default dialog handling (WM_CLOSE becomes the command IDCANCEL).
LRESULT DialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// --- Used by the backends ---
// Looks up a live window; nullptr for a stale or unknown handle.
HWND LiveWindow(HWND hwnd);
// Every window created so far that is still alive, in creation order.
std::vector<HWND> LiveWindows();
// Makes a drop of paths for target and posts WM_DROPFILES with it; the
// program releases it with DragFinish. Used by backends.
void PostDrop(HWND target, const std::vector<std::string>& paths);
// Sets a control's text as the user typed it (no ControlTextChanged call).
void SetControlTextFromUser(HWND control, const std::string& text);
// Sends WM_INITMENU for the window's menu, as a backend does just before a
// menu of the bar opens.
void SendInitMenu(HWND window);
// The colour of a brush (a system colour for index + 1 values).
COLORREF BrushColour(HBRUSH brush);
// Forgets every window, menu and queued message, and the quit flag: the state
// of a fresh run (for the tests).
void ResetPlatform();

#endif  // PELKOR_PLATFORM_WINDOW_RECORD_H_
