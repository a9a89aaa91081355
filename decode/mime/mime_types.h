// The extension of a nameless attachment: from its MIME type through the
// system's table of types (/etc/mime.types, Debian's media-types, which
// other Linux programs read too), or from its first bytes through libmagic.
#ifndef PELKOR_DECODE_MIME_MIME_TYPES_H_
#define PELKOR_DECODE_MIME_MIME_TYPES_H_

#include <magic.h>

#include <cstdint>

// Puts into extension (without the dot) the first extension the system's
// table (util/types_table.h) lists for type (compared in any letter case);
// empty when it lists none or cannot be read. REQUIRES: capacity >= 1.
void ExtensionOfType(const char* type, char* extension, int capacity);

// Puts into extension the first extension libmagic gives for the n bytes at
// data (the start of a body), or empty when it knows none. *magic is opened
// on the first call and kept for the next; *failed is set when it cannot
// be, and no later call tries.
void ExtensionOfBytes(magic_t* magic, int16_t* failed,
                      const unsigned char* data, int64_t n, char* extension,
                      int capacity);

#endif  // PELKOR_DECODE_MIME_MIME_TYPES_H_
