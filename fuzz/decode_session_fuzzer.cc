// Fuzz target: a whole decode session on an arbitrary mail text, with
// automatic decoding into a fresh output folder on the fake backend. Checks
// that every file written lies in that folder under a safe name, that nothing
// appears anywhere else, that the session read its input at most three times
// over, and that it ends with no stream or file descriptor open and decodeBusy
// down. One input in four is listed (--list) instead: then no file at all may
// appear.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "decode/decode_session.h"
#include "fuzz/fuzz_support.h"
#include "state/app_state.h"
#include "util/stream.h"
#include "util/text.h"

namespace {

// The input's base name; a sniffed attachment is named after it.
constexpr char kInputBase[] = "mail";
// A scanned name: 8 characters, '.', 3 characters.
constexpr size_t kShortNameLength = 12;

bool IsSafeScannedName(const std::string& name) {
  if (name.empty() || name.size() > kShortNameLength) return false;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == '"' || byte < 0x20 || byte == 0x7F) {
      return false;
    }
  }
  return true;
}

bool IsSniffedName(const std::string& name) {
  static const char* const kExtensions[] = {
      ".jpg", ".gif", ".bmp", ".wav", ".avi", ".zip", ".mpg", ".mid", ".exe",
      ".eps", ".tif", ".doc", ".xls", ".pcx", ".mov", ".wri", ".hlp"};
  for (const char* extension : kExtensions) {
    if (name == std::string(kInputBase) + extension) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ForceCodecPathFromEnvironment();
  // Anything written to the current folder by mistake shows up here.
  const std::string cwd = fuzz::ScratchFile("cwd");
  fuzz::EmptyDir(cwd);
  fuzz::Check(chdir(cwd.c_str()) == 0, "cannot enter the scratch folder");
  // A listing's lines.
  fuzz::Check(std::freopen("/dev/null", "w", stdout) != nullptr,
              "cannot put standard output aside");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = fuzz::ScratchFile("session");
  static const std::string input = root + "/" + kInputBase + ".txt";
  static const std::string out = root + "/out";
  static const std::string cwd = fuzz::ScratchFile("cwd");
  fuzz::EmptyDir(root);
  fuzz::EmptyDir(out);
  fuzz::WriteBytes(input, data, size);

  fuzz::StartFreshProgram();
  app.autoDecode = 1;
  const bool listing = size % 4 == 3;
  app.listOnly = listing ? 1 : 0;
  CopyText(app.decodeOutputDir, kPathCapacity, out.c_str());
  app.decodeOutputDirEmpty = 0;
  CopyText(app.fileName, kPathCapacity, input.c_str());
  // Every pass but the last ends at a character it has read, so a session
  // has at most one pass per input byte, and one more.
  size_t passes = 0;
  while (app.sessionDone == 0) {
    DecodeNext();
    ++passes;
    fuzz::Check(passes <= size + 2, "a pass that makes no headway");
  }

  // Linear time: the scans read each byte once (through the look-ahead
  // index), once more where a header line runs on beyond what they keep,
  // and the bodies once; a pass that read again what an earlier one read
  // would show here long before it shows in time.
  fuzz::Check(
      StreamBytesRead(&app.decodeInput) <= 3 * static_cast<int64_t>(size),
      "the session read its input more than three times over");
  fuzz::Check(app.decodeBusy == 0, "decodeBusy still set");
  fuzz::Check(app.inputOpen == 0, "inputOpen still set");
  fuzz::Check(!app.decodeInput.isOpen, "the input stream is still open");
  fuzz::Check(!app.decodeOutput.isOpen, "the output stream is still open");
  fuzz::CheckNoScratchFileOpen();

  const std::vector<std::string> outside = fuzz::ListDir(root);
  fuzz::Check(outside.size() == 2 &&
                  outside[0] == std::string(kInputBase) + ".txt" &&
                  outside[1] == "out",
              "a file was written beside the output folder");
  fuzz::Check(fuzz::ListDir(cwd).empty(),
              "a file was written to the current folder");
  fuzz::CheckInputUnchanged(input, data, size);
  fuzz::Check(!listing || fuzz::ListDir(out).empty(), "a listing wrote a file");
  for (const std::string& name : fuzz::ListDir(out)) {
    fuzz::Check(IsSafeScannedName(name) || IsSniffedName(name),
                "an output name that the scan or the sniffing cannot give");
    struct stat info;
    fuzz::Check(
        lstat((out + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode),
        "an output that is not a plain file");
  }
  return 0;
}
