// The Base64 loop of the MIME-structure mode: the body of one MIME part,
// whose byte range the MIME parser found, becomes bytes as RFC 2045 reads
// Base64. Unlike DecodeBody (which ends a body at the first printable
// character outside the alphabet), every byte outside the alphabet is
// skipped here; the range's end (the part's boundary) ends the body.
//
// The rules, which are those of Python's binascii.a2b_base64 in its default,
// non-strict mode, with the partial last group of Python's email package:
// - the 64 characters of the alphabet give 6 bits each, most significant
//   first; every completed byte is written;
// - '=' is a pad: counted, no bits; a pad that completes its group (the
//   group holds 2 or 3 characters and 4 with its pads, as in "YQ==" or
//   "YWI=") ends the data, and the rest of the range is read but not decoded;
// - any other byte (line ends, blanks, stray text, NUL, bytes with bit 7) is
//   skipped; it neither ends the data nor ends a run of pads;
// - a last group of 2 or 3 characters gives its 1 or 2 bytes, with or without
//   its pads; a last group of one character gives nothing (its 6 bits are
//   dropped).
// Every byte of the range counts one unit of the progress model (see
// codec/progress.h), so the bar moves over the input's bytes; the window is
// served at the fast paths' rhythm (codec/pump_rhythm.h: at least every
// 60 000 bytes and every 5 ms), and by the reference every 100 bytes.
#ifndef PELKOR_CODEC_BASE64_PART_H_
#define PELKOR_CODEC_BASE64_PART_H_

#include <cstdint>

#include "util/stream.h"

// Decodes the next length bytes of input (open for reading and standing at
// the start of the part's body) into output (open for writing). Returns 1
// when the range has been read, or the input ended or failed before its end
// (input->eof or input->error tells which); 0 when a pump handled the user
// closing the window (app.stopRequested set): the body is then cut where it
// stood. The output is neither flushed nor closed; the first failed write (a
// full disk) ends the body after the byte that met it, and the error stays
// in the output's flag.
int DecodeBase64Part(Stream* input, int64_t length, Stream* output);

// DecodeBase64Part done one byte at a time through StreamGetByte and
// StreamPutByte, without the block path, pumping at every pump point. It is
// the reference the block path must match in every output byte, repaint and
// input position; the block path pumps at some of its pumps only, seeing
// there what it saw. The differential test runs both.
int DecodeBase64PartExact(Stream* input, int64_t length, Stream* output);

#endif  // PELKOR_CODEC_BASE64_PART_H_
