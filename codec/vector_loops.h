// The vector loops of the codec's fast paths and the choice between them:
// made once at start-up from what the CPU supports, or forced by a test or
// a fuzzer. Without vector loops (another CPU, another architecture) the
// fast paths run their scalar block loops.
#ifndef PELKOR_CODEC_VECTOR_LOOPS_H_
#define PELKOR_CODEC_VECTOR_LOOPS_H_

#include <cstddef>
#include <cstdint>

// The sets of loops a fast path can run, in the order of preference.
enum class CodecPath : int16_t {
  kScalar = 0,      // the scalar block loops only
  kAvx2 = 1,        // x86-64 with AVX2
  kAvx512Vbmi = 2,  // x86-64 with AVX-512 VBMI (and BW)
};
inline constexpr int kCodecPathCount = 3;

// Input bytes of a full encoded line: 72 characters of 6 bits each.
inline constexpr int kLineInputBytes = 54;
// A full encoded line in the file: 72 characters and CR LF.
inline constexpr int kLineFileBytes = 74;

// Encodes lines whole lines: each 54 bytes at src become 72 characters and
// CR LF at dst. REQUIRES: 54 * lines bytes at src; 74 * lines at dst.
using EncodeLinesLoop = void (*)(const unsigned char* src, size_t lines,
                                 unsigned char* dst);
// Decodes at most lines lines at src, each 72 plain characters (the 64 of
// the alphabet, bit 7 clear) and CR LF, into 54 bytes each at dst; stops at
// the first that is not such a line. Returns the lines decoded.
// REQUIRES: 74 * lines bytes at src; 54 * lines at dst.
using DecodeLinesLoop = size_t (*)(const unsigned char* src, size_t lines,
                                   unsigned char* dst);
// Decodes at most quads groups of 4 plain characters at src into 3 bytes
// each at dst; stops at the first group that holds another byte. May leave
// the last few groups it could have decoded to the caller, and write over
// the rest of the 3 * quads bytes at dst. Returns the groups decoded.
// REQUIRES: 4 * quads bytes at src; 3 * quads at dst.
using DecodeQuadsLoop = size_t (*)(const unsigned char* src, size_t quads,
                                   unsigned char* dst);

// Line ends a DecodeLineRunsLoop knows: LF alone, or CR LF.
inline constexpr int kLineEndLf = 1;
inline constexpr int kLineEndCrLf = 2;
// The shortest and the longest line of such a loop, in characters.
inline constexpr int kLineRunMinChars = 64;
inline constexpr int kLineRunMaxChars = 128;
// Whether the line end of lineEnd bytes is at at.
inline bool IsLineEndAt(const unsigned char* at, int lineEnd) {
  return lineEnd == kLineEndLf ? at[0] == '\n' : at[0] == '\r' && at[1] == '\n';
}
// Decodes at most lines lines at src, each lineChars plain characters and a
// line end of lineEnd bytes (kLineEndLf: LF; kLineEndCrLf: CR LF), into
// lineChars / 4 * 3 bytes each at dst; stops at the first that is not such
// a line, and writes nothing of it. Returns the lines decoded.
// REQUIRES: lineChars a multiple of 4 from kLineRunMinChars to
// kLineRunMaxChars; (lineChars + lineEnd) * lines bytes at src;
// lineChars / 4 * 3 * lines at dst.
using DecodeLineRunsLoop = size_t (*)(const unsigned char* src, size_t lines,
                                      int lineChars, int lineEnd,
                                      unsigned char* dst);

// The loops of one path; each is nullptr where the path has none.
struct VectorLoops {
  EncodeLinesLoop encodeLines;
  DecodeLinesLoop decodeLines;
  DecodeQuadsLoop decodeQuads;
  DecodeLineRunsLoop decodeLineRuns;
};

// The loops the fast paths run now.
const VectorLoops& ActiveVectorLoops();
// The path whose loops those are.
CodecPath ActiveCodecPath();
// The best path supported: the one chosen at start-up.
CodecPath BestCodecPath();
// Makes path the one the fast paths run, for tests and fuzzers. Returns 1,
// or 0 (nothing changed) when it is not supported.
int ForceCodecPath(CodecPath path);
// "scalar", "avx2" or "avx512vbmi".
const char* CodecPathName(CodecPath path);
// Sets *path to the path named name (as CodecPathName gives it). Returns 1,
// or 0 when no path has that name.
int CodecPathFromName(const char* name, CodecPath* path);

// Written once per architecture (vector_loops_x86.cc, or
// vector_loops_portable.cc where there are no vector loops):
// 1 when this build and the CPU running it can run path, else 0.
int CodecPathSupported(CodecPath path);
// The loops of path. REQUIRES: CodecPathSupported(path).
VectorLoops LoopsOfCodecPath(CodecPath path);

#endif  // PELKOR_CODEC_VECTOR_LOOPS_H_
