// The desktop backend's entry, chosen by the program's main when it runs
// with a window. Declared here without Qt so that main needs no Qt header.
#ifndef PELKOR_PLATFORM_DESKTOP_BACKEND_H_
#define PELKOR_PLATFORM_DESKTOP_BACKEND_H_

class Backend;

// Starts the desktop (Qt) with the program's arguments and returns its
// backend, not yet installed; nullptr when no desktop can be shown (no
// display, or a build without the desktop backend). The backend lives until
// the program ends.
Backend* CreateDesktopBackend(int& argc, char** argv);

#endif  // PELKOR_PLATFORM_DESKTOP_BACKEND_H_
