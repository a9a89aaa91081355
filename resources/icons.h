// The program's icons, 32 by 32 pixels in 16 colours, kept as XPM data.
#ifndef PELKOR_RESOURCES_ICONS_H_
#define PELKOR_RESOURCES_ICONS_H_

#include "platform/resource_formats.h"

// The icon of that name ("B64WIN", "ABOUTICON"; A..Z and a..z
// match), or nullptr.
const IconResource* FindIconResource(const char* name);

#endif  // PELKOR_RESOURCES_ICONS_H_
