// The About box.
#ifndef PELKOR_SHELL_ABOUT_BOX_H_
#define PELKOR_SHELL_ABOUT_BOX_H_

#include "platform/windows_api.h"

// The dialog template run with ABOUT.
inline constexpr const char* kAboutBoxTemplate = "AboutBox";

// The dialog procedure of "AboutBox" (exported by this name): TRUE for
// WM_INITDIALOG; IDOK or IDCANCEL end the dialog with 1 and return TRUE;
// anything else FALSE.
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif  // PELKOR_SHELL_ABOUT_BOX_H_
