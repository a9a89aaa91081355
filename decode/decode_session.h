// The decode session: one encoded text or saved mail message in, one file per
// Base64 attachment out, a pass per attachment.
#ifndef PELKOR_DECODE_DECODE_SESSION_H_
#define PELKOR_DECODE_DECODE_SESSION_H_

// Lines a pass reads looking for a name, for the "filename" line, and for the
// rest of an attachment's header after it.
inline constexpr int kNameScanLines = 72;

// Runs one decode pass on app.fileName, opening and measuring the input first
// when app.inputOpen is 0. The shell resets progressStep, progressCount,
// progressPos, sessionDone, inputOpen and badCharSeen before the first call
// of a session and then calls this while app.sessionDone is 0. Sets
// app.sessionDone when the session is over; between passes the input stays
// open (inputOpen, decodeBusy 1) just after the character that ended the
// last body. Shows the session's messages; with app.autoClose exactly 1 it
// destroys the main window and posts the quit message when the session ends
// at the end of the input or finds nothing more.
void DecodeNext();

// Starts a session on fd, a file already open for reading at its start
// (standard input spooled into a file without a name), as the first
// DecodeNext starts one on app.fileName, which here only names the input:
// in the title, in messages and in the name of an attachment whose name
// comes from its data. No output is refused as being the input. Then the
// shell calls DecodeNext as usual; the session closes fd. REQUIRES: the
// session fields reset, no session running.
void DecodeTakeInput(int fd);

#endif  // PELKOR_DECODE_DECODE_SESSION_H_
