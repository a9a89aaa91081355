// The table of MIME types, read once into two hash indexes over one pool of
// names: extension -> type and type -> first extension.
#include "util/types_table.h"

#include <cstdint>
#include <cstring>

#include "util/stream.h"
#include "util/text.h"

namespace {

// Lines of the table longer than this are read in pieces (and skipped); a
// type line of the table is far shorter.
constexpr int kTableLineCapacity = 1024;
constexpr char kBlanks[] = " \t\r\n";
// Debian's table names some 2 300 types and 1 600 extensions in 72 KiB;
// what does not fit is left out, so a larger table costs no more memory.
constexpr int kPoolSize = 128 * 1024;
constexpr int kSlots = 8192;  // per index; a power of two

// A slot holds a key's place in the pool plus one (0: free) and the place
// of what it maps to.
struct Slot {
  uint32_t key;
  uint32_t value;
};

struct TypesTable {
  bool loaded;
  int used;  // bytes of the pool in use
  int entries[2];
  Slot extensions[kSlots];  // extension -> its first type
  Slot types[kSlots];       // type -> its first extension
  char pool[kPoolSize];
};
TypesTable table;

// FNV-1a over the letters folded to lower case.
uint32_t Hash(const char* text, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    hash = (hash ^ static_cast<unsigned char>(LowerAscii(text[i]))) * 16777619u;
  }
  return hash;
}

bool SameWord(const char* stored, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (LowerAscii(stored[i]) != LowerAscii(text[i])) return false;
  }
  return stored[length] == '\0';
}

// The slot of the key at text in index: the one holding it, or the free one
// where it would go; nullptr when the index is full and lacks it.
Slot* Find(Slot* index, const char* text, size_t length) {
  uint32_t at = Hash(text, length);
  for (int probe = 0; probe < kSlots; ++probe, ++at) {
    Slot* slot = &index[at & (kSlots - 1)];
    if (slot->key == 0 || SameWord(table.pool + slot->key - 1, text, length)) {
      return slot;
    }
  }
  return nullptr;
}

// Copies the length bytes at text into the pool; returns their place plus
// one, or 0 when the pool is full.
uint32_t Store(const char* text, size_t length) {
  if (table.used + static_cast<int>(length) + 1 > kPoolSize) return 0;
  char* place = table.pool + table.used;
  std::memcpy(place, text, length);
  place[length] = '\0';
  table.used += static_cast<int>(length) + 1;
  return static_cast<uint32_t>(place - table.pool) + 1;
}

// Maps the key at text to value (a place plus one) unless the index holds
// it already: the first line that lists a key wins. The key is stored in
// the pool unless stored (its place plus one) says it is there. Keeps a
// quarter of the index free, so that every search ends at a free slot soon.
void Add(int which, const char* text, size_t length, uint32_t stored,
         uint32_t value) {
  Slot* index = which == 0 ? table.extensions : table.types;
  if (table.entries[which] >= kSlots / 4 * 3) return;
  Slot* slot = Find(index, text, length);
  if (slot == nullptr || slot->key != 0) return;
  const uint32_t key = stored != 0 ? stored : Store(text, length);
  if (key == 0) return;
  slot->key = key;
  slot->value = value;
  table.entries[which] += 1;
}

void Load() {
  table.loaded = true;
  // The stream's buffer is too large for the stack.
  static Stream file;
  if (!StreamOpen(&file, kSystemTypesTable, "rb")) return;
  char line[kTableLineCapacity];
  bool lineStart = true;
  int length;
  while ((length = StreamReadLine(&file, line, sizeof line)) > 0) {
    const bool wasLineStart = lineStart;
    lineStart = line[length - 1] == '\n';
    if (!wasLineStart || !lineStart || line[0] == '#') continue;
    const size_t typeLength = std::strcspn(line, kBlanks);
    if (typeLength == 0) continue;
    uint32_t type = 0;  // the line's type in the pool, once stored
    for (const char* word = line + typeLength;;) {
      word += std::strspn(word, kBlanks);
      const size_t wordLength = std::strcspn(word, kBlanks);
      if (wordLength == 0) break;
      if (type == 0) {
        // A type is stored once it has an extension; its first one is
        // what it maps to.
        if ((type = Store(line, typeLength)) == 0) break;
        const uint32_t first = Store(word, wordLength);
        if (first == 0) break;
        Add(1, line, typeLength, type, first);
        Add(0, word, wordLength, first, type);
      } else {
        Add(0, word, wordLength, 0, type);
      }
      word += wordLength;
    }
  }
  StreamClose(&file);
}

const char* Lookup(Slot* index, const char* text, size_t length) {
  if (!table.loaded) Load();
  const Slot* slot = Find(index, text, length);
  if (slot == nullptr || slot->key == 0) return nullptr;
  return table.pool + slot->value - 1;
}

}  // namespace

const char* TableTypeOfExtension(const char* extension, size_t length) {
  return length == 0 ? nullptr : Lookup(table.extensions, extension, length);
}

const char* TableExtensionOfType(const char* type) {
  const size_t length = std::strlen(type);
  return length == 0 ? nullptr : Lookup(table.types, type, length);
}
