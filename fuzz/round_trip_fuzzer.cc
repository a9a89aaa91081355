// Fuzz target: encode arbitrary bytes as a file, then decode the encoded text
// with a whole decode session. Checks the encoded text's shape (the header,
// then lines of at most 72 Base64 characters ended by CR LF), that the
// decoded file holds the same bytes under the input's name, and that both
// sessions leave no stream or file descriptor open and their busy flags down.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/encode_body.h"
#include "decode/decode_session.h"
#include "encode/encode_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "shell/file_sessions.h"
#include "state/app_state.h"
#include "util/text.h"

namespace {

constexpr char kName[] = "data.bin";
constexpr char kHeader[] =
    "Mime-Version: 1.0\r\n"
    "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
    "Content-Transfer-Encoding: Base64\r\n"
    "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
    "\r\n";

bool IsBodyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// The body: full lines of 72 characters, then one shorter line (possibly
// empty) or a full one ending in padding, each ended by CR LF; '=' only at the
// very end; as many characters as the size asks for.
void CheckEncodedShape(const std::string& text, size_t size) {
  const std::string header = kHeader;
  fuzz::Check(text.compare(0, header.size(), header) == 0,
              "the encoded header is not the expected one");
  size_t at = header.size();
  size_t characters = 0;
  bool lastLine = false;
  std::string body;
  while (at < text.size()) {
    fuzz::Check(!lastLine, "a line after a short line");
    const size_t end = text.find("\r\n", at);
    fuzz::Check(end != std::string::npos, "a body line without CR LF");
    const size_t length = end - at;
    fuzz::Check(length <= static_cast<size_t>(kLineLength),
                "a body line longer than 72");
    // A full line that holds the padding is the last one too: padding
    // never breaks a line, so no empty line follows it.
    lastLine =
        length < static_cast<size_t>(kLineLength) || text[end - 1] == '=';
    for (size_t i = at; i < end; ++i) {
      fuzz::Check(IsBodyChar(text[i]), "a body byte outside the alphabet");
    }
    body.append(text, at, length);
    characters += length;
    at = end + 2;
  }
  fuzz::Check(lastLine, "the body does not end with a short line");
  fuzz::Check(characters == (size + 2) / 3 * 4, "wrong body length");
  const size_t pad = body.find('=');
  fuzz::Check(pad == std::string::npos || pad >= body.size() - 2,
              "padding before the end of the body");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ForceCodecPathFromEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = fuzz::ScratchFile("round");
  static const std::string input = root + "/" + kName;
  static const std::string encoded = root + "/data.B64";
  static const std::string out = root + "/out";
  fuzz::EmptyDir(root);
  fuzz::EmptyDir(out);
  fuzz::WriteBytes(input, data, size);

  fuzz::StartFreshProgram();
  fake::FakeBackend* fake = static_cast<fake::FakeBackend*>(CurrentBackend());
  CopyText(app.encodeOutputDir, kPathCapacity, root.c_str());
  fake->AnswerFileDialog(encoded);
  fuzz::Check(EncodeFile(input.c_str()) == 1, "the encode session failed");
  fuzz::Check(app.encodeBusy == 0, "encodeBusy still set");
  fuzz::Check(!app.encodeInput.isOpen && !app.encodeOutput.isOpen,
              "an encode stream is still open");
  bool ok = false;
  CheckEncodedShape(fuzz::ReadBytes(encoded, &ok), size);
  fuzz::Check(ok, "the encoded file cannot be read");

  app.autoDecode = 1;
  CopyText(app.decodeOutputDir, kPathCapacity, out.c_str());
  app.decodeOutputDirEmpty = 0;
  ResetSessionFields();
  CopyText(app.fileName, kPathCapacity, encoded.c_str());
  int passes = 0;
  while (app.sessionDone == 0) {
    DecodeNext();
    fuzz::Check(++passes == 1, "the encoded text took more than one pass");
  }
  fuzz::Check(app.decodeBusy == 0 && app.inputOpen == 0,
              "the decode session is still busy");
  fuzz::Check(!app.decodeInput.isOpen && !app.decodeOutput.isOpen,
              "a decode stream is still open");
  fuzz::Check(fake->messageBoxes.empty(), "a session showed a message");
  fuzz::Check(fuzz::ListDir(out) == std::vector<std::string>{kName},
              "the decoded file is not the one named in the header");
  const std::string decoded = fuzz::ReadBytes(out + "/" + kName, &ok);
  fuzz::Check(
      ok && decoded == std::string(reinterpret_cast<const char*>(data), size),
      "the round trip changed the bytes");
  fuzz::CheckNoScratchFileOpen();
  return 0;
}
