// The desktop backend's entry, chosen by the program's main when it runs
// with a window. Declared here without Qt so that main needs no Qt header.
#ifndef PELKOR_PLATFORM_DESKTOP_BACKEND_H_
#define PELKOR_PLATFORM_DESKTOP_BACKEND_H_

class Backend;

// In the window program: starts the desktop (Qt) with the program's
// arguments and returns its backend, not yet installed, which lives until
// the program ends; nullptr when no display is named at all. When the
// display named (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM) does not answer,
// it writes "pelkor: cannot open display NAME" (or "... Wayland display
// NAME") on standard error and ends the program with status 1.
// In the program users run, which holds no desktop backend: replaces the
// process by the window program with the same arguments, and returns
// nullptr only when that cannot be run (or the build has no window program).
Backend* CreateDesktopBackend(int& argc, char** argv);

#endif  // PELKOR_PLATFORM_DESKTOP_BACKEND_H_
