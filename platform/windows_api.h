// The window-system interface of Pelkor: every type, constant and operation of
// the classic desktop API that the program uses, declared here in our own
// words. The portable platform implements them; a backend (Qt, console, or the
// fake used by the tests) supplies only what needs a real screen or terminal.
#ifndef PELKOR_PLATFORM_WINDOWS_API_H_
#define PELKOR_PLATFORM_WINDOWS_API_H_

#include <cstdint>

// ---------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------

using BOOL = int;
using UINT = unsigned int;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ATOM = uint16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR, as RGB() builds it
using LPSTR = char*;
using LPCSTR = const char*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Handles are pointers to records of the portable platform; only the platform
// knows their layout.
struct HWND__;
struct HINSTANCE__;
struct HMENU__;
struct HDC__;
struct HGDIOBJ__;
struct HICON__;
struct HCURSOR__;
struct HDROP__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMENU = HMENU__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBRUSH = HGDIOBJ__*;
using HICON = HICON__*;
using HCURSOR = HCURSOR__*;
using HDROP = HDROP__*;

// A window procedure. The classic name of this type, WNDPROC, is the name of
// the main window's own procedure in this program, so the type is spelled out.
using WindowProcedure = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure: returns TRUE when it handled the message.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// An integer resource id passed where a name is expected.
inline LPCSTR MAKEINTRESOURCE(uintptr_t id) {
  return reinterpret_cast<LPCSTR>(id);
}
// 1 when name is an integer id made by MAKEINTRESOURCE, not a text.
inline bool IS_INTRESOURCE(LPCSTR name) {
  return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

inline constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;   // one past the last column
  LONG bottom;  // one past the last row
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still needs erasing (never, here: BeginPaint
                // erases itself when an invalidation asked for it)
  RECT rcPaint;
};

struct WNDCLASS {
  UINT style;
  WindowProcedure lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index + 1
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description and pattern, each NUL-ended,
                       // the list ended by a second NUL
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based pair preselected; 0 selects the first
  LPSTR lpstrFile;     // in: proposed name (may be empty); out: full path
  DWORD nMaxFile;      // capacity of lpstrFile, NUL included
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;  // nullptr: the platform's default title
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
};

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Messages.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_USER = 0x0400;

// PeekMessage.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD DS_MODALFRAME = 0x00000080;
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_ICON = 0x0003;
// The bits of a static control's style that give its kind (SS_LEFT, ...).
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;

// System colours (a class background may be one of these plus 1).
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;

// Cursors.
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;

// Menus.
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;

// Message boxes and dialog results.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNO = 0x0004;
// The bits of a message box's type that give its buttons (MB_OK, ...).
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Common file dialogs.
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x0002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x0004;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x0800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

// Help viewer.
inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_INDEX = 0x0003;

// DragQueryFile: this index asks for the number of files in the drop.
inline constexpr UINT kDragQueryCount = 0xFFFF;

// ---------------------------------------------------------------------------
// Operations. Unless a comment says otherwise they behave as on the classic
// desktop; 1 (TRUE) is success and 0 (FALSE) failure.
// ---------------------------------------------------------------------------

// The program's entry, written by the shell. Returns the exit code.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
            int showCommand);

// The one instance handle of this program, which carries its resources
// (platform/resource_formats.h). Written by resources/.
HINSTANCE GetProgramInstance();

// --- Message queue --------------------------------------------------------

// Appends a message to the program's queue. hwnd may be nullptr (a thread
// message). Returns FALSE only when hwnd is not a live window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once and returns its result; 0 for a
// window that does not exist.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the message loop to end: a WM_QUIT with exitCode as wParam is
// delivered once no posted message is left.
void PostQuitMessage(int exitCode);
// Waits until a message is there and removes it. Returns 0 for WM_QUIT,
// otherwise non-zero. Order: posted messages first, then WM_PAINT for an
// invalid window, then WM_QUIT. The filter arguments are ignored (always all
// windows and all messages, which is all the program asks for).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Like GetMessage but never waits: returns FALSE at once when nothing is
// there. With PM_REMOVE the message is taken out of the queue.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
                 UINT removeFlags);
// Nothing to translate here (menu accelerators and keys are the backend's);
// returns FALSE.
BOOL TranslateMessage(const MSG* msg);
// Hands the message to its window's procedure (or, for a dialog, to the
// dialog's handling) and returns the result; 0 for a message without a live
// window. A WM_PAINT made by the queue is validated if the procedure does
// not paint.
LRESULT DispatchMessage(const MSG* msg);

// --- Window classes and windows -----------------------------------------

ATOM RegisterClass(const WNDCLASS* windowClass);
// Creates a window of a registered class and sends it WM_CREATE. The class
// menu is loaded from the resources when menu is nullptr. width and height
// are the outer size in pixels; the backend places the client area inside.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu,
                  HINSTANCE instance, void* param);
BOOL ShowWindow(HWND hwnd, int showCommand);
// Sends WM_DESTROY to the window, then removes it. Posted messages for it are
// dropped. FALSE for a window that does not exist.
BOOL DestroyWindow(HWND hwnd);
// 1 while hwnd names a live window.
BOOL IsWindow(HWND hwnd);
// The default handling: WM_CLOSE destroys the window, WM_PAINT validates it,
// everything else returns 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
// Marks the client area invalid (rect nullptr: all of it; a rectangle marks
// all of it as well, the only case the program uses). With erase the next
// BeginPaint fills it with the class background first. The paint itself comes
// later, as WM_PAINT, when the queue has nothing else.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the window is invalid.
BOOL UpdateWindow(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
HMENU GetMenu(HWND hwnd);
// Sets or clears the check mark of menu item id (MF_BYCOMMAND). Returns the
// previous state (MF_CHECKED or MF_UNCHECKED), or 0xFFFFFFFF when there is no
// such item.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);

// --- Painting --------------------------------------------------------------

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HGDIOBJ GetStockObject(int index);
// Selects a pen or a brush into the device context; returns the previous one
// of the same kind.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Draws a one-pixel frame just inside rect with the brush.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Fills rect with the brush.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InflateRect(RECT* rect, int dx, int dy);
// Fills with the selected brush and outlines with the selected pen. With the
// null pen the filled area is the columns left .. right - 2 and the rows
// top .. bottom - 2 (the classic rule: up to but not including right - 1 and
// bottom - 1), so a width of 0 or 1 fills nothing.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);

// --- Resources
// ----------------------------------------------------------------

// The resources are the instance's; a nullptr instance has none.
// Copies string id of the string table into buffer (at most maxCount - 1
// characters, NUL-ended). Returns the length copied, 0 when the string is
// missing or maxCount is 0.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int maxCount);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);

// --- Dialogs -------------------------------------------------------------

// Runs the modal dialog of the instance's template of that name, owned by
// owner, with proc as its dialog procedure; returns the value given to
// EndDialog, or -1 when the template does not exist. Messages for other
// windows are still dispatched meanwhile (a session paused under the dialog
// keeps painting). A WM_QUIT that arrives ends the dialog with IDCANCEL and
// stays pending for the loop.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner,
              DLGPROC proc);
DLGPROC MakeProcInstance(DLGPROC proc, HINSTANCE instance);
void FreeProcInstance(DLGPROC proc);
BOOL EndDialog(HWND dialog, int result);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
// Copies the control's text into text, at most maxCount - 1 characters;
// returns the length copied.
UINT GetDlgItemText(HWND dialog, int id, LPSTR text, int maxCount);
HWND GetDlgItem(HWND dialog, int id);
// Gives the keyboard focus to a window or control; returns the previous one.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// --- Common dialogs, message boxes, help -------------------------------------

// Shows a message box with the buttons of type: MB_OK (OK), MB_OKCANCEL (OK
// and Cancel; Escape cancels) or MB_YESNO (Yes and No; Escape answers No).
// Returns the button pressed: IDOK or IDCANCEL, IDYES or IDNO. With no
// backend, or once a stop signal has arrived, nothing is shown and the
// answer is the refusing one: IDCANCEL, or IDNO for MB_YESNO.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The open and save dialogs. Non-zero: lpstrFile holds the chosen full path.
// 0: cancelled (or the path did not fit nMaxFile).
BOOL GetOpenFileName(OPENFILENAME* dialog);
BOOL GetSaveFileName(OPENFILENAME* dialog);
// HELP_INDEX opens the help page of helpFile at its contents, HELP_QUIT
// closes it.
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data);

// --- Drag and drop ---------------------------------------------------------

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index kDragQueryCount: returns the number of files. Otherwise copies file
// index's full path into buffer and returns its length; returns 0 and leaves
// buffer empty when the path does not fit bufferSize (a path is never cut).
// buffer nullptr: returns the length the path needs, without the NUL.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT bufferSize);
void DragFinish(HDROP drop);

// --- Private settings files ----------------------------------------------

// file is a bare name such as "pelkor.ini": it lives in the program's
// settings folder. Section and key names match without regard to the case of
// A..Z.
// The key's value read as a leading decimal number (0 when there is none), or
// defaultValue when the key is missing.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue,
                          LPCSTR file);
// Copies the key's value (or defaultValue when missing) into buffer, at most
// size - 1 characters; returns the length copied.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                            LPSTR buffer, int size, LPCSTR file);
// Stores the value at once, keeping every other line of the file; creates the
// file and its folder when missing and replaces the file atomically.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value,
                               LPCSTR file);

#endif  // PELKOR_PLATFORM_WINDOWS_API_H_
