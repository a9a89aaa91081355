// The line pieces in which the decoder scans encoded text: at most 79
// characters, up to and including the line end. A longer line arrives in
// pieces of 79, and every look-ahead limit counts such pieces.
#ifndef PELKOR_DECODE_SCAN_LINE_H_
#define PELKOR_DECODE_SCAN_LINE_H_

#include <cstdint>

#include "decode/scan_index.h"
#include "state/app_state.h"

// A scan line buffer: 79 characters and the terminating NUL.
inline constexpr int kScanLineCapacity = 80;

// Sets app.crLineEnds for app.decodeInput: 1 when its first
// kLineEndProbeBytes hold no line feed but a carriage return (mail saved with
// CR alone between its lines), else 0. Leaves the input where it stands.
// REQUIRES: app.decodeInput open for reading.
void DetectLineEnds();

// The byte that ends a line of app.decodeInput: LF, or CR when
// app.crLineEnds is 1.
inline char ScanLineEnd() { return app.crLineEnds == 1 ? '\r' : '\n'; }

// A piece of app.decodeInput: the bytes up to and including the line end
// (ScanLineEnd()), at most 79 of them. The scans look into it through the
// look-ahead index (decode/scan_index.h), so they read no byte twice.
struct ScanPiece {
  int64_t start;    // its first byte
  int64_t end;      // just after its last byte; start at the end of the input
  int64_t textEnd;  // its first NUL byte, or end: every search stops there
};

// The piece at app.decodeInput's position; moves the input just after it.
ScanPiece NextScanPiece();

// 1 when piece ends its line (in the line end byte); 0 for a piece that a
// longer line goes on after, and for an empty piece.
int PieceEndsLine(const ScanPiece& piece);

// 1 when a text marked for mark and length bytes long lies wholly in the
// piece before its first NUL byte.
int PieceHolds(const ScanPiece& piece, ScanMark mark, int length);

#endif  // PELKOR_DECODE_SCAN_LINE_H_
