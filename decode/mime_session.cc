// The decode session in MIME mode: the engine (decode/mime/mime_engine.h)
// finds the attachments; around each one the session does what a pass of
// the default session does: the save dialog, the safe output, the title, the
// body, the name, and the messages of the default mode.
#include "decode/mime_session.h"

#include <cstdio>

#include "codec/progress.h"
#include "decode/decode_output.h"
#include "decode/mime/mime_engine.h"
#include "platform/windows_api.h"
#include "resources/string_table.h"
#include "state/app_state.h"
#include "util/file_services.h"
#include "util/listing.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// Room for the message that the engine cannot be loaded, and why.
constexpr int kUnavailableCapacity = kMessageCapacity + kPathCapacity;

// What a session's attachment came to.
enum class Saved { kYes, kEnded };

// The session's input name parts, for the title.
struct MimeSession {
  char base[kPathCapacity];  // the input's base name
  char ext[kPathCapacity];   // its extension, the dot included
  int64_t saved;             // attachments saved so far
};

// Shows the engine's notice, if its last call left one, with the input as
// caption.
void ShowNotice() {
  if (app.mime.notice[0] == '\0') return;
  MessageBox(nullptr, app.mime.notice, app.fileName, MB_OKCANCEL);
  app.mime.notice[0] = '\0';
}

// "MIME Structure Mode Not Available: WHY", with the input as caption.
void ShowUnavailable() {
  char text[kMessageCapacity];
  if (LoadString(app.instance, IDS_MIME_UNAVAILABLE, text, kMessageCapacity) ==
      0) {
    return;
  }
  const char* why = MimeEngineError();
  char message[kUnavailableCapacity];
  std::snprintf(message, sizeof message, why[0] != '\0' ? "%s: %s" : "%s", text,
                why);
  MessageBox(nullptr, message, app.fileName, MB_OKCANCEL);
}

// The path the attachment is proposed at: its name in decodeOutputDir, or,
// when that setting is empty, the name alone (the current directory), as
// the default session proposes a name from a header line. Returns 0 when it
// does not fit whole.
int ProposeOutputPath(char* outputPath) {
  outputPath[0] = '\0';
  if (app.decodeOutputDirEmpty) {
    return CopyText(outputPath, kPathCapacity, app.mime.attachment.name);
  }
  CopyText(outputPath, kPathCapacity, app.decodeOutputDir);
  const int length = TextLength(outputPath, kPathCapacity);
  if (length == 0 || outputPath[length - 1] != '/') {
    AppendChar(outputPath, kPathCapacity, '/');
  }
  return AppendText(outputPath, kPathCapacity, app.mime.attachment.name);
}

// Saves the attachment MimeNext found: asks where (unless Auto Decode saves
// without asking), opens the output, decodes the body into it and gives it
// its name; a listing counts the body's bytes and lists it instead. Returns
// kEnded when the session cannot go on: a cancel, an output that cannot be
// made or written, a failed read, a stop (each with the default session's
// message, the output gone).
Saved SaveAttachment(MimeSession* session) {
  char outputPath[kPathCapacity];
  const int16_t filterIndex = app.mime.attachment.filterIndex;
  if (!ProposeOutputPath(outputPath)) {
    // A path the platform cannot hold is refused, never cut.
    ShowDecodeMessage(IDS_CANT_OPEN_OUTPUT, outputPath);
    return Saved::kEnded;
  }
  if (app.autoDecode == 0) {
    const SaveAnswer answer = AskOutputPath(outputPath, filterIndex);
    if (app.stopRequested || answer == SaveAnswer::kNoFilter) {
      return Saved::kEnded;
    }
    if (answer == SaveAnswer::kCancelled) {
      ShowDecodeMessage(IDS_SAVE_CANCELLED, outputPath);
      return Saved::kEnded;
    }
  }
  // A listing only counts the bytes: no output at all.
  if (!app.listOnly && !OpenDecodeOutput(outputPath)) {
    ShowDecodeMessage(IDS_CANT_OPEN_OUTPUT, outputPath);
    return Saved::kEnded;
  }
  ShowDecodingTitle(session->base, session->ext);
  const int64_t written =
      MimeDecode(app.listOnly ? nullptr : &app.decodeOutput);
  ShowNotice();
  if (written == kMimeStopped || app.stopRequested) {
    DiscardDecodeOutput();
    return Saved::kEnded;
  }
  if (written < 0) {
    DiscardDecodeOutput();
    ShowDecodeMessage(IDS_CANT_READ_INPUT, app.fileName);
    return Saved::kEnded;
  }
  if (app.listOnly) {
    WriteListLine(written, app.mime.attachment.type, outputPath);
  } else if (!NameDecodeOutput(outputPath, filterIndex)) {
    return Saved::kEnded;
  }
  session->saved += 1;
  RestoreTitle();
  InvalidateRect(app.mainWindow, nullptr, TRUE);
  return Saved::kYes;
}

// Every attachment of the open input in turn, until the end of the input or
// an attachment that ends the session. Returns true at the end of the input,
// after "No Data to Decode" when it held no attachment at all.
bool SaveEveryAttachment(MimeSession* session) {
  for (;;) {
    const int found = MimeNext();
    ShowNotice();
    if (found == kMimeFound) {
      if (SaveAttachment(session) == Saved::kEnded) break;
      continue;
    }
    if (found == kMimeNone) {
      if (session->saved == 0) ShowDecodeMessage(IDS_NO_DATA, app.fileName);
      return true;
    }
    if (found == kMimeCannotRead) {
      ShowDecodeMessage(IDS_CANT_READ_INPUT, app.fileName);
    }
    // kMimeStopped: the window closed; it ends without a message.
    break;
  }
  return false;
}

}  // namespace

void DecodeMimeSession(const char* path) {
  const char* input = path != nullptr ? path : app.fileName;
  MimeSession session{};
  char dir[kPathCapacity];
  SplitPath(app.fileName, dir, kPathCapacity, session.base, kPathCapacity,
            session.ext, kPathCapacity);
  const int64_t size = FileSizeByName(input);
  const int opened = size < 0 ? kMimeNone : MimeOpen(input);
  if (opened == kMimeUnavailable) {
    ShowUnavailable();
    app.sessionDone = 1;
    return;
  }
  ShowNotice();
  if (opened != kMimeOpened) {
    ShowDecodeMessage(IDS_CANT_OPEN_INPUT, app.fileName);
    app.sessionDone = 1;
    return;
  }
  // The bar runs over the input's bytes, the bodies' bytes counted as the
  // engine decodes them; the fast pump rhythm starts afresh.
  app.progressStep = ProgressStepForSize(size);
  app.mime.session += 1;
  app.mime.inputSize = size;
  app.pumpPointsPassed = 0;
  app.lastPumpNanos = 0;
  app.decodeBusy = 1;
  const bool atEnd = SaveEveryAttachment(&session);
  MimeClose();
  app.decodeBusy = 0;
  app.sessionDone = 1;
  RestoreTitle();
  // A bar that ran over the whole input is full; one that found nothing is
  // empty (a finished session is painted empty anyway).
  app.progressPos = atEnd && session.saved > 0 ? kProgressFull : 0;
  InvalidateRect(app.mainWindow, nullptr, TRUE);
  // As in the default session: the program ends after a session that
  // reached the end of its input, not after a cancel or a failure.
  if (atEnd) CloseMainWindowIfAutoClose();
}
