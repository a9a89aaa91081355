// The dialog templates "DIR" and "AboutBox": frame, position and size in
// dialog units, font, and every control with its id, geometry, style and text.
#ifndef PELKOR_RESOURCES_DIALOG_TEMPLATES_H_
#define PELKOR_RESOURCES_DIALOG_TEMPLATES_H_

#include "platform/windows_api.h"

inline constexpr int IDC_INPUT_DIR = 700;
inline constexpr int IDC_OUTPUT_DIR = 701;
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_ABOUT_WEB = 5;

struct DialogControl {
  const char* className;  // "STATIC", "EDIT" or "BUTTON"
  int id;
  int x, y, width, height;  // dialog units
  DWORD style;              // WS_ and the class's own styles
  const char* text;         // for an SS_ICON control: the icon's name
};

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

// The template of that name, or nullptr.
const DialogTemplate* FindDialogTemplate(const char* name);

#endif  // PELKOR_RESOURCES_DIALOG_TEMPLATES_H_
