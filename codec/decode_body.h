// The Base64 decoding loop: the body of one attachment on app.decodeInput
// becomes bytes on app.decodeOutput. It knows nothing of lines or groups:
// control bytes are skipped, '=' is consumed, and the first other printable
// character outside the alphabet ends the body.
#ifndef PELKOR_CODEC_DECODE_BODY_H_
#define PELKOR_CODEC_DECODE_BODY_H_

#include <cstdint>

// Decodes from the current position of app.decodeInput to the end of the
// body, writing every completed byte to app.decodeOutput. The body ends
// either at the end of the input (app.sessionDone = 1) or at an ending
// character (app.badCharSeen = 1; app.sessionDone untouched; the input then
// stands just after that character). Every Base64 or '=' character counts
// one unit of the progress model (see codec/progress.h); skipped bytes, the
// ending character and the end of the input do not. It pumps at the fast
// rhythm (codec/pump_rhythm.h): at least every 60 000 units and every 5 ms.
// Up to 7 bits may be left
// unwritten in the accumulator. When a pump handles the user closing the
// window (app.stopRequested set) it returns at once; the session checks the
// flag. The output is neither flushed nor closed. The first failed write
// (a full disk) ends the body after the character that met it, with
// neither flag set; the error stays in the output stream's flag.
// REQUIRES: app.decodeInput open for reading; app.decodeOutput open for
// writing; app.bitsPrimed = 0 at the start of each body.
void DecodeBody();

// DecodeBody done one character at a time (ReadBase64Char and PutBits in
// decode_body.cc), without the block path, pumping every 100 units. It is
// the reference DecodeBody must match in every output byte, field, repaint
// and input position, and at each of its pumps; the differential test runs
// both.
void DecodeBodyExact();

#endif  // PELKOR_CODEC_DECODE_BODY_H_
