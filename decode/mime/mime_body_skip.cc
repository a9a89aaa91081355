// The lines of a long body that GMime need not read. GMime ends a part's
// body only at a line that begins with "--" (a boundary line of a
// multipart around it; in a message read as such, nothing else ends one),
// or at the end of its message. So when a slice stops inside a body, the
// lines up to the first one that begins with "--" are the body's whatever
// they hold, and the next slice can start there: GMime reads them no
// more, line by line, to learn only that they are body. Without a
// multipart around the part, nothing but the message's end ends it, and
// the next slice starts at the message's last line.
#include <cstring>

#include "decode/mime/mime_reader.h"
#include "platform/pump_messages.h"
#include "state/app_state.h"

namespace {

// The starts of the last two lines a scan has seen begin, or -1.
struct LineStarts {
  int64_t last;
  int64_t beforeLast;
};

// Notes the lines that begin in the n bytes read at offset at (after each
// line feed among them).
void NoteLineStarts(const unsigned char* block, int64_t n, int64_t at,
                    LineStarts* starts) {
  const void* feed = memrchr(block, '\n', static_cast<size_t>(n));
  if (feed == nullptr) return;
  const int64_t index = static_cast<const unsigned char*>(feed) - block;
  const void* before = memrchr(block, '\n', static_cast<size_t>(index));
  starts->beforeLast =
      before != nullptr
          ? at + (static_cast<const unsigned char*>(before) - block) + 1
          : starts->last;
  starts->last = at + index + 1;
}

// The start of the last line that begins before end: the place where a
// slice reads the body's last line only.
int64_t LastLineStart(const LineStarts& starts, int64_t end) {
  return starts.last < end ? starts.last : starts.beforeLast;
}

// The start of the message's last line, from its last block; from when
// there is none after from.
int64_t LastLineOf(MimeReader* reader, int fd, int64_t from, int64_t end) {
  const int64_t at =
      end - kMimeScratchSize > from ? end - kMimeScratchSize : from;
  const int64_t n = MimeReadAt(fd, reader->scratch, end - at, at);
  if (n != end - at) return from;
  LineStarts starts{-1, -1};
  NoteLineStarts(reader->scratch, n, at, &starts);
  const int64_t start = LastLineStart(starts, end);
  return start > from ? start : from;
}

}  // namespace

int64_t SkipBodyLines(MimeReader* reader, int fd, int64_t from, int64_t end,
                      bool inMultipart) {
  if (end <= from) return from;
  if (!inMultipart) return LastLineOf(reader, fd, from, end);
  unsigned char* const block = reader->scratch;
  LineStarts starts{from, -1};
  for (int64_t at = from; at < end;) {
    // As long as GMime's own reads would take: the window stays alive.
    PumpMessages();
    if (app.stopRequested != 0) return from;
    const int64_t want =
        end - at < kMimeScratchSize ? end - at : kMimeScratchSize;
    const int64_t n = MimeReadAt(fd, block, want, at);
    // A read error is the reader's to report (it sets readFailed).
    if (n <= 0) return from;
    for (const unsigned char* dash = block; dash < block + n; ++dash) {
      dash = static_cast<const unsigned char*>(
          std::memchr(dash, '-', static_cast<size_t>(block + n - dash)));
      if (dash == nullptr) break;
      // A dash that ends the block may be the first of two.
      if (dash + 1 < block + n && dash[1] != '-') continue;
      // The line that holds it, whether or not it begins it (GMime reads a
      // line longer than its buffer in pieces, each as a line).
      LineStarts before = starts;
      NoteLineStarts(block, dash - block, at, &before);
      return before.last > from ? before.last : from;
    }
    NoteLineStarts(block, n, at, &starts);
    at += n;
  }
  const int64_t start = LastLineStart(starts, end);
  return start > from ? start : from;
}
