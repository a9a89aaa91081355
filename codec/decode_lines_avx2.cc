// Plain Base64 text decoded with AVX2, by the pshufb/multiply-add Base64
// technique (Muła and Lemire): two 16-entry tables indexed by the high and
// the low nibble of each byte (byte shuffles) tell whether it is one of the
// 64 characters, a third gives the offset from the byte to its 6-bit value,
// two multiply-adds (maddubs, madd) join four values into 24 bits and a byte
// shuffle packs the 3 bytes of each. 32 characters become 24 bytes at a
// time.
#include <immintrin.h>

#include <cstddef>

#include "codec/vector_loops.h"
#include "codec/x86_loops.h"

namespace {

constexpr int kChunk = 32;       // characters a step
constexpr int kChunkBytes = 24;  // bytes they give

// A plain character's nibbles: each high nibble h has one class bit
// (0x10 for those that start no character: 0, 1 and every byte with bit
// 7), and the low table gives, for each low nibble, the classes in which it
// makes no character. A byte is a character when the two do not meet.
//   h 2: '+' and '/' (low B, F)     bit 0x01
//   h 3: '0'..'9' (low 0..9)        bit 0x02
//   h 4, 6: 'A'..'O', 'a'..'o'      bit 0x04 (low 1..F)
//   h 5, 7: 'P'..'Z', 'p'..'z'      bit 0x08 (low 0..A)
[[gnu::target("avx2")]] inline __m256i NotCharacter(__m256i bytes) {
  const __m256i highClass =
      _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,  //
                       0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i lowMisses =
      _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                       0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A,  //
                       0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                       0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(bytes, 4), nibble);
  const __m256i low = _mm256_and_si256(bytes, nibble);
  return _mm256_and_si256(_mm256_shuffle_epi8(highClass, high),
                          _mm256_shuffle_epi8(lowMisses, low));
}

// The 6-bit value of each character: the byte plus an offset chosen by its
// high nibble, '/' (0x2F) moved to an entry of its own below '+'.
//   '/' +16, '+' +19, '0'..'9' +4, 'A'..'Z' -65, 'a'..'z' -71
[[gnu::target("avx2")]] inline __m256i Values(__m256i bytes) {
  const __m256i offsets = _mm256_setr_epi8(
      0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0,
      0,  //
      0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i high =
      _mm256_and_si256(_mm256_srli_epi32(bytes, 4), _mm256_set1_epi8(0x0F));
  const __m256i slash = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('/'));
  const __m256i index = _mm256_add_epi8(high, slash);
  return _mm256_add_epi8(bytes, _mm256_shuffle_epi8(offsets, index));
}

// Four 6-bit values a byte each, first to last, become the 3 bytes of
// their group at the start of each 128-bit lane: maddubs gives first * 64
// + second in each 16 bits, madd then the group's 24 bits in each 32, and
// the shuffle takes their bytes most significant first.
[[gnu::target("avx2")]] inline __m256i PackGroups(__m256i values) {
  const __m256i pairs =
      _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i groups =
      _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i order = _mm256_setr_epi8(
      2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
      2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  return _mm256_shuffle_epi8(groups, order);
}

// Writes the 24 bytes of a decoded chunk, and nothing past them.
[[gnu::target("avx2")]] inline void StoreChunk(unsigned char* dst,
                                               __m256i packed) {
  // The 12 bytes of the high lane follow the 12 of the low one.
  const __m256i joined = _mm256_permutevar8x32_epi32(
      packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm256_castsi256_si128(joined));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16),
                   _mm256_extracti128_si256(joined, 1));
}

[[gnu::target("avx2")]] inline __m256i Load(const unsigned char* src) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
}

}  // namespace

[[gnu::target("avx2")]] size_t DecodeLinesAvx2(const unsigned char* src,
                                               size_t lines,
                                               unsigned char* dst) {
  size_t done = 0;
  for (; done < lines; ++done) {
    // Characters 0..31, 32..63 and 40..71: the last overlaps the second so
    // that no load passes the end of the line.
    const __m256i a = Load(src);
    const __m256i b = Load(src + 32);
    const __m256i c = Load(src + 40);
    const __m256i bad = _mm256_or_si256(
        NotCharacter(a), _mm256_or_si256(NotCharacter(b), NotCharacter(c)));
    if (!_mm256_testz_si256(bad, bad) || src[72] != '\r' || src[73] != '\n') {
      break;
    }
    StoreChunk(dst, PackGroups(Values(a)));
    StoreChunk(dst + 24, PackGroups(Values(b)));
    StoreChunk(dst + 30, PackGroups(Values(c)));
    src += kLineFileBytes;
    dst += kLineInputBytes;
  }
  return done;
}

[[gnu::target("avx2")]] size_t DecodeQuadsAvx2(const unsigned char* src,
                                               size_t quads,
                                               unsigned char* dst) {
  constexpr size_t kQuadsPerChunk = kChunk / 4;
  size_t done = 0;
  while (quads - done >= kQuadsPerChunk) {
    const __m256i chunk = Load(src);
    const __m256i bad = NotCharacter(chunk);
    // All 24 bytes are written, also when fewer are decoded: they lie in
    // the caller's room.
    StoreChunk(dst, PackGroups(Values(chunk)));
    if (!_mm256_testz_si256(bad, bad)) {
      const unsigned badBytes = ~static_cast<unsigned>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(bad, _mm256_setzero_si256())));
      return done + static_cast<size_t>(__builtin_ctz(badBytes)) / 4;
    }
    done += kQuadsPerChunk;
    src += kChunk;
    dst += kChunkBytes;
  }
  return done;
}

// Lines of any length from 64 to 128 characters, as DecodeLinesAvx2 takes
// those of 72: the chunks of 32 from the line's start, the last one ending
// at the line's end (overlapping the one before), all checked before any is
// stored; the line end is checked between the lines, so the loop runs on
// across them.
[[gnu::target("avx2")]] size_t DecodeLineRunsAvx2(const unsigned char* src,
                                                  size_t lines, int lineChars,
                                                  int lineEnd,
                                                  unsigned char* dst) {
  const int last = lineChars - kChunk;
  const size_t stride = static_cast<size_t>(lineChars + lineEnd);
  const size_t lineBytes = static_cast<size_t>(lineChars / 4 * 3);
  size_t done = 0;
  for (; done < lines; ++done) {
    __m256i bad = NotCharacter(Load(src + last));
    for (int at = 0; at < last; at += kChunk) {
      bad = _mm256_or_si256(bad, NotCharacter(Load(src + at)));
    }
    if (!_mm256_testz_si256(bad, bad) ||
        !IsLineEndAt(src + lineChars, lineEnd)) {
      break;
    }
    for (int at = 0; at < last; at += kChunk) {
      StoreChunk(dst + at / 4 * 3, PackGroups(Values(Load(src + at))));
    }
    StoreChunk(dst + last / 4 * 3, PackGroups(Values(Load(src + last))));
    src += stride;
    dst += lineBytes;
  }
  return done;
}
