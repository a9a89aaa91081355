// The program's start: the main window class and window, the settings read,
// the command-line file and the message loop. WinMain itself is declared in
// platform/windows_api.h.
#ifndef PELKOR_SHELL_WIN_MAIN_H_
#define PELKOR_SHELL_WIN_MAIN_H_

#include "platform/windows_api.h"

// The main window's class, class menu and class icon.
inline constexpr const char* kMainWindowClass = "B64WIN";

// Start-up, shared by WinMain and batch mode: stores instance; registers the
// class "B64WIN" unless previousInstance is given; copies commandLine into
// fileName (left empty when it does not fit); creates the main window
// (mainWindow); reads the settings; recomputes the empty-directory flags;
// shows the window with showCommand; accepts dropped files. Returns 1, or 0
// when the class or the window could not be made (no message).
int StartUp(HINSTANCE instance, HINSTANCE previousInstance,
            const char* commandLine, int showCommand);

// The file named on the command line, once: nothing when commandLine is
// empty; decodes it to the end (as DecodeTakenFile) when IsEncodedFileName
// says so, else encodes
// it. No busy test, no reset, no remembered directory; a path that does not
// fit fileName is refused with the message of its session.
void RunCommandLineFile(const char* commandLine);

// Runs the message loop until WM_QUIT and returns its exit code.
int RunMessageLoop();

#endif  // PELKOR_SHELL_WIN_MAIN_H_
