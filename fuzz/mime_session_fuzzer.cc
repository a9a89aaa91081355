// Fuzz target: a whole decode session in MIME mode, as the shell starts it
// with the MIME Structure option on, on an arbitrary mail text or mbox, with
// automatic decoding into a fresh output folder on the fake backend. Checks
// that every file written lies in that folder, a plain file under a safe
// name, that nothing appears anywhere else (no temporary file is left, the
// input is unchanged), and that the session ends with no stream, engine
// file or descriptor open and decodeBusy down.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shell/file_sessions.h"
#include "state/app_state.h"
#include "util/text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ForceCodecPathFromEnvironment();
  fuzz::EnterScratchFolders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = fuzz::ScratchFile("session");
  static const std::string input = root + "/mail.eml";
  static const std::string out = root + "/out";
  fuzz::EmptyDir(root);
  fuzz::EmptyDir(out);
  fuzz::WriteBytes(input, data, size);

  fuzz::StartFreshProgram();
  app.autoDecode = 1;
  app.mimeStructure = 1;
  CopyText(app.decodeOutputDir, kPathCapacity, out.c_str());
  app.decodeOutputDirEmpty = 0;
  ResetSessionFields();
  DecodeChosenFile(input.c_str());

  fuzz::Check(app.sessionDone == 1, "the session did not end");
  fuzz::Check(app.decodeBusy == 0, "decodeBusy still set");
  fuzz::Check(app.mime.reader == nullptr, "the engine is still open");
  fuzz::Check(!app.decodeOutput.isOpen, "the output stream is still open");
  fuzz::CheckNoScratchFileOpen();

  const std::vector<std::string> outside = fuzz::ListDir(root);
  fuzz::Check(
      outside.size() == 2 && outside[0] == "mail.eml" && outside[1] == "out",
      "a file was written beside the output folder");
  fuzz::Check(fuzz::ListDir(fuzz::ScratchFile(fuzz::kScratchCwd)).empty(),
              "a file was written to the current folder");
  fuzz::Check(fuzz::ListDir(fuzz::ScratchFile(fuzz::kScratchTmp)).empty(),
              "a temporary file was left behind");
  fuzz::CheckInputUnchanged(input, data, size);
  const std::vector<std::string> saved = fuzz::ListDir(out);
  fuzz::Check(saved.size() <= size, "more files than input bytes");
  for (const std::string& name : saved) {
    fuzz::Check(fuzz::IsSafeMimeName(name), "an unsafe output name");
    struct stat info;
    fuzz::Check(
        lstat((out + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode),
        "an output that is not a plain file");
  }
  return 0;
}
