// The fake backend the tests link: a full backend without a screen. It records
// everything a user could see (titles, invalidations, message boxes, file
// dialogs, paints, dialogs, help) and answers dialogs and input from a script.
#ifndef PELKOR_PLATFORM_FAKE_FAKE_PLATFORM_H_
#define PELKOR_PLATFORM_FAKE_FAKE_PLATFORM_H_

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace fake {

struct TitleChange {
  HWND window;
  std::string title;
};

struct Invalidation {
  HWND window;
  BOOL erase;
};

struct MessageBoxCall {
  std::string text;
  std::string caption;
  UINT type;
};

// A file dialog as it was asked for.
struct FileDialogCall {
  bool save;
  HWND owner;
  std::vector<std::string> filters;  // description, pattern, description, ...
  DWORD filterIndex;
  std::string file;  // the file buffer as handed in
  DWORD maxFile;
  DWORD maxFileTitle;
  bool hasFileTitle;
  std::string initialDir;
  bool hasTitle;
  std::string title;
  DWORD flags;
  bool defaultExtension;  // lpstrDefExt was set
};

struct Fill {
  RECT rect;
  COLORREF colour;
};

// One paint, from BeginPaint to EndPaint.
struct Paint {
  HWND window;
  bool erased;              // BeginPaint filled the background first
  COLORREF background;      // with this colour
  std::vector<Fill> fills;  // what the program drew, erase excluded
};

struct HelpCall {
  std::string file;
  UINT command;
};

// What the scripted user does in a dialog made from a template.
struct DialogAction {
  enum Kind { kSetText, kPress, kClose } kind;
  int id;            // the control (kSetText) or the button (kPress)
  std::string text;  // kSetText
};

struct DialogShown {
  std::string templateName;
  std::string captionAtStart;      // after WM_INITDIALOG
  std::vector<std::string> texts;  // every control's text after WM_INITDIALOG
  HWND focus;                      // the focused control then
};

class FakeBackend : public Backend {
 public:
  // What was seen.
  std::vector<TitleChange> titles;
  std::vector<Invalidation> invalidations;
  std::vector<MessageBoxCall> messageBoxes;
  std::vector<FileDialogCall> fileDialogs;
  std::vector<Paint> paints;
  std::vector<HelpCall> helpCalls;
  std::vector<DialogShown> dialogs;
  std::vector<HWND> shownWindows;
  std::vector<HWND> createdWindows;
  std::vector<HWND> destroyedWindows;
  std::vector<HWND> dropTargets;  // DragAcceptFiles(hwnd, TRUE)
  int pollCount = 0;
  int idleWaits = 0;          // waits with no scripted input left (each posts
                              // the quit message)
  int unscriptedDialogs = 0;  // dialogs or waits the script had no answer for

  // The script. File dialogs take answers in order: a path (OK) or cancel.
  void AnswerFileDialog(const std::string& path);
  void CancelFileDialog();
  // Message boxes take answers in order (IDOK, IDCANCEL, IDYES, IDNO); a box
  // with none left answers IDOK, a question (MB_YESNO) IDNO, counted in
  // unscriptedDialogs.
  void AnswerMessageBox(int answer);
  // Template dialogs take one list of actions each, in order; a dialog with
  // no list left is cancelled.
  void ScriptDialog(std::vector<DialogAction> actions);
  // WaitForInput runs the next step (one user action, which usually posts a
  // message); with none left it posts the quit message.
  void QueueInput(std::function<void()> step);
  // Called by every PollInput with the number of polls so far.
  std::function<void(int)> onPoll;
  // Called when a window is invalidated (after it is recorded).
  std::function<void(const Invalidation&)> onInvalidate;
  // Called when a message box is shown (after it is recorded).
  std::function<void(const MessageBoxCall&)> onMessageBox;
  // Called when a file dialog is shown (after it is recorded, before it is
  // answered).
  std::function<void(const FileDialogCall&)> onFileDialog;

  // Number of invalidations of window with the given erase flag.
  int CountInvalidations(HWND window, BOOL erase) const;

  // Backend.
  void CreateNativeWindow(HWND window) override;
  void DestroyNativeWindow(HWND window) override;
  void ShowNativeWindow(HWND window, int showCommand) override;
  void TitleChanged(HWND window) override;
  void MenuChanged(HMENU menu) override;
  void Invalidated(HWND window, BOOL erase) override;
  RECT ClientRect(HWND window) override;
  void PaintStarted(HWND window, BOOL erase, COLORREF background) override;
  void FillClientRect(HWND window, const RECT& rect, COLORREF colour) override;
  void PaintFinished(HWND window) override;
  void AcceptDrops(HWND window, BOOL accept) override;
  void PollInput() override;
  void WaitForInput() override;
  void CreateNativeDialog(HWND dialog) override;
  void DestroyNativeDialog(HWND dialog) override;
  void ControlTextChanged(HWND control) override;
  void FocusChanged(HWND control) override;
  int ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type) override;
  BOOL ShowFileDialog(OPENFILENAME* dialog, bool save) override;
  BOOL ShowHelp(LPCSTR helpFile, UINT command) override;

 private:
  struct FileAnswer {
    bool ok;
    std::string path;
  };
  std::deque<FileAnswer> fileAnswers_;
  std::deque<int> boxAnswers_;
  std::deque<std::vector<DialogAction>> dialogScripts_;
  std::deque<std::function<void()>> input_;
  bool painting_ = false;
};

// Resets the platform (no windows, empty queue), installs a fresh fake
// backend and returns it. Each test starts here.
FakeBackend& InstallFakeBackend();

}  // namespace fake

#endif  // PELKOR_PLATFORM_FAKE_FAKE_PLATFORM_H_
