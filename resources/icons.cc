// The icons "B64WIN" (the main window's class icon) and "ABOUTICON" (shown in
// the About box). The pictures live in resources/icons/ as XPM, which is C.
#include "resources/icons.h"

#include "resources/icons/abouticon.xpm"
#include "resources/icons/b64win.xpm"
#include "util/text.h"

namespace {

constexpr IconResource kIcons[] = {
    {"B64WIN", b64win_xpm},
    {"ABOUTICON", abouticon_xpm},
};

}  // namespace

const IconResource* FindIconResource(const char* name) {
  if (name == nullptr) return nullptr;
  for (const IconResource& icon : kIcons) {
    if (EqualsIgnoreCaseAscii(icon.name, name)) return &icon;
  }
  return nullptr;
}
