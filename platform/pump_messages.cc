// PumpMessages: one waiting message a call, for the codec loops.
#include "platform/pump_messages.h"

#include "platform/windows_api.h"

void PumpMessages() {
  MSG msg;
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return;
  if (msg.message == WM_QUIT) {
    // Not ours to act on: the loop that called the session must see it.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return;
  }
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}
