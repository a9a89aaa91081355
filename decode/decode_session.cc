// The decode session: DecodeNext opens and measures the input, and each pass
// (DecodeAttachment) proposes the output, finds the attachment's name in a
// header line or its type in its data, asks where to save it and opens it,
// runs the body, and finishes.
#include "decode/decode_session.h"

#include <sys/stat.h>

#include "codec/decode_body.h"
#include "codec/progress.h"
#include "decode/body_start.h"
#include "decode/content_sniff.h"
#include "decode/decode_output.h"
#include "decode/listed_type.h"
#include "decode/mime_hint.h"
#include "decode/name_scan.h"
#include "decode/scan_line.h"
#include "platform/windows_api.h"
#include "resources/string_table.h"
#include "state/app_state.h"
#include "util/file_services.h"
#include "util/file_system.h"
#include "util/listing.h"
#include "util/paths.h"
#include "util/stream.h"
#include "util/text.h"

namespace {

// Pieces the name scan reads in all: a piece that ends where a name would
// begin does not count as a line, but there are never more than this many.
constexpr int kNameScanPieces = 2 * kNameScanLines;
// Lines a pass tries for a known signature when no name was found.
constexpr int kSniffLines = 48;
// Ends the session: the input closed and the busy flags down.
void EndSession() {
  StreamClose(&app.decodeInput);
  app.inputOpen = 0;
  app.decodeBusy = 0;
  app.sessionDone = 1;
}

// "No Data to Decode", then the count for the shell's hint (while the
// session still holds its input and refuses a second one).
void ShowNoData() {
  ShowDecodeMessage(IDS_NO_DATA, app.fileName);
  NoteMimeHint();
}

// The automatic close at the end of a session that found nothing: left to
// the shell when it has a hint to give first (it asks, then closes).
void CloseAfterNoDataIfAutoClose() {
  if (app.mimeHintCount == 0) CloseMainWindowIfAutoClose();
}

// The input was at its end when the pass began.
void EndAtEndOfInput() {
  if (app.badCharSeen == 0) {
    ShowNoData();
    app.progressPos = 0;
  } else {
    app.progressPos = kProgressFull;
    InvalidateRect(app.mainWindow, nullptr, TRUE);
  }
  EndSession();
  CloseAfterNoDataIfAutoClose();
}

// No name and no known signature near the start of the pass. The message is
// shown only when no body of this session has ended at a character outside
// the alphabet, that is on the first pass.
void EndWithoutAttachment() {
  if (app.badCharSeen == 0) ShowNoData();
  app.progressPos = 0;
  EndSession();
  RestoreTitle();
  InvalidateRect(app.mainWindow, nullptr, TRUE);
  CloseAfterNoDataIfAutoClose();
}

// A pass that cannot go on after the output was asked for: the message with
// the output path as caption, the session over, no automatic close.
void EndWithOutputFailure(unsigned id, const char* outputPath) {
  ShowDecodeMessage(id, outputPath);
  EndSession();
}

// One pass: the input's name parts, for the title and for a name from the
// data, and the path its attachment is proposed at.
struct Pass {
  char base[kPathCapacity];  // the input's base name
  char ext[kPathCapacity];   // the input's extension, the dot included
  char outputPath[kPathCapacity];
  bool outputDirFromSetting;  // outputPath starts with decodeOutputDir
  int fits;                   // 0: the proposed path did not fit whole
};

// Proposes the output's folder: decodeOutputDir with a '/' at its end, or,
// when that setting is empty, the input's own directory.
void ProposeOutputFolder(Pass* pass) {
  char dir[kPathCapacity];
  SplitPath(app.fileName, dir, kPathCapacity, pass->base, kPathCapacity,
            pass->ext, kPathCapacity);
  pass->outputDirFromSetting = false;
  pass->fits = 1;
  pass->outputPath[0] = '\0';
  if (app.decodeOutputDirEmpty) {
    CopyText(pass->outputPath, kPathCapacity, dir);
    return;
  }
  CopyText(pass->outputPath, kPathCapacity, app.decodeOutputDir);
  const int length = TextLength(pass->outputPath, kPathCapacity);
  if (length == 0 || pass->outputPath[length - 1] != '/') {
    AppendChar(pass->outputPath, kPathCapacity, '/');
  }
  pass->outputDirFromSetting = true;
}

// Finds the name in a header line within the 72 lines after the probe line
// (and the pieces a pass may read), then puts the input back at passStart.
// Returns true with the name in the proposed path and *nameLineEnd after
// its line; false when there is none.
bool FindName(Pass* pass, int64_t passStart, int64_t* nameLineEnd) {
  bool found = false;
  for (int pieces = 1;; ++pieces) {
    ScanNameLine();
    if (app.scanLineCount >= kNameScanLines) break;
    if (app.nameFound == 1) {
      *nameLineEnd = StreamTell(&app.decodeInput);
      found = true;
      break;
    }
    if (pieces == kNameScanPieces) break;
  }
  StreamSeek(&app.decodeInput, passStart);
  if (!found) return false;
  if (pass->outputDirFromSetting) {
    pass->fits = AppendText(pass->outputPath, kPathCapacity, app.scanName);
  } else {
    // Without an output directory the name alone: the current directory.
    CopyText(pass->outputPath, kPathCapacity, app.scanName);
  }
  return true;
}

// Without a name: finds a known signature within 48 lines and names the
// attachment after the input with the type's extension. Returns true with
// *signatureLine where the signature's line starts; false when there is none.
bool FindType(Pass* pass, int64_t* signatureLine) {
  pass->fits = AppendText(pass->outputPath, kPathCapacity, pass->base);
  app.scanLineCount = 0;
  while (app.contentKind == KindNone) {
    *signatureLine = StreamTell(&app.decodeInput);
    // A known type whose extension did not fit leaves the name unchanged.
    if (SniffContentType(pass->outputPath, kPathCapacity) == nullptr &&
        app.contentKind != KindNone) {
      pass->fits = 0;
    }
    if (app.scanLineCount >= kSniffLines) break;
  }
  return app.contentKind != KindNone;
}

// Asks where to save (unless Auto Decode saves without asking) and opens the
// output into app.decodeOutput (for a listing, one that only counts). Returns
// true, or false with the session ended (and its message shown).
bool AskAndOpenOutput(Pass* pass) {
  if (!pass->fits) {
    // A path the platform cannot hold is refused, never cut.
    EndWithOutputFailure(IDS_CANT_OPEN_OUTPUT, pass->outputPath);
    return false;
  }
  if (app.autoDecode == 0) {
    // The kind's pair of the filter list; 0 after a name from a header line.
    const SaveAnswer answer = AskOutputPath(pass->outputPath, app.contentKind);
    if (app.stopRequested || answer == SaveAnswer::kNoFilter) {
      // No filter cannot happen with the built-in table; ending here keeps a
      // later pass from failing the same way for ever.
      EndSession();
      return false;
    }
    if (answer == SaveAnswer::kCancelled) {
      EndWithOutputFailure(IDS_SAVE_CANCELLED, pass->outputPath);
      return false;
    }
  }
  // A listing counts the bytes into an output that keeps nothing: no file,
  // not even a hidden one, is made.
  const int opened = app.listOnly ? ListingOutputOpen(&app.decodeOutput)
                                  : OpenDecodeOutput(pass->outputPath);
  if (!opened) {
    EndWithOutputFailure(IDS_CANT_OPEN_OUTPUT, pass->outputPath);
    return false;
  }
  return true;
}

// Runs the body: "decoding NAME" as the title, then the Base64 text to its
// end into the output.
void RunBody(const Pass& pass) {
  ShowDecodingTitle(pass.base, pass.ext);
  app.bitsPrimed = 0;
  DecodeBody();
}

// A listing's pass: the line in place of the file, with the size counted,
// the type of its name and the path chosen.
bool ListPass(const Pass& pass) {
  const int64_t size = StreamTell(&app.decodeOutput);
  StreamClose(&app.decodeOutput);
  WriteListLine(size, ListedTypeOfName(pass.outputPath), pass.outputPath);
  return true;
}

// Finishes the pass: a stop discards the output; a failed read, write or
// naming discards it with its message and ends the session; at the end of
// the input the session ends (and with Auto Close the program). The title
// goes back. A listing lists the attachment instead of naming a file.
void FinishPass(Pass* pass) {
  if (app.stopRequested) {
    DiscardDecodeOutput();
    EndSession();
    return;
  }
  app.progressPos = kProgressFull;
  InvalidateRect(app.mainWindow, nullptr, TRUE);

  const bool readFailed = app.decodeInput.error != 0;
  if (readFailed) {
    DiscardDecodeOutput();
    ShowDecodeMessage(IDS_CANT_READ_INPUT, app.fileName);
  }
  const bool ended =
      readFailed ||
      !(app.listOnly ? ListPass(*pass)
                     : NameDecodeOutput(pass->outputPath, app.contentKind));
  if (ended) {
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

// One pass: finds, names and saves the next attachment.
// REQUIRES: app.decodeInput open.
void DecodeAttachment() {
  app.scanLineCount = 0;
  app.contentKind = KindNone;
  Pass pass;
  ProposeOutputFolder(&pass);
  const int64_t passStart = StreamTell(&app.decodeInput);
  const ScanPiece probe = NextScanPiece();
  if (probe.end == probe.start) {
    EndAtEndOfInput();
    return;
  }
  int64_t nameLineEnd = passStart;
  int64_t signatureLine = passStart;
  if (FindName(&pass, passStart, &nameLineEnd)) {
    SeekBodyStart(nameLineEnd);
  } else if (FindType(&pass, &signatureLine)) {
    StreamSeek(&app.decodeInput, signatureLine);
  } else {
    EndWithoutAttachment();
    return;
  }
  if (!AskAndOpenOutput(&pass)) return;
  RunBody(pass);
  FinishPass(&pass);
}

// The first pass's start on an open app.decodeInput of size bytes.
void StartSession(int64_t size) {
  app.progressStep = ProgressStepForSize(size);
  DetectLineEnds();
  app.inputOpen = 1;
  app.decodeBusy = 1;
}

}  // namespace

void DecodeNext() {
  if (app.inputOpen == 0) {
    app.inputUnnamed = 0;
    const int64_t size = FileSizeByName(app.fileName);
    if (size < 0 || !StreamOpen(&app.decodeInput, app.fileName, "rb")) {
      ShowDecodeMessage(IDS_CANT_OPEN_INPUT, app.fileName);
      app.sessionDone = 1;
      return;
    }
    StartSession(size);
  }
  DecodeAttachment();
}

void DecodeTakeInput(int fd) {
  StreamOpenDescriptor(&app.decodeInput, fd, "rb");
  struct stat info;
  const int64_t size = Files().fstat(fd, &info) == 0 ? info.st_size : 0;
  app.inputUnnamed = 1;
  StartSession(size);
}
