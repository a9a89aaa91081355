// The main window's procedure: menu commands, check marks, dropped files, the
// progress bar, and closing the program.
#ifndef PELKOR_SHELL_MAIN_WINDOW_H_
#define PELKOR_SHELL_MAIN_WINDOW_H_

#include "platform/windows_api.h"

// The help file opened by the Help command.
inline constexpr const char* kHelpFile = "pelkor.hlp";

// The window procedure of the class "B64WIN" (exported by this name). It
// handles WM_COMMAND with the ten menu commands, WM_INITMENU, WM_DROPFILES,
// WM_PAINT, WM_CLOSE and WM_DESTROY and returns 0 for them; everything else
// goes to DefWindowProc. lParam is never looked at.
//   WM_INITMENU: checks Auto Close / Auto Decode / MIME Structure when
//     autoClose / autoDecode / mimeStructure is exactly 1 (only for the
//     window's own menu).
//   WM_DROPFILES: refused (the drop released untouched) while a session
//     runs; else every file in order, each once: from the second file on
//     autoClose goes to 0 in memory; the session fields are reset; the file
//     is decoded or encoded by its name. A stop request ends the loop; a
//     path that does not fit is refused with its session's message.
//   WM_PAINT: a frame, then the bar of progressPos pixels inside it; the bar
//     is empty (progressPos set to 0) once sessionDone is 1.
//   WM_CLOSE: destroys the window at once; during a session it first sets
//     stopRequested, so the session stops at its next pump.
//   WM_DESTROY: closes the help window, clears mainWindow and posts the quit
//     message with 0.
LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#endif  // PELKOR_SHELL_MAIN_WINDOW_H_
