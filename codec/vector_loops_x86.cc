// The codec's vector loops on x86-64: which the CPU runs, asked of the CPU
// itself (cpuid, through the compiler's __builtin_cpu_supports).
#include "codec/vector_loops.h"
#include "codec/x86_loops.h"

int CodecPathSupported(CodecPath path) {
  // The choice is made before main, maybe before the runtime has looked at
  // the CPU by itself.
  __builtin_cpu_init();
  switch (path) {
    case CodecPath::kScalar:
      return 1;
    case CodecPath::kAvx2:
      return __builtin_cpu_supports("avx2") ? 1 : 0;
    case CodecPath::kAvx512Vbmi:
      return __builtin_cpu_supports("avx512f") &&
                     __builtin_cpu_supports("avx512bw") &&
                     __builtin_cpu_supports("avx512vbmi")
                 ? 1
                 : 0;
  }
  return 0;
}

VectorLoops LoopsOfCodecPath(CodecPath path) {
  switch (path) {
    case CodecPath::kScalar:
      break;
    case CodecPath::kAvx2:
      return {EncodeLinesAvx2, DecodeLinesAvx2, DecodeQuadsAvx2,
              DecodeLineRunsAvx2};
    case CodecPath::kAvx512Vbmi:
      return {EncodeLinesAvx512Vbmi, DecodeLinesAvx512Vbmi,
              DecodeQuadsAvx512Vbmi, DecodeLineRunsAvx512Vbmi};
  }
  return {nullptr, nullptr, nullptr, nullptr};
}
