// What both decode sessions do around an attachment's body.
#include "decode/decode_output.h"

#include "platform/filter_list.h"
#include "platform/windows_api.h"
#include "resources/string_table.h"
#include "state/app_state.h"
#include "util/safe_output.h"
#include "util/text.h"

namespace {

// Times a name that was taken while the body was decoded is asked for
// again, each time taken again, before it is given up as for a failed write.
constexpr int kNameAsks = 8;
constexpr DWORD kSaveFlags =
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;  // 0x0806

}  // namespace

void ShowDecodeMessage(unsigned id, const char* caption) {
  char text[kMessageCapacity];
  if (LoadString(app.instance, id, text, kMessageCapacity) == 0) return;
  MessageBox(nullptr, text, caption, MB_OKCANCEL);
}

void ShowDecodingTitle(const char* base, const char* ext) {
  CopyText(app.windowTitle, kWindowTitleCapacity, "decoding ");
  AppendText(app.windowTitle, kWindowTitleCapacity, base);
  AppendText(app.windowTitle, kWindowTitleCapacity, ext);
  SetWindowText(app.mainWindow, app.windowTitle);
  UpdateWindow(app.mainWindow);
}

void RestoreTitle() {
  CopyText(app.windowTitle, kWindowTitleCapacity, kMainWindowTitle);
  SetWindowText(app.mainWindow, app.windowTitle);
}

void CloseMainWindowIfAutoClose() {
  if (app.autoClose != 1) return;
  DestroyWindow(app.mainWindow);
  PostQuitMessage(0);
}

SaveAnswer AskOutputPath(char* outputPath, int16_t filterIndex) {
  char filter[kFilterCapacity];
  if (!LoadFilterList(app.instance, IDS_DECODED_FILTER, filter,
                      kFilterCapacity)) {
    return SaveAnswer::kNoFilter;
  }
  char file[kPathCapacity];
  char fileTitle[kPathCapacity] = "";
  CopyText(file, kPathCapacity, outputPath);
  OPENFILENAME dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = app.mainWindow;
  dialog.lpstrFilter = filter;
  dialog.nFilterIndex = static_cast<DWORD>(filterIndex);
  dialog.lpstrFile = file;
  dialog.nMaxFile = kPathCapacity;
  dialog.lpstrFileTitle = fileTitle;
  dialog.nMaxFileTitle = kPathCapacity;
  dialog.lpstrInitialDir = outputPath;
  dialog.Flags = kSaveFlags;
  if (!GetSaveFileName(&dialog)) return SaveAnswer::kCancelled;
  CopyText(outputPath, kPathCapacity, file);
  return SaveAnswer::kOk;
}

int OpenDecodeOutput(const char* outputPath) {
  // Without a dialog nothing is followed or kept: Auto Decode replaces what
  // is at the name. After a dialog a link is followed only when a user
  // chose it and it is theirs, and a name that was free is asked for again
  // should a file appear there meanwhile.
  SafeOutputRules rules{};
  rules.followOwnLink = app.autoDecode == 0 && app.batchMode == 0;
  rules.keepNewName = app.autoDecode == 0;
  // Never the input itself: it would be replaced before it is read whole.
  // (A spooled standard input has no name an output could have.)
  rules.input = app.inputUnnamed ? nullptr : app.fileName;
  return SafeOutputOpen(&app.decodeOutputTarget, &app.decodeOutput, outputPath,
                        rules);
}

void DiscardDecodeOutput() {
  // A listing's output counts and keeps nothing: it is only closed.
  if (app.listOnly) StreamClose(&app.decodeOutput);
  SafeOutputDiscard(&app.decodeOutputTarget, &app.decodeOutput);
}

bool NameDecodeOutput(char* outputPath, int16_t filterIndex) {
  int result = SafeOutputCommit(&app.decodeOutputTarget, &app.decodeOutput);
  for (int asked = 0; result == kOutputNameTaken; ++asked) {
    const SaveAnswer answer = asked < kNameAsks
                                  ? AskOutputPath(outputPath, filterIndex)
                                  : SaveAnswer::kNoFilter;
    if (answer != SaveAnswer::kOk || app.stopRequested) {
      DiscardDecodeOutput();
      if (app.stopRequested) return false;
      if (answer == SaveAnswer::kCancelled) {
        ShowDecodeMessage(IDS_SAVE_CANCELLED, outputPath);
        return false;
      }
      result = kOutputFailed;
      break;
    }
    result = SafeOutputCommitAs(&app.decodeOutputTarget, &app.decodeOutput,
                                outputPath);
  }
  if (result == kOutputFailed) {
    ShowDecodeMessage(IDS_CANT_WRITE_OUTPUT, outputPath);
    return false;
  }
  return true;
}
