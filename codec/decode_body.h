// The Base64 decoding loop: the body of one attachment on app.decodeInput
// becomes bytes on app.decodeOutput. It knows nothing of lines or groups:
// control bytes are skipped, '=' is consumed, and the first other printable
// character outside the alphabet ends the body.
#ifndef PELKOR_CODEC_DECODE_BODY_H_
#define PELKOR_CODEC_DECODE_BODY_H_

#include <cstdint>

// Entries of a decode table: one per value of the low seven bits of a byte.
inline constexpr int kDecodeTableSize = 128;
// Decode table entry of a byte that is neither Base64 nor '=': it ends a body.
inline constexpr int16_t kNotBase64 = -2;
// Decode table entry of the pad character '=': consumed, no bits.
inline constexpr int16_t kPadValue = -1;

// Fills table: every entry kNotBase64, then each alphabet character its value
// 0..63, then '=' kPadValue. Only the low seven bits of a byte index it, so a
// byte with bit 7 set decodes as the same byte without it.
void BuildDecodeTable(int16_t table[kDecodeTableSize]);

// Decodes from the current position of app.decodeInput to the end of the
// body, writing every completed byte to app.decodeOutput. The body ends
// either at the end of the input (app.sessionDone = 1) or at an ending
// character (app.badCharSeen = 1; app.sessionDone untouched; the input then
// stands just after that character). Every Base64 or '=' character counts
// one unit of the progress model (see codec/progress.h); skipped bytes, the
// ending character and the end of the input do not. Up to 7 bits may be left
// unwritten in the accumulator. When a pump handles the user closing the
// window (app.stopRequested set) it returns at once; the session checks the
// flag. The output is neither flushed nor closed. The first failed write
// (a full disk) ends the body after the character that met it, with
// neither flag set; the error stays in the output stream's flag.
// REQUIRES: app.decodeInput open for reading; app.decodeOutput open for
// writing; app.bitsPrimed = 0 at the start of each body.
void DecodeBody();

// DecodeBody done one ReadBase64Char and one PutBits per character, without
// the block path. It is the reference DecodeBody must match in every output
// byte, field, pump, repaint and input position; the differential test runs
// both.
void DecodeBodyExact();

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

#endif  // PELKOR_CODEC_DECODE_BODY_H_
