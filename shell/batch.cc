// Batch mode: each file as the command line, Decode File or Encode File
// handles it, on whatever backend is installed (the console one in the
// program).
#include "shell/batch.h"

#include "shell/file_sessions.h"
#include "shell/win_main.h"
#include "state/app_state.h"
#include "util/text.h"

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
