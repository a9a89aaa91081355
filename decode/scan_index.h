// The look-ahead index of the decode input. Every pass looks up to 72 lines
// ahead of where it starts, and the next pass, a few bytes on, looks at
// nearly the same lines again; read and searched afresh each time, a mail of
// many short attachments or one long header line cost the square of its
// size. The index reads each byte of the input once, keeps the last 256 KiB
// it read, and marks where the texts the scans look for begin (a line end,
// NUL, CR, ':', "name=", "filename", "AAACAAAAAF", "/c" and "/9S"), so that
// a scan finds them in a piece in a few word operations, without reading
// the piece again. It reads through StreamReadAt on app.decodeInput, apart
// from that stream's own position, and so is counted in its
// StreamBytesRead.
#ifndef PELKOR_DECODE_SCAN_INDEX_H_
#define PELKOR_DECODE_SCAN_INDEX_H_

#include <cstdint>

#include "state/scan_index_state.h"

// How far into the input BindScanIndex looks for a line feed.
inline constexpr int kLineEndProbeBytes = 64 * 1024;

// Makes app.scanIndex describe app.decodeInput, when it holds another input
// (or none): reads the first 64 KiB, and sets app.crLineEnds to 1 when they
// hold no LF but a CR, else to 0. Every function below does it first.
// REQUIRES: app.decodeInput open for reading.
void BindScanIndex();

// How far the input reaches in [from, to): to, or the end of the input when
// that comes first. Reads up to there.
int64_t ScanReach(int64_t from, int64_t to);

// The byte at position. REQUIRES: the input has a byte at position (within
// what ScanReach gave), no further back than the start of the current pass.
int ScanByte(int64_t position);

// The first position in [from, to) marked for mark, or -1. The span must be
// at most kScanIndexBytes / 2 long and lie no further back than the start of
// the current pass. A text is marked where it begins, once all of it has
// been read.
int64_t ScanFind(ScanMark mark, int64_t from, int64_t to);

// The first line end in [from, to), or -1; to may lie any way ahead (a long
// line). Reads ahead only as far as it must, each byte once: what a search
// found empty is not searched again by the next. Beyond kScanIndexBytes / 2
// from from, it reads past the ring, which it leaves as it was.
int64_t ScanFindLineEnd(int64_t from, int64_t to);

// Copies the bytes [from, to) into text and NUL-ends it.
// REQUIRES: to - from < the size of text, and both as for ScanByte.
void ScanCopy(int64_t from, int64_t to, char* text);

#endif  // PELKOR_DECODE_SCAN_INDEX_H_
