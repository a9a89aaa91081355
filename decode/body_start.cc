// Finding where a named attachment's body begins. Mail programs put further
// header lines after the one with "filename" (Content-Transfer-Encoding,
// MIME-Version, Content-MD5, ...); decoding from right after it would take
// that header text for the body, so the rest of the header is skipped too.
#include "decode/body_start.h"

#include "decode/decode_session.h"
#include "decode/scan_line.h"
#include "platform/stream.h"
#include "shell/app_state.h"

namespace {

// A line of nothing but its end: LF, CR LF, or CR CR LF and the like (mail
// saved twice over), or CR alone where CR ends the lines.
bool IsEmptyLine(const char* line, int length) {
  if (!ScanLineEnded(line, length)) return false;
  for (int i = 0; i < length - 1; ++i) {
    if (line[i] != '\r') return false;
  }
  return true;
}

bool IsHeaderLine(const char* line, int length) {
  return LineContains(line, length, ":") || line[0] == ' ' || line[0] == '\t';
}

// Reads the rest of a header from the current position, whose previous line
// was complete when lineEnded. Returns true, the input just after the empty
// line that ends the header, when there is one within 72 lines; false
// otherwise (the input then stands wherever the reading stopped). The 72
// are header lines, however long: counted in pieces of 79, one header line
// of 6 000 characters (a long Content-Description, say) would use them all
// up, and the body would then be taken to start in the middle of the
// header. Only one piece is held at a time, and each line is read once.
bool SkipRestOfHeader(bool lineEnded) {
  char line[kScanLineCapacity];
  int lines = 0;
  while (lines < kNameScanLines) {
    const int length = ReadScanLine(line);
    if (length == 0) return false;
    if (lineEnded) {
      if (IsEmptyLine(line, length)) return true;
      if (!IsHeaderLine(line, length)) return false;
      ++lines;
    }
    lineEnded = ScanLineEnded(line, length);
  }
  return false;
}

}  // namespace

void SeekBodyStart(int64_t nameLineEnd) {
  char line[kScanLineCapacity];
  for (int read = 0; read < kNameScanLines; ++read) {
    const int length = ReadScanLine(line);
    if (length == 0) break;
    if (LineContains(line, length, "filename")) {
      const int64_t afterFilenameLine = StreamTell(&app.decodeInput);
      if (!SkipRestOfHeader(ScanLineEnded(line, length))) {
        StreamSeek(&app.decodeInput, afterFilenameLine);
      }
      return;
    }
  }
  const int64_t afterScan = StreamTell(&app.decodeInput);
  // Whether the name's line ended there or goes on in a further piece.
  StreamSeek(&app.decodeInput, nameLineEnd - 1);
  const char last = static_cast<char>(StreamGetByte(&app.decodeInput));
  const bool nameLineEnded = ScanLineEnded(&last, 1);
  if (!SkipRestOfHeader(nameLineEnded)) {
    StreamSeek(&app.decodeInput, afterScan);
  }
}
