// The record of the decode input's look-ahead index (decode/scan_index.h),
// held in AppState as app.scanIndex: the bytes it keeps and where the texts
// the scans look for begin.
#ifndef PELKOR_STATE_SCAN_INDEX_STATE_H_
#define PELKOR_STATE_SCAN_INDEX_STATE_H_

#include <cstdint>

// Positions the index keeps: a power of two, more than the farthest any
// pass looks ahead of its start (kHeaderSkipBytes, and 145 pieces of 79).
inline constexpr int kScanIndexShift = 18;
inline constexpr int64_t kScanIndexBytes = int64_t{1} << kScanIndexShift;

// What a position is marked for: the byte there, or the start of a text.
enum ScanMark : int {
  kMarkLineEnd,  // the line end byte (LF, or CR for CR-only input)
  kMarkNul,
  kMarkCr,
  kMarkColon,
  kMarkNameKey,   // "name="
  kMarkFilename,  // "filename"
  kMarkAviMark,   // "AAACAAAAAF"
  kMarkWordMark,  // "/c" or "/9S"
  kScanMarkCount
};

// The index's state, in AppState. Zeroed: holds nothing.
struct ScanIndex {
  uint32_t serial;      // the StreamOpen of app.decodeInput it describes
  int16_t atEnd;        // the input ends at end (or could not be read on)
  char lineEnd;         // '\n', or '\r' for CR-only input
  int64_t start;        // the first position held
  int64_t end;          // positions held: [start, end)
  int64_t noLineEndAt;  // no line end in [noLineEndAt, noLineEndTo): a
  int64_t noLineEndTo;  // long line is searched once, not once per pass
  // The last header lines read (body_start.cc), from the line that starts
  // at headerFrom: settled at headerEnd (0: none read), with the empty line
  // that ends a header there (headerFound 1) or without one (0).
  int64_t headerFrom;
  int64_t headerEnd;
  int16_t headerFound;
  unsigned char bytes[kScanIndexBytes];
  uint64_t marks[kScanMarkCount][kScanIndexBytes / 64];
};

#endif  // PELKOR_STATE_SCAN_INDEX_STATE_H_
