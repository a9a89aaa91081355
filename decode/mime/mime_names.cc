// Safe names for the MIME-structure mode, and the save dialog's entry for a
// name. Plain byte work: the UTF-8 rules are RFC 3629's (no overlong form,
// no surrogate, nothing past U+10FFFF).
#include "decode/mime/mime_names.h"

#include <cstdlib>
#include <cstring>

#include "resources/string_table.h"
#include "state/mime_state.h"
#include "util/text.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
// A name longer than kLongName bytes is made from its first kKeptHead and
// its last kKeptTail bytes: more than the 255 bytes kept and an extension.
constexpr int64_t kLongName = 4096;
constexpr int64_t kKeptHead = 2048;
constexpr int64_t kKeptTail = 64;

// The length of the valid UTF-8 sequence at s (n bytes left), 0 when the
// bytes there are not one.
int SequenceLength(const unsigned char* s, int64_t n) {
  const unsigned char c = s[0];
  if (c < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong form
    if (c == 0xED) high = 0x9F;  // no surrogate
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;   // no overlong form
    if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (n < length || s[1] < low || s[1] > high) return 0;
  for (int i = 2; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsUnsafeAscii(unsigned char c) {
  return c == '/' || c == '\\' || c < 0x20 || c == 0x7F;
}

// The extension of name (from its last '.', not its first byte) when it is
// short enough to keep, else nullptr.
const char* KeptExtension(const char* name, int length) {
  const char* dot = nullptr;
  for (int i = length - 1; i > 0; --i) {
    if (name[i] == '.') {
      dot = name + i;
      break;
    }
  }
  if (dot == nullptr || name + length - dot > kMimeExtensionMaxBytes) {
    return nullptr;
  }
  return dot;
}

// The largest cut at most limit bytes into name that falls between two
// characters.
int CharacterCut(const char* name, int limit) {
  while (limit > 0 && (static_cast<unsigned char>(name[limit]) & 0xC0) == 0x80)
    --limit;
  return limit;
}

}  // namespace

int MakeSafeName(const char* raw, int64_t length, char* out, int capacity) {
  // Of a very long name only its start and its end can be kept: the rest is
  // not looked at, so the work stays small whatever the message says.
  if (length > kLongName) {
    char* shortened = static_cast<char*>(std::malloc(kKeptHead + kKeptTail));
    if (shortened == nullptr) {
      out[0] = '\0';
      return 0;
    }
    std::memcpy(shortened, raw, kKeptHead);
    std::memcpy(shortened + kKeptHead, raw + length - kKeptTail, kKeptTail);
    const int kept =
        MakeSafeName(shortened, kKeptHead + kKeptTail, out, capacity);
    std::free(shortened);
    return kept;
  }
  // Every input byte gives at most 3 output bytes (U+FFFD), and "." one more.
  char* clean = static_cast<char*>(std::malloc(3 * length + 2));
  if (clean == nullptr) {
    out[0] = '\0';
    return 0;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(raw);
  int64_t n = 0;
  for (int64_t i = 0; i < length;) {
    const int size = SequenceLength(s + i, length - i);
    if (size == 0) {
      std::memcpy(clean + n, kReplacement, 3);
      n += 3;
      ++i;
    } else if (size == 1) {
      clean[n++] = IsUnsafeAscii(s[i]) ? '-' : static_cast<char>(s[i]);
      ++i;
    } else if (size == 2 && s[i] == 0xC2 && s[i + 1] <= 0x9F) {
      clean[n++] = '-';  // U+0080..U+009F, the C1 controls
      i += 2;
    } else {
      std::memcpy(clean + n, s + i, static_cast<size_t>(size));
      n += size;
      i += size;
    }
  }
  clean[n] = '\0';
  if (std::strcmp(clean, ".") == 0 || std::strcmp(clean, "..") == 0) {
    std::memmove(clean + 1, clean, static_cast<size_t>(n) + 1);
    clean[0] = '-';
    ++n;
  }
  int kept = static_cast<int>(n < kMimeNameMaxBytes ? n : kMimeNameMaxBytes);
  if (n > kMimeNameMaxBytes) {
    const int whole = n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
    const char* extension = KeptExtension(clean, whole);
    const int extensionLength =
        extension == nullptr ? 0 : static_cast<int>(clean + n - extension);
    kept = CharacterCut(clean, kMimeNameMaxBytes - extensionLength);
    if (extension != nullptr) {
      std::memmove(clean + kept, extension,
                   static_cast<size_t>(extensionLength));
      kept += extensionLength;
    }
  }
  CopyTextPart(out, capacity, clean, kept);
  std::free(clean);
  return kept;
}

int16_t FilterIndexOfName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  const char* list = FindStringResource(IDS_DECODED_FILTER);
  if (dot == nullptr || dot == name || list == nullptr) return kMimeFilterAll;
  const char* extension = dot + 1;
  // Pairs of description and pattern, each ended by '|'; a pattern is
  // "*.EXT", and the last one, "*.*", is the entry for all files.
  int16_t index = 0;
  const char* field = list;
  for (int number = 0; *field != '\0'; ++number) {
    const char* bar = std::strchr(field, '|');
    if (bar == nullptr) break;
    if (number % 2 == 1) {
      ++index;
      const int length = static_cast<int>(bar - field);
      char pattern[16];
      if (length > 2 && length < static_cast<int>(sizeof pattern) &&
          field[0] == '*' && field[1] == '.') {
        CopyTextPart(pattern, sizeof pattern, field + 2, length - 2);
        if (std::strcmp(pattern, "*") != 0 &&
            EqualsIgnoreCaseAscii(pattern, extension)) {
          return index;
        }
      }
    }
    field = bar + 1;
  }
  return kMimeFilterAll;
}

void NamelessName(const char* base, const char* extension, char* out,
                  int capacity) {
  const char* chosen = extension[0] != '\0' ? extension : "bin";
  const size_t baseLength = std::strlen(base);
  const size_t extensionLength = std::strlen(chosen);
  char* raw = static_cast<char*>(std::malloc(baseLength + extensionLength + 2));
  if (raw == nullptr) {
    out[0] = '\0';
    return;
  }
  std::memcpy(raw, base, baseLength);
  raw[baseLength] = '.';
  std::memcpy(raw + baseLength + 1, chosen, extensionLength + 1);
  MakeSafeName(raw, static_cast<int64_t>(baseLength + extensionLength + 1), out,
               capacity);
  std::free(raw);
}
