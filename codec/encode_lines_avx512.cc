// Whole encoded lines with AVX-512 VBMI, by the multishift Base64 technique
// (Muła and Lemire): a byte permute (vpermb) gives every group of 3 bytes a
// 32-bit lane of its own, a multishift (vpmultishiftqb) takes each 6-bit
// field into a byte, and a second byte permute looks the characters up in
// the 64-byte alphabet. 48 bytes become 64 characters at a time.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "codec/alphabet.h"
#include "codec/vector_loops.h"
#include "codec/x86_loops.h"

namespace {

// Every byte kept: the masked forms of vpermb and vpmultishiftqb, since
// GCC 12 warns that the plain forms' unused operand is uninitialised.
constexpr __mmask64 kAllBytes = ~__mmask64{0};

// Both loads of a line take 48 bytes; the masked-off bytes are not read.
constexpr __mmask64 kGroupBytes = (__mmask64{1} << 48) - 1;

// The permute that gives the group of bytes a, b, c at 3j the 32-bit lane j
// as c, b, a: its low 24 bits are then the group, a first.
struct GroupIndex {
  alignas(64) unsigned char index[64];
};
constexpr GroupIndex kGroupsInLanes = [] {
  GroupIndex built{};
  for (int j = 0; j < 16; ++j) {
    built.index[4 * j] = static_cast<unsigned char>(3 * j + 2);
    built.index[4 * j + 1] = static_cast<unsigned char>(3 * j + 1);
    built.index[4 * j + 2] = static_cast<unsigned char>(3 * j);
    built.index[4 * j + 3] = static_cast<unsigned char>(3 * j);
  }
  return built;
}();

// For each 64-bit pair of lanes, the bit where each output byte starts:
// the fields of a group are its bits 23..18, 17..12, 11..6 and 5..0, and
// the second lane is 32 bits up. The two bits above each field are junk,
// which the alphabet lookup ignores (it uses the low 6 bits of an index).
constexpr int64_t kFieldStarts = 0x20262C3200060C12;

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512i Characters(
    const unsigned char* src, __m512i groups, __m512i alphabet) {
  const __m512i bytes = _mm512_maskz_loadu_epi8(kGroupBytes, src);
  const __m512i fields = _mm512_maskz_multishift_epi64_epi8(
      kAllBytes, _mm512_set1_epi64(kFieldStarts),
      _mm512_maskz_permutexvar_epi8(kAllBytes, groups, bytes));
  return _mm512_maskz_permutexvar_epi8(kAllBytes, fields, alphabet);
}

}  // namespace

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void EncodeLinesAvx512Vbmi(
    const unsigned char* src, size_t lines, unsigned char* dst) {
  const __m512i groups = _mm512_load_si512(kGroupsInLanes.index);
  const __m512i alphabet = _mm512_loadu_si512(kBase64Alphabet);
  for (size_t i = 0; i < lines; ++i) {
    // Characters 0..63 come from bytes 0..47; the last 8 come with 8..63
    // again, from bytes 6..53.
    _mm512_storeu_si512(dst, Characters(src, groups, alphabet));
    _mm512_storeu_si512(dst + 8, Characters(src + 6, groups, alphabet));
    dst[kLineFileBytes - 2] = '\r';
    dst[kLineFileBytes - 1] = '\n';
    src += kLineInputBytes;
    dst += kLineFileBytes;
  }
}
