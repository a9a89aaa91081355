// Reading the decoder's line pieces. A line ends after its line feed, or
// after 79 characters; only an input without any line feed near its start
// is read with CR as its line end, so that mail saved with CR alone between
// its lines is not one long line whose header's end is never found.
#include "decode/scan_line.h"

#include "platform/stream.h"

void DetectLineEnds() {
  Stream* input = &app.decodeInput;
  const int64_t start = StreamTell(input);
  bool lineFeed = false;
  bool carriageReturn = false;
  for (int n = 0; n < kLineEndProbeBytes && !lineFeed; ++n) {
    const int c = StreamGetByte(input);
    if (c < 0) break;
    lineFeed = c == '\n';
    carriageReturn = carriageReturn || c == '\r';
  }
  app.crLineEnds = !lineFeed && carriageReturn ? 1 : 0;
  StreamSeek(input, start);
}

int ReadScanLine(char* line) {
  Stream* input = &app.decodeInput;
  const char end = ScanLineEnd();
  int n = 0;
  while (n < kScanLineCapacity - 1) {
    const int c = StreamGetByte(input);
    if (c < 0) break;
    line[n++] = static_cast<char>(c);
    if (c == end) break;
  }
  line[n] = '\0';
  return n;
}

int ScanLineEnded(const char* line, int length) {
  return length > 0 && line[length - 1] == ScanLineEnd();
}
