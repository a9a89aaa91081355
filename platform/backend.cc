// The installed backend, and the reset that gives the tests a fresh run.
#include "platform/backend.h"

#include "platform/message_queue.h"
#include "platform/resources.h"
#include "platform/window_record.h"

namespace {

Backend* installed = nullptr;

}  // namespace

void SetBackend(Backend* backend) { installed = backend; }

Backend* CurrentBackend() { return installed; }

void SendInitMenu(HWND window) {
  HWND live = LiveWindow(window);
  if (live == nullptr || live->menu == nullptr) return;
  SendMessage(live, WM_INITMENU, reinterpret_cast<WPARAM>(live->menu), 0);
}

void ResetPlatform() {
  ResetMessageQueue();
  ResetDrops();
  ResetFocus();
  ResetWindows();
  ResetMenus();
}
