// What both decode sessions (the default one and MIME mode) do around an
// attachment's body: their messages, the title, the save dialog, opening
// the output as a safe output and giving it its name, and the automatic
// close.
#ifndef PELKOR_DECODE_DECODE_OUTPUT_H_
#define PELKOR_DECODE_DECODE_OUTPUT_H_

#include <cstdint>

// Shows string id in a message box with caption; nothing when the string
// table has no such text.
void ShowDecodeMessage(unsigned id, const char* caption);

// Sets windowTitle to "decoding " followed by base and ext (the input's base
// name and extension), makes it the main window's title and repaints it.
void ShowDecodingTitle(const char* base, const char* ext);

// Sets windowTitle back to "Pelkor" and makes it the main window's title.
void RestoreTitle();

// With autoClose exactly 1: destroys the main window and posts the quit
// message.
void CloseMainWindowIfAutoClose();

// How the save dialog ended.
enum class SaveAnswer { kOk, kCancelled, kNoFilter };

// The save dialog proposing outputPath (kPathCapacity bytes: folder and
// name, also its initial folder) over the filter list of string 7, with
// entry filterIndex preselected (0: the first). On OK outputPath becomes the
// chosen path.
SaveAnswer AskOutputPath(char* outputPath, int16_t filterIndex);

// Opens outputPath as a safe output into decodeOutput, by the rules of a
// decoded file: never the input itself; with Auto Decode (no dialog) a link
// at the name is replaced, never followed, and what is there is replaced;
// after a dialog a name free now is kept from a file that appears there
// meanwhile, and a link is followed only when it is the user's own and not
// in batch mode. Returns 1, or 0 (errno set, nothing changed).
int OpenDecodeOutput(const char* outputPath);

// Closes decodeOutput of a stopped or failed attachment and removes the new
// file; what was at its name stays as it was. A listing's output (listOnly)
// is closed.
void DiscardDecodeOutput();

// Gives the finished output its name. A name that was free when the output
// was opened and has been taken since is asked for again (filterIndex as
// for the first dialog), as a name in use is: the window asks whether to
// replace it, batch mode answers a free name beside it. Returns true when
// the file has its name; false with the output gone, after "Unable to Write
// Output File" for a failed write or naming, "Save Operation Cancelled" for
// a cancel, nothing when the window closed.
bool NameDecodeOutput(char* outputPath, int16_t filterIndex);

#endif  // PELKOR_DECODE_DECODE_OUTPUT_H_
