// The attachment-name scan: finds the MIME parameter "name=" in a header line
// of the encoded text and turns its value into a short name (8.3) that is safe
// as a file name inside the output directory.
#ifndef PELKOR_DECODE_NAME_SCAN_H_
#define PELKOR_DECODE_NAME_SCAN_H_

// Reads exactly one line piece of app.decodeInput (at most 79 characters, up
// to and including the line feed) and looks for "name=" in it, lower case and
// anywhere before its first NUL byte, so also inside "filename=": the piece
// is taken as a NUL-ended text, for the key, the name and its '.'. Never
// seeks.
// - Returns nullptr when the input was at its end, the piece holds no
//   "name=", or its value is empty (name="", or nothing after "name=" but
//   the line break): app.scanLineCount has gone up by 1 and app.nameFound is
//   0.
// - Otherwise returns app.scanName, valid until the next call, and leaves
//   scanLineCount as it was. With app.nameFound 1 it holds the name: a base
//   part of at most 8 characters always ending in '.', then at most 3
//   characters taken after the first '.' of the whole piece; at most 12
//   characters, never empty. With nameFound 0 it is empty: the piece ended
//   exactly where the name would begin (after "name=", its blank or its
//   quote).
// The value is quoted ("name=" then '"') or unquoted, with one blank after
// "name=" stepped over. Both parts end at a '"', CR, LF or the end of the
// piece, and an unquoted value also at ';'. Blanks among the first 9
// characters of the value become '-'; so do '/', '\' and control bytes
// anywhere in the name, and a name that would be "." or ".." (a directory)
// gets a '-' in front, for its empty base part. Letter case is kept. A cut
// at 8 or 3 that would split a UTF-8 character leaves that whole character
// out, so a UTF-8 name stays valid UTF-8.
const char* ScanNameLine();

#endif  // PELKOR_DECODE_NAME_SCAN_H_
