// How batch mode answers the open and save dialogs: as a user pressing OK on
// what the dialog proposes, taking a free name beside an existing file where
// the dialog would ask whether to replace it.
#ifndef PELKOR_PLATFORM_CONSOLE_CONSOLE_FILE_DIALOG_H_
#define PELKOR_PLATFORM_CONSOLE_CONSOLE_FILE_DIALOG_H_

#include <cstdint>

#include "platform/windows_api.h"

// Names whose last free number a run remembers.
inline constexpr int kFreeNameSlots = 1024;

// The last number a run gave out for each name, so that the k-th file of
// one name (a mail of 8 000 attachments of one name, say) costs a look or
// two, not k. A fixed table: a name that finds no slot of its own takes the
// slot of its hash, and the name there starts again from 1. Zeroed: empty.
struct FreeNameMemory {
  uint64_t keys[kFreeNameSlots];  // hash of the path, 0 for an empty slot
  int16_t numbers[kFreeNameSlots];
  // 1: a listing, which writes nothing: every name answered counts as in
  // use for the rest of the run, as the file a decode writes there would.
  int16_t answersInUse;
};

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
// With memory, a free name is looked for from the number after the last one
// given out for that path in this run (see FindFreeName); with its
// answersInUse, a name answered before in this run counts as an existing
// file (as far as the memory's slots hold it).
int AnswerFileDialog(OPENFILENAME* dialog, bool replace, const char** reason,
                     FreeNameMemory* memory = nullptr);

// Puts into out the first name made from path by inserting -1, -2, ... up to
// -9999 before the extension of its last component (the text from its last
// '.', not counting a leading one) that names nothing. With memory it starts
// after the number it last gave out for path, and remembers the one it gives
// now: names given out earlier are taken to be in use, as the run has
// written them. Returns 1, or 0 when there is none or it does not fit
// capacity.
int FindFreeName(const char* path, char* out, int capacity,
                 FreeNameMemory* memory = nullptr);

#endif  // PELKOR_PLATFORM_CONSOLE_CONSOLE_FILE_DIALOG_H_
