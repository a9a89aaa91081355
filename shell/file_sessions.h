// Starting a session on one file, shared by the command line, the Decode File
// and Encode File commands, dropped files and batch mode: the reset of the
// session fields, the remembered directories, and the refusal of a path that
// does not fit.
#ifndef PELKOR_SHELL_FILE_SESSIONS_H_
#define PELKOR_SHELL_FILE_SESSIONS_H_

// 1 while a decode or an encode session runs (decodeBusy or encodeBusy): no
// second session may start then.
int SessionRunning();

// Sets progressStep to 0; when progressPos is not 0, sets it to 0 and
// invalidates the main window with erasing; sets progressCount, sessionDone,
// inputOpen, inputUnnamed, badCharSeen and mimeHintCount to 0.
void ResetSessionFields();

// Copies path into fileName. Returns 1, or 0 when it does not fit: fileName is
// then empty and the path is refused as RefuseInputPath does.
int TakeFileName(const char* path, int forDecode);

// Refuses path, which fits no path buffer, with the input message of the
// session it was meant for and the path as caption: forDecode 1: string 2
// ("Unable to Open Input File"); else EncodeFile's own "Can't Open Input
// File" (EncodeFile refuses such a path before it opens anything).
void RefuseInputPath(const char* path, int forDecode);

// Calls DecodeNext until sessionDone is set (or a stop is requested).
void DecodeUntilDone();

// Decodes fileName to the end: through its MIME structure when
// mimeStructure is 1 (as DecodeFileInMimeMode), else pass by pass
// (DecodeUntilDone), then the hint when that found nothing
// (OfferMimeStructure). REQUIRES: ResetSessionFields() since the last session.
void DecodeTakenFile();

// One decode session of path in MIME mode, whatever mimeStructure says:
// copies path into fileName (refused when it does not fit; path may be
// fileName itself), resets the session fields and runs the MIME session
// (decode/mime_session.h) to its end. Remembers no directory. Does nothing
// while a session runs (SessionRunning).
void DecodeFileInMimeMode(const char* path);

// What Decode File does with the file chosen: copies path into fileName
// (refused when it does not fit), remembers its directory in decodeInputDir
// when decodeInputDirEmpty is 1, and decodes it to the end (DecodeTakenFile).
// REQUIRES: ResetSessionFields() since the last session.
void DecodeChosenFile(const char* path);

// What Encode File does with the file chosen: EncodeFile(path), then
// remembers its directory in encodeInputDir when encodeInputDirEmpty is 1.
void EncodeChosenFile(const char* path);

// A dropped file: copies path into fileName, then decodes it as
// DecodeChosenFile when IsEncodedFileName says so; else remembers its
// directory in encodeInputDir when encodeInputDirEmpty is 1 and then encodes
// it (before, not after, as Encode File does). REQUIRES: ResetSessionFields()
// first.
void HandleFileByName(const char* path);

#endif  // PELKOR_SHELL_FILE_SESSIONS_H_
