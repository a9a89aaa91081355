// Modal dialogs built from the instance's templates: the dialog and its
// controls as window records, the dialog procedure, and the nested message
// loop that runs until EndDialog.
#include <string>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "util/text.h"

namespace {

// One focus for all dialogs, nested ones included. The record it points to may have been retired
// since, so it is checked with LiveWindow before use.
HWND focusWindow = nullptr;

// Makes the records only; DialogBox has the backend create the native dialog from them. The
// records keep pointers into the template, which must therefore outlive the dialog. Controls are
// stored in template order, which decides the first tab stop and which control GetDlgItem finds.
HWND BuildDialog(HINSTANCE instance, const DialogTemplate* dialogTemplate,
                 HWND owner, DLGPROC proc) {
  HWND dialog = NewWindowRecord(WindowKind::kDialog);
  dialog->dialogTemplate = dialogTemplate;
  dialog->dialogProc = proc;
  dialog->className = "#32770";  // the classic dialog class
  dialog->title = dialogTemplate->caption;
  dialog->style = dialogTemplate->style;
  dialog->x = dialogTemplate->x;
  dialog->y = dialogTemplate->y;
  dialog->width = dialogTemplate->width;
  dialog->height = dialogTemplate->height;
  dialog->parent = owner;
  for (int i = 0; i < dialogTemplate->controlCount; ++i) {
    const DialogControl& source = dialogTemplate->controls[i];
    HWND control = NewWindowRecord(WindowKind::kControl);
    control->controlTemplate = &source;
    control->controlId = source.id;
    control->className = source.className;
    control->title = source.text != nullptr ? source.text : "";
    control->style = source.style;
    control->x = source.x;
    control->y = source.y;
    control->width = source.width;
    control->height = source.height;
    control->parent = dialog;
    // The class is checked too because the low style bits mean something else for other classes,
    // such as the button type of a BUTTON. For an icon control the text is the icon's name, not a
    // label.
    if ((source.style & SS_TYPEMASK) == SS_ICON &&
        control->className == "STATIC") {
      control->icon = LoadIcon(instance, source.text);
    }
    dialog->controls.push_back(control);
  }
  return dialog;
}

HWND FirstTabStop(HWND dialog) {
  for (HWND control : dialog->controls) {
    if (control->style & WS_TABSTOP) return control;
  }
  return nullptr;
}

// The controls go before the dialog whose list holds them. The focus is dropped only if its window
// is no longer live, so a focus outside this dialog survives.
void RetireDialog(HWND dialog) {
  for (HWND control : dialog->controls) RetireWindow(control);
  RetireWindow(dialog);
  if (focusWindow != nullptr && LiveWindow(focusWindow) == nullptr) {
    focusWindow = nullptr;
  }
}

}  // namespace

// The procedure comes first, and a nonzero return from it ends the handling here. An unhandled
// WM_CLOSE is sent back as a Cancel command, so the procedure itself decides: the dialog stays
// open unless it calls EndDialog.
LRESULT DialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (dialog->dialogProc != nullptr &&
      dialog->dialogProc(dialog, message, wParam, lParam)) {
    return TRUE;
  }
  if (message == WM_CLOSE) {
    return SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0);
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(dialog, &paint);
    EndPaint(dialog, &paint);
  }
  return FALSE;
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner,
              DLGPROC proc) {
  // Templates are looked up by name, so a numeric resource id fails with -1, just as an unknown
  // name does.
  if (instance == nullptr || templateName == nullptr ||
      IS_INTRESOURCE(templateName)) {
    return -1;
  }
  const DialogTemplate* dialogTemplate = instance->findDialog(templateName);
  if (dialogTemplate == nullptr) return -1;
  HWND dialog = BuildDialog(instance, dialogTemplate, LiveWindow(owner), proc);
  Backend* backend = CurrentBackend();
  if (backend != nullptr) backend->CreateNativeDialog(dialog);
  HWND first = FirstTabStop(dialog);
  const HWND previousFocus = focusWindow;
  // The focus is compared with its value from before WM_INITDIALOG to tell whether the procedure
  // moved it. If it did, its choice stands even when it returned TRUE.
  if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) &&
      first != nullptr && focusWindow == previousFocus) {
    SetFocus(first);  // TRUE asks for the first tab stop unless the
                      // procedure chose another control itself
  }
  // Checked before each message, so an EndDialog during WM_INITDIALOG skips the loop altogether.
  while (!dialog->dialogEnded) {
    MSG msg;
    if (!TakeNextMessage(&msg)) {
      // Without a backend there is no input to wait for, so an empty queue ends the dialog as
      // cancelled instead of looping forever.
      if (backend == nullptr) break;
      backend->WaitForInput();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The program is ending: the dialog goes, the quit stays pending.
      PostQuitMessage(static_cast<int>(msg.wParam));
      dialog->dialogResult = IDCANCEL;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  const int result = dialog->dialogEnded ? dialog->dialogResult : IDCANCEL;
  // The backend is handed the dialog's record, so the native side is taken down before the records
  // are retired.
  if (backend != nullptr) backend->DestroyNativeDialog(dialog);
  RetireDialog(dialog);
  // After a nested dialog the focus returns to where it was, such as a control of the outer
  // dialog, provided that window still lives.
  if (previousFocus != nullptr && LiveWindow(previousFocus) != nullptr) {
    focusWindow = previousFocus;
  }
  return result;
}

// The procedure is callable as it is, so the instance is ignored and FreeProcInstance has nothing
// to release.
DLGPROC MakeProcInstance(DLGPROC proc, HINSTANCE) { return proc; }

void FreeProcInstance(DLGPROC) {}

// Only marks the dialog as ended; DialogBox retires it once its loop sees the mark. The procedure
// that called this can thus go on using the dialog and its controls until it returns. A later call
// before then replaces the result.
BOOL EndDialog(HWND hwnd, int result) {
  HWND dialog = LiveWindow(hwnd);
  if (dialog == nullptr || dialog->kind != WindowKind::kDialog) return FALSE;
  dialog->dialogEnded = true;
  dialog->dialogResult = result;
  return TRUE;
}

// When several controls share an id, the first in template order is found.
HWND GetDlgItem(HWND hwnd, int id) {
  HWND dialog = LiveWindow(hwnd);
  if (dialog == nullptr) return nullptr;
  for (HWND control : dialog->controls) {
    if (control->controlId == id) return control;
  }
  return nullptr;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SetWindowText(control, text) : FALSE;
}

// The text is emptied first, so a missing control leaves an empty string and not old contents. The
// count returned is of the text after the cut: a 15-character title read with maxCount 8 gives 7.
UINT GetDlgItemText(HWND dialog, int id, LPSTR text, int maxCount) {
  if (text == nullptr || maxCount <= 0) return 0;
  text[0] = '\0';
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return 0;
  CopyText(text, maxCount, control->title.c_str());
  return static_cast<UINT>(TextLength(text, maxCount));
}

// A window that is not live leaves the focus where it was. The backend hears only of controls;
// focus on a dialog itself is just recorded.
HWND SetFocus(HWND hwnd) {
  HWND previous = focusWindow;
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return previous;
  focusWindow = window;
  if (Backend* backend = CurrentBackend()) {
    if (window->kind == WindowKind::kControl) backend->FocusChanged(window);
  }
  return previous;
}

HWND GetFocus() { return LiveWindow(focusWindow); }

// Sets the record's title directly, not through SetWindowText, since the text comes from the
// user's side; GetDlgItemText then reads it from there.
void SetControlTextFromUser(HWND control, const std::string& text) {
  if (LiveWindow(control) != nullptr) control->title = text;
}

void ResetFocus() { focusWindow = nullptr; }
