// Extensions from the table of MIME types and from libmagic.
#include "decode/mime/mime_types.h"

#include <cstring>

#include "util/text.h"
#include "util/types_table.h"

namespace {

// Copies the first word of text that consists of safe characters for an
// extension (letters, digits, '-', '+', '_') into extension; empty if the
// word holds anything else.
void CopyExtension(const char* text, size_t length, char* extension,
                   int capacity) {
  extension[0] = '\0';
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '+' ||
                      c == '_';
    if (!safe) return;
  }
  CopyTextPart(extension, capacity, text, static_cast<int>(length));
}

}  // namespace

void ExtensionOfType(const char* type, char* extension, int capacity) {
  extension[0] = '\0';
  const char* found = TableExtensionOfType(type);
  if (found != nullptr) {
    CopyExtension(found, std::strlen(found), extension, capacity);
  }
}

void ExtensionOfBytes(magic_t* magic, int16_t* failed,
                      const unsigned char* data, int64_t n, char* extension,
                      int capacity) {
  extension[0] = '\0';
  if (*magic == nullptr && *failed == 0) {
    // No decompression and no external program: libmagic only looks at
    // the bytes it is given.
    *magic = magic_open(MAGIC_EXTENSION | MAGIC_ERROR);
    if (*magic == nullptr || magic_load(*magic, nullptr) != 0) {
      if (*magic != nullptr) magic_close(*magic);
      *magic = nullptr;
      *failed = 1;
    }
  }
  if (*magic == nullptr || n <= 0) return;
  const char* found = magic_buffer(*magic, data, static_cast<size_t>(n));
  // "???" when it knows no extension; else "ext" or "ext/ext/...".
  if (found == nullptr || found[0] == '?') return;
  CopyExtension(found, std::strcspn(found, "/"), extension, capacity);
}
