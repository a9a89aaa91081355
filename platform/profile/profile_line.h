// The lines of a private settings (INI) file: reading them one at a time in
// a bounded buffer, and their syntax (section header, key line, comment or
// blank, and where a name and a value lie). The reads and the write share it.
#ifndef PELKOR_PLATFORM_PROFILE_PROFILE_LINE_H_
#define PELKOR_PLATFORM_PROFILE_PROFILE_LINE_H_

#include "util/stream.h"

// The most bytes of one line that are parsed, its line end and a NUL
// included. A longer line is "overlong": a write copies it through as it is,
// but it is never taken for a section header or a key.
inline constexpr int kProfileLineCapacity = 8192;

enum ProfileLineKind {
  ProfileBlank,    // nothing but blanks
  ProfileComment,  // first non-blank is ';'
  ProfileSection,  // "[name]", anything after the ']' ignored; an overlong
                   // line starting with '[' is a section no name matches
  ProfileKey,      // "key=value"
  ProfileOther,    // anything else, and every other overlong line
};

// Some bytes of a line; they may hold NUL bytes.
struct TextSpan {
  const char* start;
  int length;
};

struct ProfileLine {
  ProfileLineKind kind;
  TextSpan name;    // section or key: the name, trimmed of blanks
  TextSpan value;   // key: the value, trimmed of blanks, then stripped of one
                    // pair of double quotes around it
  int valueOffset;  // key: where the value as written starts (after '=' and
                    // the blanks after it); the bytes before keep the key's
                    // spelling when a write replaces the value
  int endLength;    // bytes of the line end: 0 (none), 1 (LF) or 2 (CR LF)
};

// 1 when span equals name, both trimmed of blanks, ignoring the case of A..Z;
// 0 for the name of an overlong section line.
int SpanMatchesName(TextSpan span, const char* name);
// name trimmed of blanks.
TextSpan TrimmedName(const char* name);
// 1 when value must be written in double quotes to read back as it is: it
// starts or ends with a blank, or it starts and ends with a double quote.
int ValueNeedsQuotes(const char* value);

// Opens the settings file at path for reading when it is a regular file
// (never a directory, a FIFO or a device). Returns 1, or 0 (closed).
// REQUIRES: stream closed.
int OpenSettingsFile(Stream* stream, const char* path);
// Reads the first piece of the next line, at most kProfileLineCapacity - 1
// bytes, into line (its length into *length) and parses it. Returns 0 at the
// end of the input. REQUIRES: line holds kProfileLineCapacity bytes.
int ReadProfileLine(Stream* stream, char* line, int* length,
                    ProfileLine* parsed);
// Reads the rest of an overlong line whose first piece (length bytes) is in
// line, overwriting line, and writes each further piece to copyTo unless it
// is nullptr. Does nothing for a line that was read whole. Returns 1 when the
// line ended with a line feed, 0 when it ended at the end of the input.
int PassRestOfLine(Stream* stream, char* line, int length, Stream* copyTo);

#endif  // PELKOR_PLATFORM_PROFILE_PROFILE_LINE_H_
