// Fuzz target: the Base64 decoding core on arbitrary bytes. The input is
// decoded body after body, as the decode session does, and every result is
// held against a plain model of the decoder: the bytes written, how each body
// ended, where the input stands, the characters counted and the progress bar.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/decode_body.h"
#include "codec/progress.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

// What the model expects of one body.
struct BodyModel {
  std::string bytes;    // written
  size_t end;           // input position afterwards
  bool endedAtBadChar;  // an ending character, else the end of the input
  uint32_t counted;     // Base64 and '=' characters
  int bitsLeft;         // live bits in the accumulator afterwards, or -1
                        // when the body had no Base64 character
};

// The value of a Base64 character, -1 for '=', -2 for an ending character.
int ModelValue(unsigned char low) {
  if (low >= 'A' && low <= 'Z') return low - 'A';
  if (low >= 'a' && low <= 'z') return low - 'a' + 26;
  if (low >= '0' && low <= '9') return low - '0' + 52;
  if (low == '+') return 62;
  if (low == '/') return 63;
  if (low == '=') return -1;
  return -2;
}

BodyModel DecodeModel(const uint8_t* data, size_t size, size_t from) {
  BodyModel body{"", size, false, 0, -1};
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = from; i < size; ++i) {
    const unsigned char low = data[i] & 0x7F;
    if (low < 0x20 || low == 0x7F) continue;  // control bytes are skipped
    const int value = ModelValue(low);
    if (value == -2) {
      body.end = i + 1;
      body.endedAtBadChar = true;
      return body;
    }
    ++body.counted;
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      body.bytes.push_back(static_cast<char>((bits >> (count - 8)) & 0xFF));
      count -= 8;
    }
    body.bitsLeft = count;
  }
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ForceCodecPathFromEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchFile("body.txt");
  static const std::string output = fuzz::ScratchFile("body.out");
  fuzz::WriteBytes(input, data, size);
  fuzz::StartFreshProgram();
  fake::FakeBackend* fake = static_cast<fake::FakeBackend*>(CurrentBackend());
  app.progressStep = ProgressStepForSize(static_cast<int64_t>(size));

  fuzz::Check(StreamOpen(&app.decodeInput, input.c_str(), "rb") == 1,
              "cannot open the input");
  // One output for all the bodies: what they wrote, one after the other.
  fuzz::Check(StreamOpen(&app.decodeOutput, output.c_str(), "wb") == 1,
              "cannot open the output");
  std::string expected;
  size_t position = 0;
  uint64_t counted = 0;
  for (int body = 0; app.sessionDone == 0; ++body) {
    // Every body but the last reads at least its ending character.
    fuzz::Check(static_cast<size_t>(body) <= size,
                "more bodies than input bytes");
    const BodyModel model = DecodeModel(data, size, position);
    const int16_t bitCountBefore = app.bitCount;
    app.badCharSeen = 0;
    app.bitsPrimed = 0;
    DecodeBody();
    fuzz::Check((app.badCharSeen == 1) == model.endedAtBadChar,
                "badCharSeen does not say how the body ended");
    fuzz::Check((app.sessionDone == 1) == !model.endedAtBadChar,
                "sessionDone does not say how the body ended");
    fuzz::Check(StreamTell(&app.decodeInput) == static_cast<int64_t>(model.end),
                "the input does not stand after the body");
    fuzz::Check(app.bitCount >= 0 && app.bitCount < 8,
                "eight or more bits left unwritten");
    fuzz::Check(
        app.bitCount == (model.bitsLeft < 0 ? bitCountBefore : model.bitsLeft),
        "wrong number of bits left in the accumulator");
    expected += model.bytes;
    counted += model.counted;
    position = model.end;
  }
  fuzz::Check(position == size, "the last body did not reach the end");
  fuzz::Check(StreamClose(&app.decodeOutput) == 1, "the output failed");
  bool ok = false;
  fuzz::Check(fuzz::ReadBytes(output, &ok) == expected && ok,
              "decoded bytes differ");

  // Progress: one step per progressStep counted characters, the bar stopping
  // at full; a step of 0 never comes round.
  const uint64_t step = app.progressStep;
  const uint64_t steps = step == 0 ? 0 : counted / step;
  const uint64_t expectedPos = steps < static_cast<uint64_t>(kProgressFull)
                                   ? steps
                                   : static_cast<uint64_t>(kProgressFull);
  fuzz::Check(static_cast<uint64_t>(app.progressPos) == expectedPos,
              "the bar is not where the count puts it");
  fuzz::Check(static_cast<uint64_t>(
                  fake->CountInvalidations(app.mainWindow, FALSE)) == steps,
              "not one repaint per progress step");
  fuzz::Check(app.progressCount == (step == 0 ? counted : counted % step),
              "progressCount does not hold the rest of the count");

  StreamClose(&app.decodeInput);
  fuzz::CheckNoScratchFileOpen();
  return 0;
}
