// Listing instead of decoding (batch mode's --list): an attachment's bytes
// are counted into an output that keeps nothing, and one line per attachment
// tells what a decode would have saved.
#ifndef PELKOR_UTIL_LISTING_H_
#define PELKOR_UTIL_LISTING_H_

#include <cstdint>

#include "util/stream.h"

// Opens stream for writing into the system's null device: the bytes written
// are counted (StreamTell) and go nowhere; no file is made. Returns 1, or 0
// when it cannot be opened. REQUIRES: stream closed.
int ListingOutputOpen(Stream* stream);

// Writes "SIZE<TAB>TYPE<TAB>NAME" and a line feed on standard output and
// flushes it. A control byte in type or name (a tab, a line break, an
// escape) is written as '?', so each attachment stays one line of three
// fields.
void WriteListLine(int64_t size, const char* type, const char* name);

#endif  // PELKOR_UTIL_LISTING_H_
