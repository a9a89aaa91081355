// The folder of the running program's file, where a build tree keeps the
// programs and the module it finds beside it.
#ifndef PELKOR_UTIL_PROGRAM_DIR_H_
#define PELKOR_UTIL_PROGRAM_DIR_H_

#include <string>

// The folder of /proc/self/exe, links resolved, without a trailing '/';
// empty when it cannot be read.
std::string ProgramDir();

#endif  // PELKOR_UTIL_PROGRAM_DIR_H_
