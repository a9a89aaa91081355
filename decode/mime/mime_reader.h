// The MIME-structure engine's own record and the procedures its files share.
// The reader walks levels: level 0 reads a message of the input (the whole
// file, or one message of an mbox at a time), and every further level reads
// a message found inside the one below it (a forwarded message that was
// Base64-encoded, decoded into a temporary file; a message/partial piece; a
// message GMime left as a leaf). A level is parsed in slices (see
// decode/mime/mime_source.h): GMime's tree of one slice at a time, walked in
// document order, one leaf at a time.
#ifndef PELKOR_DECODE_MIME_MIME_READER_H_
#define PELKOR_DECODE_MIME_MIME_READER_H_

// The program's headers come before GLib's: GLib defines TRUE and FALSE as
// macros, where platform/windows_api.h declares them as constants.
#include "state/app_state.h"
// (GLib from here on.)
#include <gmime/gmime.h>

#include <cstdint>

#include "state/mime_state.h"
#include "util/stream.h"
#include "util/text.h"

// Levels of messages inside messages the engine follows; a message deeper
// than that is handed out as an attachment (a .eml file).
inline constexpr int kMimeMaxLevels = 8;
// The header lines that put a resumed parse back into its parts: more than
// this and the message's structure is too deep to slice (see the notice).
inline constexpr int kMimePrefixCapacity = 64 * 1024;
// The engine's scratch buffer for its own positioned reads.
inline constexpr int kMimeScratchSize = 64 * 1024;

// What the reader does with a leaf part.
enum MimeRole : int16_t {
  kRoleSkip,            // neither an attachment nor a text body
  kRoleAttachment,      // handed out
  kRoleText,            // a text body: searched for uuencoded files
  kRoleMessage,         // a message stored as it is: read as a new level
  kRoleEncodedMessage,  // a message in Base64, quoted-printable or uuencode:
                        // decoded into a temporary file, read as a new level
};

// A leaf part as the reader keeps it, also across slices.
struct MimeLeaf {
  int64_t start, end;    // the body's bytes in the level's file
  int64_t headerBegin;   // where its header block begins, -1 if it has none
  int16_t role;          // MimeRole
  int16_t encoding;      // GMimeContentEncoding
  int16_t unixLineEnds;  // 1: CR LF become LF when saved
  int16_t named;         // 1: name holds the part's own (safe) name
  char name[kMimeNameCapacity];
  char type[kMimeTypeCapacity];  // lower case
};

// A container being walked: a multipart, or a message part.
struct MimeFrame {
  GMimeObject* container;
  int32_t next;  // the index of the next child to visit
};

// A file the levels read: the input, or a temporary one.
struct MimeFile {
  Stream stream;   // for the decoding loops
  int fd;          // the stream's descriptor, for positioned reads (the
                   // engine's and GMime's)
  int16_t isOpen;  // 1 while it is open
};

struct MimeLevel {
  int16_t file;      // the index in MimeReader::files of the file it reads
  int16_t ownsFile;  // 1: closing the level closes that file
  int64_t windowStart, windowEnd;  // its message's bytes in that file
  // The slice being walked.
  int16_t parsed;        // 1 from ParseSlice to DropSlice
  GMimeMessage* tree;    // the slice's message, null when GMime found none
  GMimeObject* last;     // its last object in document order
  int64_t sliceStart;    // file offset of the slice's first file byte
  int64_t prefixLength;  // bytes before it in the stream GMime read
  int64_t delta;         // file offset = stream offset + delta
  int16_t tripped;       // the parse ended before the window did
  int64_t tripAt;        // the file offset where its bytes stopped
  MimeFrame* frames;     // the walk: containers from the root down
  int32_t depth, frameCapacity;
  int16_t started;     // the walk has visited the root
  int16_t firstLeaf;   // no leaf of the slice visited yet
  int16_t hasPending;  // the slice's last leaf was cut: pending holds it
  // The next slice: file bytes from resumeAt, after prefix.
  int64_t resumeAt;  // -1: the level is over after this slice
  char* prefix;      // header lines (g_malloc), may be null
  int64_t nextPrefixLength;
  int16_t continuing;  // the next slice's first leaf goes on with pending
  MimeLeaf pending;
  // A text body being searched for uuencoded files.
  int16_t scanning;
  int64_t scanPos, scanEnd;
  int16_t done;  // nothing more in this level
};

// What the trip did to a slice's last leaf (LastLeafVerdict).
enum : int {
  kLeafWhole,      // its body ended before the trip
  kLeafCut,        // the trip cut its body: the next slice goes on with it
  kLeafHeaderCut,  // the trip may have cut its header block: read it again
};

struct MimeReader {
  char path[kPathCapacity];
  char base[kPathCapacity];  // the input's base name: names nameless parts
  int64_t size;
  int16_t isMbox;
  int64_t nextFrom;  // offset of the next "From " line, -1 when none
  int32_t message;   // the number of the message being read
  int16_t messagesDone;
  int16_t levelCount;
  MimeLevel levels[kMimeMaxLevels];
  MimeFile files[kMimeMaxLevels];
  GMimeParserOptions* options;
  unsigned char* scratch;  // kMimeScratchSize bytes
  int64_t budget;          // of one parse
  int16_t readFailed;      // a positioned read of a file failed: the
                           // reader goes no further
  Stream* spool;           // writes a decoded message to a temporary file
  Stream* nowhere;         // /dev/null, for MimeDecode without an output
};

// --- The engine's entry points (decode/mime/mime_reader.cc), called through
// the module's table by the procedures of decode/mime/mime_engine.h ---
int MimeReaderOpen(const char* path);
int MimeReaderNext();
int64_t MimeReaderDecode(Stream* output);
void MimeReaderClose();
int64_t MimeReaderCount(const char* path);

// --- Shared inside the engine ---

// GMime initialised once for the process, with the options of every parse:
// strict RFC 2047 and parameter rules, and a charset for raw 8-bit text that
// does not depend on the user's locale.
GMimeParserOptions* MimeParserOptions();

// Positioned read of up to n bytes at offset; the bytes read, 0 at the end,
// -1 on an error (which also sets the open reader's readFailed).
int64_t MimeReadAt(int fd, void* buffer, int64_t n, int64_t offset);

// Parses the level's next slice. Returns 1, kMimeCannotRead or kMimeStopped
// (decode/mime/mime_engine.h). Afterwards level->tree is GMime's message
// of the slice or null. (mime_slice.cc)
int ParseSlice(MimeReader* reader, MimeLevel* level);
// The containers of a GMime tree: multiparts and message parts. ChildOf
// gives a multipart's index-th part, or a message part's message body for
// index 0; nullptr past the last. (mime_slice.cc)
bool IsContainer(GMimeObject* object);
GMimeObject* ChildOf(GMimeObject* container, int32_t index);
// What the trip did to leaf, the last one of a tripped slice.
int LastLeafVerdict(const MimeLevel* level, const MimeLeaf* leaf);
// After the walk of a tripped slice: works out where the next slice starts
// (or that the level is over, with a notice when it was cut short).
void PlanNextSlice(MimeReader* reader, MimeLevel* level);
// Where the next slice of a body that a slice left at the line start from
// can start (see mime_body_skip.cc): the start of the first line at or
// after from that may end the body, in the message that ends at end, or
// from itself. inMultipart: a multipart is around the part.
int64_t SkipBodyLines(MimeReader* reader, int fd, int64_t from, int64_t end,
                      bool inMultipart);
// The level goes on after leaf (its walk stack above leaf is the chain) in a
// new slice; used before a level above it is read.
void ResumeAfter(MimeLevel* level, const MimeLeaf* leaf);
// Frees the slice's tree, parser and walk.
void DropSlice(MimeLevel* level);
// Frees everything of the level, and its file when it owns one.
void CloseLevel(MimeReader* reader, MimeLevel* level);

// What the reader does with the leaf object of a slice, its range mapped
// into the level's file by delta (file offset = stream offset + delta).
// (mime_part_info.cc)
void DescribeLeaf(GMimeObject* object, int64_t delta, MimeLeaf* leaf);

// Fills app.mime.attachment from leaf, whose body lies in reader->files
// [file], naming a nameless one after the input: the extension from its
// type, or from libmagic for application/octet-stream. (mime_part_info.cc)
void HandOut(MimeReader* reader, int16_t file, const MimeLeaf* leaf,
             int32_t message);

// Decodes up to capacity bytes of the start of leaf's body, which lies in
// reader->files[file], into out, for sniffing; returns how many.
// (mime_decode.cc)
int64_t PeekBody(MimeReader* reader, int16_t file, const MimeLeaf* leaf,
                 unsigned char* out, int64_t capacity);
// Decodes leaf's body, which lies in reader->files[file], into spool (open
// for writing), as it is (no line ends changed). Returns 1, kMimeCannotRead
// or kMimeStopped.
int SpoolBody(MimeReader* reader, int16_t file, const MimeLeaf* leaf,
              Stream* spool);

// Writes n bytes to out (open for writing), a block at a time.
// (mime_decode.cc)
void MimePutBytes(Stream* out, const char* data, size_t n);

// Sets app.mime.notice (printf-style).
void MimeNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // PELKOR_DECODE_MIME_MIME_READER_H_
