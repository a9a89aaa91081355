// The look-ahead index of the decode input: a ring of the last bytes read,
// and one bit per byte and mark.
#include "decode/scan_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "state/app_state.h"
#include "util/stream.h"

namespace {

constexpr int64_t kSlotMask = kScanIndexBytes - 1;
constexpr int kWordBits = 64;
// Bytes read at a time.
constexpr int kChunkBytes = 16 * 1024;
// The longest marked text: marks are final once this many bytes from them
// have been read.
constexpr int64_t kLongestText = 10;

ScanIndex& Index() { return app.scanIndex; }

size_t Slot(int64_t position) {
  return static_cast<size_t>(position & kSlotMask);
}

void SetMark(ScanMark mark, int64_t position) {
  const size_t slot = Slot(position);
  Index().marks[mark][slot / kWordBits] |= uint64_t{1} << (slot % kWordBits);
}

// Clears every mark of the slots of [from, to), which are to hold new bytes.
// REQUIRES: the slots do not wrap.
void ClearMarks(int64_t from, int64_t to) {
  for (int mark = 0; mark < kScanMarkCount; ++mark) {
    uint64_t* words = Index().marks[mark];
    for (int64_t p = from; p < to;) {
      const size_t slot = Slot(p);
      const int bit = static_cast<int>(slot % kWordBits);
      const int64_t span = std::min<int64_t>(kWordBits - bit, to - p);
      const uint64_t bits =
          span == kWordBits ? ~uint64_t{0} : ((uint64_t{1} << span) - 1) << bit;
      words[slot / kWordBits] &= ~bits;
      p += span;
    }
  }
}

// 1 when the bytes just before position spell text, all of them held.
bool Preceded(int64_t position, std::string_view text) {
  const int64_t from = position - static_cast<int64_t>(text.size());
  if (from < Index().start) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Index().bytes[Slot(from + static_cast<int64_t>(i))] !=
        static_cast<unsigned char>(text[i])) {
      return false;
    }
  }
  return true;
}

// The bytes MarkByte must look at: the line end, NUL, CR, ':' and the last
// byte of each marked text. Most bytes are none of them.
struct SpecialBytes {
  bool special[256];
};

const SpecialBytes& Specials() {
  static const SpecialBytes table = [] {
    SpecialBytes built{};
    for (const unsigned char c :
         {'\n', '\0', '\r', ':', '=', 'e', 'F', 'c', 'S'}) {
      built.special[c] = true;
    }
    return built;
  }();
  return table;
}

// Marks the byte at position, and the text it ends.
void MarkSpecialByte(int64_t position, unsigned char c) {
  if (c == static_cast<unsigned char>(Index().lineEnd)) {
    SetMark(kMarkLineEnd, position);
  }
  switch (c) {
    case '\0':
      SetMark(kMarkNul, position);
      break;
    case '\r':
      SetMark(kMarkCr, position);
      break;
    case ':':
      SetMark(kMarkColon, position);
      break;
    case '=':
      if (Preceded(position, "name")) SetMark(kMarkNameKey, position - 4);
      break;
    case 'e':
      if (Preceded(position, "filenam")) SetMark(kMarkFilename, position - 7);
      break;
    case 'F':
      if (Preceded(position, "AAACAAAAA")) SetMark(kMarkAviMark, position - 9);
      break;
    case 'c':
      if (Preceded(position, "/")) SetMark(kMarkWordMark, position - 1);
      break;
    case 'S':
      if (Preceded(position, "/9")) SetMark(kMarkWordMark, position - 2);
      break;
    default:
      break;
  }
}

// Reads up to count bytes after the last one held into the ring, without
// marking them. Returns how many came; 0 when the input ends there or
// cannot be read on (then the stream's error is set).
int ReadRaw(int count) {
  ScanIndex& index = Index();
  if (index.atEnd) return 0;
  const int64_t room = kScanIndexBytes - static_cast<int64_t>(Slot(index.end));
  const int n = room < count ? static_cast<int>(room) : count;
  // The oldest positions make room.
  if (index.end + n - index.start > kScanIndexBytes) {
    index.start = index.end + n - kScanIndexBytes;
  }
  const int got = StreamReadAt(&app.decodeInput, index.end,
                               index.bytes + Slot(index.end), n);
  if (got <= 0) {
    index.atEnd = 1;
    if (got < 0) app.decodeInput.error = 1;
    return 0;
  }
  return got;
}

// Marks [from, to). REQUIRES: the slots do not wrap.
void MarkRange(int64_t from, int64_t to) {
  ClearMarks(from, to);
  const bool* special = Specials().special;
  const unsigned char* bytes = Index().bytes + Slot(from);
  for (int64_t p = from; p < to; ++p, ++bytes) {
    if (special[*bytes]) MarkSpecialByte(p, *bytes);
  }
}

// Reads on until position to is held, or the input ends.
void ReadUpTo(int64_t to) {
  ScanIndex& index = Index();
  while (index.end < to) {
    const int got = ReadRaw(kChunkBytes);
    if (got == 0) return;
    MarkRange(index.end, index.end + got);
    index.end += got;
  }
}

// Makes position the first the index holds when it lies outside what it
// holds: past it, a body has been decoded since, which the scans need not
// read; before it, never in a session (a pass looks no further back than
// its start), so it costs a read again and nothing else.
void Reach(int64_t position) {
  ScanIndex& index = Index();
  if (position >= index.start && position <= index.end) return;
  // At the end of the input already: nothing more to read from there on.
  if (index.atEnd && position >= index.end) return;
  index.start = position;
  index.end = position;
  index.atEnd = 0;
}

// The first position in [from, to) with mark set. REQUIRES: all held.
int64_t FindBit(ScanMark mark, int64_t from, int64_t to) {
  const uint64_t* words = Index().marks[mark];
  for (int64_t p = from; p < to;) {
    const size_t slot = Slot(p);
    const int bit = static_cast<int>(slot % kWordBits);
    const uint64_t word = words[slot / kWordBits] >> bit;
    if (word != 0) {
      const int64_t found = p + std::countr_zero(word);
      return found < to ? found : -1;
    }
    p += kWordBits - bit;
  }
  return -1;
}

}  // namespace

void BindScanIndex() {
  ScanIndex& index = Index();
  if (index.serial != 0 && index.serial == app.decodeInput.serial) return;
  index.serial = app.decodeInput.serial;
  index.atEnd = 0;
  index.start = 0;
  index.end = 0;
  index.noLineEndAt = 0;
  index.noLineEndTo = 0;
  index.headerFrom = 0;
  index.headerEnd = 0;
  index.headerFound = 0;
  // Read whole before it is marked: the line end byte depends on it.
  int held = 0;
  while (held < kLineEndProbeBytes) {
    const int got = ReadRaw(kLineEndProbeBytes - held);
    if (got == 0) break;
    index.end += got;
    held += got;
  }
  const bool lineFeed = std::memchr(index.bytes, '\n', held) != nullptr;
  const bool carriageReturn = std::memchr(index.bytes, '\r', held) != nullptr;
  app.crLineEnds = !lineFeed && carriageReturn ? 1 : 0;
  index.lineEnd = app.crLineEnds == 1 ? '\r' : '\n';
  MarkRange(0, held);
}

int64_t ScanReach(int64_t from, int64_t to) {
  BindScanIndex();
  Reach(from);
  ReadUpTo(to);
  return std::max(from, std::min(to, Index().end));
}

int ScanByte(int64_t position) {
  BindScanIndex();
  Reach(position);
  ReadUpTo(position + 1);
  return Index().bytes[Slot(position)];
}

int64_t ScanFind(ScanMark mark, int64_t from, int64_t to) {
  BindScanIndex();
  Reach(from);
  ReadUpTo(to + kLongestText - 1);
  const int64_t held = std::min(to, Index().end);
  return FindBit(mark, from, held);
}

int64_t ScanFindLineEnd(int64_t from, int64_t to) {
  BindScanIndex();
  Reach(from);
  ScanIndex& index = Index();
  // What an earlier search found empty is not searched again.
  int64_t p = from;
  if (from >= index.noLineEndAt && from <= index.noLineEndTo) {
    p = index.noLineEndTo;
  }
  int64_t found = -1;
  // In the ring while the positions of this pass stay in it.
  const int64_t inRing = std::min(to, from + kScanIndexBytes / 2);
  bool ended = false;
  while (p < inRing && !ended) {
    const int64_t stop = std::min(inRing, p + kChunkBytes);
    ReadUpTo(stop);
    const int64_t held = std::max(p, std::min(stop, index.end));
    found = FindBit(kMarkLineEnd, p, held);
    if (found >= 0) break;
    ended = held < stop;
    p = held;
  }
  // Beyond, read straight from the input and looked at once.
  unsigned char chunk[kChunkBytes];
  while (found < 0 && !ended && p < to) {
    const int count = static_cast<int>(std::min<int64_t>(kChunkBytes, to - p));
    const int got = StreamReadAt(&app.decodeInput, p, chunk, count);
    if (got < 0) app.decodeInput.error = 1;
    if (got <= 0) break;
    const void* at = std::memchr(chunk, Index().lineEnd, got);
    if (at != nullptr) {
      found = p + (static_cast<const unsigned char*>(at) - chunk);
    } else {
      p += got;
    }
  }
  index.noLineEndAt = from;
  index.noLineEndTo = found >= 0 ? found : p;
  return found >= 0 && found < to ? found : -1;
}

void ScanCopy(int64_t from, int64_t to, char* text) {
  BindScanIndex();
  Reach(from);
  ReadUpTo(to);
  int n = 0;
  for (int64_t p = from; p < to; ++p) {
    text[n++] = static_cast<char>(Index().bytes[Slot(p)]);
  }
  text[n] = '\0';
}
