// The Base64 alphabet.
#include "codec/alphabet.h"

// Maps 6-bit values to characters by position ('+' is 62), an order that the part decoder's tables
// invert.
const char kBase64Alphabet[kAlphabetSize + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
