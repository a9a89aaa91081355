// The console backend of batch mode: no window at all. Every message box
// becomes one line on standard error, every file dialog is answered as a user
// pressing OK on what it proposes, and nothing ever waits for a user.
#ifndef PELKOR_PLATFORM_CONSOLE_CONSOLE_BACKEND_H_
#define PELKOR_PLATFORM_CONSOLE_CONSOLE_BACKEND_H_

#include <cstdio>

#include "platform/backend.h"
#include "platform/console/console_file_dialog.h"

class ConsoleBackend : public Backend {
 public:
  // Where the lines go (standard error unless a test says otherwise).
  explicit ConsoleBackend(std::FILE* errors = stderr) : errors_(errors) {}

  // Where a dialog would ask whether to replace an existing file: true
  // replaces it, false takes a free name beside it.
  bool replaceExisting = false;
  // A listing (--list), which writes nothing: a name answered once is
  // answered as in use from then on, as after a decode that wrote it.
  bool listing = false;
  // Lines written so far: message boxes, and file dialogs that could not be
  // answered with OK (each also a failure of the run).
  int messageCount = 0;

  void CreateNativeWindow(HWND) override {}
  void DestroyNativeWindow(HWND) override {}
  void ShowNativeWindow(HWND, int) override {}
  void TitleChanged(HWND) override {}
  void MenuChanged(HMENU) override {}
  void Invalidated(HWND, BOOL) override {}
  RECT ClientRect(HWND) override;
  void PaintStarted(HWND, BOOL, COLORREF) override {}
  void FillClientRect(HWND, const RECT&, COLORREF) override {}
  void PaintFinished(HWND) override {}
  void AcceptDrops(HWND, BOOL) override {}
  void PollInput() override {}
  // No user will ever act: asks the program to end.
  void WaitForInput() override;
  // A dialog from a template is cancelled at once.
  void CreateNativeDialog(HWND dialog) override;
  void DestroyNativeDialog(HWND) override {}
  void ControlTextChanged(HWND) override {}
  void FocusChanged(HWND) override {}
  // Writes "pelkor: CAPTION: TEXT" and counts it; the answer is IDOK. A
  // question (MB_YESNO) is answered No without a word: batch mode never
  // does more than it was told.
  int ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type) override;
  // AnswerFileDialog, remembering the free names given out in this run;
  // when it cannot answer OK, writes why as a message line ("pelkor: PATH:
  // REASON") and cancels.
  BOOL ShowFileDialog(OPENFILENAME* dialog, bool save) override;
  // There is no help window.
  BOOL ShowHelp(LPCSTR, UINT) override { return TRUE; }

 private:
  void WriteLine(const char* caption, const char* text);

  std::FILE* errors_;
  FreeNameMemory freeNames_{};  // for the whole run
};

#endif  // PELKOR_PLATFORM_CONSOLE_CONSOLE_BACKEND_H_
