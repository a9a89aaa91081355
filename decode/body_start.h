// Where the body of a named attachment begins: after the end of the header
// that holds its "filename" line.
#ifndef PELKOR_DECODE_BODY_START_H_
#define PELKOR_DECODE_BODY_START_H_

#include <cstdint>

// The most bytes the rest of a header is read over, from just after the
// "filename" line (or the name's line) to the end of the empty line: a long
// header line is still read through, but never further ahead than this,
// and a long line is read only once however many passes begin in it.
inline constexpr int64_t kHeaderSkipBytes = int64_t{64} << 20;

// Places app.decodeInput at the body of an attachment whose name was found in
// the line that ended at nameLineEnd. From the current position it reads up
// to 72 lines for one containing "filename" (case-sensitive). After that line
// it reads on through the rest of the header (lines holding ':' and folded
// lines beginning with a blank or TAB, at most 72 of them and
// kHeaderSkipBytes in all, each with all the pieces of 79 it takes): when the
// empty line that ends the header has been read, the body begins after it;
// when anything else comes first (Base64 text holds no ':'), or the input,
// the 72 lines or the bytes end, the body begins right after the "filename"
// line. Without a "filename" line in 72 lines the same reading
// of the header is tried from nameLineEnd; when that finds no empty line
// either, the body begins after the 72nd line (or at the end of the input).
// REQUIRES: app.decodeInput open, at the start of the pass.
void SeekBodyStart(int64_t nameLineEnd);

#endif  // PELKOR_DECODE_BODY_START_H_
