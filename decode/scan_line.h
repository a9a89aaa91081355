// The line pieces in which the decoder scans encoded text: at most 79
// characters, up to and including the line end. A longer line arrives in
// pieces of 79, and every look-ahead limit counts such pieces.
#ifndef PELKOR_DECODE_SCAN_LINE_H_
#define PELKOR_DECODE_SCAN_LINE_H_

#include <cstring>
#include <string_view>

#include "platform/stream.h"
#include "shell/app_state.h"

// A scan line buffer: 79 characters and the terminating NUL.
inline constexpr int kScanLineCapacity = 80;
// How far into the input DetectLineEnds looks for a line feed.
inline constexpr int kLineEndProbeBytes = 64 * 1024;

// Sets app.crLineEnds for app.decodeInput: 1 when its first
// kLineEndProbeBytes hold no line feed but a carriage return (mail saved with
// CR alone between its lines), else 0. Reads from the start of the input
// and sets it back there. REQUIRES: app.decodeInput open at its start.
void DetectLineEnds();

// The byte that ends a line of app.decodeInput: LF, or CR when
// app.crLineEnds is 1.
inline char ScanLineEnd() { return app.crLineEnds == 1 ? '\r' : '\n'; }

// Reads the next piece of app.decodeInput into line and NUL-ends it: the
// bytes up to and including the line end (ScanLineEnd()), at most 79 of
// them. Returns the piece's length in bytes (a NUL byte inside counts like
// any other), or 0 at the end of the input or on a read error.
// REQUIRES: line holds kScanLineCapacity bytes.
int ReadScanLine(char* line);

// 1 when the piece of length bytes that ReadScanLine just read ends its line
// (in the line end byte); 0 for a piece that a longer line goes on after,
// and for an empty piece.
int ScanLineEnded(const char* line, int length);

// The length of a piece of length bytes as a NUL-ended text: up to its first
// NUL byte. Every search in a piece stops there.
inline int ScanTextLength(const char* line, int length) {
  const void* nul = std::memchr(line, '\0', static_cast<size_t>(length));
  return nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - line)
                        : length;
}

// 1 when text occurs in the first length bytes of line before its first NUL
// byte (case-sensitive).
inline int LineContains(const char* line, int length, std::string_view text) {
  const int searched = ScanTextLength(line, length);
  return std::string_view(line, static_cast<size_t>(searched)).find(text) !=
         std::string_view::npos;
}

#endif  // PELKOR_DECODE_SCAN_LINE_H_
