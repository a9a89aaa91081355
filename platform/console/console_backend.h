// The console backend of batch mode: no window at all. Every message box
// becomes one line on standard error, every file dialog is answered as a user
// pressing OK on what it proposes, and nothing ever waits for a user.
#ifndef PELKOR_PLATFORM_CONSOLE_CONSOLE_BACKEND_H_
#define PELKOR_PLATFORM_CONSOLE_CONSOLE_BACKEND_H_

#include <cstdio>

#include "platform/backend.h"
#include "platform/console/console_file_dialog.h"
#include "platform/console/progress_line.h"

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
  // answered with OK (each also a failure of the run); with quiet, the
  // notices left out count too.
  int messageCount = 0;
  // --quiet: a message box whose text ends with one of notices writes
  // nothing.
  bool quiet = false;
  // How the texts end that tell what an input holds rather than what went
  // wrong ("No Data to Decode"), ended by nullptr; nullptr: none.
  const char* const* notices = nullptr;
  // Reads how far the session has come, for the progress line; nullptr (or
  // errors not a terminal, or quiet: the program leaves it unset) shows
  // none. Called at the pumps only, which read the clock themselves.
  void (*readProgress)(ProgressReading* reading) = nullptr;
  // An input read this long gets a progress line (a test's is 0).
  int64_t progressDelayNanos = kProgressDelayNanos;
  // Clears the progress line if one is shown.
  void EndProgressLine();

  void CreateNativeWindow(HWND) override {}
  void DestroyNativeWindow(HWND) override {}
  void ShowNativeWindow(HWND, int) override {}
  // The title names what the progress line is about: the line shown so far
  // is cleared.
  void TitleChanged(HWND window) override;
  void MenuChanged(HMENU) override {}
  void Invalidated(HWND, BOOL) override {}
  RECT ClientRect(HWND) override;
  void PaintStarted(HWND, BOOL, COLORREF) override {}
  void FillClientRect(HWND, const RECT&, COLORREF) override {}
  void PaintFinished(HWND) override {}
  void AcceptDrops(HWND, BOOL) override {}
  // At each pump of a session: redraws the progress line when it is due.
  void PollInput() override;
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

  void DrawProgressLine(const ProgressReading& reading);

  std::FILE* errors_;
  FreeNameMemory freeNames_{};  // for the whole run
  char label_[kProgressLineCapacity] = "";  // the main window's title
  uint32_t progressInput_ = 0;  // the input the times below are about
  int64_t progressStart_ = 0;   // when it was first seen
  int64_t lastDraw_ = 0;        // when the line was last drawn
};

#endif  // PELKOR_PLATFORM_CONSOLE_CONSOLE_BACKEND_H_
