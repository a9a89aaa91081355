// The formats of a program's resources: dialog templates, icons, menus and
// the string table, and the instance record through which the platform finds
// them by name. resources/ defines Pelkor's own in these formats and hands
// them out as GetProgramInstance (declared in platform/windows_api.h), the
// way shell/ defines WinMain: the platform never names a resource itself.
#ifndef PELKOR_PLATFORM_RESOURCE_FORMATS_H_
#define PELKOR_PLATFORM_RESOURCE_FORMATS_H_

#include "platform/windows_api.h"

// One control of a dialog template.
struct DialogControl {
  const char* className;  // "STATIC", "EDIT" or "BUTTON"
  int id;
  int x, y, width, height;  // dialog units
  DWORD style;              // WS_ and the class's own styles
  const char* text;         // for an SS_ICON control: the icon's name
};

// A dialog template: the frame and its controls.
struct DialogTemplate {
  const char* name;
  DWORD style;
  int x, y, width, height;  // dialog units
  const char* caption;
  const char* fontName;
  int pointSize;
  const DialogControl* controls;  // in tab order
  int controlCount;
};

// An icon, 32 by 32 pixels in 16 colours, kept as XPM data.
struct IconResource {
  const char* name;
  const char* const* xpm;  // the XPM picture, line by line
};

// An item of a menu: a command, or a popup with items of its own.
struct MenuResourceItem {
  const char* text;               // '&' marks the mnemonic
  unsigned id;                    // 0 for a popup
  const MenuResourceItem* popup;  // the submenu's items, or nullptr
  int popupCount;
};

// A menu bar.
struct MenuResource {
  const char* name;
  const MenuResourceItem* items;  // the menu bar
  int count;
};

// The record behind an HINSTANCE: the lookups of the instance's resources.
// Names match without regard to the case of A..Z ("B64WIN" is "b64win"); a
// lookup of nullptr or of a name the instance lacks gives nullptr.
struct HINSTANCE__ {
  const char* (*findString)(unsigned id);  // the text of string id
  const IconResource* (*findIcon)(const char* name);
  const MenuResource* (*findMenu)(const char* name);
  const DialogTemplate* (*findDialog)(const char* name);
};

#endif  // PELKOR_PLATFORM_RESOURCE_FORMATS_H_
