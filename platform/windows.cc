// Window classes and windows: creation, destruction, titles, invalidation,
// menus and the default window procedure.
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/resources.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "util/text.h"

namespace {

// Keeps the registered classes and the window records, and routes messages to the procedures. A
// class must be registered before CreateWindow can copy its fields into a new record; the backend
// then makes the native window and WM_CREATE is sent. Operations on a handle first pass it through
// LiveWindow, so a retired window is refused. Destruction only marks a record dead; the memory
// stays until ResetWindows.
struct WindowClass {
  WNDCLASS fields;
  std::string name;
  std::string menuName;
  bool menuIsId = false;
};

std::vector<WindowClass> classes;
// Every window ever made in this run, alive or not, so that a stale handle
// is recognised instead of followed.
std::vector<std::unique_ptr<HWND__>> windows;

const WindowClass* FindClass(const char* name) {
  for (const WindowClass& entry : classes) {
    if (EqualsIgnoreCaseAscii(entry.name.c_str(), name)) return &entry;
  }
  return nullptr;
}

MenuItem* FindMenuItem(HMENU menu, UINT id) {
  if (menu == nullptr) return nullptr;
  for (MenuItem& item : menu->items) {
    // A popup is searched but never matched itself, so its id of 0 cannot be mistaken for a
    // command. The first match in depth-first order wins.
    if (item.popup != nullptr) {
      if (MenuItem* found = FindMenuItem(item.popup, id)) return found;
    } else if (item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

HWND NewWindowRecord(WindowKind kind) {
  windows.push_back(std::make_unique<HWND__>());
  HWND window = windows.back().get();
  window->kind = kind;
  return window;
}

HWND LiveWindow(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  for (const auto& window : windows) {
    // The handle is compared, not followed, until it is known to be in the list. As dead records
    // stay there, a new window cannot reuse the address of an old one.
    if (window.get() == hwnd) return window->alive ? hwnd : nullptr;
  }
  return nullptr;
}

std::vector<HWND> LiveWindows() {
  std::vector<HWND> live;
  for (const auto& window : windows) {
    if (window->alive) live.push_back(window.get());
  }
  return live;
}

void RetireWindow(HWND window) {
  // NoteValid pairs with the NoteInvalid of InvalidateRect, so it is called just for a window that
  // was noted.
  if (window->invalid) NoteValid(window);
  window->invalid = false;
  window->alive = false;
  DropMessagesFor(window);
}

void ResetWindows() {
  windows.clear();
  classes.clear();
}

ATOM RegisterClass(const WNDCLASS* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      FindClass(windowClass->lpszClassName) != nullptr) {
    return 0;
  }
  WindowClass entry;
  entry.fields = *windowClass;
  // The names are copied into strings, so lookups do not depend on the caller's buffers after
  // registration.
  entry.name = windowClass->lpszClassName;
  if (windowClass->lpszMenuName != nullptr) {
    entry.menuIsId = IS_INTRESOURCE(windowClass->lpszMenuName);
    if (!entry.menuIsId) entry.menuName = windowClass->lpszMenuName;
  }
  classes.push_back(entry);
  // The count after the insertion: the first class gets 1, which leaves 0 to mean failure.
  return static_cast<ATOM>(classes.size());
}

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu,
                  HINSTANCE instance, void*) {
  const WindowClass* windowClass = FindClass(className);
  if (windowClass == nullptr) return nullptr;
  HWND window = NewWindowRecord(WindowKind::kTopLevel);
  // windowClass points into classes, and a registration made by the window's procedure could move
  // that storage. All that is needed from it is therefore copied before WM_CREATE is sent.
  window->className = windowClass->name;
  window->title = title != nullptr ? title : "";
  window->style = style;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
  window->parent = parent;
  window->icon = windowClass->fields.hIcon;
  window->background = windowClass->fields.hbrBackground;
  window->proc = windowClass->fields.lpfnWndProc;
  window->menu = menu;
  // A menu passed by the caller takes precedence over the class menu.
  if (window->menu == nullptr && !windowClass->menuName.empty()) {
    window->menu = LoadMenuResource(instance, windowClass->menuName.c_str());
  }
  if (window->menu != nullptr) window->menu->owner = window;
  // The native window exists before WM_CREATE, so the procedure can already use operations that
  // reach the backend.
  if (Backend* backend = CurrentBackend()) backend->CreateNativeWindow(window);
  SendMessage(window, WM_CREATE, 0, 0);
  // The procedure may have destroyed the window during WM_CREATE; the caller then gets nullptr
  // instead of a dead handle.
  return LiveWindow(window);
}

BOOL ShowWindow(HWND hwnd, int showCommand) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return FALSE;
  if (Backend* backend = CurrentBackend()) {
    backend->ShowNativeWindow(window, showCommand);
  }
  return TRUE;
}

BOOL DestroyWindow(HWND hwnd) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return FALSE;
  SendMessage(window, WM_DESTROY, 0, 0);
  // The nested call has already retired the window and told the backend, so doing it here would
  // repeat both. The record can still be read because it outlives the window.
  if (!window->alive) return TRUE;  // destroyed again from its WM_DESTROY
  RetireWindow(window);
  if (Backend* backend = CurrentBackend()) {
    if (window->kind == WindowKind::kTopLevel) {
      backend->DestroyNativeWindow(window);
    }
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return LiveWindow(hwnd) != nullptr; }

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return 0;
  // Dialogs go through their own handling and never reach the proc field.
  if (window->kind == WindowKind::kDialog) {
    return DialogMessage(window, message, wParam, lParam);
  }
  if (window->proc == nullptr) {
    return DefWindowProc(window, message, wParam, lParam);
  }
  return window->proc(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      // This sends WM_DESTROY back through the window's procedure before the window is retired.
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // An empty paint validates the window; left invalid, it would stay due for another WM_PAINT.
      BeginPaint(hwnd, &paint);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return 0;
  }
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return FALSE;
  window->title = text != nullptr ? text : "";
  if (Backend* backend = CurrentBackend()) {
    if (window->kind == WindowKind::kControl) {
      backend->ControlTextChanged(window);
    } else {
      backend->TitleChanged(window);
    }
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return FALSE;
  // Only the change from valid to invalid is noted, so repeated calls before a paint count once.
  if (!window->invalid) {
    window->invalid = true;
    NoteInvalid(window);
  }
  // An erase request sticks: a later call with erase FALSE does not withdraw it.
  if (erase) window->erase = true;
  if (Backend* backend = CurrentBackend()) backend->Invalidated(window, erase);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return FALSE;
  if (window->invalid) SendMessage(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  HWND window = LiveWindow(hwnd);
  if (window == nullptr) return FALSE;
  // With no backend there is no frame to subtract, so a 640 by 480 window reports {0, 0, 640,
  // 480}.
  Backend* backend = CurrentBackend();
  *rect = backend != nullptr ? backend->ClientRect(window)
                             : RECT{0, 0, window->width, window->height};
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  HWND window = LiveWindow(hwnd);
  return window != nullptr ? window->menu : nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags) {
  MenuItem* item = FindMenuItem(menu, id);
  if (item == nullptr) return 0xFFFFFFFF;
  const DWORD previous = item->checked ? MF_CHECKED : MF_UNCHECKED;
  // MF_UNCHECKED is 0 and cannot be tested for, so flags without the MF_CHECKED bit clear the
  // mark: 0x0008 sets it, 0x0000 clears it.
  item->checked = (flags & MF_CHECKED) != 0;
  if (Backend* backend = CurrentBackend()) backend->MenuChanged(menu);
  return previous;
}
