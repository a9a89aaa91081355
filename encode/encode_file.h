// The encode session: one file in, one MIME Base64 text file out, with the
// "Encode As" dialog, the four-line header and the body.
#ifndef PELKOR_ENCODE_ENCODE_FILE_H_
#define PELKOR_ENCODE_ENCODE_FILE_H_

#include <cstdint>

// Encodes the file at path (any path up to kPathCapacity - 1 bytes). Asks for
// the output path in the "Encode As" dialog, which opens in
// app.encodeOutputDir and proposes the input's base name with ".B64"; writes
// the header (Content-Type from the input's extension, the input's file name
// in lower case in both name parameters) and the body; shows
// "encoding NAME" as the window title meanwhile and "Pelkor" afterwards.
// Returns 1 when the file was encoded, else 0:
// - no path, or an input that cannot be opened (or whose path or name does
//   not fit its buffers, or whose name holds a CR or LF, which no header
//   line can carry): "Can't Open Input File", caption "Error" or the input
//   path;
// - string 3 (the filter list) missing: no message;
// - the dialog cancelled: no message, nothing written, title unchanged;
// - an empty output path, the input file itself as output (also through
//   another path or a link), or an output that cannot be opened:
//   "Can't Open Output File", caption "Error" or the output path;
// - a read or write error (including the output's close and naming): "Can't
//   Read Input File" or "Can't Write Output File" with that file's path, the
//   title restored;
// - the user closed the window during the body (app.stopRequested): no
//   message.
// The output is a safe output (util/safe_output.h): it appears under its
// name only when complete, and on every failure above whatever was at the
// name stays as it was. Nothing is written before the output is opened, and
// both streams are closed on every return. When app.encodeOutputDir is empty it
// is set to the current directory (in memory only; app.encodeOutputDirEmpty
// unchanged). app.encodeBusy is 1 while it runs and 0 when it returns; a call
// made while a session runs (app.encodeBusy or app.decodeBusy set) returns 0 at
// once and changes nothing. Sets app.progressPos, progressStep, progressCount,
// sessionDone, windowTitle, contentTypeLine and quotedName.
int16_t EncodeFile(const char* path);

// Encodes what inputFd gives (standard input: a pipe, a terminal, or a file
// from where it stands) onto outputFd (standard output) as EncodeFile
// encodes a file named name onto a file: the same header and body, byte for
// byte, with no dialog and no file made; the text goes out as it is made,
// as into a FIFO, through descriptors of its own (inputFd and outputFd stay
// open). name (a file name) gives the header's name and type, the title and
// the caption of the input's messages; outputName the caption of the
// output's. Returns 1 when encoded, else 0 after the message EncodeFile
// shows ("Can't Write Output File" for a closed pipe or a full disk, after
// which nothing more is read).
int16_t EncodeDescriptors(int inputFd, int outputFd, const char* name,
                          const char* outputName);

#endif  // PELKOR_ENCODE_ENCODE_FILE_H_
