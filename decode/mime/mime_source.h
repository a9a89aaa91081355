// The stream GMime's parser reads in the MIME-structure mode: a few bytes
// the engine writes (the header lines that put a resumed parse back into the
// parts it was in), then a window of a file, read with large positioned
// reads. The parser's own stream is guarded: it serves the window between
// reads, stops at the user's request, and ends the parse early (as if the
// file ended there) once what GMime holds may pass the slice budget.
//
// What GMime holds grows with what it has read: its objects for every part
// and header, the text of every header, a multipart's preamble and
// epilogue, but not the bodies (they stay in the file). The guard counts an
// upper bound of that, in bytes, from the bytes it hands over and from every
// header the parser reports (MimeSourceAddHeader):
// - kWeightPerByte for every byte, which covers a preamble held in a growing
//   buffer;
// - kWeightPerDashLine for every line that begins with "--", where a part can
//   begin (GMime takes about 1.6 KiB for a part without headers);
// - kWeightPerHeader and kWeightPerHeaderByte for every header (about 0.5
//   KiB and twice its length were measured).
// A parse that reaches the budget leaves the rest of the window for the next
// slice (see decode/mime/mime_slice.cc). The header lines that begin a
// resumed slice do not count against its budget (they are added to it):
// they are bounded by GMime's nesting limit, and a slice so always has the
// whole budget for the file's bytes. Memory so stays within the budget
// however many parts or however long a header or preamble a message has.
#ifndef PELKOR_DECODE_MIME_MIME_SOURCE_H_
#define PELKOR_DECODE_MIME_MIME_SOURCE_H_

// The program's headers come before GLib's: GLib defines TRUE and FALSE as
// macros, where platform/windows_api.h declares them as constants.
#include "state/app_state.h"
// (GLib from here on.)
#include <gmime/gmime.h>

#include <cstdint>

inline constexpr int64_t kWeightPerByte = 2;
inline constexpr int64_t kWeightPerDashLine = 2000;
inline constexpr int64_t kWeightPerHeader = 600;
inline constexpr int64_t kWeightPerHeaderByte = 4;
// The budget of one parse when app.mime.sliceBudget does not set another.
inline constexpr int64_t kMimeSliceBudget = int64_t{2} << 20;

// Why a guarded parse ended.
struct MimeSourceEnd {
  int tripped;          // 1: the budget, a stop or a read error ended it early
  int stopped;          // 1: the user closed the window
  int readError;        // 1: a read of the file failed
  int64_t deliveredTo;  // the file offset up to which bytes were handed over
};

// A new guarded stream that reads the prefixLength bytes at prefix (copied)
// and then fd's bytes [fileStart, fileEnd). Offsets of the stream count from
// 0 at the prefix's first byte; file offset = stream offset + fileStart -
// prefixLength. The descriptor stays the caller's: close it only after the
// last reference to the stream (and to the parts GMime made from it) is
// gone. REQUIRES: fileStart <= fileEnd; budget > 0.
GMimeStream* NewMimeSource(int fd, const char* prefix, int64_t prefixLength,
                           int64_t fileStart, int64_t fileEnd, int64_t budget);

// An upper bound of what GMime holds for the n bytes of text, header lines
// the engine wrote: the weight they take from a budget.
int64_t MimeWeightOf(const char* text, int64_t n);

// Counts one header of name and raw value that the parser made, against
// the budget of source (the stream NewMimeSource made).
void MimeSourceAddHeader(GMimeStream* source, const char* name,
                         const char* value);

// How the parse of source ended.
MimeSourceEnd MimeSourceResult(GMimeStream* source);

#endif  // PELKOR_DECODE_MIME_MIME_SOURCE_H_
