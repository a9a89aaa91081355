// The Base64 decoding loop. The exact path takes every byte through the
// inline StreamGetByte and StreamPutByte; its table lookup needs no range
// check because it is indexed by the low seven bits. The fast path decodes
// runs of plain Base64 characters straight between the two stream buffers
// (whole lines and long runs with the CPU's vector loops) and hands
// everything else back to the exact path.
#include "codec/decode_body.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "codec/alphabet.h"
#include "codec/encode_body.h"
#include "codec/progress.h"
#include "codec/vector_loops.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

// Entries of a decode table: one per value of the low seven bits of a byte.
constexpr int kDecodeTableSize = 128;
// Decode table entry of a byte that is neither Base64 nor '=': it ends a body.
constexpr int16_t kNotBase64 = -2;
// Decode table entry of the pad character '=': consumed, no bits.
constexpr int16_t kPadValue = -1;

// Fills table: every entry kNotBase64, then each alphabet character its value
// 0..63, then '=' kPadValue. Only the low seven bits of a byte index it, so a
// byte with bit 7 set decodes as the same byte without it.
void BuildDecodeTable(int16_t table[kDecodeTableSize]);

// Returns the next byte 0..255 of app.decodeInput whose low seven bits lie in
// 0x20..0x7E, reading and dropping every other byte (control bytes, DEL,
// 0x80..0x9F, 0xFF). At the end of the input (or a read error) sets
// app.sessionDone to 1 and returns -1.
int16_t ReadBase64Char();

// Appends the low count bits of value to the accumulator (app.bitBuffer,
// app.bitCount) and writes each completed byte to app.decodeOutput, most
// significant bits first. The first call of a body (app.bitsPrimed = 0)
// empties the accumulator and sets app.bitsPrimed to 1. Leaves fewer than 8
// bits in app.bitCount. REQUIRES: 0 <= count <= 8; value < 2^count.
void PutBits(uint16_t value, int16_t count);

constexpr int kLowSevenBits = 0x7F;
// The printable range of the low seven bits; the rest is skipped.
constexpr int kFirstPrintable = 0x20;
constexpr int kLastPrintable = 0x7E;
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

// The accumulator and the output buffer of a run, kept in locals and
// worked on exactly as PutBits works on app.bitBuffer, app.bitCount and
// the output stream.
struct RunState {
  const unsigned char* s;  // the next input byte
  unsigned char* dst;      // the next output byte
  uint32_t bits;           // bitBuffer
  int count;               // bitCount, 0..7 between characters
};

// Where a run reads and writes.
struct RunBounds {
  const unsigned char* begin;  // the input buffer
  const unsigned char* end;    // past its last byte read from the file
  unsigned char* full;         // past the output buffer
  // A line starts at s when the byte before it, in the buffer, ends one.
  bool LineStartsAt(const unsigned char* s) const {
    return s > begin && s[-1] == '\n';
  }
};

// The accumulator after plain quads, the last of them ending at end: each
// quad shifts its 24 bits in, so the last two decide it.
inline uint32_t BitsAfterQuads(const QuadTables& tables, uint32_t bits,
                               const unsigned char* end, size_t quads) {
  const auto& t = tables.quads;
  auto quad = [&t](const unsigned char* s) {
    return t[0][s[0]] | t[1][s[1]] | t[2][s[2]] | t[3][s[3]];
  };
  const uint32_t last = quad(end - kCharsPerQuad);
  if (quads == 1) return bits << 24 | last;
  return quad(end - 2 * kCharsPerQuad) << 24 | last;
}

// The vector loops at run->s, with no bits left over in the accumulator:
// whole lines of 72 and CR LF where a line starts and *lines holds
// (cleared at the first line start that is not such a line, for the rest
// of the run), then plain quads; at most chars characters, reading before
// end and writing before full. Returns the characters decoded.
// REQUIRES: run->count == 0.
uint32_t DecodeVectorRun(const QuadTables& tables, const VectorLoops& loops,
                         RunState* run, uint32_t chars, const RunBounds& bounds,
                         bool* lines) {
  uint32_t decoded = 0;
  if (*lines && loops.decodeLines != nullptr && bounds.LineStartsAt(run->s)) {
    size_t most = chars / kLineLength;
    const size_t bytes = static_cast<size_t>(bounds.end - run->s);
    const size_t room = static_cast<size_t>(bounds.full - run->dst);
    if (bytes / kLineFileBytes < most) most = bytes / kLineFileBytes;
    if (room / kLineInputBytes < most) most = room / kLineInputBytes;
    const size_t n = most > 0 ? loops.decodeLines(run->s, most, run->dst) : 0;
    if (n < most) *lines = false;
    if (n > 0) {
      run->s += n * kLineFileBytes;
      run->dst += n * kLineInputBytes;
      // The line break is not a character: the last quad ends before it.
      run->bits = BitsAfterQuads(tables, run->bits, run->s - 2, 2);
      decoded += static_cast<uint32_t>(n * kLineLength);
    }
  }
  if (loops.decodeQuads != nullptr) {
    size_t quads = (chars - decoded) / kCharsPerQuad;
    const size_t bytes =
        static_cast<size_t>(bounds.end - run->s) / kCharsPerQuad;
    const size_t room =
        static_cast<size_t>(bounds.full - run->dst) / kBytesPerQuad;
    if (bytes < quads) quads = bytes;
    if (room < quads) quads = room;
    const size_t n = quads > 0 ? loops.decodeQuads(run->s, quads, run->dst) : 0;
    if (n > 0) {
      run->s += n * kCharsPerQuad;
      run->dst += n * kBytesPerQuad;
      run->bits = BitsAfterQuads(tables, run->bits, run->s, n);
      decoded += static_cast<uint32_t>(n * kCharsPerQuad);
    }
  }
  return decoded;
}

// Decodes whole quads at run->s while the four bytes are plain, at most
// quads of them: 24 bits in and 3 bytes out a quad, so the count of bits
// left over stays what it was. Returns how many it decoded.
// REQUIRES: 3 * quads + 1 bytes free at run->dst (each quad writes one
// byte past its own).
uint32_t DecodeQuads(const QuadTables& tables, RunState* run, uint32_t quads) {
  const auto& t = tables.quads;
  const unsigned char* s = run->s;
  unsigned char* dst = run->dst;
  uint32_t bits = run->bits;
  const int count = run->count;
  uint32_t done = 0;
  // Two quads a round while both are plain, then one at a time. Shifting
  // left by 24 keeps the low 8 bits of what was there, so the bits left
  // over (fewer than 8) come out at the top of the next 3 bytes.
  for (; done + 2 <= quads; done += 2) {
    const uint32_t first = t[0][s[0]] | t[1][s[1]] | t[2][s[2]] | t[3][s[3]];
    const uint32_t second = t[0][s[4]] | t[1][s[5]] | t[2][s[6]] | t[3][s[7]];
    if ((first | second) & kNotPlain) break;
    bits = bits << 24 | first;
    PutGroupBytes(dst, (bits >> count) & 0xFFFFFF);
    bits = bits << 24 | second;
    PutGroupBytes(dst + kBytesPerQuad, (bits >> count) & 0xFFFFFF);
    dst += 2 * kBytesPerQuad;
    s += 2 * kCharsPerQuad;
  }
  for (; done < quads; ++done) {
    const uint32_t group = t[0][s[0]] | t[1][s[1]] | t[2][s[2]] | t[3][s[3]];
    if (group & kNotPlain) break;
    bits = bits << 24 | group;
    PutGroupBytes(dst, (bits >> count) & 0xFFFFFF);
    dst += kBytesPerQuad;
    s += kCharsPerQuad;
  }
  run->s = s;
  run->dst = dst;
  run->bits = bits;
  return done;
}

// The block path. The loop calls it when the character c it has just read
// is plain and at least one unit can be counted before the next check of
// the fast pump rhythm or progress step (units, from UnitsBeforeEvent). c
// is the byte before app.decodeInput's head. The run starts at c and takes
// the plain characters and skipped bytes behind it in the input buffer, up
// to units characters; it ends at any other byte ('=', bit 7, an ending
// character), at the end of the buffer or after the units-th character. For
// each character the exact loop would call PutBits, read on to the next
// printable byte and count a unit. Here the characters go into the
// accumulator four at a time where four plain ones follow each other (else
// one at a time, as PutBits takes them), through the CPU's vector loops
// where no bits are left over (whole lines, long runs); the skipped bytes
// are stepped over, the byte after the run is read by ReadBase64Char (which
// skips, refills or meets the end of the input exactly as in the exact
// loop) and the units are counted together, none of them being an event.
// Returns what ReadBase64Char returned. bitBuffer, bitCount and bitsPrimed
// are left as the PutBits calls leave them. The output buffer is flushed
// when a byte is due and it is full, as StreamPutByte does, so the file is
// written in the same pieces.
int DecodeRun(const QuadTables& tables, uint32_t units, int16_t* pumpCount) {
  Stream* in = &app.decodeInput;
  Stream* out = &app.decodeOutput;
  const uint32_t* single = tables.quads[kCharsPerQuad - 1];
  const RunBounds bounds{in->buffer, in->buffer + in->tail,
                         out->buffer + kStreamBufferSize};
  const VectorLoops& loops = ActiveVectorLoops();
  const bool vectors =
      loops.decodeLines != nullptr || loops.decodeQuads != nullptr;
  bool lines = true;
  // The run's first character is c: its PutBits would empty the
  // accumulator first.
  if (app.bitsPrimed == 0) {
    app.bitBuffer = 0;
    app.bitCount = 0;
    app.bitsPrimed = 1;
  }
  RunState run{in->buffer + in->head - 1, out->buffer + out->head,
               app.bitBuffer, app.bitCount};
  uint32_t counted = 0;
  while (counted < units && run.s < bounds.end) {
    if (vectors && run.count == 0) {
      counted +=
          DecodeVectorRun(tables, loops, &run, units - counted, bounds, &lines);
      if (counted == units || run.s == bounds.end) break;
    }
    uint32_t quads = (units - counted) / kCharsPerQuad;
    const uint32_t bytes =
        static_cast<uint32_t>(bounds.end - run.s) / kCharsPerQuad;
    const std::ptrdiff_t free = bounds.full - run.dst - 1;
    const uint32_t room =
        free > 0 ? static_cast<uint32_t>(free) / kBytesPerQuad : 0;
    if (bytes < quads) quads = bytes;
    if (room < quads) quads = room;
    if (quads > 0) {
      counted += kCharsPerQuad * DecodeQuads(tables, &run, quads);
      if (counted == units || run.s == bounds.end) break;
    }
    const uint32_t entry = single[*run.s];
    if (entry == kSkippedByte) {
      // A line break is two of them.
      do {
        ++run.s;
      } while (run.s < bounds.end && single[*run.s] == kSkippedByte);
    } else if (entry == kNotPlain) {
      break;
    } else {
      run.bits = run.bits << kBitsPerChar | entry;
      run.count += kBitsPerChar;
      if (run.count >= 8) {
        if (run.dst == bounds.full) {
          out->head = kStreamBufferSize;
          StreamFlush(out);
          run.dst = out->buffer + out->head;
        }
        *run.dst++ = static_cast<unsigned char>(run.bits >> (run.count - 8));
        run.count -= 8;
      }
      ++counted;
      ++run.s;
      // The exact loop ends the body after this character's unit.
      if (out->error != 0) break;
    }
  }
  in->head = static_cast<int32_t>(run.s - in->buffer);
  out->head = static_cast<int32_t>(run.dst - out->buffer);
  app.bitBuffer = run.bits;
  app.bitCount = static_cast<int16_t>(run.count);
  const int next = ReadBase64Char();
  CountProgressUnits(pumpCount, counted);
  return next;
}

void RunDecodeBody(bool fast) {
  // Built at every call: a few hundred stores, nothing beside the input.
  int16_t table[kDecodeTableSize];
  BuildDecodeTable(table);
  const QuadTables& tables = Quads();
  int16_t pumpCount = 0;
  int c = ReadBase64Char();
  // A failed write (a full disk) ends the body: the rest would be decoded
  // into nothing, and the session reports the failure at once.
  while (c != kEndOfInput && app.decodeOutput.error == 0) {
    const uint32_t entry = tables.quads[kCharsPerQuad - 1][c];
    if (fast && (entry & kNotPlain) == 0 && app.stopRequested == 0) {
      const uint32_t units = UnitsBeforeEvent(pumpCount, true);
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
    if (CountProgressUnit(&pumpCount, fast) == 0) return;
  }
}

}  // namespace

void DecodeBody() { RunDecodeBody(true); }

void DecodeBodyExact() { RunDecodeBody(false); }

namespace {

// The table and the per-character steps declared at the top.

void BuildDecodeTable(int16_t table[kDecodeTableSize]) {
  for (int i = 0; i < kDecodeTableSize; ++i) table[i] = kNotBase64;
  for (int16_t value = 0; value < kAlphabetSize; ++value) {
    table[static_cast<unsigned char>(kBase64Alphabet[value])] = value;
  }
  table[static_cast<unsigned char>(kPadChar)] = kPadValue;
}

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

}  // namespace
