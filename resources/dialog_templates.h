// The dialog templates "DIR" and "AboutBox": frame, position and size in
// dialog units, font, and every control with its id, geometry, style and text.
#ifndef PELKOR_RESOURCES_DIALOG_TEMPLATES_H_
#define PELKOR_RESOURCES_DIALOG_TEMPLATES_H_

#include "platform/resource_formats.h"

inline constexpr int IDC_INPUT_DIR = 700;
inline constexpr int IDC_OUTPUT_DIR = 701;
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_ABOUT_WEB = 5;

// The template of that name (A..Z and a..z match), or nullptr.
const DialogTemplate* FindDialogTemplate(const char* name);

#endif  // PELKOR_RESOURCES_DIALOG_TEMPLATES_H_
