// The line pieces in which the decoder scans encoded text: at most 79
// characters, up to and including the line feed. A longer line arrives in
// pieces of 79, and every look-ahead limit counts such pieces.
#ifndef PELKOR_DECODE_SCAN_LINE_H_
#define PELKOR_DECODE_SCAN_LINE_H_

#include <string_view>

#include "platform/stream.h"
#include "shell/app_state.h"

// A scan line buffer: 79 characters and the terminating NUL.
inline constexpr int kScanLineCapacity = 80;

// Reads the next piece of app.decodeInput into line and NUL-ends it. Returns
// its length in bytes (a NUL byte inside counts like any other), or 0 at the
// end of the input or on a read error.
// REQUIRES: line holds kScanLineCapacity bytes.
inline int ReadScanLine(char* line) {
  return StreamReadLine(&app.decodeInput, line, kScanLineCapacity);
}

// 1 when text occurs anywhere in the first length bytes of line
// (case-sensitive; NUL bytes in the line do not end the search).
inline int LineContains(const char* line, int length, std::string_view text) {
  return std::string_view(line, static_cast<size_t>(length)).find(text) !=
         std::string_view::npos;
}

#endif  // PELKOR_DECODE_SCAN_LINE_H_
