// Plain Base64 text decoded with AVX-512 VBMI, by the vpermb Base64
// technique (Muła and Lemire): a two-table byte permute (vpermi2b) looks
// every byte up in a 128-entry table of 6-bit values, whose entries for
// the bytes that are no character have bit 7 set, as have the bytes above
// 0x7F themselves, so one look at bit 7 validates 64 bytes; two
// multiply-adds (vpmaddubsw, vpmaddwd) join four values into 24 bits and a
// byte permute (vpermb) packs the 3 bytes of each. 64 characters become 48
// bytes at a time.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "codec/alphabet.h"
#include "codec/vector_loops.h"
#include "codec/x86_loops.h"

namespace {

// Every byte kept: the masked form of vpermb, since GCC 12 warns that the
// plain form's unused operand is uninitialised.
constexpr __mmask64 kAllBytes = ~__mmask64{0};
constexpr int kChunk = 64;       // characters a step
constexpr int kChunkBytes = 48;  // bytes they give
constexpr __mmask64 kChunkBytesMask = (__mmask64{1} << kChunkBytes) - 1;
// The table entry of a byte that is no plain character.
constexpr unsigned char kNoValue = 0x80;

// The 6-bit value of each byte 0..127, or kNoValue: its place in the
// alphabet.
struct ValueTable {
  alignas(64) unsigned char values[128];
};

const ValueTable& Table() {
  static const ValueTable table = [] {
    ValueTable built;
    for (unsigned char& value : built.values) value = kNoValue;
    for (int value = 0; value < kAlphabetSize; ++value) {
      built.values[static_cast<unsigned char>(kBase64Alphabet[value])] =
          static_cast<unsigned char>(value);
    }
    return built;
  }();
  return table;
}

struct Lookup {
  __m512i low;     // entries 0..63
  __m512i high;    // entries 64..127
  __m512i order;   // the packing permute
  __m512i pairs;   // maddubs factors
  __m512i groups;  // madd factors
};

// Byte k of a packed chunk is byte 2 - k % 3 of the 32-bit group k / 3.
struct PackOrder {
  alignas(64) unsigned char index[64];
};
constexpr PackOrder kPackOrder = [] {
  PackOrder built{};
  for (int k = 0; k < kChunkBytes; ++k) {
    built.index[k] = static_cast<unsigned char>(4 * (k / 3) + 2 - k % 3);
  }
  return built;
}();

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline Lookup MakeLookup() {
  const ValueTable& table = Table();
  return {_mm512_load_si512(table.values), _mm512_load_si512(table.values + 64),
          _mm512_load_si512(kPackOrder.index), _mm512_set1_epi32(0x01400140),
          _mm512_set1_epi32(0x00011000)};
}

// The values of 64 bytes; sets *bad to the bytes that are no plain
// character (bit 7 set in the byte or in its entry).
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512i Values(
    const Lookup& lookup, __m512i bytes, __mmask64* bad) {
  const __m512i values =
      _mm512_permutex2var_epi8(lookup.low, bytes, lookup.high);
  *bad = _mm512_movepi8_mask(_mm512_or_si512(bytes, values));
  return values;
}

// Four 6-bit values a byte each become the 3 bytes of their group, the
// groups one after the other in the low 48 bytes: first * 64 + second in
// each 16 bits, then the group's 24 bits in each 32, most significant
// first.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512i Pack(
    const Lookup& lookup, __m512i values) {
  const __m512i pairs = _mm512_maddubs_epi16(values, lookup.pairs);
  const __m512i groups = _mm512_madd_epi16(pairs, lookup.groups);
  return _mm512_maskz_permutexvar_epi8(kAllBytes, lookup.order, groups);
}

}  // namespace

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] size_t DecodeLinesAvx512Vbmi(
    const unsigned char* src, size_t lines, unsigned char* dst) {
  const Lookup lookup = MakeLookup();
  size_t done = 0;
  for (; done < lines; ++done) {
    // Characters 0..63 and 8..71: the second overlaps the first so that no
    // load passes the end of the line.
    __mmask64 badFront;
    __mmask64 badBack;
    const __m512i front = Values(lookup, _mm512_loadu_si512(src), &badFront);
    const __m512i back = Values(lookup, _mm512_loadu_si512(src + 8), &badBack);
    if ((badFront | badBack) != 0 || src[72] != '\r' || src[73] != '\n') {
      break;
    }
    _mm512_mask_storeu_epi8(dst, kChunkBytesMask, Pack(lookup, front));
    _mm512_mask_storeu_epi8(dst + 6, kChunkBytesMask, Pack(lookup, back));
    src += kLineFileBytes;
    dst += kLineInputBytes;
  }
  return done;
}

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] size_t DecodeQuadsAvx512Vbmi(
    const unsigned char* src, size_t quads, unsigned char* dst) {
  constexpr size_t kQuadsPerChunk = kChunk / 4;
  const Lookup lookup = MakeLookup();
  size_t done = 0;
  while (quads - done >= kQuadsPerChunk) {
    __mmask64 bad;
    const __m512i values = Values(lookup, _mm512_loadu_si512(src), &bad);
    if (bad != 0) {
      const size_t good = static_cast<size_t>(__builtin_ctzll(bad)) / 4;
      const __mmask64 written = (__mmask64{1} << (3 * good)) - 1;
      _mm512_mask_storeu_epi8(dst, written, Pack(lookup, values));
      return done + good;
    }
    _mm512_mask_storeu_epi8(dst, kChunkBytesMask, Pack(lookup, values));
    done += kQuadsPerChunk;
    src += kChunk;
    dst += kChunkBytes;
  }
  return done;
}

// Lines of any length from 64 to 128 characters, as DecodeLinesAvx512Vbmi
// takes those of 72: a line is the 64 characters at its start and the 64 at
// its end, the second load overlapping the first (both are the same line of
// 64), each packed into place; the line end is checked between the lines,
// so the loop runs on across them.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] size_t DecodeLineRunsAvx512Vbmi(
    const unsigned char* src, size_t lines, int lineChars, int lineEnd,
    unsigned char* dst) {
  const Lookup lookup = MakeLookup();
  const size_t back = static_cast<size_t>(lineChars - kChunk);
  const size_t backBytes = back / 4 * 3;
  const size_t stride = static_cast<size_t>(lineChars + lineEnd);
  const size_t lineBytes = static_cast<size_t>(lineChars / 4 * 3);
  size_t done = 0;
  for (; done < lines; ++done) {
    __mmask64 badFront;
    __mmask64 badBack;
    const __m512i front = Values(lookup, _mm512_loadu_si512(src), &badFront);
    const __m512i rest =
        Values(lookup, _mm512_loadu_si512(src + back), &badBack);
    if ((badFront | badBack) != 0 || !IsLineEndAt(src + lineChars, lineEnd)) {
      break;
    }
    _mm512_mask_storeu_epi8(dst, kChunkBytesMask, Pack(lookup, front));
    _mm512_mask_storeu_epi8(dst + backBytes, kChunkBytesMask,
                            Pack(lookup, rest));
    src += stride;
    dst += lineBytes;
  }
  return done;
}
