// Batch mode: the program's start-up without a window to use, then each file
// named in turn, decoded or encoded, with no message loop.
#ifndef PELKOR_SHELL_BATCH_H_
#define PELKOR_SHELL_BATCH_H_

#include "platform/windows_api.h"

// How the files of a batch are handled.
enum BatchMode {
  kBatchByName,  // decoded or encoded by IsEncodedFileName, as the command
                 // line handles its file
  kBatchDecode,  // every file decoded, as Decode File does after its dialog
  kBatchEncode,  // every file encoded, as Encode File does after its dialog
  kBatchList,    // every file decoded as kBatchDecode with listOnly 1: its
                 // attachments listed on standard output, no file written
};

// RunBatch's mimeStructure when neither --mime nor --no-mime was given: the
// `mimestructure` setting applies.
inline constexpr int kBatchMimeFromSettings = -1;

// Runs a batch: StartUp as the window does (so the settings, autodecode and
// the directories apply), then autoClose 0 in memory so that every file is
// handled, and batchMode 1 (no user answers its dialogs, so a link at an
// output's name is replaced, never followed); outputDir, when not nullptr,
// becomes decodeOutputDir and encodeOutputDir in memory, counting as set (their
// empty flags 0); mimeStructure, when 0 or 1 (not kBatchMimeFromSettings),
// becomes app.mimeStructure in memory; then the files in order, each from
// fresh session fields, until a stop is requested. Writes no setting.
// Returns 1, or 0 when start-up failed (nothing handled). REQUIRES:
// outputDir, when given, is not empty and shorter than kPathCapacity.
int RunBatch(HINSTANCE instance, BatchMode mode, const char* outputDir,
             char* const* files, int fileCount,
             int mimeStructure = kBatchMimeFromSettings);

// The FILE that stands for standard input: "-".
inline constexpr char kStandardInputFile[] = "-";
// The name standard input goes by when a batch decodes or encodes "-":
// the name (and so the type) in the header of its encoding, which goes to
// standard output; the caption of its messages, and the base of the name
// of an attachment whose name comes from its data, when it is decoded
// (spooled into a file without a name in TemporaryFolder(), as the decoder
// reads a message more than once). "stdin" until set; name is kept, not
// copied. With kBatchByName "-" is a file of that name.
void SetStandardInputName(const char* name);

#endif  // PELKOR_SHELL_BATCH_H_
