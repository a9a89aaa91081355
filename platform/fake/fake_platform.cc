// The fake backend: records what the program showed and plays the scripted
// user.
#include "platform/fake/fake_platform.h"

#include <cstring>
#include <memory>

#include "platform/window_record.h"

namespace fake {

namespace {

// Owns the backend; SetBackend is given only the raw pointer, so this must outlive its use by the
// platform.
std::unique_ptr<FakeBackend> current;

// Reads strings laid end to end until it meets an empty one: "Text", NUL, "*.txt", NUL, NUL gives
// two parts. The list must end in that second NUL, or the walk runs past it.
std::vector<std::string> SplitFilterList(const char* list) {
  std::vector<std::string> parts;
  if (list == nullptr) return parts;
  while (*list != '\0') {
    parts.emplace_back(list);
    list += std::strlen(list) + 1;
  }
  return parts;
}

}  // namespace

void FakeBackend::AnswerFileDialog(const std::string& path) {
  fileAnswers_.push_back({true, path});
}

void FakeBackend::CancelFileDialog() { fileAnswers_.push_back({false, ""}); }

void FakeBackend::AnswerMessageBox(int answer) {
  boxAnswers_.push_back(answer);
}

void FakeBackend::ScriptDialog(std::vector<DialogAction> actions) {
  dialogScripts_.push_back(std::move(actions));
}

void FakeBackend::QueueInput(std::function<void()> step) {
  input_.push_back(std::move(step));
}

int FakeBackend::CountInvalidations(HWND window, BOOL erase) const {
  int count = 0;
  for (const Invalidation& entry : invalidations) {
    // BOOL is an integer, so both flags are reduced to zero or nonzero before they are compared;
    // an erase of 2 matches TRUE.
    if (entry.window == window && (entry.erase != 0) == (erase != 0)) ++count;
  }
  return count;
}

void FakeBackend::CreateNativeWindow(HWND window) {
  createdWindows.push_back(window);
}

void FakeBackend::DestroyNativeWindow(HWND window) {
  destroyedWindows.push_back(window);
}

void FakeBackend::ShowNativeWindow(HWND window, int) {
  shownWindows.push_back(window);
}

void FakeBackend::TitleChanged(HWND window) {
  if (window->kind == WindowKind::kTopLevel) {
    titles.push_back({window, window->title});
  }
}

void FakeBackend::MenuChanged(HMENU) {}

void FakeBackend::Invalidated(HWND window, BOOL erase) {
  invalidations.push_back({window, erase});
  if (onInvalidate) onInvalidate(invalidations.back());
}

RECT FakeBackend::ClientRect(HWND window) {
  if (window->kind == WindowKind::kTopLevel) {
    // A top-level window reports this size whatever its record holds; other windows report their
    // own width and height.
    return RECT{0, 0, kFixedClientWidth, kFixedClientHeight};
  }
  return RECT{0, 0, window->width, window->height};
}

void FakeBackend::PaintStarted(HWND window, BOOL erase, COLORREF background) {
  paints.push_back({window, erase != 0, background, {}});
  painting_ = true;
}

void FakeBackend::FillClientRect(HWND, const RECT& rect, COLORREF colour) {
  // A fill belongs to the paint that PaintStarted pushed last. Outside a paint it is dropped, as
  // paints may be empty and back() needs an entry.
  if (painting_) paints.back().fills.push_back({rect, colour});
}

void FakeBackend::PaintFinished(HWND) { painting_ = false; }

void FakeBackend::AcceptDrops(HWND window, BOOL accept) {
  // Only acceptance is recorded; a later refusal leaves the earlier entry in place.
  if (accept) dropTargets.push_back(window);
}

void FakeBackend::PollInput() {
  ++pollCount;
  if (onPoll) onPoll(pollCount);
}

void FakeBackend::WaitForInput() {
  if (input_.empty()) {
    // The scripted user has nothing more to do: the program is asked to end
    // rather than wait for ever.
    ++idleWaits;
    // GetMessage calls this in a loop, and the pending quit is what its next pass finds and
    // returns.
    PostQuitMessage(0);
    return;
  }
  // The step leaves the queue before it runs, because it may itself add input: opening a dialog
  // pushes its actions to the front.
  std::function<void()> step = std::move(input_.front());
  input_.pop_front();
  step();
}

// The script is claimed here, when the dialog is created, and not when its actions run. Dialogs
// therefore take their scripts in order of creation.
void FakeBackend::CreateNativeDialog(HWND dialog) {
  std::vector<DialogAction> actions;
  if (dialogScripts_.empty()) {
    ++unscriptedDialogs;
    actions.push_back({DialogAction::kClose, 0, ""});
  } else {
    actions = std::move(dialogScripts_.front());
    dialogScripts_.pop_front();
  }
  // The user acts once the dialog is up, after WM_INITDIALOG: first in line.
  input_.push_front([this, dialog, actions] {
    // The step runs later from WaitForInput, when the dialog may already be gone; it is then
    // neither recorded nor acted on.
    if (LiveWindow(dialog) == nullptr) return;
    DialogShown shown{
        dialog->dialogTemplate->name, dialog->title, {}, GetFocus()};
    for (HWND control : dialog->controls) shown.texts.push_back(control->title);
    dialogs.push_back(shown);
    for (const DialogAction& action : actions) {
      switch (action.kind) {
        case DialogAction::kSetText:
          SetControlTextFromUser(GetDlgItem(dialog, action.id), action.text);
          break;
        case DialogAction::kPress:
          // Posting only queues the press, so it is handled after this whole list has run. A
          // kSetText listed after a kPress is still carried out before the press is dispatched.
          PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(action.id), 0);
          break;
        case DialogAction::kClose:
          PostMessage(dialog, WM_CLOSE, 0, 0);
          break;
      }
    }
  });
}

void FakeBackend::DestroyNativeDialog(HWND) {}

void FakeBackend::ControlTextChanged(HWND) {}

void FakeBackend::FocusChanged(HWND) {}

int FakeBackend::ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  messageBoxes.push_back({text, caption, type});
  if (onMessageBox) onMessageBox(messageBoxes.back());
  // Looked up after the callback, so onMessageBox can still queue the answer for the box it was
  // just told about.
  if (!boxAnswers_.empty()) {
    const int answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
  }
  if ((type & MB_TYPEMASK) != MB_YESNO) return IDOK;
  ++unscriptedDialogs;
  return IDNO;
}

BOOL FakeBackend::ShowFileDialog(OPENFILENAME* dialog, bool save) {
  FileDialogCall call;
  call.save = save;
  call.owner = dialog->hwndOwner;
  call.filters = SplitFilterList(dialog->lpstrFilter);
  call.filterIndex = dialog->nFilterIndex;
  call.file = dialog->lpstrFile != nullptr ? dialog->lpstrFile : "";
  call.maxFile = dialog->nMaxFile;
  call.maxFileTitle = dialog->nMaxFileTitle;
  call.hasFileTitle = dialog->lpstrFileTitle != nullptr;
  call.initialDir =
      dialog->lpstrInitialDir != nullptr ? dialog->lpstrInitialDir : "";
  call.hasTitle = dialog->lpstrTitle != nullptr;
  call.title = call.hasTitle ? dialog->lpstrTitle : "";
  call.flags = dialog->Flags;
  call.defaultExtension = dialog->lpstrDefExt != nullptr;
  fileDialogs.push_back(call);
  if (onFileDialog) onFileDialog(fileDialogs.back());
  // As with message boxes, onFileDialog may supply the answer before this test.
  if (fileAnswers_.empty()) {
    ++unscriptedDialogs;
    return FALSE;
  }
  const FileAnswer answer = fileAnswers_.front();
  fileAnswers_.pop_front();
  // The answer is used up even when it fails. The path needs space for its NUL: with nMaxFile 192,
  // 191 characters fit and 192 count as a cancel.
  if (!answer.ok || dialog->lpstrFile == nullptr ||
      answer.path.size() + 1 > dialog->nMaxFile) {
    return FALSE;
  }
  std::memcpy(dialog->lpstrFile, answer.path.c_str(), answer.path.size() + 1);
  return TRUE;
}

BOOL FakeBackend::ShowHelp(LPCSTR helpFile, UINT command) {
  helpCalls.push_back({helpFile, command});
  return TRUE;
}

FakeBackend& InstallFakeBackend() {
  // The old backend is detached before the reset and destroyed only by the assignment below, so
  // the platform is not left pointing at a dead object while it clears its state.
  SetBackend(nullptr);
  ResetPlatform();
  current = std::make_unique<FakeBackend>();
  SetBackend(current.get());
  return *current;
}

}  // namespace fake
