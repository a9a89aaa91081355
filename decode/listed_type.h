// The MIME type a listing (batch mode's --list) gives a file the default
// session would save.
#ifndef PELKOR_DECODE_LISTED_TYPE_H_
#define PELKOR_DECODE_LISTED_TYPE_H_

// The MIME type of a file named path, by the extension of its last
// component, in any letter case: for an extension sniffing gives, the type
// of that kind (".jpg" image/jpeg, ".mid" audio/midi, ...); for any other,
// the first type the system's table lists it under (".png" image/png,
// ".txt" text/plain; util/types_table.h); else "application/octet-stream".
// Only extensions of one to three characters are looked up there, as the
// default mode's names have no longer ones. Never nullptr.
const char* ListedTypeOfName(const char* path);

#endif  // PELKOR_DECODE_LISTED_TYPE_H_
