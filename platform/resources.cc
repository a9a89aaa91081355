// Resources at run time: LoadString, LoadIcon, LoadCursor and menus, found
// through the instance's lookups (platform/resource_formats.h).
#include "platform/resources.h"

#include <memory>
#include <vector>

#include "platform/resource_formats.h"
#include "platform/window_record.h"
#include "util/text.h"

namespace {

// Turns resource data found through the instance's lookups into handles. The vectors here own the
// records behind menu and icon handles, and callers get plain pointers into them. Icons are shared
// per resource, while each menu load builds a fresh tree.
HCURSOR__ arrowCursor;
std::vector<std::unique_ptr<HMENU__>> menus;
std::vector<std::unique_ptr<HICON__>> icons;

HMENU BuildMenu(const MenuResourceItem* items, int count) {
  menus.push_back(std::make_unique<HMENU__>());
  // The record is on the heap, so this pointer stays good when the recursive calls below grow
  // menus and move its elements.
  HMENU menu = menus.back().get();
  for (int i = 0; i < count; ++i) {
    MenuItem item;
    item.text = items[i].text;
    item.id = items[i].id;
    if (items[i].popup != nullptr) {
      item.popup = BuildMenu(items[i].popup, items[i].popupCount);
    }
    menu->items.push_back(item);
  }
  return menu;
}

}  // namespace

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  buffer[0] = '\0';
  const char* text = instance != nullptr ? instance->findString(id) : nullptr;
  if (text == nullptr) return 0;
  CopyText(buffer, maxCount, text);
  // Measured in the buffer after the copy, so a text that was cut reports its shortened length.
  return TextLength(buffer, maxCount);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr || name == nullptr || IS_INTRESOURCE(name)) {
    return nullptr;
  }
  const IconResource* resource = instance->findIcon(name);
  if (resource == nullptr) return nullptr;
  // The same resource gives the same handle again; its address is compared, not its name.
  for (const auto& icon : icons) {
    if (icon->resource == resource) return icon.get();
  }
  icons.push_back(std::make_unique<HICON__>());
  icons.back()->resource = resource;
  return icons.back().get();
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
  return name == IDC_ARROW ? &arrowCursor : nullptr;
}

HMENU LoadMenuResource(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr) return nullptr;
  const MenuResource* resource = instance->findMenu(name);
  if (resource == nullptr) return nullptr;
  return BuildMenu(resource->items, resource->count);
}

// Submenus go too, so an HMENU still held in a window record dangles afterwards.
void ResetMenus() { menus.clear(); }
