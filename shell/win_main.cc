// WinMain: start-up, the command-line file, then the message loop.
#include "shell/win_main.h"

#include "encode/encode_file.h"
#include "shell/file_sessions.h"
#include "shell/main_window.h"
#include "shell/settings.h"
#include "shell/shell_paths.h"
#include "state/app_state.h"
#include "util/text.h"

namespace {

// The outer size of the fixed main window, in pixels.
constexpr int kMainWindowWidth = 301;
constexpr int kMainWindowHeight = 94;

constexpr DWORD kMainWindowStyle =
    WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

int RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASS windowClass{};
  windowClass.style = 0;
  windowClass.lpfnWndProc = WNDPROC;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIcon(instance, kMainWindowClass);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A class background may be a system colour index cast to a brush handle; the added 1 keeps
  // index 0 from reading as no brush.
  windowClass.hbrBackground =
      reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  windowClass.lpszMenuName = kMainWindowClass;
  windowClass.lpszClassName = kMainWindowClass;
  return RegisterClass(&windowClass) != 0;
}

}  // namespace

int StartUp(HINSTANCE instance, HINSTANCE previousInstance,
            const char* commandLine, int showCommand) {
  app.instance = instance;
  // The class must exist before CreateWindow names it; with a previous instance given,
  // registration is skipped and the class is taken as present.
  if (previousInstance == nullptr && !RegisterMainWindowClass(instance)) {
    return 0;
  }
  // A command line that does not fit stays out of fileName; the
  // command-line step refuses it.
  if (!CopyText(app.fileName, kPathCapacity, commandLine)) {
    // Emptied so that no part of an overlong path can pass for a file name.
    app.fileName[0] = '\0';
  }
  // The null menu argument makes the window take the menu named in its class.
  app.mainWindow =
      CreateWindow(kMainWindowClass, kMainWindowTitle, kMainWindowStyle,
                   CW_USEDEFAULT, CW_USEDEFAULT, kMainWindowWidth,
                   kMainWindowHeight, nullptr, nullptr, instance, nullptr);
  if (app.mainWindow == nullptr) return 0;
  ReadSettings();
  // The flags are derived from the directory buffers, so this must follow ReadSettings.
  UpdateDirectoryFlags();
  ShowWindow(app.mainWindow, showCommand);
  DragAcceptFiles(app.mainWindow, TRUE);
  return 1;
}

void RunCommandLineFile(const char* commandLine) {
  if (commandLine[0] == '\0') return;
  const int encoded = IsEncodedFileName(commandLine);
  // The encoded flag also tells TakeFileName which kind of session the file is for; on 0 nothing
  // is started.
  if (!TakeFileName(commandLine, encoded)) return;
  if (encoded) {
    DecodeTakenFile();
  } else {
    EncodeFile(app.fileName);
  }
}

int RunMessageLoop() {
  MSG msg;
  // GetMessage returns 0 for WM_QUIT, which ends the loop; its wParam carries the exit code given
  // to PostQuitMessage.
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
            int showCommand) {
  // Both StartUp and RunCommandLineFile read the text directly, so a null command line becomes an
  // empty one.
  const char* line = commandLine != nullptr ? commandLine : "";
  if (!StartUp(instance, previousInstance, line, showCommand)) return 0;
  // Runs before the loop, once the window and settings are ready, because the session uses the
  // options and directories just read.
  RunCommandLineFile(line);
  return RunMessageLoop();
}
