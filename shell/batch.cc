// Batch mode: each file as the command line, Decode File or Encode File
// handles it, on whatever backend is installed (the console one in the
// program).
#include "shell/batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "decode/decode_session.h"
#include "decode/mime_session.h"
#include "encode/encode_file.h"
#include "resources/string_table.h"
#include "shell/file_sessions.h"
#include "shell/win_main.h"
#include "state/app_state.h"
#include "util/file_system.h"
#include "util/spool.h"
#include "util/text.h"

namespace {

const char* standardInputName = "stdin";
// The caption of the messages about writing standard output.
constexpr char kStandardOutputCaption[] = "standard output";

// Shows string id with caption, and after it detail when not nullptr.
void ShowBatchMessage(unsigned id, const char* caption, const char* detail) {
  char text[kMessageCapacity];
  if (LoadString(app.instance, id, text, kMessageCapacity) == 0) return;
  if (detail != nullptr) {
    AppendText(text, kMessageCapacity, ": ");
    AppendText(text, kMessageCapacity, detail);
  }
  MessageBox(nullptr, text, caption, MB_OKCANCEL);
}

// Decodes standard input: spooled first, then a session on the spool, named
// standardInputName. A spool that fails leaves nothing behind and says why.
void DecodeStandardInput() {
  CopyText(app.fileName, kPathCapacity, standardInputName);
  const char* folder = TemporaryFolder();
  int readFailed = 0;
  const int fd = SpoolToUnnamedFile(STDIN_FILENO, folder, &readFailed);
  if (fd < 0) {
    if (readFailed) {
      ShowBatchMessage(IDS_CANT_READ_INPUT, app.fileName, nullptr);
    } else {
      ShowBatchMessage(IDS_CANT_SPOOL_INPUT, folder, std::strerror(errno));
    }
    return;
  }
  if (app.mimeStructure == 1) {
    // The engine opens its file by a name: the spool's own.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    app.inputUnnamed = 1;
    DecodeMimeSession(path);
    app.inputUnnamed = 0;
    Files().close(fd);
    return;
  }
  DecodeTakeInput(fd);
  DecodeUntilDone();
}

}  // namespace

void SetStandardInputName(const char* name) { standardInputName = name; }

int RunBatch(HINSTANCE instance, BatchMode mode, const char* outputDir,
             char* const* files, int fileCount, int mimeStructure) {
  if (!StartUp(instance, nullptr, "", SW_HIDE)) return 0;
  // With autoClose the first decode would end the program.
  app.autoClose = 0;
  app.batchMode = 1;
  app.listOnly = mode == kBatchList ? 1 : 0;
  if (mimeStructure != kBatchMimeFromSettings) {
    app.mimeStructure = mimeStructure == 1 ? 1 : 0;
  }
  if (outputDir != nullptr) {
    CopyText(app.decodeOutputDir, kPathCapacity, outputDir);
    CopyText(app.encodeOutputDir, kPathCapacity, outputDir);
    app.decodeOutputDirEmpty = 0;
    app.encodeOutputDirEmpty = 0;
  }
  for (int i = 0; i < fileCount && app.stopRequested == 0; ++i) {
    ResetSessionFields();
    if (mode != kBatchByName &&
        std::strcmp(files[i], kStandardInputFile) == 0) {
      if (mode == kBatchEncode) {
        EncodeDescriptors(STDIN_FILENO, STDOUT_FILENO, standardInputName,
                          kStandardOutputCaption);
      } else {
        DecodeStandardInput();  // or lists it
      }
      continue;
    }
    switch (mode) {
      case kBatchByName:
        RunCommandLineFile(files[i]);
        break;
      case kBatchDecode:
      case kBatchList:
        DecodeChosenFile(files[i]);
        break;
      case kBatchEncode:
        EncodeChosenFile(files[i]);
        break;
    }
  }
  return 1;
}
