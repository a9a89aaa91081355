// The program's version, as the About box and --version show it. The number
// is the project's VERSION in CMakeLists.txt, given to every target that
// links the resources.
#ifndef PELKOR_RESOURCES_VERSION_H_
#define PELKOR_RESOURCES_VERSION_H_

#ifndef PELKOR_VERSION
#error "PELKOR_VERSION is set by the build (CMakeLists.txt)"
#endif

inline constexpr char kVersionText[] = "Pelkor Version " PELKOR_VERSION;

#endif  // PELKOR_RESOURCES_VERSION_H_
