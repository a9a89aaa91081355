// The decode session: DecodeNext opens and measures the input, and each
// DecodeAttachment pass names the next attachment (from a header line, or
// from the type its data shows), asks where to save it, and decodes its body.
#include "decode/decode_session.h"

#include "codec/decode_body.h"
#include "codec/progress.h"
#include "decode/body_start.h"
#include "decode/content_sniff.h"
#include "decode/name_scan.h"
#include "decode/scan_line.h"
#include "platform/filter_list.h"
#include "platform/windows_api.h"
#include "resources/string_table.h"
#include "state/app_state.h"
#include "util/file_services.h"
#include "util/paths.h"
#include "util/stream.h"
#include "util/text.h"

namespace {

constexpr DWORD kSaveFlags =
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;  // 0x0806

// Shows string id in a message box with caption; nothing when the string
// table has no such text.
void ShowMessage(unsigned id, const char* caption) {
  char text[kMessageCapacity];
  if (LoadString(app.instance, id, text, kMessageCapacity) == 0) return;
  MessageBox(nullptr, text, caption, MB_OKCANCEL);
}

// Ends the session: the input closed and the busy flags down.
void EndSession() {
  StreamClose(&app.decodeInput);
  app.inputOpen = 0;
  app.decodeBusy = 0;
  app.sessionDone = 1;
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

// The input was at its end when the pass began.
void EndAtEndOfInput() {
  if (app.badCharSeen == 0) {
    ShowMessage(IDS_NO_DATA, app.fileName);
    app.progressPos = 0;
  } else {
    app.progressPos = kProgressFull;
    InvalidateRect(app.mainWindow, nullptr, TRUE);
  }
  EndSession();
  CloseMainWindowIfAutoClose();
}

// No name and no known signature near the start of the pass. The message is
// shown only when no body of this session has ended at a character outside
// the alphabet, that is on the first pass.
void EndWithoutAttachment() {
  if (app.badCharSeen == 0) ShowMessage(IDS_NO_DATA, app.fileName);
  app.progressPos = 0;
  EndSession();
  RestoreTitle();
  InvalidateRect(app.mainWindow, nullptr, TRUE);
  CloseMainWindowIfAutoClose();
}

// A pass that cannot go on after the output was asked for: the message with
// the output path as caption, the session over, no automatic close.
void EndWithOutputFailure(unsigned id, const char* outputPath) {
  ShowMessage(id, outputPath);
  EndSession();
}

enum class Answer { kOk, kCancelled, kNoFilter };

// The save dialog proposing outputPath. On OK outputPath becomes the chosen
// path.
Answer AskOutputPath(char* outputPath) {
  char filter[kFilterCapacity];
  if (!LoadFilterList(app.instance, IDS_DECODED_FILTER, filter,
                      kFilterCapacity)) {
    return Answer::kNoFilter;
  }
  char file[kPathCapacity];
  char fileTitle[kPathCapacity] = "";
  CopyText(file, kPathCapacity, outputPath);
  OPENFILENAME dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = app.mainWindow;
  dialog.lpstrFilter = filter;
  // The kind's pair of the filter list; 0 after a name from a header line.
  dialog.nFilterIndex = static_cast<DWORD>(app.contentKind);
  dialog.lpstrFile = file;
  dialog.nMaxFile = kPathCapacity;
  dialog.lpstrFileTitle = fileTitle;
  dialog.nMaxFileTitle = kPathCapacity;
  dialog.lpstrInitialDir = outputPath;
  dialog.Flags = kSaveFlags;
  if (!GetSaveFileName(&dialog)) return Answer::kCancelled;
  CopyText(outputPath, kPathCapacity, file);
  return Answer::kOk;
}

// Closes the output of a stopped or failed pass and removes what it held.
void DiscardOutput(const char* outputPath) {
  StreamClose(&app.decodeOutput);
  RemoveIfRegularFile(outputPath);
}

}  // namespace

void DecodeNext() {
  if (app.inputOpen == 0) {
    const int64_t size = FileSizeByName(app.fileName);
    if (size < 0 || !StreamOpen(&app.decodeInput, app.fileName, "rb")) {
      ShowMessage(IDS_CANT_OPEN_INPUT, app.fileName);
      app.sessionDone = 1;
      return;
    }
    app.progressStep = ProgressStepForSize(size);
    DetectLineEnds();
    app.inputOpen = 1;
    app.decodeBusy = 1;
  }
  DecodeAttachment();
}

void DecodeAttachment() {
  app.scanLineCount = 0;
  app.contentKind = KindNone;
  bool outputDirFromSetting = false;
  bool nameMissing = false;

  char dir[kPathCapacity];
  char base[kPathCapacity];
  char ext[kPathCapacity];
  SplitPath(app.fileName, dir, kPathCapacity, base, kPathCapacity, ext,
            kPathCapacity);

  char outputPath[kPathCapacity] = "";
  if (app.decodeOutputDirEmpty) {
    CopyText(outputPath, kPathCapacity, dir);
  } else {
    CopyText(outputPath, kPathCapacity, app.decodeOutputDir);
    const int length = TextLength(outputPath, kPathCapacity);
    if (length == 0 || outputPath[length - 1] != '/') {
      AppendChar(outputPath, kPathCapacity, '/');
    }
    outputDirFromSetting = true;
  }

  const int64_t passStart = StreamTell(&app.decodeInput);
  const ScanPiece probe = NextScanPiece();
  if (probe.end == probe.start) {
    EndAtEndOfInput();
    return;
  }

  // The name must stand within the 72 lines after the probe line.
  int64_t nameLineEnd = passStart;
  for (int pieces = 1;; ++pieces) {
    ScanNameLine();
    if (app.scanLineCount >= kNameScanLines) {
      nameMissing = true;
      break;
    }
    if (app.nameFound == 1) {
      nameLineEnd = StreamTell(&app.decodeInput);
      break;
    }
    if (pieces == kNameScanPieces) {
      nameMissing = true;
      break;
    }
  }
  StreamSeek(&app.decodeInput, passStart);

  int fits = 1;
  int64_t signatureLinePos = passStart;
  if (!nameMissing) {
    if (outputDirFromSetting) {
      fits = AppendText(outputPath, kPathCapacity, app.scanName);
    } else {
      // Without an output directory the name alone: the current directory.
      CopyText(outputPath, kPathCapacity, app.scanName);
    }
  } else {
    fits = AppendText(outputPath, kPathCapacity, base);
    app.scanLineCount = 0;
    while (app.contentKind == KindNone) {
      signatureLinePos = StreamTell(&app.decodeInput);
      // A known type whose extension did not fit leaves the name unchanged.
      if (SniffContentType(outputPath, kPathCapacity) == nullptr &&
          app.contentKind != KindNone) {
        fits = 0;
      }
      if (app.scanLineCount >= kSniffLines) break;
    }
    if (app.contentKind == KindNone) {
      EndWithoutAttachment();
      return;
    }
  }

  if (!nameMissing) {
    SeekBodyStart(nameLineEnd);
  } else {
    StreamSeek(&app.decodeInput, signatureLinePos);
  }

  if (!fits) {
    // A path the platform cannot hold is refused, never cut.
    EndWithOutputFailure(IDS_CANT_OPEN_OUTPUT, outputPath);
    return;
  }

  if (app.autoDecode == 0) {
    const Answer answer = AskOutputPath(outputPath);
    if (app.stopRequested) {
      EndSession();
      return;
    }
    if (answer == Answer::kNoFilter) {
      // Cannot happen with the built-in table; ending here keeps a later
      // pass from failing the same way for ever.
      EndSession();
      return;
    }
    if (answer == Answer::kCancelled) {
      EndWithOutputFailure(IDS_SAVE_CANCELLED, outputPath);
      return;
    }
  }

  // Writing over the input would empty it before it is read.
  if (SameFile(outputPath, app.fileName) ||
      !StreamOpen(&app.decodeOutput, outputPath, "wb")) {
    EndWithOutputFailure(IDS_CANT_OPEN_OUTPUT, outputPath);
    return;
  }

  CopyText(app.windowTitle, kWindowTitleCapacity, "decoding ");
  AppendText(app.windowTitle, kWindowTitleCapacity, base);
  AppendText(app.windowTitle, kWindowTitleCapacity, ext);
  SetWindowText(app.mainWindow, app.windowTitle);
  UpdateWindow(app.mainWindow);

  app.bitsPrimed = 0;
  DecodeBody();

  if (app.stopRequested) {
    DiscardOutput(outputPath);
    EndSession();
    return;
  }
  app.progressPos = kProgressFull;
  InvalidateRect(app.mainWindow, nullptr, TRUE);

  const bool readFailed = app.decodeInput.error != 0;
  const bool written = StreamClose(&app.decodeOutput) != 0;
  if (readFailed || !written) {
    RemoveIfRegularFile(outputPath);
    ShowMessage(readFailed ? IDS_CANT_READ_INPUT : IDS_CANT_WRITE_OUTPUT,
                readFailed ? app.fileName : outputPath);
    EndSession();
    RestoreTitle();
    InvalidateRect(app.mainWindow, nullptr, TRUE);
    return;
  }

  if (app.sessionDone == 1) {
    EndSession();
    if (app.autoClose == 1) {
      DestroyWindow(app.mainWindow);
      PostQuitMessage(0);
      return;
    }
  }
  RestoreTitle();
  InvalidateRect(app.mainWindow, nullptr, TRUE);
}
