// The MIME type of a listed file, from its extension.
#include "decode/listed_type.h"

#include <cstdint>
#include <cstring>

#include "util/stream.h"
#include "util/text.h"

namespace {

constexpr char kUnknownType[] = "application/octet-stream";
// Lines of the table longer than this are read in pieces; a type line of
// the table is far shorter.
constexpr int kTableLineCapacity = 1024;
constexpr char kBlanks[] = " \t\r\n";

// The type of each extension sniffing gives (decode/content_sniff.cc).
struct KindType {
  const char* extension;
  const char* type;
};
constexpr KindType kKindTypes[] = {
    {"jpg", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"wav", "audio/x-wav"},
    {"avi", "video/x-msvideo"},
    {"zip", "application/zip"},
    {"mpg", "video/mpeg"},
    {"mid", "audio/midi"},
    {"exe", "application/x-msdos-program"},
    {"eps", "application/postscript"},
    {"tif", "image/tiff"},
    {"doc", "application/msword"},
    {"xls", "application/vnd.ms-excel"},
    {"pcx", "image/x-pcx"},
    {"mov", "video/quicktime"},
    {"wri", "application/x-mswrite"},
    {"hlp", "application/winhlp"},
};

// The table's short extensions, indexed by their letters: three places of
// 37 values each (none, a..z folded, 0..9), the type's place in the pool
// plus one, 0 for none.
constexpr int kLetterValues = 37;
constexpr int kIndexSize = kLetterValues * kLetterValues * kLetterValues;
// The types of the short extensions: some 900 of 20 KiB in Debian's table.
constexpr int kPoolSize = 48 * 1024;

struct TypeIndex {
  bool loaded;
  uint16_t place[kIndexSize];
  char pool[kPoolSize];
  int poolUsed;
};
TypeIndex typeIndex;

// The value of one letter of an extension, 0 for one that is not indexed.
int LetterValue(char c) {
  const char folded = LowerAscii(c);
  if (folded >= 'a' && folded <= 'z') return 1 + (folded - 'a');
  if (folded >= '0' && folded <= '9') return 27 + (folded - '0');
  return 0;
}

// The index of an extension of 1 to 3 letters and digits, else -1.
int IndexOf(const char* extension, size_t length) {
  if (length == 0 || length > 3) return -1;
  int at = 0;
  for (size_t i = 0; i < 3; ++i) {
    int value = 0;
    if (i < length) {
      value = LetterValue(extension[i]);
      if (value == 0) return -1;
    }
    at = at * kLetterValues + value;
  }
  return at;
}

// Reads the system's table once: each short extension takes the first type
// listing it. A type that no longer fits the pool is left out.
void LoadIndex() {
  typeIndex.loaded = true;
  // The stream's buffer is too large for the stack.
  static Stream file;
  if (!StreamOpen(&file, kSystemTypesTable, "rb")) return;
  char line[kTableLineCapacity];
  bool lineStart = true;
  int length;
  while ((length = StreamReadLine(&file, line, sizeof line)) > 0) {
    const bool wasLineStart = lineStart;
    lineStart = line[length - 1] == '\n';
    if (!wasLineStart || line[0] == '#') continue;
    const size_t typeLength = std::strcspn(line, kBlanks);
    if (typeLength == 0) continue;
    int place = -1;  // the line's type in the pool, once stored
    for (const char* word = line + typeLength; *word != '\0';) {
      word += std::strspn(word, kBlanks);
      const size_t wordLength = std::strcspn(word, kBlanks);
      if (wordLength == 0) break;
      const int at = IndexOf(word, wordLength);
      word += wordLength;
      if (at < 0 || typeIndex.place[at] != 0) continue;
      if (place < 0) {
        if (typeIndex.poolUsed + static_cast<int>(typeLength) + 1 > kPoolSize) {
          break;
        }
        place = typeIndex.poolUsed;
        std::memcpy(typeIndex.pool + place, line, typeLength);
        typeIndex.pool[place + typeLength] = '\0';
        typeIndex.poolUsed += static_cast<int>(typeLength) + 1;
      }
      typeIndex.place[at] = static_cast<uint16_t>(place + 1);
    }
  }
  StreamClose(&file);
}

}  // namespace

const char* ListedTypeOfName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  const char* dot = std::strrchr(name, '.');
  // ".profile" is a name without an extension.
  if (dot == nullptr || dot == name) return kUnknownType;
  const char* extension = dot + 1;
  for (const KindType& kind : kKindTypes) {
    if (EqualsIgnoreCaseAscii(extension, kind.extension)) return kind.type;
  }
  const int at = IndexOf(extension, std::strlen(extension));
  if (at < 0) return kUnknownType;
  if (!typeIndex.loaded) LoadIndex();
  const uint16_t place = typeIndex.place[at];
  return place != 0 ? typeIndex.pool + place - 1 : kUnknownType;
}
