// Safe outputs: a file the program writes appears whole under its name or
// not at all, and what was at that name survives every failure before the
// moment the new file takes its place.
//
// The bytes go into a new file without a name in the folder of the output
// (O_TMPFILE), or, where the file system has no such files, into a new
// hidden file there (".NAME.XXXXXX"). Only when every byte is written does
// the file get its name: linked in where the name is free, renamed over what
// is there otherwise, so a reader sees the old file or the new one, never a
// part. A file that replaces another, and a hidden file, are closed first;
// an unnamed file that takes a free name can be linked in only while it is
// open, so it is closed right after, and a failing close takes the name
// away again. A FIFO, a device or another file that is not a regular one is
// written directly, as any program writes it, and a failure there removes
// nothing. The new file has the mode a newly created file gets (0666 less the
// umask, or what a folder's default ACL says), or, when it replaces a regular
// file, that file's permission bits. Nothing is synced: after a crash of the
// system the new file may be missing or empty, as with cp.
//
//   SafeOutput target;
//   Stream stream{};
//   if (!SafeOutputOpen(&target, &stream, path, rules)) ...   // errno says why
//   StreamPutByte(&stream, byte);                 // the usual Stream calls
//   if (SafeOutputCommit(&target, &stream) != kOutputCommitted) ...
//   // or, to throw it away: SafeOutputDiscard(&target, &stream);
//
// Every file operation goes through the file seam (util/file_system.h), so a
// test can make each step fail.
#ifndef PELKOR_UTIL_SAFE_OUTPUT_H_
#define PELKOR_UTIL_SAFE_OUTPUT_H_

#include <cstdint>

#include "util/stream.h"
#include "util/text.h"

// How an output treats what it finds at its name.
struct SafeOutputRules {
  // 1: a symbolic link at the name that belongs to the user running the
  // program, and that leads to an existing file, is followed: the file it
  // leads to is replaced in its own folder (the link stays), or written
  // directly when it is a FIFO or a device. 0, and for anyone else's link or
  // a dangling one: the link itself is replaced by the new file and whatever
  // it leads to stays untouched.
  int16_t followOwnLink;
  // 1: a name that is free when the output is opened is never taken from a
  // file that appears there meanwhile; SafeOutputCommit then answers
  // kOutputNameTaken. 0: the commit replaces whatever is there by then.
  int16_t keepNewName;
  // A file being read, or nullptr. An output whose name leads to it (by
  // another path, through a link, or as another hard link) is refused with
  // EINVAL: it would replace the file it is made from.
  const char* input;
};

// How the file is being written.
enum SafeOutputKind : int16_t {
  kOutputClosed = 0,  // no output open
  kOutputDirect,      // a FIFO, a device: written in place
  kOutputUnnamed,     // an O_TMPFILE file in the output's folder
  kOutputHidden,      // a hidden file beside the output
};

// One output being written. Zeroed: closed. Fields are changed by
// safe_output.cc only.
struct SafeOutput {
  int16_t kind;           // SafeOutputKind
  int16_t found;          // 1: something was at target when it was opened
  int16_t replace;        // 1: the commit may replace what is at target
  int16_t chmod;          // 1: mode is to be given to the new file
  uint32_t mode;          // the permission bits of the file it replaces
  const char* input;      // the rules' input, checked again by CommitAs
  char target[kMaxPath];  // the name the file gets: the path opened, or the
                          // file a followed link leads to
  char hidden[kMaxPath];  // the hidden file's path while it has one, else ""
};

// What a commit came to.
enum SafeOutputResult {
  kOutputFailed = 0,     // a write, the close or the naming failed (errno):
                         // the new file is gone, the name as it was
  kOutputCommitted = 1,  // the file is whole under its name
  kOutputNameTaken = 2,  // keepNewName: a file appeared at the name; the new
                         // file is whole and waits for SafeOutputCommitAs or
                         // SafeOutputDiscard
};

// Opens an output for path and takes its descriptor into stream, opened for
// writing ("wb"). Returns 1, or 0 with errno set and nothing changed on disk:
// a directory at the name (EISDIR), a regular file there that may not be
// written (EACCES, as opening it would say), a folder where no file can be
// made, and the reasons of open(2).
// REQUIRES: target and stream closed.
int SafeOutputOpen(SafeOutput* target, Stream* stream, const char* path,
                   SafeOutputRules rules);

// Takes a new descriptor of fd, already open (standard output), into stream
// as a direct output named name (for messages only): written in place, as
// a FIFO is, never through a file without a name; the commit closes the
// new descriptor and says whether every write and the close went through,
// and fd itself stays open. Returns 1, or 0 with errno set.
// REQUIRES: target and stream closed.
int SafeOutputOpenDescriptor(SafeOutput* target, Stream* stream, int fd,
                             const char* name);

// Writes what waits in stream, closes it and gives the file its name.
// Returns a SafeOutputResult; on any result but kOutputNameTaken the output
// is closed afterwards.
int SafeOutputCommit(SafeOutput* target, Stream* stream);

// After kOutputNameTaken: gives the file the name path instead, a name the
// user or the batch mode's dialog answered when asked again. What is at path
// now is replaced (the dialog asks before it answers a name in use), unless
// it is the rules' input (kOutputFailed, EINVAL); a name free now is kept
// from what appears there meanwhile, as at the open. path must lie on the
// file system of the first name (else kOutputFailed, EXDEV).
int SafeOutputCommitAs(SafeOutput* target, Stream* stream, const char* path);

// Closes the output and removes the new file; what is at the name stays as
// it was, and a direct output keeps what was written to it. Does nothing for
// a closed output.
void SafeOutputDiscard(SafeOutput* target, Stream* stream);

// Removes the hidden files of the outputs being written, for a signal
// handler that is about to end the program (an unnamed file goes by itself
// when the program ends). Async-signal-safe: it only calls unlink, and only
// for hidden files the program made. Signals SIGINT, SIGTERM and SIGHUP are
// held back (in the calling thread) while a hidden file is made, named or
// removed, so a handler never finds a name half set.
void RemoveHiddenOutputs();

// 0: every output is written through a hidden file, as on a file system
// without O_TMPFILE (for the tests of that way); 1 (the default): through an
// unnamed file where the system allows.
void UseUnnamedOutputs(int use);

#endif  // PELKOR_UTIL_SAFE_OUTPUT_H_
