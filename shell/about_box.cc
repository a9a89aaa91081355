// The About box.
#include "shell/about_box.h"

BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // The template has only an OK button; IDCANCEL is what Windows dialogs send for Esc or the close
  // box.
  if (message == WM_COMMAND && (wParam == static_cast<WPARAM>(IDOK) ||
                                wParam == static_cast<WPARAM>(IDCANCEL))) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}
