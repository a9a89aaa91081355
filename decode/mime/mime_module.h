// The table of entry points the MIME-structure module hands the program
// that loads it (decode/mime/mime_engine.cc). Program and module are built
// together; the version guards against a stale module left in a folder.
#ifndef PELKOR_DECODE_MIME_MIME_MODULE_H_
#define PELKOR_DECODE_MIME_MIME_MODULE_H_

#include <cstdint>

#include "util/stream.h"

inline constexpr int kMimeModuleVersion = 1;
// The module's file name, and its one exported symbol.
inline constexpr char kMimeModuleFile[] = "libpelkor-mime.so";
inline constexpr char kMimeModuleEntry[] = "PelkorMimeModule";

struct MimeModuleCalls {
  int version;  // kMimeModuleVersion
  int (*open)(const char* path);
  int (*next)();
  int64_t (*decode)(Stream* output);
  void (*close)();
  int64_t (*count)(const char* path);
};

// The module's entry point: its table. The module resolves app,
// PumpMessages, InvalidateRect, FastPumpDue, fastPumpRhythm and
// ActiveVectorLoops from the program that loads it (see
// decode/mime/host_symbols.list); everything else it carries itself.
extern "C" const MimeModuleCalls* PelkorMimeModule();

#endif  // PELKOR_DECODE_MIME_MIME_MODULE_H_
