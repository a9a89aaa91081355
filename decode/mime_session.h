// The decode session in MIME mode: the message (or every message of an
// mbox) read through its real MIME structure by the engine of decode/mime/,
// one file per attachment, with the default session's dialogs, messages,
// progress bar and outputs.
#ifndef PELKOR_DECODE_MIME_SESSION_H_
#define PELKOR_DECODE_MIME_SESSION_H_

// Runs a whole MIME-mode session on app.fileName and returns with
// app.sessionDone 1. The shell resets the session fields first. path, when
// not nullptr, is the file read instead (standard input's spool, as
// /proc/self/fd/N), which app.fileName then only names.
void DecodeMimeSession(const char* path = nullptr);

#endif  // PELKOR_DECODE_MIME_SESSION_H_
