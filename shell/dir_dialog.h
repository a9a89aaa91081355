// The Directories dialog: the default input and output directory of the
// decoding or the encoding pair, stored in pelkor.ini on OK.
#ifndef PELKOR_SHELL_DIR_DIALOG_H_
#define PELKOR_SHELL_DIR_DIALOG_H_

#include "platform/windows_api.h"

// The dialog template run with DirDialogProc.
inline constexpr const char* kDirDialogTemplate = "DIR";

// The dialog procedure of "DIR". Reads dirDialogForDecode (1: the decoding
// pair decodeInputDir/decodeOutputDir and keys dinputdir/doutputdir, 0: the
// encoding pair and keys einputdir/eoutputdir).
//   WM_INITDIALOG: shows the pair in fields IDC_INPUT_DIR and IDC_OUTPUT_DIR,
//     focuses IDC_INPUT_DIR, sets the caption; TRUE.
//   IDOK: stores each field into its directory and writes its key at once,
//     exactly as typed (an empty field stores ""). A typed field is read up
//     to 159 bytes, less a UTF-8 character that the cut would split; a field
//     still holding the directory it was opened with is stored whole,
//     however long. Ends the dialog with 1; TRUE.
//   IDCANCEL: ends the dialog with 1, changing nothing; TRUE.
//   Anything else: FALSE.
BOOL DirDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif  // PELKOR_SHELL_DIR_DIALOG_H_
