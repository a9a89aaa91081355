// Files dropped on a window: the drop record that WM_DROPFILES carries, and
// the calls that read and release it.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "util/text.h"

namespace {

// Drops posted and not yet released.
std::vector<std::unique_ptr<HDROP__>> drops;

// Matches by address alone and never reads through the handle, so one already released can still
// be asked about.
HDROP LiveDrop(HDROP drop) {
  for (const auto& entry : drops) {
    if (entry.get() == drop) return drop;
  }
  return nullptr;
}

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return;
  window->acceptsDrops = accept != FALSE;
  if (Backend* backend = CurrentBackend()) backend->AcceptDrops(window, accept);
}

void PostDrop(HWND target, const std::vector<std::string>& paths) {
  HWND window = LiveWindow(target);
  if (window == nullptr || !window->acceptsDrops || paths.empty()) return;
  // Each record has its own allocation, so its address, which travels in wParam, stays valid when
  // the vector grows.
  drops.push_back(std::make_unique<HDROP__>());
  HDROP drop = drops.back().get();
  drop->target = window;
  drop->paths = paths;
  PostMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

UINT DragQueryFile(HDROP hdrop, UINT index, LPSTR buffer, UINT bufferSize) {
  HDROP drop = LiveDrop(hdrop);
  // Emptied before the checks, so a query that returns 0 leaves an empty string and not the
  // caller's old text.
  if (buffer != nullptr && bufferSize > 0) buffer[0] = '\0';
  if (drop == nullptr) return 0;
  if (index == kDragQueryCount) return static_cast<UINT>(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  const std::string& path = drop->paths[index];
  if (buffer == nullptr) return static_cast<UINT>(path.size());
  // The terminating NUL needs room too: a path of 10 characters fits a buffer of 11 bytes but not
  // one of 10.
  if (path.size() + 1 > bufferSize) return 0;  // never cut a path
  CopyText(buffer, static_cast<int>(bufferSize), path.c_str());
  return static_cast<UINT>(path.size());
}

// Destroys the record and its paths; a handle that matches no entry removes nothing.
void DragFinish(HDROP drop) {
  std::erase_if(drops,
                [drop](const auto& entry) { return entry.get() == drop; });
}

void ResetDrops() { drops.clear(); }
