// Finding uuencoded files in a text, a line at a time.
#include "decode/mime/uuencode_scan.h"

#include <cstring>

#include "decode/mime/mime_reader.h"

namespace {

// The first bytes of a line that are looked at.
constexpr int64_t kLineHead = 1024;

// Lines of [pos, end) of a file, read in blocks.
struct LineCursor {
  int fd;
  unsigned char* block;
  int64_t blockSize;
  int64_t blockAt, blockLength;  // the block's bytes in the file
  int64_t pos, end;
};

// Reads the next line: *start, *stop (after its line feed, or the end), and
// its first bytes (without CR LF) in head. Returns 1, 0 at the end, -1 on
// a read error.
int NextLine(LineCursor* cursor, int64_t* start, int64_t* stop,
             unsigned char* head, int64_t* headLength) {
  if (cursor->pos >= cursor->end) return 0;
  *start = cursor->pos;
  *headLength = 0;
  for (;;) {
    if (cursor->pos >= cursor->blockAt + cursor->blockLength) {
      const int64_t want = cursor->end - cursor->pos < cursor->blockSize
                               ? cursor->end - cursor->pos
                               : cursor->blockSize;
      const int64_t got =
          MimeReadAt(cursor->fd, cursor->block, want, cursor->pos);
      if (got < 0) return -1;
      if (got == 0) {
        cursor->end = cursor->pos;  // the file is shorter than the text
        break;
      }
      cursor->blockAt = cursor->pos;
      cursor->blockLength = got;
    }
    const unsigned char* from = cursor->block + (cursor->pos - cursor->blockAt);
    const int64_t available =
        cursor->blockAt + cursor->blockLength - cursor->pos;
    const auto* feed = static_cast<const unsigned char*>(
        std::memchr(from, '\n', static_cast<size_t>(available)));
    const int64_t taken = feed != nullptr ? feed - from + 1 : available;
    const int64_t copy =
        taken < kLineHead - *headLength ? taken : kLineHead - *headLength;
    std::memcpy(head + *headLength, from, static_cast<size_t>(copy));
    *headLength += copy;
    cursor->pos += taken;
    if (feed != nullptr || cursor->pos >= cursor->end) break;
  }
  *stop = cursor->pos;
  while (*headLength > 0 &&
         (head[*headLength - 1] == '\n' || head[*headLength - 1] == '\r')) {
    --*headLength;
  }
  return 1;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Whether the line is "begin MODE NAME"; sets the name's bytes.
bool IsBeginLine(const unsigned char* line, int64_t length,
                 UuencodedFile* found) {
  if (length < 6 || std::memcmp(line, "begin ", 6) != 0) return false;
  int64_t i = 6;
  int64_t digits = 0;
  while (i < length && line[i] >= '0' && line[i] <= '7') {
    ++i;
    ++digits;
  }
  if (digits < 1 || digits > 4 || i >= length || line[i] != ' ') return false;
  ++i;
  int64_t last = length;
  while (last > i && IsBlank(line[last - 1])) --last;
  if (last == i) return false;
  found->nameLength = last - i;
  if (found->nameLength > static_cast<int64_t>(sizeof found->name) - 1)
    found->nameLength = sizeof found->name - 1;
  std::memcpy(found->name, line + i, static_cast<size_t>(found->nameLength));
  found->name[found->nameLength] = '\0';
  return true;
}

// Whether the line can be one of uuencoded data: its first character gives
// the count of bytes it holds, and it is about as long as that needs.
bool IsDataLine(const unsigned char* line, int64_t length) {
  if (length < 1 || line[0] < 0x20 || line[0] > 0x60) return false;
  const int64_t bytes = (line[0] - 0x20) & 0x3F;
  if (bytes == 0) return length <= 2;
  const int64_t least = 1 + (bytes * 4 + 2) / 3;
  const int64_t most = 1 + (bytes + 2) / 3 * 4 + 2;
  return length >= least && length <= most;
}

bool IsEndLine(const unsigned char* line, int64_t length) {
  while (length > 0 && IsBlank(line[length - 1])) --length;
  return length == 3 && std::memcmp(line, "end", 3) == 0;
}

}  // namespace

int FindUuencodedFile(int fd, unsigned char* scratch, int64_t scratchSize,
                      int64_t* pos, int64_t end, UuencodedFile* found) {
  // The block reads share the scratch buffer; the line heads are kept in
  // its last 2 KiB.
  unsigned char* head = scratch + scratchSize - 2 * kLineHead;
  unsigned char* next = head + kLineHead;
  LineCursor cursor{fd, scratch, scratchSize - 2 * kLineHead, 0, 0, *pos, end};
  int64_t start = 0, stop = 0, length = 0;
  int got;
  while ((got = NextLine(&cursor, &start, &stop, head, &length)) == 1) {
    if (!IsBeginLine(head, length, found)) continue;
    // The begin line counts only when data follows it; otherwise the line
    // after it is looked at again as any other.
    const int64_t afterBegin = cursor.pos;
    int64_t dataStart = 0, dataStop = 0, dataLength = 0;
    const int data =
        NextLine(&cursor, &dataStart, &dataStop, next, &dataLength);
    if (data < 0) return -1;
    if (data == 0 || !IsDataLine(next, dataLength)) {
      if (afterBegin < cursor.blockAt) {
        cursor.blockAt = afterBegin;
        cursor.blockLength = 0;
      }
      cursor.pos = afterBegin;
      continue;
    }
    found->start = start;
    found->dataEnd = found->end = cursor.end;
    int64_t lineStart = 0, lineStop = 0, lineLength = 0;
    int line;
    while ((line = NextLine(&cursor, &lineStart, &lineStop, next,
                            &lineLength)) == 1) {
      if (IsEndLine(next, lineLength)) {
        found->dataEnd = lineStart;
        found->end = lineStop;
        break;
      }
    }
    if (line < 0) return -1;
    *pos = found->end;
    return 1;
  }
  if (got < 0) return -1;
  *pos = end;
  return 0;
}
