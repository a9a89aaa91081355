// The system's table of MIME types and their extensions (/etc/mime.types,
// Debian's media-types, which other Linux programs read too), read once per
// run into fixed memory: a listing or a mail of many nameless attachments
// looks a type up per file, and must not read the table each time.
#ifndef PELKOR_UTIL_TYPES_TABLE_H_
#define PELKOR_UTIL_TYPES_TABLE_H_

#include <cstddef>

// Where the table is.
inline constexpr char kSystemTypesTable[] = "/etc/mime.types";

// The first type the table lists the length bytes at extension under
// (compared in any letter case), or nullptr when it lists none or cannot be
// read. The first call reads the table.
const char* TableTypeOfExtension(const char* extension, size_t length);

// The first extension the table lists for type (compared in any letter
// case), or nullptr when it lists none or cannot be read. The first call
// reads the table.
const char* TableExtensionOfType(const char* type);

#endif  // PELKOR_UTIL_TYPES_TABLE_H_
