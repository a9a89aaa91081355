// Uuencoded files inside a text body ("begin 644 NAME", lines of data, "`"
// and "end"), as older mail programs and non-MIME messages carry them. They
// are no parts for GMime, so the engine looks for them in every text body
// stored as it is (7bit, 8bit, binary).
#ifndef PELKOR_DECODE_MIME_UUENCODE_SCAN_H_
#define PELKOR_DECODE_MIME_UUENCODE_SCAN_H_

#include <cstdint>

// One uuencoded file found in a text.
struct UuencodedFile {
  int64_t start;    // its "begin" line
  int64_t dataEnd;  // the start of its "end" line (or the end of the text):
                    // the bytes GMime's uudecode filter is given
  int64_t end;      // after its "end" line: where the search goes on
  char name[1024];  // the name on the "begin" line, raw bytes, NUL-ended
  int64_t nameLength;
};

// Looks in the text [*pos, end) of fd for the next uuencoded file: a line
// "begin", a blank, 1 to 4 octal digits, a blank and a name, whose next
// line is a line of uuencoded data, up to a line "end" (blanks after it
// allowed) or the end of the text. Lines are read with positioned reads
// into scratch (scratchSize bytes; only the first 1 KiB of a line is
// looked at). Returns 1 with *found filled and *pos = found->end; 0 when
// there is none (*pos = end); -1 on a read error.
int FindUuencodedFile(int fd, unsigned char* scratch, int64_t scratchSize,
                      int64_t* pos, int64_t end, UuencodedFile* found);

#endif  // PELKOR_DECODE_MIME_UUENCODE_SCAN_H_
