// The menu "B64WIN": File, Options and Help. No item is checked or greyed
// here; the main window sets the check marks of Auto Close, Auto Decode and
// MIME Structure each time the menu opens.
#include "resources/menu_resource.h"

#include <iterator>

#include "util/text.h"

namespace {

constexpr MenuResourceItem kFileItems[] = {
    {"&Decode File", IDM_DECODE_FILE, nullptr, 0},
    {"&Encode File", IDM_ENCODE_FILE, nullptr, 0},
    {"E&xit", IDM_EXIT, nullptr, 0},
};

constexpr MenuResourceItem kDirectoriesItems[] = {
    {"Decoding", IDM_DIRS_DECODING, nullptr, 0},
    {"Encoding", IDM_DIRS_ENCODING, nullptr, 0},
};

constexpr MenuResourceItem kOptionsItems[] = {
    {"&Directories", 0, kDirectoriesItems,
     static_cast<int>(std::size(kDirectoriesItems))},
    {"Auto &Close", IDM_AUTO_CLOSE, nullptr, 0},
    {"Auto &Decode", IDM_AUTO_DECODE, nullptr, 0},
    {"&MIME Structure", IDM_MIME_STRUCTURE, nullptr, 0},
};

constexpr MenuResourceItem kHelpItems[] = {
    {"&Pelkor Help", IDM_HELP, nullptr, 0},
    {"&About Pelkor", IDM_ABOUT, nullptr, 0},
};

// "&Help" is an ordinary item of the bar, not pushed to the right edge.
constexpr MenuResourceItem kMenuBar[] = {
    {"&File", 0, kFileItems, static_cast<int>(std::size(kFileItems))},
    {"&Options", 0, kOptionsItems, static_cast<int>(std::size(kOptionsItems))},
    {"&Help", 0, kHelpItems, static_cast<int>(std::size(kHelpItems))},
};

constexpr MenuResource kMenus[] = {
    {"B64WIN", kMenuBar, static_cast<int>(std::size(kMenuBar))},
};

}  // namespace

const MenuResource* FindMenuResource(const char* name) {
  if (name == nullptr) return nullptr;
  for (const MenuResource& menu : kMenus) {
    if (EqualsIgnoreCaseAscii(menu.name, name)) return &menu;
  }
  return nullptr;
}
