// The MIME-structure engine, as the rest of the program calls it. It reads a
// saved mail message, or every message of an mbox, through its real MIME
// structure (GMime) and hands out the attachments one at a time, in order:
// every leaf part that has a file name, is marked as an attachment or is not
// text; the attachments of forwarded messages (also Base64-encoded ones);
// uuencoded files inside text bodies.
//
// The engine and the libraries it needs live in a module that these
// procedures load the first time one of them is called, so the default mode
// never pays for GMime. Its state is app.mime (state/mime_state.h).
//
// A session: MimeOpen(path); then MimeNext() while it returns kMimeFound,
// each time saving app.mime.attachment's body with MimeDecode(output) (or
// skipping it); then MimeClose(). After any call, app.mime.notice may hold a
// warning to show the user (it is empty otherwise).
#ifndef PELKOR_DECODE_MIME_MIME_ENGINE_H_
#define PELKOR_DECODE_MIME_MIME_ENGINE_H_

#include <cstdint>

#include "util/stream.h"

// Results of the calls below.
inline constexpr int kMimeFound = 1;         // MimeNext: one more attachment
inline constexpr int kMimeOpened = 1;        // MimeOpen: the file is open
inline constexpr int kMimeNone = 0;          // MimeNext: no more; MimeOpen:
                                             // the input cannot be opened
inline constexpr int kMimeUnavailable = -1;  // the engine cannot be loaded
inline constexpr int kMimeCannotRead = -2;   // reading the input failed
inline constexpr int kMimeStopped = -3;      // the user closed the window
                                             // (app.stopRequested)

// Opens path (a regular file) for reading through its MIME structure,
// closing any file still open. An input that starts with "From " is an mbox.
// Returns kMimeOpened, kMimeNone when it cannot be opened (missing, a folder,
// unreadable), or kMimeUnavailable.
int MimeOpen(const char* path);

// Finds the next attachment and describes it in app.mime.attachment.
// Returns kMimeFound, kMimeNone when there is none left, kMimeCannotRead or
// kMimeStopped (the file then stays open until MimeClose), or
// kMimeUnavailable when no file is open. While it reads the structure it
// serves the window (PumpMessages) every few KiB. REQUIRES: MimeOpen done.
int MimeNext();

// Decodes the body of the attachment MimeNext last found into output (open
// for writing; not flushed or closed here, a failed write is left in its
// error flag), or, with output nullptr, only counts its bytes. Base64 goes
// through Pelkor's own loop, quoted-printable and uuencode through GMime's
// filters; a text part's CR LF become LF. Each input byte of the body counts
// one unit of the progress model (codec/progress.h), so the session's bar
// moves over the input and the window is served every 100 bytes. Returns the
// bytes written (or counted), kMimeCannotRead or kMimeStopped.
// REQUIRES: the last MimeNext returned kMimeFound.
int64_t MimeDecode(Stream* output);

// Closes the file and frees everything the engine holds for it. Closing when
// nothing is open does nothing.
void MimeClose();

// The number of attachments MimeNext would find in path, or a result below
// 0 (kMimeNone is not used: a file that cannot be opened gives
// kMimeCannotRead). Opens and closes the file itself, so it must not be
// called while a file is open.
int64_t MimeCount(const char* path);

// Why the engine could not be loaded, after a kMimeUnavailable; else "".
const char* MimeEngineError();

#endif  // PELKOR_DECODE_MIME_MIME_ENGINE_H_
