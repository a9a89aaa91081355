// The codec's vector loops for x86-64, one file per direction and
// instruction set, each compiled for its instruction set alone (a target
// attribute), so that the rest of the program stays baseline x86-64. See
// codec/vector_loops.h for what each loop does.
#ifndef PELKOR_CODEC_X86_LOOPS_H_
#define PELKOR_CODEC_X86_LOOPS_H_

#include <cstddef>

void EncodeLinesAvx2(const unsigned char* src, size_t lines,
                     unsigned char* dst);
size_t DecodeLinesAvx2(const unsigned char* src, size_t lines,
                       unsigned char* dst);
size_t DecodeQuadsAvx2(const unsigned char* src, size_t quads,
                       unsigned char* dst);
size_t DecodeLineRunsAvx2(const unsigned char* src, size_t lines, int lineChars,
                          int lineEnd, unsigned char* dst);

void EncodeLinesAvx512Vbmi(const unsigned char* src, size_t lines,
                           unsigned char* dst);
size_t DecodeLinesAvx512Vbmi(const unsigned char* src, size_t lines,
                             unsigned char* dst);
size_t DecodeQuadsAvx512Vbmi(const unsigned char* src, size_t quads,
                             unsigned char* dst);
size_t DecodeLineRunsAvx512Vbmi(const unsigned char* src, size_t lines,
                                int lineChars, int lineEnd, unsigned char* dst);

#endif  // PELKOR_CODEC_X86_LOOPS_H_
