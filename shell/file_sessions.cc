// Starting a session on one file.
#include "shell/file_sessions.h"

#include "decode/decode_session.h"
#include "decode/mime_session.h"
#include "encode/encode_file.h"
#include "platform/windows_api.h"
#include "resources/string_table.h"
#include "shell/mime_offer.h"
#include "shell/shell_paths.h"
#include "state/app_state.h"
#include "util/text.h"

int SessionRunning() { return app.decodeBusy != 0 || app.encodeBusy != 0; }

void ResetSessionFields() {
  app.progressStep = 0;
  if (app.progressPos != 0) {
    app.progressPos = 0;
    InvalidateRect(app.mainWindow, nullptr, TRUE);
  }
  app.progressCount = 0;
  app.sessionDone = 0;
  app.inputOpen = 0;
  app.badCharSeen = 0;
  app.inputUnnamed = 0;
  app.mimeHintCount = 0;
}

void RefuseInputPath(const char* path, int forDecode) {
  if (!forDecode) {
    EncodeFile(path);
    return;
  }
  char text[kMessageCapacity];
  if (LoadString(app.instance, IDS_CANT_OPEN_INPUT, text, kMessageCapacity)) {
    MessageBox(nullptr, text, path, MB_OKCANCEL);
  }
}

int TakeFileName(const char* path, int forDecode) {
  if (CopyText(app.fileName, kPathCapacity, path)) return 1;
  // Never decode or encode a cut path: it may name another file.
  app.fileName[0] = '\0';
  RefuseInputPath(path, forDecode);
  return 0;
}

void DecodeUntilDone() {
  // The stop test makes sure the loop ends even if a pass that stopped left
  // sessionDone clear.
  while (app.sessionDone == 0 && app.stopRequested == 0) DecodeNext();
}

void DecodeTakenFile() {
  if (app.mimeStructure == 1) {
    DecodeMimeSession();
    return;
  }
  DecodeUntilDone();
  OfferMimeStructure();
}

void DecodeFileInMimeMode(const char* path) {
  if (SessionRunning()) return;
  if (path != app.fileName && !TakeFileName(path, 1)) return;
  ResetSessionFields();
  DecodeMimeSession();
}

void DecodeChosenFile(const char* path) {
  if (!TakeFileName(path, 1)) return;
  if (app.decodeInputDirEmpty == 1) RememberDirectory(app.decodeInputDir, path);
  DecodeTakenFile();
}

void EncodeChosenFile(const char* path) {
  EncodeFile(path);
  if (app.encodeInputDirEmpty == 1) RememberDirectory(app.encodeInputDir, path);
}

void HandleFileByName(const char* path) {
  const int encoded = IsEncodedFileName(path);
  if (!TakeFileName(path, encoded)) return;
  if (encoded) {
    DecodeChosenFile(path);
    return;
  }
  // Remembered before the encode, as for a decode: a Directories dialog
  // opened while it runs shows the directory, and OK stores it.
  if (app.encodeInputDirEmpty == 1) RememberDirectory(app.encodeInputDir, path);
  EncodeFile(app.fileName);
}
