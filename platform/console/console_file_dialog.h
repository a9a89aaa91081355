// How batch mode answers the open and save dialogs: as a user pressing OK on
// what the dialog proposes, taking a free name beside an existing file where
// the dialog would ask whether to replace it.
#ifndef PELKOR_PLATFORM_CONSOLE_CONSOLE_FILE_DIALOG_H_
#define PELKOR_PLATFORM_CONSOLE_CONSOLE_FILE_DIALOG_H_

#include "platform/windows_api.h"

// The most free names tried beside an existing file (name-1 ... name-9999).
inline constexpr int kMaxFreeNameNumber = 9999;

// Answers dialog as OK on its proposal: the path is lpstrFile when it is
// absolute, else lpstrInitialDir (when it names an existing directory; the
// current directory otherwise) joined to lpstrFile with one '/'. With
// OFN_FILEMUSTEXIST the file must exist, with OFN_PATHMUSTEXIST its
// directory. With OFN_OVERWRITEPROMPT and an existing file (a link counts,
// even a dangling one) the answer is the first free name made by putting -1,
// -2, ... before the extension (photo-1.jpg), or the existing file itself
// when replace is true. Returns 1 with the path in lpstrFile, or 0 when there
// is no such answer (no proposal, a check fails, no free name, or the path
// does not fit nMaxFile), with the reason in reason (a constant text).
int AnswerFileDialog(OPENFILENAME* dialog, bool replace, const char** reason);

// Puts into out the first name made from path by inserting -1, -2, ... up to
// -kMaxFreeNameNumber before the extension of its last component (the text
// from its last '.', not counting a leading one) that names nothing. Returns
// 1, or 0 when there is none or it does not fit capacity.
int FindFreeName(const char* path, char* out, int capacity);

#endif  // PELKOR_PLATFORM_CONSOLE_CONSOLE_FILE_DIALOG_H_
