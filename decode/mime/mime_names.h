// Names of attachments in the MIME-structure mode. Whatever bytes a message
// gives as a name, the name proposed is one safe file name inside the output
// folder: valid UTF-8 that does not depend on the user's locale, at most 255
// bytes, without '/', '\' or control characters, never "." or "..".
#ifndef PELKOR_DECODE_MIME_MIME_NAMES_H_
#define PELKOR_DECODE_MIME_MIME_NAMES_H_

#include <cstdint>

// The longest name a Linux file system takes, in bytes.
inline constexpr int kMimeNameMaxBytes = 255;
// A suffix from the last '.' longer than this is not kept as an extension
// when a long name is cut.
inline constexpr int kMimeExtensionMaxBytes = 32;

// Makes raw (length bytes, any values) the safe name in out:
// - each invalid UTF-8 sequence becomes U+FFFD;
// - '/', '\', the control characters (below 0x20, 0x7F, and U+0080 to
//   U+009F) become '-';
// - "." or ".." gets a '-' in front;
// - a name longer than 255 bytes is cut at a whole character, keeping its
//   extension (from the last '.', at most 32 bytes).
// Returns its length, 0 when raw is empty. REQUIRES: capacity >= 256.
int MakeSafeName(const char* raw, int64_t length, char* out, int capacity);

// The save dialog's filter entry for name: the ContentKind 1..13 whose
// pattern in the decoded-file filter list (string 7) matches the name's
// extension, in any letter case, else kMimeFilterAll.
int16_t FilterIndexOfName(const char* name);

// The name of a nameless attachment: base (the input's base name) and
// extension (without the dot; "bin" when empty), made safe. REQUIRES:
// capacity >= 256.
void NamelessName(const char* base, const char* extension, char* out,
                  int capacity);

#endif  // PELKOR_DECODE_MIME_MIME_NAMES_H_
