// The Base64 decoding loop. The exact path takes every byte through the
// inline StreamGetByte and StreamPutByte; its table lookup needs no range
// check because it is indexed by the low seven bits. The block path decodes
// runs of plain Base64 characters straight between the two stream buffers
// and hands everything else back to the exact path.
#include "codec/decode_body.h"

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
// Marks a byte that is not a plain Base64 character in the quad tables: an
// OR of four entries then shows whether all four are plain.
constexpr uint32_t kNotPlain = 0x80000000u;

// A plain character is one of the 64 of the alphabet with bit 7 clear. The
// block path takes only these; '=', bit 7, control bytes and ending
// characters go the exact way. quads[k][byte] is the value of byte as the
// k-th character of a group of four, already shifted into place in the
// group's 24 bits, or kNotPlain.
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
        built.quads[k][byte] =
            value >= 0 ? static_cast<uint32_t>(value)
                             << (kBitsPerChar * (kCharsPerQuad - 1 - k))
                       : kNotPlain;
      }
    }
    return built;
  }();
  return tables;
}

// The block path. The loop calls it when the character c it has just read
// is plain and at least one unit can be counted before the next pump or
// progress step (units, from UnitsBeforeEvent). c is the byte before
// app.decodeInput's head. The run is c and the plain characters right
// behind it in the input buffer, at most units of them; it ends at any
// other byte (a line break, '=', bit 7, an ending character), at the end of
// the buffer or at units. For each character the exact loop would call
// PutBits, read the next character and count a unit: here the characters of
// the run are decoded four at a time into the output buffer, the character
// after the run is read by ReadBase64Char (which skips, refills or meets the
// end of the input exactly as in the exact loop) and the units are counted
// together, none of them being an event. Returns that character or -1.
// The accumulator is left as PutBits leaves it: whole quads are taken only
// where bitCount is 0 and the accumulator primed (single PutBits calls get
// there first), and bitBuffer gets their 24 bits shifted in. A quad is
// written only while its 3 bytes fit the output buffer, so StreamPutByte
// flushes at the same byte as in the exact loop.
int DecodeRun(const QuadTables& tables, uint32_t units, int16_t* pumpCount) {
  Stream* in = &app.decodeInput;
  Stream* out = &app.decodeOutput;
  const unsigned char* run = in->buffer + in->head - 1;
  const uint32_t inBuffer = static_cast<uint32_t>(in->tail - in->head) + 1;
  const uint32_t limit = units < inBuffer ? units : inBuffer;
  const uint32_t* last = tables.quads[kCharsPerQuad - 1];
  uint32_t n = 0;
  while (n < limit && (app.bitsPrimed == 0 || app.bitCount != 0)) {
    if (last[run[n]] == kNotPlain) break;
    PutBits(static_cast<uint16_t>(last[run[n]]), kBitsPerChar);
    ++n;
  }
  if (app.bitsPrimed != 0 && app.bitCount == 0) {
    uint32_t quads = (limit - n) / kCharsPerQuad;
    const uint32_t room =
        static_cast<uint32_t>(kStreamBufferSize - out->head) / kBytesPerQuad;
    if (room < quads) quads = room;
    unsigned char* dst = out->buffer + out->head;
    uint32_t bits = app.bitBuffer;
    for (; quads > 0; --quads) {
      const unsigned char* s = run + n;
      const uint32_t group = tables.quads[0][s[0]] | tables.quads[1][s[1]] |
                             tables.quads[2][s[2]] | tables.quads[3][s[3]];
      if (group & kNotPlain) break;
      dst[0] = static_cast<unsigned char>(group >> 16);
      dst[1] = static_cast<unsigned char>(group >> 8);
      dst[2] = static_cast<unsigned char>(group);
      dst += kBytesPerQuad;
      bits = bits << 24 | group;
      n += kCharsPerQuad;
    }
    out->head = static_cast<int32_t>(dst - out->buffer);
    app.bitBuffer = bits;
  }
  while (n < limit && last[run[n]] != kNotPlain) {
    PutBits(static_cast<uint16_t>(last[run[n]]), kBitsPerChar);
    ++n;
  }
  // c had been read already; the other n - 1 are read now.
  in->head += static_cast<int32_t>(n - 1);
  const int next = ReadBase64Char();
  CountProgressUnits(pumpCount, n);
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
    if (blocks && tables.quads[kCharsPerQuad - 1][c] != kNotPlain) {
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
    const int low = c & kLowSevenBits;
    if (low >= kFirstPrintable && low <= kLastPrintable) {
      return static_cast<int16_t>(c);
    }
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
