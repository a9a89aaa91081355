// Content sniffing: when an attachment has no name, its type is guessed from
// the first characters of its Base64 body, which encode the opening bytes of
// well-known file formats.
#ifndef PELKOR_DECODE_CONTENT_SNIFF_H_
#define PELKOR_DECODE_CONTENT_SNIFF_H_

// Reads one line piece of app.decodeInput and compares its very beginning
// with the Base64 signatures of known formats (case-sensitive, each over its
// own length, in a fixed order). A RIFF or compound-document signature reads
// further lines to tell the format.
// - Recognised: sets app.contentKind to the type, appends its extension in
//   lower case (".jpg", ...) to outputName and returns outputName.
// - Recognised, but the extension does not fit in capacity: sets
//   app.contentKind all the same (the body was found), leaves outputName
//   unchanged and returns nullptr; the caller must not use a name that would
//   have had to be cut.
// - Nothing recognised (also at the end of the input, and a RIFF or compound
//   document signature followed by the end of the input): app.contentKind is
//   KindNone, app.scanLineCount has gone up by 1, returns nullptr.
// Afterwards the input stands after the last line read, except that after a
// compound-document signature with a result it is moved back to just after
// the line compared.
// REQUIRES: outputName is NUL-ended within capacity.
char* SniffContentType(char* outputName, int capacity);

#endif  // PELKOR_DECODE_CONTENT_SNIFF_H_
