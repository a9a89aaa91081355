// The desktop entry of a build without the desktop backend: there is none,
// so the program runs in batch mode only.
#include "platform/desktop_backend.h"

Backend* CreateDesktopBackend(int&, char**) { return nullptr; }
