// The line pieces in which the decoder scans encoded text: at most 79
// characters, up to and including the line end. A longer line arrives in
// pieces of 79, and every look-ahead limit counts such pieces.
#ifndef PELKOR_DECODE_SCAN_LINE_H_
#define PELKOR_DECODE_SCAN_LINE_H_

#include <string_view>

#include "state/app_state.h"
#include "util/stream.h"

// A scan line buffer: 79 characters and the terminating NUL.
inline constexpr int kScanLineCapacity = 80;

// Reads the next piece of app.decodeInput into line and NUL-ends it. A line
// ends at a line feed, or at a carriage return that no line feed follows
// (mail saved with CR alone between its lines); CR LF is one line end, so a
// text with CR LF or LF line ends reads exactly as line feeds alone decide.
// Returns the piece's length in bytes (a NUL byte inside counts like any
// other), or 0 at the end of the input or on a read error.
// REQUIRES: line holds kScanLineCapacity bytes.
int ReadScanLine(char* line);

// 1 when the piece of length bytes that ReadScanLine just read ends its line
// (in a line feed, or in a carriage return that no line feed follows); 0 for
// a piece that a longer line goes on after, and for an empty piece.
// REQUIRES: app.decodeInput still stands right after the piece.
int ScanLineEnded(const char* line, int length);

// 1 when text occurs anywhere in the first length bytes of line
// (case-sensitive; NUL bytes in the line do not end the search).
inline int LineContains(const char* line, int length, std::string_view text) {
  return std::string_view(line, static_cast<size_t>(length)).find(text) !=
         std::string_view::npos;
}

#endif  // PELKOR_DECODE_SCAN_LINE_H_
