// Loading the program's resources: the string table, icons, cursors, menus.
#ifndef PELKOR_PLATFORM_RESOURCES_H_
#define PELKOR_PLATFORM_RESOURCES_H_

#include "platform/windows_api.h"

// Builds the menu of that name from the instance's resources; nullptr when
// there is none. The menu lives for the rest of the run.
HMENU LoadMenuResource(HINSTANCE instance, LPCSTR name);
// Forgets the menus built so far.
void ResetMenus();

#endif  // PELKOR_PLATFORM_RESOURCES_H_
