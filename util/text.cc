// Bounded text helpers.
#include "util/text.h"

#include <cstring>

namespace {

// The bytes a UTF-8 lead byte says its character takes, 0 for any other.
int Utf8Length(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  // 0xC0, 0xC1 and 0xF5 upwards never occur in valid UTF-8, so they get 0 just as a continuation
  // byte does.
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

}  // namespace

int CopyText(char* dest, int capacity, const char* source) {
  // Clearing dest first makes AppendText start at offset 0; source must therefore not be dest
  // itself.
  dest[0] = '\0';
  return AppendText(dest, capacity, source);
}

int CopyTextPart(char* dest, int capacity, const char* source, int count) {
  int n = 0;
  // The count is tested before source is read, so source needs no NUL within its first count
  // bytes.
  while (n < count && source[n] != '\0' && n < capacity - 1) {
    dest[n] = source[n];
    ++n;
  }
  dest[n] = '\0';
  return n == count || source[n] == '\0';
}

int AppendText(char* dest, int capacity, const char* source) {
  int used = TextLength(dest, capacity);
  if (used >= capacity) return 0;  // dest was not NUL-ended: leave it be
  while (*source != '\0') {
    // Tested before each store, which keeps the last byte for the NUL: with capacity 6 and "abcd"
    // in dest, appending "ef" stores the e, then stops at the f and returns 0.
    if (used >= capacity - 1) {
      dest[used] = '\0';
      return 0;
    }
    dest[used++] = *source++;
  }
  dest[used] = '\0';
  return 1;
}

int AppendChar(char* dest, int capacity, char c) {
  const char text[2] = {c, '\0'};
  return AppendText(dest, capacity, text);
}

void FoldLowerAscii(char* text) {
  for (; *text != '\0'; ++text) *text = LowerAscii(*text);
}

int EqualsIgnoreCaseAscii(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return 0;
  }
  return *a == *b;
}

int EndsWithIgnoreCaseAscii(const char* text, const char* suffix) {
  const size_t textLength = std::strlen(text);
  const size_t suffixLength = std::strlen(suffix);
  if (suffixLength > textLength) return 0;
  return EqualsIgnoreCaseAscii(text + textLength - suffixLength, suffix);
}

int IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int Utf8WholeLength(const char* text, int length) {
  int lead = length - 1;
  // A UTF-8 character has at most four bytes, so three steps back are enough. For the bytes 61 E2
  // 82, lead goes from 2 to 1, where E2 asks for 3 bytes but 2 are left: the result is 1.
  while (lead > 0 && length - lead < 4 && IsUtf8Continuation(text[lead])) {
    --lead;
  }
  if (lead >= 0 && Utf8Length(text[lead]) > length - lead) return lead;
  return length;
}

int TextLength(const char* text, int capacity) {
  const void* end = std::memchr(text, '\0', static_cast<size_t>(capacity));
  return end ? static_cast<int>(static_cast<const char*>(end) - text)
             : capacity;
}
