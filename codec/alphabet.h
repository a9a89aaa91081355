// The Base64 alphabet and pad character (RFC 2045), shared by the encoding
// and decoding loops. They are defined here and nowhere else.
#ifndef PELKOR_CODEC_ALPHABET_H_
#define PELKOR_CODEC_ALPHABET_H_

#include <cstdint>

// Bits that one character of the encoded text carries.
inline constexpr int16_t kBitsPerChar = 6;
// Number of characters in the alphabet: one per 6-bit value.
inline constexpr int kAlphabetSize = 1 << kBitsPerChar;

// The alphabet, indexed by a 6-bit value 0..63, NUL-ended.
extern const char kBase64Alphabet[kAlphabetSize + 1];

// Fills the last group of an encoded body up to 4 characters.
inline constexpr char kPadChar = '=';

#endif  // PELKOR_CODEC_ALPHABET_H_
