// Whole encoded lines with AVX2, by the pshufb/multiply Base64 technique
// (Muła): a byte shuffle gives every group of 3 bytes a 32-bit lane of its
// own, two 16-bit multiplies move its four 6-bit fields into bytes of their
// own, and a 16-entry table of offsets (a byte shuffle again) turns each
// into its character. 24 bytes become 32 characters at a time.
#include <immintrin.h>

#include <cstddef>

#include "codec/vector_loops.h"
#include "codec/x86_loops.h"

namespace {

// Two 16-byte loads, one per 128-bit lane: a byte shuffle does not cross
// lanes, so each lane holds the 12 bytes of its own 4 groups.
[[gnu::target("avx2")]] inline __m256i LoadLanes(const unsigned char* low,
                                                 const unsigned char* high) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
  const __m128i second =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

// The shuffles that give the group of bytes a, b, c at 3j of a lane's 12
// bytes the 32-bit lane j as b, a, c, b: its low half is then a and b, its
// high half b and c, each most significant byte first. The 12 bytes start
// at 0 of the 16 loaded (front) or at 4 (back).
[[gnu::target("avx2")]] inline __m256i FrontGroups() {
  return _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
}
[[gnu::target("avx2")]] inline __m256i BackGroups() {
  return _mm256_setr_epi8(5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15,
                          14,  //
                          5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15,
                          14);
}

// The four 6-bit values of every group, each in a byte, first to last.
[[gnu::target("avx2")]] inline __m256i SixBitFields(__m256i bytes,
                                                    __m256i spread) {
  const __m256i lanes = _mm256_shuffle_epi8(bytes, spread);
  // The first field is bits 15..10 of the low half and the third bits
  // 11..6 of the high half: the high 16 bits of a product by 2^6 and 2^10
  // shift them down to bits 5..0.
  const __m256i down =
      _mm256_mulhi_epu16(_mm256_and_si256(lanes, _mm256_set1_epi32(0x0FC0FC00)),
                         _mm256_set1_epi32(0x04000040));
  // The second is bits 9..4 of the low half and the fourth bits 5..0 of the
  // high half: products by 2^4 and 2^8 lift them to bits 13..8.
  const __m256i up =
      _mm256_mullo_epi16(_mm256_and_si256(lanes, _mm256_set1_epi32(0x003F03F0)),
                         _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(down, up);
}

// The alphabet by offsets: a value v becomes v + 65 ('A'..'Z', v < 26),
// v + 71 ('a'..'z', v < 52), v - 4 ('0'..'9', v < 62), then '+' (62) and
// '/' (63). The table is indexed by v - 51 (saturated at 0) for v >= 26,
// and 13 for v < 26.
[[gnu::target("avx2")]] inline __m256i Characters(__m256i values) {
  const __m256i offsets = _mm256_setr_epi8(
      71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0,  //
      71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
  const __m256i beyond = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
  const __m256i capital = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
  const __m256i index =
      _mm256_or_si256(beyond, _mm256_and_si256(capital, _mm256_set1_epi8(13)));
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, index));
}

[[gnu::target("avx2")]] inline void Store(unsigned char* dst,
                                          __m256i characters) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), characters);
}

}  // namespace

[[gnu::target("avx2")]] void EncodeLinesAvx2(const unsigned char* src,
                                             size_t lines, unsigned char* dst) {
  const __m256i front = FrontGroups();
  const __m256i back = BackGroups();
  for (size_t i = 0; i < lines; ++i) {
    // Characters 0..31 come from bytes 0..23 and 32..63 from 24..47. The
    // last 8 come with 40..63 again, from bytes 30..53, loaded from 26 and
    // 38 so that no load passes the end of the line.
    Store(dst, Characters(SixBitFields(LoadLanes(src, src + 12), front)));
    Store(dst + 32,
          Characters(SixBitFields(LoadLanes(src + 24, src + 36), front)));
    Store(dst + 40,
          Characters(SixBitFields(LoadLanes(src + 26, src + 38), back)));
    dst[kLineFileBytes - 2] = '\r';
    dst[kLineFileBytes - 1] = '\n';
    src += kLineInputBytes;
    dst += kLineFileBytes;
  }
}
