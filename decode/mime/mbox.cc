// Splitting an mbox at its "From " lines, with large positioned reads.
#include "decode/mime/mbox.h"

#include <cstring>

#include "decode/mime/mime_reader.h"

namespace {

constexpr char kFrom[] = "From ";
constexpr int64_t kFromLength = 5;

// The offset of the first '\n' at or after offset, size when none; -1 on a
// read error.
int64_t NextLineFeed(int fd, unsigned char* scratch, int64_t scratchSize,
                     int64_t size, int64_t offset) {
  while (offset < size) {
    const int64_t got = MimeReadAt(fd, scratch, scratchSize, offset);
    if (got < 0) return -1;
    if (got == 0) break;
    const void* found = std::memchr(scratch, '\n', static_cast<size_t>(got));
    if (found != nullptr) {
      return offset + (static_cast<const unsigned char*>(found) - scratch);
    }
    offset += got;
  }
  return size;
}

// The offset of the first line at or after lineStart (the start of a line,
// not the first) that begins with "From ", size when none; -1 on a read
// error. Blocks are read from the line feed before lineStart on, each
// overlapping the one before by five bytes, so a "\nFrom " is seen whole
// whatever block boundary it lies across.
int64_t NextFromLine(int fd, unsigned char* scratch, int64_t scratchSize,
                     int64_t size, int64_t lineStart) {
  for (int64_t offset = lineStart - 1; offset + kFromLength < size;) {
    const int64_t got = MimeReadAt(fd, scratch, scratchSize, offset);
    if (got < 0) return -1;
    if (got <= kFromLength) break;
    const void* found =
        memmem(scratch, static_cast<size_t>(got), "\nFrom ", kFromLength + 1);
    if (found != nullptr) {
      return offset + (static_cast<const unsigned char*>(found) - scratch) + 1;
    }
    offset += got - kFromLength;
  }
  return size;
}

}  // namespace

int FindMboxMessage(int fd, unsigned char* scratch, int64_t scratchSize,
                    int64_t size, int64_t from, int64_t* start, int64_t* end,
                    int64_t* nextFrom) {
  const int64_t lineFeed = NextLineFeed(fd, scratch, scratchSize, size, from);
  if (lineFeed < 0) return 0;
  *start = lineFeed < size ? lineFeed + 1 : size;
  const int64_t next = NextFromLine(fd, scratch, scratchSize, size, *start);
  if (next < 0) return 0;
  *nextFrom = next < size ? next : -1;
  *end = next;
  // An empty line just before the next "From " line (or the end) is the
  // separator, not the message's.
  if (*end > *start) {
    unsigned char tail[2] = {0, 0};
    const int64_t want = *end - *start >= 2 ? 2 : 1;
    if (MimeReadAt(fd, tail + 2 - want, want, *end - want) != want) return 0;
    if (tail[1] == '\n' && (want == 1 || tail[0] == '\n')) *end -= 1;
  }
  return 1;
}

int StartsAsMbox(int fd) {
  char head[kFromLength];
  return MimeReadAt(fd, head, kFromLength, 0) == kFromLength &&
                 std::memcmp(head, kFrom, kFromLength) == 0
             ? 1
             : 0;
}
