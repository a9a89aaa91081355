// The backend: what the portable platform cannot do by itself because it
// needs a real screen or terminal. One backend is installed at start-up (Qt
// for the desktop, console for batch mode, the fake in the tests); the
// program's own code never sees which.
#ifndef PELKOR_PLATFORM_BACKEND_H_
#define PELKOR_PLATFORM_BACKEND_H_

#include "platform/windows_api.h"

// The client size that a backend without a screen (console, fake) reports
// for every top-level window: the main window's at its fixed outer size of
// 301 by 94 pixels, inside the classic frame (platform/qt/qt_window.h).
inline constexpr int kFixedClientWidth = 299;
inline constexpr int kFixedClientHeight = 52;

class Backend {
 public:
  virtual ~Backend() = default;

  // --- Top-level windows (the main window) ---
  // A window was created: its record (title, style, size, class icon, menu)
  // is complete; it is not shown yet.
  virtual void CreateNativeWindow(HWND window) = 0;
  virtual void DestroyNativeWindow(HWND window) = 0;
  virtual void ShowNativeWindow(HWND window, int showCommand) = 0;
  virtual void TitleChanged(HWND window) = 0;
  // A check mark of the window's menu changed.
  virtual void MenuChanged(HMENU menu) = 0;
  // The client area was invalidated (the paint follows through the queue).
  virtual void Invalidated(HWND window, BOOL erase) = 0;
  // The client rectangle, with left and top 0.
  virtual RECT ClientRect(HWND window) = 0;
  // BeginPaint: a paint of the client area starts; with erase the backend
  // first fills it with background.
  virtual void PaintStarted(HWND window, BOOL erase, COLORREF background) = 0;
  // Paints rect of the client area in colour (painting happens only between
  // BeginPaint and EndPaint).
  virtual void FillClientRect(HWND window, const RECT& rect,
                              COLORREF colour) = 0;
  // EndPaint: what was painted may be shown now.
  virtual void PaintFinished(HWND window) = 0;
  virtual void AcceptDrops(HWND window, BOOL accept) = 0;

  // --- Input ---
  // Lets the backend post what the user did since it last looked. Never
  // blocks. Called often (by every PeekMessage on an empty queue), so it must
  // be cheap when it has nothing to do.
  virtual void PollInput() = 0;
  // Blocks until the user does something that may post a message.
  virtual void WaitForInput() = 0;

  // --- Dialogs from templates ---
  // A modal dialog's record (template, controls and their texts) is complete:
  // show it. The user's actions come back as messages to the dialog and as
  // SetControlTextFromUser.
  virtual void CreateNativeDialog(HWND dialog) = 0;
  virtual void DestroyNativeDialog(HWND dialog) = 0;
  // The program changed a control's text.
  virtual void ControlTextChanged(HWND control) = 0;
  // The program gave the focus to a control.
  virtual void FocusChanged(HWND control) = 0;

  // --- Common dialogs, message boxes, help ---
  // Shows the box with the buttons of type (MB_OK, MB_OKCANCEL, MB_YESNO)
  // and returns the answer: IDOK or IDCANCEL, IDYES or IDNO.
  virtual int ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type) = 0;
  // The open (save false) or save dialog on a record as GetOpenFileName and
  // GetSaveFileName take it. Non-zero: lpstrFile holds the chosen full path.
  virtual BOOL ShowFileDialog(OPENFILENAME* dialog, bool save) = 0;
  // HELP_INDEX: show the help page of helpFile; HELP_QUIT: close it.
  virtual BOOL ShowHelp(LPCSTR helpFile, UINT command) = 0;
};

// Installs the backend used from now on; nullptr leaves none (operations
// that need one then do nothing and report failure).
void SetBackend(Backend* backend);
Backend* CurrentBackend();

#endif  // PELKOR_PLATFORM_BACKEND_H_
