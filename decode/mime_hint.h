// The default mode's hint: when a file gives "No Data to Decode", how many
// attachments MIME mode would find in it.
#ifndef PELKOR_DECODE_MIME_HINT_H_
#define PELKOR_DECODE_MIME_HINT_H_

// Called by the default session right after "No Data to Decode", with
// app.decodeInput still open: sets app.mimeHintCount to the number of
// attachments in app.fileName's MIME structure (MimeCount, which loads the
// engine only now), or to 0, for no hint, when MIME mode is on, when the
// name no longer leads to the regular file being read (a pipe, a device, a
// file replaced meanwhile), when the engine is unavailable or the file
// cannot be read through it, or when a stop was asked for.
void NoteMimeHint();

#endif  // PELKOR_DECODE_MIME_HINT_H_
