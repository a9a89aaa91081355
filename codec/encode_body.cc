// The Base64 encoding loop. The exact path takes every byte through
// StreamGetByte and every character through StreamPutByte; the fast path
// turns runs of whole 3-byte groups into text straight between the two
// stream buffers (whole lines with the CPU's vector loop) and hands every
// event back to the exact path.
#include "codec/encode_body.h"

#include <cstring>

#include "codec/alphabet.h"
#include "codec/progress.h"
#include "codec/vector_loops.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

// bitMasks[k] has the low k bits set, k = 0..8.
const uint16_t bitMasks[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};

// Writes character c to app.encodeOutput and ends the line after its 72nd
// character (app.lineCharCount counts the characters of the current line).
void PutEncodedChar(char c);

// Writes '=' until app.lineCharCount is a multiple of 4. Padding does not
// break the line: a padded last line holds at most 72 characters.
void PadEncodedOutput();

// Characters per group of 3 input bytes; padding completes the last group.
constexpr int16_t kCharsPerGroup = 4;
constexpr uint32_t kBytesPerGroup = 3;
constexpr int kLineBreakLength = static_cast<int>(sizeof kLineBreak) - 1;
// A 12-bit half of a group's 24 bits gives two characters.
constexpr int kPairCount = 1 << 12;
constexpr uint32_t kGroupsPerLine = kLineLength / kCharsPerGroup;

static_assert(kLineLength % kCharsPerGroup == 0,
              "a line break falls after the last character of a group");
static_assert(kLineFileBytes == kLineLength + kLineBreakLength &&
                  kLineInputBytes == kGroupsPerLine * kBytesPerGroup,
              "the vector loops' lines are the encoder's");
static_assert(kLineBreak[0] == '\r' && kLineBreak[1] == '\n',
              "the vector loops end their lines with CR LF");

inline void PutLineBreak() {
  for (const char* p = kLineBreak; *p != '\0'; ++p) {
    StreamPutByte(&app.encodeOutput, *p);
  }
}

// The two characters of every 12-bit value, built once from the alphabet.
struct PairTable {
  char pairs[kPairCount][2];
};

const PairTable& Pairs() {
  static const PairTable table = [] {
    PairTable built;
    for (int i = 0; i < kPairCount; ++i) {
      built.pairs[i][0] = kBase64Alphabet[i >> kBitsPerChar];
      built.pairs[i][1] = kBase64Alphabet[i & (kAlphabetSize - 1)];
    }
    return built;
  }();
  return table;
}

// The groups that fit in free bytes of output from a line that holds line
// characters (a multiple of 4): 4 bytes a group and a line break after
// every 18th.
uint32_t GroupsThatFit(uint32_t free, int16_t line) {
  const uint32_t toLineEnd =
      static_cast<uint32_t>(kLineLength - line) / kCharsPerGroup;
  const uint32_t lineEnd = toLineEnd * kCharsPerGroup + kLineBreakLength;
  if (free < lineEnd) {
    const uint32_t groups = free / kCharsPerGroup;
    return groups < toLineEnd ? groups : toLineEnd - 1;
  }
  free -= lineEnd;
  const uint32_t rest = free % kLineFileBytes / kCharsPerGroup;
  return toLineEnd + free / kLineFileBytes * kGroupsPerLine +
         (rest < kGroupsPerLine ? rest : kGroupsPerLine - 1);
}

// The block path. It runs where the exact loop stands between two groups:
// app.bitCount 0 and the next GetBits asking for 6 bits, so the next 3 bytes
// make 4 whole characters and a line break can only follow the 4th. It
// encodes as many whole groups as the exact loop would before any of the
// events it must leave to it:
// - the read that may pump (the next check of the fast rhythm) or makes a
//   progress step (UnitsBeforeEvent), so those fall on the same byte and
//   see the same state;
// - the end of the input buffer: a refill, a read error or the end of the
//   input is met by StreamGetByte, as in the exact loop;
// - a full output buffer: StreamPutByte flushes at the same byte, so the
//   file is written in the same pieces;
// - a stop asked for, or a failed write, after which GetBits reads nothing
//   more.
// Whole lines go through the vector loop of the CPU where there is one,
// the rest a group at a time through the table of pairs.
// It leaves what the exact loop leaves: the same bytes on both buffers, the
// same bitBuffer (each byte shifted in), bitCount 0, lineCharCount and the
// progress counters advanced; encodeEof stays 0, as every such GetBits
// clears it and meets no end.
void EncodeGroups(const PairTable& table) {
  if (app.stopRequested != 0 || app.encodeOutput.error != 0 ||
      app.bitCount != 0 || app.lineCharCount % kCharsPerGroup != 0) {
    return;
  }
  Stream* in = &app.encodeInput;
  Stream* out = &app.encodeOutput;
  const uint32_t units = UnitsBeforeEvent(app.encodePumpCount, true);
  const uint32_t available =
      in->tail > in->head ? static_cast<uint32_t>(in->tail - in->head) : 0;
  const uint32_t room = GroupsThatFit(
      static_cast<uint32_t>(kStreamBufferSize - out->head), app.lineCharCount);
  uint32_t groups = (units < available ? units : available) / kBytesPerGroup;
  if (room < groups) groups = room;
  if (groups == 0) return;

  const EncodeLinesLoop encodeLines = ActiveVectorLoops().encodeLines;
  const unsigned char* src = in->buffer + in->head;
  unsigned char* dst = out->buffer + out->head;
  uint32_t bits = app.bitBuffer;
  int16_t line = app.lineCharCount;
  for (uint32_t left = groups; left > 0;) {
    if (line == 0 && left >= kGroupsPerLine && encodeLines != nullptr) {
      const uint32_t lines = left / kGroupsPerLine;
      encodeLines(src, lines, dst);
      src += lines * kLineInputBytes;
      dst += lines * kLineFileBytes;
      left -= lines * kGroupsPerLine;
      // The accumulator holds the last 4 bytes shifted in.
      bits = static_cast<uint32_t>(src[-4]) << 24 |
             static_cast<uint32_t>(src[-3]) << 16 |
             static_cast<uint32_t>(src[-2]) << 8 | src[-1];
      continue;
    }
    const uint32_t group = static_cast<uint32_t>(src[0]) << 16 |
                           static_cast<uint32_t>(src[1]) << 8 | src[2];
    src += kBytesPerGroup;
    std::memcpy(dst, table.pairs[group >> 12], 2);
    std::memcpy(dst + 2, table.pairs[group & (kPairCount - 1)], 2);
    dst += kCharsPerGroup;
    bits = bits << 24 | group;
    line = static_cast<int16_t>(line + kCharsPerGroup);
    if (line >= kLineLength) {
      std::memcpy(dst, kLineBreak, kLineBreakLength);
      dst += kLineBreakLength;
      line = 0;
    }
    --left;
  }
  in->head += static_cast<int32_t>(groups * kBytesPerGroup);
  out->head = static_cast<int32_t>(dst - out->buffer);
  app.bitBuffer = bits;
  app.lineCharCount = line;
  CountProgressUnits(&app.encodePumpCount, groups * kBytesPerGroup);
}

// GetBits, counting each read at the reference's rhythm or, with fast, the
// fast paths' (see codec/progress.h).
uint16_t GetBitsPaced(int16_t n, int16_t* got, bool fast) {
  app.encodeEof = 0;
  while (app.bitCount < n && app.encodeEof == 0) {
    // Once the user has asked to stop, or a write has failed (a full disk),
    // the input counts as ended: the body is closed off rather than encoded
    // on into nothing.
    int c = app.stopRequested != 0 || app.encodeOutput.error != 0
                ? kEndOfInput
                : StreamGetByte(&app.encodeInput);
    // The read that meets the end of the input is counted like any other.
    if (CountProgressUnit(&app.encodePumpCount, fast) == 0) c = kEndOfInput;
    if (c == kEndOfInput) {
      app.encodeEof = 1;
      app.sessionDone = 1;
      app.progressPos = kProgressFull;
      app.encodePumpCount = 0;
    } else {
      app.bitBuffer = (app.bitBuffer << 8) | static_cast<uint32_t>(c);
      app.bitCount = static_cast<int16_t>(app.bitCount + 8);
    }
  }
  uint32_t value;
  if (app.bitCount >= n) {
    value = app.bitBuffer >> (app.bitCount - n);
    *got = n;
    app.bitCount = static_cast<int16_t>(app.bitCount - n);
  } else {
    // The input ended inside the group: the live bits go to its top.
    value = app.bitBuffer << (n - app.bitCount);
    *got = app.bitCount;
    app.bitCount = 0;
  }
  return static_cast<uint16_t>(value & bitMasks[n]);
}

void RunEncodeBody(bool fast) {
  app.encodePumpCount = 0;
  app.lineCharCount = 0;
  // The decoder leaves up to 7 bits here; an encoding must not start with
  // them.
  app.bitBuffer = 0;
  app.bitCount = 0;
  const PairTable& table = Pairs();
  int16_t got = 0;
  uint16_t value = GetBitsPaced(kBitsPerChar, &got, fast);
  while (got > 0) {
    PutEncodedChar(kBase64Alphabet[value]);
    if (fast && got == kBitsPerChar) EncodeGroups(table);
    // After a short last group this asks for just the bits it held; that
    // call meets the end of the input at once and delivers none.
    value = GetBitsPaced(got, &got, fast);
  }
  PadEncodedOutput();
  PutLineBreak();
}

}  // namespace

void EncodeBody() { RunEncodeBody(true); }

void EncodeBodyExact() { RunEncodeBody(false); }

uint16_t GetBits(int16_t n, int16_t* got) {
  return GetBitsPaced(n, got, false);
}

namespace {

// The per-character steps declared at the top.

void PutEncodedChar(char c) {
  StreamPutByte(&app.encodeOutput, c);
  app.lineCharCount = static_cast<int16_t>(app.lineCharCount + 1);
  if (app.lineCharCount >= kLineLength) {
    PutLineBreak();
    app.lineCharCount = 0;
  }
}

void PadEncodedOutput() {
  while (app.lineCharCount % kCharsPerGroup != 0) {
    StreamPutByte(&app.encodeOutput, kPadChar);
    app.lineCharCount = static_cast<int16_t>(app.lineCharCount + 1);
  }
}

}  // namespace
