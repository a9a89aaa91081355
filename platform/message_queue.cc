// The program's message queue: posted messages in order, paints made when
// nothing is posted, and the quit message last.
#include "platform/message_queue.h"

#include <deque>

#include "platform/backend.h"
#include "platform/stop_signals.h"
#include "platform/window_record.h"

namespace {

std::deque<MSG> posted;
bool quitPending = false;
int quitCode = 0;
int invalidCount = 0;  // windows with a paint due
bool stopClosePosted = false;  // the stop signal's WM_CLOSE went out

// After a stop signal: closes the top-level windows as their close buttons
// do, once. Out of line and cold: the test before its call is all a pump of
// a session pays.
[[gnu::noinline, gnu::cold]] void PostCloseOnStopSignal() {
  if (stopClosePosted) return;
  stopClosePosted = true;
  for (HWND window : LiveWindows()) {
    if (window->kind == WindowKind::kTopLevel) {
      posted.push_back(MSG{window, WM_CLOSE, 0, 0, 0, {0, 0}});
    }
  }
}

bool TakePosted(MSG* msg) {
  while (!posted.empty()) {
    *msg = posted.front();
    posted.pop_front();
    // A message for a window destroyed since it was posted is dropped.
    if (msg->hwnd == nullptr || LiveWindow(msg->hwnd) != nullptr) return true;
  }
  return false;
}

bool TakePaint(MSG* msg) {
  if (invalidCount == 0) return false;
  for (HWND window : LiveWindows()) {
    if (window->invalid) {
      *msg = MSG{window, WM_PAINT, 0, 0, 0, {0, 0}};
      return true;
    }
  }
  return false;
}

bool TakeQuit(MSG* msg) {
  if (!quitPending) return false;
  quitPending = false;
  *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, 0, {0, 0}};
  return true;
}

}  // namespace

bool TakeNextMessage(MSG* msg) {
  if (StopSignalArrived() != 0) PostCloseOnStopSignal();
  return TakePosted(msg) || TakePaint(msg) || TakeQuit(msg);
}

void DropMessagesFor(HWND hwnd) {
  std::erase_if(posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void NoteInvalid(HWND) { ++invalidCount; }
void NoteValid(HWND) {
  if (invalidCount > 0) --invalidCount;
}

void ResetMessageQueue() {
  posted.clear();
  quitPending = false;
  quitCode = 0;
  invalidCount = 0;
  stopClosePosted = false;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != nullptr && LiveWindow(hwnd) == nullptr) return FALSE;
  posted.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  quitPending = true;
  quitCode = exitCode;
}

BOOL GetMessage(MSG* msg, HWND, UINT, UINT) {
  for (;;) {
    if (TakeNextMessage(msg)) return msg->message != WM_QUIT;
    Backend* backend = CurrentBackend();
    if (backend == nullptr) {
      // Nothing can ever arrive: end the loop rather than wait forever.
      *msg = MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}};
      return FALSE;
    }
    backend->WaitForInput();
  }
}

BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
  // The backend is asked only when nothing is posted; it keeps that cheap.
  if (posted.empty()) {
    if (Backend* backend = CurrentBackend()) backend->PollInput();
  }
  if (removeFlags & PM_REMOVE) return TakeNextMessage(msg) ? TRUE : FALSE;
  const bool hadQuit = quitPending;
  if (!TakeNextMessage(msg)) return FALSE;
  if (msg->message == WM_QUIT) {
    quitPending = hadQuit;
  } else if (msg->message != WM_PAINT) {
    posted.push_front(*msg);
  }
  return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  HWND window = LiveWindow(msg->hwnd);
  if (window == nullptr) return 0;
  const LRESULT result =
      SendMessage(window, msg->message, msg->wParam, msg->lParam);
  // A paint the procedure left alone would come back at once, for ever.
  window = LiveWindow(msg->hwnd);
  if (msg->message == WM_PAINT && window != nullptr && window->invalid) {
    window->invalid = false;
    window->erase = false;
    NoteValid(window);
  }
  return result;
}
