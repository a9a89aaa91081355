// The Base64 encoding loop. Every byte passes through StreamGetByte and every
// character through StreamPutByte, both inline, so the loop makes no call per
// byte beyond the pump every 100 bytes.
#include "codec/encode_body.h"

#include "codec/alphabet.h"
#include "codec/progress.h"
#include "platform/stream.h"
#include "shell/app_state.h"

const uint16_t bitMasks[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};

namespace {

// StreamGetByte's end of input (also given for a read error).
constexpr int kEndOfInput = -1;
// Bits that one group of the encoded text carries.
constexpr int16_t kBitsPerChar = 6;
// Characters per group of 3 input bytes; padding completes the last group.
constexpr int16_t kCharsPerGroup = 4;

inline void PutLineBreak() {
  for (const char* p = kLineBreak; *p != '\0'; ++p) {
    StreamPutByte(&app.encodeOutput, *p);
  }
}

}  // namespace

void EncodeBody() {
  app.encodePumpCount = 0;
  app.lineCharCount = 0;
  // The decoder leaves up to 7 bits here; an encoding must not start with
  // them.
  app.bitBuffer = 0;
  app.bitCount = 0;
  int16_t got = 0;
  uint16_t value = GetBits(kBitsPerChar, &got);
  while (got > 0) {
    PutEncodedChar(kBase64Alphabet[value]);
    // After a short last group this asks for just the bits it held; that
    // call meets the end of the input at once and delivers none.
    value = GetBits(got, &got);
  }
  PadEncodedOutput();
  PutLineBreak();
}

uint16_t GetBits(int16_t n, int16_t* got) {
  app.encodeEof = 0;
  while (app.bitCount < n && app.encodeEof == 0) {
    // Once the user has asked to stop, the input counts as ended: the body
    // is closed off rather than encoded on.
    int c =
        app.stopRequested != 0 ? kEndOfInput : StreamGetByte(&app.encodeInput);
    // The read that meets the end of the input is counted like any other.
    if (CountProgressUnit(&app.encodePumpCount) == 0) c = kEndOfInput;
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
