// The MIME type written in an encoded file's Content-Type line, chosen from
// the input's extension.
#ifndef PELKOR_ENCODE_CONTENT_TYPE_H_
#define PELKOR_ENCODE_CONTENT_TYPE_H_

// Returns the MIME type for extension (the dot included, as SplitPath gives
// it; may be empty): the type of the first row of the table, in order, one of
// whose three-letter upper-case keys occurs anywhere in extension (a
// case-sensitive substring search, so ".JPG" is "image/jpeg" but ".jpg" is
// not), else "application/octet-stream". Never nullptr.
const char* FindContentType(const char* extension);

#endif  // PELKOR_ENCODE_CONTENT_TYPE_H_
