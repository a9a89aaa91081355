// The part of AppState that belongs to the MIME-structure engine: the
// attachment it last handed out, a notice for the user, and a pointer to the
// engine's own record while a file is open. It holds no GMime type, so every
// part of the program may include it.
#ifndef PELKOR_STATE_MIME_STATE_H_
#define PELKOR_STATE_MIME_STATE_H_

#include <cstdint>

// A proposed name: at most 255 bytes of UTF-8, and the NUL.
inline constexpr int kMimeNameCapacity = 256;
// A MIME type such as "image/png", NUL included; a longer one is cut.
inline constexpr int kMimeTypeCapacity = 128;
inline constexpr int kMimeNoticeCapacity = 320;
// The save dialog's entry for files of any type (the last of string 7):
// filterIndex holds it when no kind's entry matches the name.
inline constexpr int16_t kMimeFilterAll = 14;

// One attachment, as MimeNext describes it.
struct MimeAttachment {
  char name[kMimeNameCapacity];  // the safe file name to propose: valid
                                 // UTF-8, no '/', never "." or ".."
  char type[kMimeTypeCapacity];  // its MIME type, lower case
  int16_t filterIndex;  // the save dialog's filter entry: the ContentKind
                        // 1..13 whose pattern matches the name's extension,
                        // else kMimeFilterAll
  int64_t size;         // decoded size in bytes when known without decoding
                        // (a part stored as it is), else -1
  int32_t message;      // 1 for a single message; in an mbox, the number of
                        // the message that holds it, from 1
  // Where its bytes are, for MimeDecode.
  int16_t file;          // the engine's file that holds the body
  int16_t encoding;      // its content transfer encoding (GMime's numbers)
  int16_t unixLineEnds;  // 1: CR LF become LF when saved (a text part)
  int64_t start, end;    // the body's byte range in that level's file
};

// The engine's record, defined in decode/mime/mime_reader.h.
struct MimeReader;

struct MimeState {
  MimeReader* reader;                // non-null while a file is open
  MimeAttachment attachment;         // the last one MimeNext found
  char notice[kMimeNoticeCapacity];  // a warning for the user from the last
                                     // call (e.g. a structure cut short), or
                                     // empty; the caller shows it
  int64_t sliceBudget;  // 0: the default; tests set a smaller one (see
                        // decode/mime/mime_source.h)
  int32_t readLimit;    // 0: GMime's parser is handed as much as it asks
                        // for; tests set a limit, which moves where its
                        // reads end (its header parsing depends on that)
  uint32_t session;     // MIME-mode sessions of the run so far: the
                        // running one's number, for the progress line
  int64_t inputSize;    // the running session's input size in bytes
};

#endif  // PELKOR_STATE_MIME_STATE_H_
