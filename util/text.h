// Bounded text helpers: every copy into or append to a fixed text buffer goes
// through these, so a buffer is never overrun and a cut is never silent.
// ASCII case folding lives here too.
#ifndef PELKOR_UTIL_TEXT_H_
#define PELKOR_UTIL_TEXT_H_

#include <cstddef>

// The longest path Linux hands out, NUL included.
inline constexpr int kMaxPath = 4096;

// Copies source into dest. Returns 1 when it fitted whole, 0 when it did not:
// dest then holds as much as fits (capacity - 1 characters), NUL-ended.
// REQUIRES: capacity >= 1.
int CopyText(char* dest, int capacity, const char* source);
// Copies the first count characters of source (fewer if it ends sooner).
// Returns 1 when they fitted whole, else 0 as CopyText.
int CopyTextPart(char* dest, int capacity, const char* source, int count);
// Appends source to the text in dest, with the same result as CopyText.
int AppendText(char* dest, int capacity, const char* source);
// Appends one character; 1 when it fitted.
int AppendChar(char* dest, int capacity, char c);
// c with A..Z folded to a..z; every other byte as it is.
inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
// Folds A..Z to a..z in place; every other byte is left as it is.
void FoldLowerAscii(char* text);
// 1 when a and b are equal ignoring the case of A..Z.
int EqualsIgnoreCaseAscii(const char* a, const char* b);
// 1 when text ends with suffix ignoring the case of A..Z.
int EndsWithIgnoreCaseAscii(const char* text, const char* suffix);
// 1 for a byte that continues a UTF-8 character (10xxxxxx): a cut before it
// splits that character, if the bytes are UTF-8 at all.
int IsUtf8Continuation(char c);
// The length of the first length bytes of text without a UTF-8 character
// that they end inside: length, or the offset of that character's lead byte
// when the lead byte asks for more bytes than are left. Bytes that are not
// UTF-8 (Latin-1, say) count as whole characters. Used where a text is cut
// at a byte count, so that a cut never leaves half a character behind.
int Utf8WholeLength(const char* text, int length);
// The length of text, at most capacity (a buffer without a NUL is not read
// past its end).
int TextLength(const char* text, int capacity);

#endif  // PELKOR_UTIL_TEXT_H_
