// Reading the decoder's line pieces. A line ends after its line feed, or
// after 79 characters; only an input without any line feed near its start
// is read with CR as its line end, so that mail saved with CR alone between
// its lines is not one long line whose header's end is never found.
#include "decode/scan_line.h"

#include "decode/scan_index.h"
#include "util/stream.h"

namespace {

// The most bytes of a piece.
constexpr int kScanPieceBytes = kScanLineCapacity - 1;

}  // namespace

void DetectLineEnds() { BindScanIndex(); }

ScanPiece NextScanPiece() {
  ScanPiece piece;
  piece.start = StreamTell(&app.decodeInput);
  const int64_t limit = ScanReach(piece.start, piece.start + kScanPieceBytes);
  const int64_t lineEnd = ScanFind(kMarkLineEnd, piece.start, limit);
  piece.end = lineEnd >= 0 ? lineEnd + 1 : limit;
  const int64_t nul = ScanFind(kMarkNul, piece.start, piece.end);
  piece.textEnd = nul >= 0 ? nul : piece.end;
  StreamSeek(&app.decodeInput, piece.end);
  return piece;
}

int PieceEndsLine(const ScanPiece& piece) {
  return piece.end > piece.start &&
         ScanByte(piece.end - 1) == static_cast<unsigned char>(ScanLineEnd());
}

int PieceHolds(const ScanPiece& piece, ScanMark mark, int length) {
  return ScanFind(mark, piece.start, piece.textEnd - length + 1) >= 0;
}
