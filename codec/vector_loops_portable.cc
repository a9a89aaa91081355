// Where the codec has no vector loops: the scalar block loops only.
#include "codec/vector_loops.h"

int CodecPathSupported(CodecPath path) {
  return path == CodecPath::kScalar ? 1 : 0;
}

VectorLoops LoopsOfCodecPath(CodecPath) { return {nullptr, nullptr, nullptr, nullptr}; }
