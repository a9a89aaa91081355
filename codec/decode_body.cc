// The Base64 decoding loop. The exact path takes every byte through the
// inline StreamGetByte and StreamPutByte; its table lookup needs no range
// check because it is indexed by the low seven bits. The block path decodes
// runs of plain Base64 characters straight between the two stream buffers
// and hands everything else back to the exact path.
#include "codec/decode_body.h"

#include <bit>
#include <cstring>

#include "codec/alphabet.h"
#include "codec/progress.h"
#include "platform/stream.h"
#include "shell/app_state.h"

namespace {

constexpr int kEndOfInput = -1;
constexpr int kLowSevenBits = 0x7F;
// The printable range of the low seven bits; the rest is skipped.
constexpr int kFirstPrintable = 0x20;
constexpr int kLastPrintable = 0x7E;
constexpr int16_t kBitsPerChar = 6;
constexpr int kCharsPerQuad = 4;
constexpr int32_t kBytesPerQuad = 3;
constexpr int kByteValues = 256;
// Entries of the quad tables for a byte that is not a plain Base64
// character: an OR of four entries then shows whether all four are plain.
// A skipped byte has a mark of its own, so that a run can step over it.
constexpr uint32_t kNotPlain = 0x80000000u;
constexpr uint32_t kSkippedByte = kNotPlain | 1;

// 1 for a byte that ReadBase64Char reads and drops: its low seven bits are a
// control character or DEL.
inline bool IsSkippedByte(int c) {
  const int low = c & kLowSevenBits;
  return low < kFirstPrintable || low > kLastPrintable;
}

// A plain character is one of the 64 of the alphabet with bit 7 clear. The
// block path takes only these and steps over skipped bytes; '=', bit 7 and
// ending characters go the exact way. quads[k][byte] is the value of byte
// as the k-th character of a group of four, already shifted into place in
// the group's 24 bits, or kSkippedByte, or kNotPlain.
struct QuadTables {
  uint32_t quads[kCharsPerQuad][kByteValues];
};

const QuadTables& Quads() {
  static const QuadTables tables = [] {
    int16_t table[kDecodeTableSize];
    BuildDecodeTable(table);
    QuadTables built;
    for (int byte = 0; byte < kByteValues; ++byte) {
      const int16_t value = byte < kDecodeTableSize ? table[byte] : kNotBase64;
      for (int k = 0; k < kCharsPerQuad; ++k) {
        uint32_t entry = IsSkippedByte(byte) ? kSkippedByte : kNotPlain;
        if (value >= 0) {
          entry = static_cast<uint32_t>(value)
                  << (kBitsPerChar * (kCharsPerQuad - 1 - k));
        }
        built.quads[k][byte] = entry;
      }
    }
    return built;
  }();
  return tables;
}

// Writes the 24 bits of group as 3 bytes, most significant first, and one
// byte of garbage after them. REQUIRES: 4 bytes free at dst.
inline void PutGroupBytes(unsigned char* dst, uint32_t group) {
  uint32_t bytes = group << 8;
  if constexpr (std::endian::native == std::endian::little) {
    bytes = __builtin_bswap32(bytes);
  }
  std::memcpy(dst, &bytes, sizeof bytes);
}

// Decodes whole quads from *from into the output buffer while the four
// bytes are plain, at most quads of them. Returns how many it decoded.
// REQUIRES: the accumulator primed with app.bitCount 0; 3 * quads + 1 bytes
// free in the output buffer (each quad writes one byte past its own).
uint32_t DecodeQuads(const QuadTables& tables, const unsigned char** from,
                     uint32_t quads) {
  const auto& t = tables.quads;
  Stream* out = &app.decodeOutput;
  const unsigned char* s = *from;
  unsigned char* dst = out->buffer + out->head;
  uint32_t previous = app.bitBuffer;
  uint32_t last = 0;
  uint32_t done = 0;
  // Two quads a round while both are plain, then one at a time.
  for (; done + 2 <= quads; done += 2) {
    const uint32_t first = t[0][s[0]] | t[1][s[1]] | t[2][s[2]] | t[3][s[3]];
    const uint32_t second = t[0][s[4]] | t[1][s[5]] | t[2][s[6]] | t[3][s[7]];
    if ((first | second) & kNotPlain) break;
    PutGroupBytes(dst, first);
    PutGroupBytes(dst + kBytesPerQuad, second);
    dst += 2 * kBytesPerQuad;
    s += 2 * kCharsPerQuad;
    previous = first;
    last = second;
  }
  for (; done < quads; ++done) {
    const uint32_t group = t[0][s[0]] | t[1][s[1]] | t[2][s[2]] | t[3][s[3]];
    if (group & kNotPlain) break;
    PutGroupBytes(dst, group);
    dst += kBytesPerQuad;
    s += kCharsPerQuad;
    previous = last;
    last = group;
  }
  out->head = static_cast<int32_t>(dst - out->buffer);
  // As the PutBits calls would shift it: each quad moves the bits before it
  // up by 24, so only the last quad and the low byte of the one before stay.
  if (done == 1) app.bitBuffer = app.bitBuffer << 24 | last;
  if (done >= 2) app.bitBuffer = previous << 24 | last;
  *from = s;
  return done;
}

// The block path. The loop calls it when the character c it has just read
// is plain and at least one unit can be counted before the next pump or
// progress step (units, from UnitsBeforeEvent). c is the byte before
// app.decodeInput's head. The run starts at c and takes the plain
// characters and skipped bytes behind it in the input buffer, up to units
// characters; it ends at any other byte ('=', bit 7, an ending character),
// at the end of the buffer or after the units-th character. For each
// character the exact loop would call PutBits, read on to the next
// printable byte and count a unit. Here the characters are decoded four at
// a time into the output buffer where they can be (else one PutBits each),
// the skipped bytes are stepped over, the byte after the run is read by
// ReadBase64Char (which skips, refills or meets the end of the input exactly
// as in the exact loop) and the units are counted together, none of them
// being an event. Returns what ReadBase64Char returned.
// The accumulator is left as PutBits leaves it: quads are taken only where
// bitCount is 0 and the accumulator primed, and bitBuffer gets their 24
// bits shifted in. A quad is written only while its 3 bytes fit the output
// buffer, so StreamPutByte flushes at the same byte as in the exact loop.
int DecodeRun(const QuadTables& tables, uint32_t units, int16_t* pumpCount) {
  Stream* in = &app.decodeInput;
  const uint32_t* single = tables.quads[kCharsPerQuad - 1];
  const unsigned char* s = in->buffer + in->head - 1;
  const unsigned char* end = in->buffer + in->tail;
  uint32_t counted = 0;
  while (counted < units && s < end) {
    if (app.bitsPrimed != 0 && app.bitCount == 0) {
      uint32_t quads = (units - counted) / kCharsPerQuad;
      const uint32_t bytes = static_cast<uint32_t>(end - s) / kCharsPerQuad;
      // Each quad stores one byte past its own 3.
      const int32_t free = kStreamBufferSize - app.decodeOutput.head - 1;
      const uint32_t room =
          free > 0 ? static_cast<uint32_t>(free) / kBytesPerQuad : 0;
      if (bytes < quads) quads = bytes;
      if (room < quads) quads = room;
      counted += kCharsPerQuad * DecodeQuads(tables, &s, quads);
      if (counted == units || s == end) break;
    }
    const uint32_t entry = single[*s];
    if (entry == kSkippedByte) {
      // A line break is two of them.
      do {
        ++s;
      } while (s < end && single[*s] == kSkippedByte);
    } else if (entry == kNotPlain) {
      break;
    } else {
      PutBits(static_cast<uint16_t>(entry), kBitsPerChar);
      ++counted;
      ++s;
    }
  }
  in->head = static_cast<int32_t>(s - in->buffer);
  const int next = ReadBase64Char();
  CountProgressUnits(pumpCount, counted);
  return next;
}

void RunDecodeBody(bool blocks) {
  // Built at every call: a few hundred stores, nothing beside the input.
  int16_t table[kDecodeTableSize];
  BuildDecodeTable(table);
  const QuadTables& tables = Quads();
  int16_t pumpCount = 0;
  int c = ReadBase64Char();
  while (c != kEndOfInput) {
    const uint32_t entry = tables.quads[kCharsPerQuad - 1][c];
    if (blocks && (entry & kNotPlain) == 0) {
      const uint32_t units = UnitsBeforeEvent(pumpCount);
      if (units > 0) {
        c = DecodeRun(tables, units, &pumpCount);
        continue;
      }
    }
    const int16_t value = table[c & kLowSevenBits];
    if (value == kNotBase64) {
      // The character has been read: the next body, if any, starts after it.
      app.badCharSeen = 1;
      return;
    }
    if (value >= 0) PutBits(static_cast<uint16_t>(value), kBitsPerChar);
    c = ReadBase64Char();
    if (CountProgressUnit(&pumpCount) == 0) return;
  }
}

}  // namespace

void BuildDecodeTable(int16_t table[kDecodeTableSize]) {
  for (int i = 0; i < kDecodeTableSize; ++i) table[i] = kNotBase64;
  for (int16_t value = 0; value < kAlphabetSize; ++value) {
    table[static_cast<unsigned char>(kBase64Alphabet[value])] = value;
  }
  table[static_cast<unsigned char>(kPadChar)] = kPadValue;
}

void DecodeBody() { RunDecodeBody(true); }

void DecodeBodyExact() { RunDecodeBody(false); }

int16_t ReadBase64Char() {
  for (;;) {
    const int c = StreamGetByte(&app.decodeInput);
    if (c == kEndOfInput) {
      app.sessionDone = 1;
      return kEndOfInput;
    }
    if (!IsSkippedByte(c)) return static_cast<int16_t>(c);
  }
}

void PutBits(uint16_t value, int16_t count) {
  if (app.bitsPrimed == 0) {
    app.bitBuffer = 0;
    app.bitCount = 0;
    app.bitsPrimed = 1;
  }
  // Bits above the live ones are never cleared: the mask below keeps them
  // out of every byte, and later shifts push them out at the top.
  app.bitBuffer = (app.bitBuffer << count) | value;
  app.bitCount = static_cast<int16_t>(app.bitCount + count);
  while (app.bitCount >= 8) {
    StreamPutByte(
        &app.decodeOutput,
        static_cast<int>((app.bitBuffer >> (app.bitCount - 8)) & 0xFF));
    app.bitCount = static_cast<int16_t>(app.bitCount - 8);
  }
}
