// The Base64 decoding loop. Bytes come through the inline StreamGetByte and go
// out through StreamPutByte; the table lookup needs no range check because it
// is indexed by the low seven bits.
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

}  // namespace

void BuildDecodeTable(int16_t table[kDecodeTableSize]) {
  for (int i = 0; i < kDecodeTableSize; ++i) table[i] = kNotBase64;
  for (int16_t value = 0; value < kAlphabetSize; ++value) {
    table[static_cast<unsigned char>(kBase64Alphabet[value])] = value;
  }
  table[static_cast<unsigned char>(kPadChar)] = kPadValue;
}

void DecodeBody() {
  // Built at every call: a few hundred stores, nothing beside the input.
  int16_t table[kDecodeTableSize];
  BuildDecodeTable(table);
  int16_t pumpCount = 0;
  int c = ReadBase64Char();
  while (c != kEndOfInput) {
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
