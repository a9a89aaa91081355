// The choice of the fast paths' vector loops.
#include "codec/vector_loops.h"

#include <cstring>
#include <initializer_list>

namespace {

const char* const kPathNames[kCodecPathCount] = {"scalar", "avx2",
                                                 "avx512vbmi"};

struct Choice {
  CodecPath path;
  VectorLoops loops;
};

Choice ChoiceOf(CodecPath path) { return {path, LoopsOfCodecPath(path)}; }

// Made before main, so that no session ever sees the choice change.
Choice active = ChoiceOf(BestCodecPath());

}  // namespace

const VectorLoops& ActiveVectorLoops() { return active.loops; }

CodecPath ActiveCodecPath() { return active.path; }

CodecPath BestCodecPath() {
  for (const CodecPath path : {CodecPath::kAvx512Vbmi, CodecPath::kAvx2}) {
    if (CodecPathSupported(path) != 0) return path;
  }
  return CodecPath::kScalar;
}

int ForceCodecPath(CodecPath path) {
  if (CodecPathSupported(path) == 0) return 0;
  active = ChoiceOf(path);
  return 1;
}

const char* CodecPathName(CodecPath path) {
  return kPathNames[static_cast<int>(path)];
}

int CodecPathFromName(const char* name, CodecPath* path) {
  for (int i = 0; i < kCodecPathCount; ++i) {
    if (std::strcmp(name, kPathNames[i]) == 0) {
      *path = static_cast<CodecPath>(i);
      return 1;
    }
  }
  return 0;
}
