// Finding where a named attachment's body begins. Mail programs put further
// header lines after the one with "filename" (Content-Transfer-Encoding,
// MIME-Version, Content-MD5, ...); decoding from right after it would take
// that header text for the body, so the rest of the header is skipped too.
#include "decode/body_start.h"

#include <cstdint>

#include "decode/decode_session.h"
#include "decode/scan_index.h"
#include "decode/scan_line.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

// A line of nothing but its end: LF, CR LF, or CR CR LF and the like (mail
// saved twice over), or CR alone where CR ends the lines.
bool IsEmptyLine(const ScanPiece& piece) {
  if (!PieceEndsLine(piece)) return false;
  for (int64_t p = piece.start; p < piece.end - 1; ++p) {
    if (ScanByte(p) != '\r') return false;
  }
  return true;
}

bool IsHeaderLine(const ScanPiece& piece) {
  if (PieceHolds(piece, kMarkColon, 1)) return true;
  const int first = ScanByte(piece.start);
  return first == ' ' || first == '\t';
}

// Reads the header lines from position, the start of a line, on: returns
// true when the empty line that ends the header comes within 72 lines and
// before limit, false when anything else comes first (Base64 text holds no
// ':'), or the input, the 72 lines or the bytes end. *decidedAt is where the
// answer was settled (just after the last line read), or INT64_MAX when the
// limit settled it. The 72 are header lines, however long: counted in pieces
// of 79, one header line of 6 000 characters (a long Content-Description,
// say) would use them all up, and the body would then be taken to start in
// the middle of the header. Only the first piece of each line is looked at;
// the index finds where each line ends.
bool ReadHeaderLines(int64_t position, int64_t limit, int64_t* decidedAt) {
  *decidedAt = INT64_MAX;
  for (int lines = 0; lines < kNameScanLines; ++lines) {
    StreamSeek(&app.decodeInput, position);
    const ScanPiece piece = NextScanPiece();
    if (piece.end > limit) return false;
    *decidedAt = piece.end;
    if (piece.end == piece.start) return false;
    if (IsEmptyLine(piece)) return true;
    if (!IsHeaderLine(piece)) return false;
    *decidedAt = INT64_MAX;
    const int64_t lineEnd = PieceEndsLine(piece)
                                ? piece.end - 1
                                : ScanFindLineEnd(piece.end, limit);
    if (lineEnd < 0) return false;
    position = lineEnd + 1;
    *decidedAt = position;
  }
  return false;
}

// Reads the rest of a header from the current position, whose previous line
// was complete when lineEnded, over at most kHeaderSkipBytes. Returns true,
// the input just after the empty line that ends the header, when there is
// one; false otherwise (the input then stands wherever the reading stopped).
// What the lines after a line give does not depend on where in that line a
// pass began, so the answer for the last line is kept: the passes that a
// long header line ends in a few bytes each ask again at no cost.
bool SkipRestOfHeader(bool lineEnded) {
  int64_t position = StreamTell(&app.decodeInput);
  const int64_t limit = position + kHeaderSkipBytes;
  if (!lineEnded) {
    const int64_t lineEnd = ScanFindLineEnd(position, limit);
    if (lineEnd < 0) return false;
    position = lineEnd + 1;
  }
  ScanIndex& index = app.scanIndex;
  if (index.headerEnd == 0 || index.headerFrom != position ||
      index.headerEnd > limit) {
    int64_t decidedAt = 0;
    const bool found = ReadHeaderLines(position, limit, &decidedAt);
    index.headerFrom = position;
    index.headerEnd = decidedAt;
    index.headerFound = found ? 1 : 0;
  }
  if (index.headerFound == 0) return false;
  StreamSeek(&app.decodeInput, index.headerEnd);
  return true;
}

}  // namespace

void SeekBodyStart(int64_t nameLineEnd) {
  for (int read = 0; read < kNameScanLines; ++read) {
    const ScanPiece piece = NextScanPiece();
    if (piece.end == piece.start) break;
    if (PieceHolds(piece, kMarkFilename, 8)) {
      if (!SkipRestOfHeader(PieceEndsLine(piece))) {
        StreamSeek(&app.decodeInput, piece.end);
      }
      return;
    }
  }
  const int64_t afterScan = StreamTell(&app.decodeInput);
  // Whether the name's line ended there or goes on in a further piece.
  const bool nameLineEnded =
      ScanByte(nameLineEnd - 1) == static_cast<unsigned char>(ScanLineEnd());
  StreamSeek(&app.decodeInput, nameLineEnd);
  if (!SkipRestOfHeader(nameLineEnded)) {
    StreamSeek(&app.decodeInput, afterScan);
  }
}
