// Reading the decoder's line pieces. A lone carriage return ends a line as a
// line feed does: mail saved that way would otherwise be one long line, its
// header's end never found, and its header text decoded as the attachment.
#include "decode/scan_line.h"

namespace {

// The next byte of the input, left unread; -1 at its end.
int PeekByte(Stream* input) {
  const int64_t at = StreamTell(input);
  const int c = StreamGetByte(input);
  if (c >= 0) StreamSeek(input, at);
  return c;
}

}  // namespace

int ReadScanLine(char* line) {
  Stream* input = &app.decodeInput;
  int n = 0;
  while (n < kScanLineCapacity - 1) {
    const int c = StreamGetByte(input);
    if (c < 0) break;
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
    // A CR in the last place is left as it is: its LF, if any, comes as the
    // next piece, as it always has.
    if (c == '\r' && n < kScanLineCapacity - 1 && PeekByte(input) != '\n') {
      break;
    }
  }
  line[n] = '\0';
  return n;
}

int ScanLineEnded(const char* line, int length) {
  if (length == 0) return 0;
  const char last = line[length - 1];
  if (last == '\n') return 1;
  return last == '\r' && PeekByte(&app.decodeInput) != '\n';
}
