// The RFC 2045 Base64 loop of a MIME part. The exact path takes every byte
// through StreamGetByte, one step of the decoder and one progress unit. The
// block path decodes runs of plain characters and skipped bytes straight
// between the two stream buffers (where no bits are left over, runs of lines
// of one shape and runs of whole groups with the CPU's vector loops), as
// many as can be counted before the next check of the pump rhythm or
// progress step, and hands each pad back to the exact path.
#include "codec/base64_part.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "codec/alphabet.h"
#include "codec/progress.h"
#include "codec/vector_loops.h"

namespace {

constexpr int kByteValues = 256;
constexpr int kCharsPerQuad = 4;
constexpr int kBitsPerChar = 6;
constexpr int kBytesPerQuad = 3;
// Entries of the tables for the bytes that give no bits. An OR of four
// entries shows whether all four are characters of the alphabet.
constexpr uint32_t kNotPlain = 0x80000000u;
constexpr uint32_t kSkipped = kNotPlain | 1;
constexpr uint32_t kPad = kNotPlain | 2;

// single[byte]: the value of an alphabet character, kPad for '=', kSkipped
// for every other byte (bit 7 set included: it is not in the alphabet).
// quads[k][byte]: the value as the k-th character of a group of four,
// shifted into place in the group's 24 bits, else kNotPlain.
struct PartTables {
  uint32_t single[kByteValues];
  uint32_t quads[kCharsPerQuad][kByteValues];
};

const PartTables& Tables() {
  static const PartTables tables = [] {
    PartTables built;
    for (int byte = 0; byte < kByteValues; ++byte) {
      built.single[byte] = byte == kPadChar ? kPad : kSkipped;
      for (int k = 0; k < kCharsPerQuad; ++k) built.quads[k][byte] = kNotPlain;
    }
    for (uint32_t value = 0; value < kAlphabetSize; ++value) {
      const auto byte = static_cast<unsigned char>(kBase64Alphabet[value]);
      built.single[byte] = value;
      for (int k = 0; k < kCharsPerQuad; ++k) {
        built.quads[k][byte] = value
                               << (kBitsPerChar * (kCharsPerQuad - 1 - k));
      }
    }
    return built;
  }();
  return tables;
}

// The decoder between two bytes of a body.
struct PartState {
  uint32_t bits;  // the accumulator; the low `count` bits are live
  int count;      // 0, 6, 4 or 2 after 0, 1, 2 or 3 characters of a group
  int pads;       // pads met since the last character, counted from the
                  // group's third position on (as binascii counts them)
  bool ended;     // a pad completed its group: the data is over
};

// Characters of the current group so far, 0..3, from the live bit count.
int GroupPosition(int count) {
  switch (count) {
    case 6:
      return 1;
    case 4:
      return 2;
    case 2:
      return 3;
    default:
      return 0;
  }
}

// One byte of the body, as the reference takes it.
void Step(PartState* state, int byte, Stream* output) {
  if (state->ended) return;
  const uint32_t entry = Tables().single[byte];
  if (entry == kSkipped) return;
  if (entry == kPad) {
    const int position = GroupPosition(state->count);
    if (position >= 2 && position + ++state->pads >= kCharsPerQuad) {
      state->ended = true;
    }
    return;
  }
  state->pads = 0;
  state->bits = state->bits << kBitsPerChar | entry;
  state->count += kBitsPerChar;
  if (state->count >= 8) {
    StreamPutByte(output,
                  static_cast<int>((state->bits >> (state->count - 8)) & 0xFF));
    state->count -= 8;
  }
}

// Writes the 24 bits of group as 3 bytes, most significant first, and one
// byte of garbage after them. REQUIRES: 4 bytes free at dst.
inline void PutGroupBytes(unsigned char* dst, uint32_t group) {
  uint32_t bytes = group << 8;
  if constexpr (std::endian::native == std::endian::little) {
    bytes = __builtin_bswap32(bytes);
  }
  std::memcpy(dst, &bytes, sizeof bytes);
}

// The shape of the line that starts at s: its characters before its line
// end and the line end's bytes, when the line ends before end and is one a
// DecodeLineRunsLoop takes; else chars is 0. Reads up to the line's end
// only, so that looking at each line once costs no more than the line.
struct LineShape {
  int chars;
  int lineEnd;
};

LineShape ShapeOfLine(const unsigned char* s, const unsigned char* end) {
  size_t look = static_cast<size_t>(end - s);
  if (look > kLineRunMaxChars + kLineEndCrLf) {
    look = kLineRunMaxChars + kLineEndCrLf;
  }
  const void* feed = std::memchr(s, '\n', look);
  if (feed == nullptr) return {0, 0};
  int chars = static_cast<int>(static_cast<const unsigned char*>(feed) - s);
  int lineEnd = kLineEndLf;
  if (chars > 0 && s[chars - 1] == '\r') {
    --chars;
    lineEnd = kLineEndCrLf;
  }
  if (chars % kCharsPerQuad != 0 || chars < kLineRunMinChars ||
      chars > kLineRunMaxChars) {
    return {0, 0};
  }
  return {chars, lineEnd};
}

// The block path: decodes the n bytes at the input's head, all of them in
// its buffer, as n calls of Step would, but stops before a pad (which the
// caller hands to Step). With no live bits in the accumulator, a run of
// lines of one shape (72 or 76 characters and CR LF or LF, say) goes
// through the vector loop that runs across their line ends, and a run of
// whole groups through the one of groups; elsewhere four plain characters
// in a row go into the accumulator at once.
// The output buffer is flushed when a byte is due and it is full, as
// StreamPutByte does. Returns the bytes taken.
uint32_t DecodeBlock(PartState* state, Stream* input, uint32_t n,
                     Stream* output) {
  const PartTables& t = Tables();
  const DecodeQuadsLoop vectorQuads = ActiveVectorLoops().decodeQuads;
  const DecodeLineRunsLoop lineRuns = ActiveVectorLoops().decodeLineRuns;
  const unsigned char* const start = input->buffer + input->head;
  const unsigned char* const end = start + n;
  const unsigned char* s = start;
  unsigned char* dst = output->buffer + output->head;
  unsigned char* const full = output->buffer + kStreamBufferSize;
  uint32_t bits = state->bits;
  int count = state->count;
  bool data = false;
  // Whether s is at the start of a line: a line run is tried there only, so
  // each line is looked at once.
  bool lineStart = input->head == 0 || s[-1] == '\n';
  while (s < end) {
    if (lineStart && count == 0 && lineRuns != nullptr) {
      lineStart = false;
      const LineShape shape = ShapeOfLine(s, end);
      if (shape.chars > 0) {
        const auto stride = static_cast<size_t>(shape.chars + shape.lineEnd);
        const auto lineBytes =
            static_cast<size_t>(shape.chars / kCharsPerQuad * kBytesPerQuad);
        size_t lines = static_cast<size_t>(end - s) / stride;
        const auto room = static_cast<size_t>(full - dst) / lineBytes;
        if (room < lines) lines = room;
        const size_t decoded =
            lines > 0 ? lineRuns(s, lines, shape.chars, shape.lineEnd, dst) : 0;
        if (decoded > 0) {
          s += decoded * stride;
          dst += decoded * lineBytes;
          data = true;
          // A line of another shape stopped the run: it may start a run
          // of its own (a shorter last line does not).
          lineStart = decoded < lines;
          continue;
        }
      }
    }
    size_t quads = static_cast<size_t>(end - s) / kCharsPerQuad;
    const std::ptrdiff_t free = full - dst - 1;
    const size_t room =
        free > 0 ? static_cast<size_t>(free) / kBytesPerQuad : 0;
    if (room < quads) quads = room;
    // With no live bits the accumulator's content no longer matters: the
    // groups' bytes are all there is.
    if (count == 0 && vectorQuads != nullptr && quads > 0) {
      const size_t decoded = vectorQuads(s, quads, dst);
      if (decoded > 0) {
        s += decoded * kCharsPerQuad;
        dst += decoded * kBytesPerQuad;
        quads -= decoded;
        data = true;
      }
    }
    // Shifting left by 24 keeps the live bits (fewer than 8) above the new
    // group, so they come out at the top of its 3 bytes; count stays.
    for (; quads > 0; --quads) {
      const uint32_t group = t.quads[0][s[0]] | t.quads[1][s[1]] |
                             t.quads[2][s[2]] | t.quads[3][s[3]];
      if (group & kNotPlain) break;
      bits = bits << 24 | group;
      PutGroupBytes(dst, (bits >> count) & 0xFFFFFF);
      dst += kBytesPerQuad;
      s += kCharsPerQuad;
      data = true;
    }
    if (s == end) break;
    const uint32_t entry = t.single[*s];
    if (entry == kSkipped) {
      lineStart = *s++ == '\n';
      continue;
    }
    if (entry == kPad) break;
    bits = bits << kBitsPerChar | entry;
    count += kBitsPerChar;
    data = true;
    ++s;
    if (count >= 8) {
      if (dst == full) {
        output->head = kStreamBufferSize;
        StreamFlush(output);
        dst = output->buffer + output->head;
      }
      *dst++ = static_cast<unsigned char>(bits >> (count - 8));
      count -= 8;
      // The exact loop ends the body after this byte's unit.
      if (output->error != 0) break;
    }
  }
  const auto taken = static_cast<uint32_t>(s - start);
  input->head += static_cast<int32_t>(taken);
  output->head = static_cast<int32_t>(dst - output->buffer);
  state->bits = bits;
  state->count = count;
  if (data) state->pads = 0;
  return taken;
}

int RunPart(bool blocks, Stream* input, int64_t length, Stream* output) {
  PartState state{};
  int16_t pumpCount = 0;
  int64_t left = length;
  // A failed write (a full disk) ends the body: the rest would be decoded
  // into nothing, and the session reports the failure at once.
  while (left > 0 && output->error == 0) {
    if (blocks && input->head < input->tail) {
      uint32_t n = UnitsBeforeEvent(pumpCount, true);
      const auto buffered = static_cast<uint32_t>(input->tail - input->head);
      if (buffered < n) n = buffered;
      if (left < n) n = static_cast<uint32_t>(left);
      if (n > 0) {
        uint32_t taken = n;
        if (state.ended) {
          input->head += static_cast<int32_t>(n);
        } else {
          taken = DecodeBlock(&state, input, n, output);
        }
        CountProgressUnits(&pumpCount, taken);
        left -= taken;
        if (taken > 0) continue;
      }
    }
    const int byte = StreamGetByte(input);
    if (byte < 0) return 1;
    Step(&state, byte, output);
    --left;
    if (CountProgressUnit(&pumpCount, blocks) == 0) return 0;
  }
  return 1;
}

}  // namespace

int DecodeBase64Part(Stream* input, int64_t length, Stream* output) {
  return RunPart(true, input, length, output);
}

int DecodeBase64PartExact(Stream* input, int64_t length, Stream* output) {
  return RunPart(false, input, length, output);
}
