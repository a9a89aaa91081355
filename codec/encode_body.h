// The Base64 encoding loop: the bytes of app.encodeInput become Base64 text on
// app.encodeOutput, in lines of 72 characters ended by CR LF, padded with '='.
#ifndef PELKOR_CODEC_ENCODE_BODY_H_
#define PELKOR_CODEC_ENCODE_BODY_H_

#include <cstdint>

// Characters on a full encoded line. A multiple of 4, so padding never makes
// a line longer.
inline constexpr int16_t kLineLength = 72;

// The line break of the encoded text. The output stream is binary, so both
// bytes are written here, in the header as in the body.
inline constexpr char kLineBreak[] = "\r\n";

// Encodes the whole of app.encodeInput onto app.encodeOutput: the body, its
// padding and one final line break (so an empty input gives a body of one
// CR LF, and a body whose length is a multiple of 72 ends with an empty
// line). Empties the bit accumulator and zeroes app.lineCharCount and
// app.encodePumpCount first, so bits left over by a decode never reach the
// output. Counts every input read in the progress model (see
// codec/progress.h) and pumps at the fast rhythm (codec/pump_rhythm.h):
// at least every 60 000 reads and every 5 ms. Afterwards app.sessionDone is 1,
// app.progressPos 296 and app.bitCount 0; the streams stay open. A read error
// ends the input like its end; so does the first failed write (its error stays
// in the output stream's flag for the session), so a full disk stops the encode
// at once. When the user closes the window (app.stopRequested set, seen after a
// pump) the input is treated as ended there: the body is padded and ended all
// the same, and the session is expected to discard the file. REQUIRES:
// app.encodeInput open for reading at its first byte; app.encodeOutput open for
// writing; app.progressStep and app.progressCount set up by the session.
void EncodeBody();

// EncodeBody done one GetBits and one character written (PutEncodedChar in
// encode_body.cc) at a time, without the block path, pumping every 100
// reads. It is the reference EncodeBody must match in every output byte,
// field and repaint, and at each of its pumps; the differential test runs
// both.
void EncodeBodyExact();

// Takes the next n input bits, most significant first, reading bytes from
// app.encodeInput as needed. Returns them as an n-bit value and sets *got to
// the number of real input bits in it: n, or fewer when the input ended (the
// real bits then stand at the top of the group, zero bits below them), 0
// when no bits were left. Sets app.encodeEof when a read met the end of the
// input during this call, and then also app.sessionDone = 1 and
// app.progressPos = 296. Counts each read as EncodeBodyExact does.
// REQUIRES: 1 <= n <= 8.
uint16_t GetBits(int16_t n, int16_t* got);

#endif  // PELKOR_CODEC_ENCODE_BODY_H_
