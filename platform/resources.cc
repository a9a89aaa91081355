// Resources at run time: LoadString, LoadIcon, LoadCursor and menus, over the
// tables of resources/.
#include "platform/resources.h"

#include <memory>
#include <vector>

#include "platform/window_record.h"
#include "resources/icons.h"
#include "resources/menu_resource.h"
#include "resources/string_table.h"
#include "util/text.h"

namespace {

HINSTANCE__ programInstance;
HCURSOR__ arrowCursor;
std::vector<std::unique_ptr<HMENU__>> menus;
std::vector<std::unique_ptr<HICON__>> icons;

HMENU BuildMenu(const MenuResourceItem* items, int count) {
  menus.push_back(std::make_unique<HMENU__>());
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

HINSTANCE GetProgramInstance() { return &programInstance; }

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  buffer[0] = '\0';
  const char* text = FindStringResource(id);
  if (text == nullptr) return 0;
  CopyText(buffer, maxCount, text);
  return TextLength(buffer, maxCount);
}

HICON LoadIcon(HINSTANCE, LPCSTR name) {
  if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
  const IconResource* resource = FindIconResource(name);
  if (resource == nullptr) return nullptr;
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

HMENU LoadMenuResource(HINSTANCE, LPCSTR name) {
  const MenuResource* resource = FindMenuResource(name);
  if (resource == nullptr) return nullptr;
  return BuildMenu(resource->items, resource->count);
}

void ResetMenus() { menus.clear(); }
