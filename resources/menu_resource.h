// The menu "B64WIN" of the main window, and the ids of its commands.
#ifndef PELKOR_RESOURCES_MENU_RESOURCE_H_
#define PELKOR_RESOURCES_MENU_RESOURCE_H_

#include "platform/resource_formats.h"

inline constexpr unsigned IDM_DECODE_FILE = 1050;
inline constexpr unsigned IDM_ENCODE_FILE = 1070;
inline constexpr unsigned IDM_EXIT = 1100;
inline constexpr unsigned IDM_DIRS_DECODING = 3020;
inline constexpr unsigned IDM_DIRS_ENCODING = 3025;
inline constexpr unsigned IDM_AUTO_CLOSE = 3005;
inline constexpr unsigned IDM_AUTO_DECODE = 3010;
inline constexpr unsigned IDM_MIME_STRUCTURE = 3030;
inline constexpr unsigned IDM_HELP = 2010;
inline constexpr unsigned IDM_ABOUT = 2050;

// The menu of that name (A..Z and a..z match), or nullptr.
const MenuResource* FindMenuResource(const char* name);

#endif  // PELKOR_RESOURCES_MENU_RESOURCE_H_
