// The ten menu commands of the main window, and closing it.
#ifndef PELKOR_SHELL_COMMANDS_H_
#define PELKOR_SHELL_COMMANDS_H_

#include "platform/windows_api.h"

// Carries out menu command id for the main window hwnd. Returns 1 when id is
// one of the ten commands, 0 otherwise (nothing done).
//   Decode File (IDM_DECODE_FILE): refused while a session runs; resets the
//     session fields; fills an empty decodeInputDir with the current
//     directory; asks for an existing file (filter string 3) in
//     decodeInputDir, then DecodeChosenFile.
//   Encode File (IDM_ENCODE_FILE): refused while a session runs; fills an
//     empty encodeInputDir with the current directory; asks for a file in an
//     existing directory (filter string 8), then EncodeChosenFile.
//   Exit (IDM_EXIT): as CloseMainWindow, then posts the quit message.
//   Directories (IDM_DIRS_DECODING / IDM_DIRS_ENCODING): sets
//     dirDialogForDecode to 1 / 0, runs the dialog "DIR", then
//     UpdateDirectoryFlags, whether it ended with OK or Cancel.
//   Auto Close / Auto Decode: 0 becomes 1 and 1 becomes 0, written at once
//     to `autoclose` / `autodecode`; any other value is left alone.
//   MIME Structure: the same for mimeStructure and `mimestructure` (which
//     holds only 0 or 1 once read).
//   Help: opens the help file at its contents. About: the dialog "AboutBox".
int RunCommand(HWND hwnd, UINT id);

// Destroys the main window at once. During a session it first sets
// stopRequested, so that the session stops at its next pump, closes its
// streams and removes its incomplete output.
void CloseMainWindow(HWND hwnd);

#endif  // PELKOR_SHELL_COMMANDS_H_
