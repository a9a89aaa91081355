// Extensions from the table of MIME types and from libmagic.
#include "decode/mime/mime_types.h"

#include <cstring>

#include "util/stream.h"
#include "util/text.h"

namespace {

// Lines of the table longer than this are read in pieces; a type line of
// the table is far shorter.
constexpr int kTableLineCapacity = 1024;
constexpr char kBlanks[] = " \t\r\n";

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

void ExtensionOfType(const char* table, const char* type, char* extension,
                     int capacity) {
  extension[0] = '\0';
  // The stream's buffer is too large for the stack.
  static Stream file;
  if (!StreamOpen(&file, table, "rb")) return;
  char line[kTableLineCapacity];
  bool lineStart = true;
  int length;
  while ((length = StreamReadLine(&file, line, sizeof line)) > 0) {
    const bool wasLineStart = lineStart;
    lineStart = line[length - 1] == '\n';
    if (!wasLineStart || line[0] == '#') continue;
    const size_t typeLength = std::strcspn(line, kBlanks);
    if (typeLength == 0 || line[typeLength] == '\0') continue;
    line[typeLength] = '\0';
    if (!EqualsIgnoreCaseAscii(line, type)) continue;
    const char* rest = line + typeLength + 1;
    rest += std::strspn(rest, kBlanks);
    const size_t found = std::strcspn(rest, kBlanks);
    if (found > 0) {
      CopyExtension(rest, found, extension, capacity);
      break;
    }
  }
  StreamClose(&file);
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
