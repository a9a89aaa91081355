// The default mode's hint, shown or offered.
#include "shell/mime_offer.h"

#include <cinttypes>
#include <cstdio>

#include "platform/windows_api.h"
#include "shell/file_sessions.h"
#include "state/app_state.h"

namespace {

// The longest text: two numbers of at most 19 digits and the words.
constexpr int kOfferCapacity = 160;

}  // namespace

void OfferMimeStructure() {
  const int64_t count = app.mimeHintCount;
  if (count <= 0) return;
  // The count is cleared before either box goes up, so every later exit leaves the hint spent; the
  // texts use the local copy.
  app.mimeHintCount = 0;
  const bool one = count == 1;
  char text[kOfferCapacity];
  if (app.batchMode) {
    std::snprintf(text, sizeof text, "%" PRId64 " %s%s", count,
                  one ? "attachment" : "attachments", kMimeHintEnd);
    MessageBox(nullptr, text, app.fileName, MB_OKCANCEL);
    return;
  }
  std::snprintf(text, sizeof text,
                "This message holds %" PRId64
                " %s in its MIME structure. Read %s now?",
                count, one ? "attachment" : "attachments", one ? "it" : "them");
  // stopRequested is read only after the box returns Yes, so a stop made while the question was
  // open starts no decode and falls through to the close below.
  if (MessageBox(nullptr, text, app.fileName, MB_YESNO) == IDYES &&
      app.stopRequested == 0) {
    DecodeFileInMimeMode(app.fileName);
    return;
  }
  // If the window was destroyed meanwhile, WM_DESTROY has already cleared mainWindow and posted
  // the quit message.
  if (app.autoClose == 1 && app.mainWindow != nullptr) {
    DestroyWindow(app.mainWindow);
    PostQuitMessage(0);
  }
}
