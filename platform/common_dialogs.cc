// Message boxes, the open and save dialogs, and help: all shown by the
// backend, except after a stop signal, when the program is closing and no
// one is to be asked anything more.
#include "platform/backend.h"
#include "platform/stop_signals.h"
#include "platform/windows_api.h"

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  Backend* backend = CurrentBackend();
  if (backend == nullptr || StopSignalArrived() != 0) {
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
  }
  return backend->ShowMessageBox(text != nullptr ? text : "",
                                 caption != nullptr ? caption : "Error", type);
}

BOOL GetOpenFileName(OPENFILENAME* dialog) {
  Backend* backend = CurrentBackend();
  if (backend == nullptr || dialog == nullptr || StopSignalArrived() != 0) {
    return FALSE;
  }
  return backend->ShowFileDialog(dialog, false);
}

BOOL GetSaveFileName(OPENFILENAME* dialog) {
  Backend* backend = CurrentBackend();
  if (backend == nullptr || dialog == nullptr || StopSignalArrived() != 0) {
    return FALSE;
  }
  return backend->ShowFileDialog(dialog, true);
}

BOOL WinHelp(HWND, LPCSTR helpFile, UINT command, DWORD) {
  Backend* backend = CurrentBackend();
  if (backend == nullptr || helpFile == nullptr) return FALSE;
  return backend->ShowHelp(helpFile, command);
}
