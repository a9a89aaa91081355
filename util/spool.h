// Spooling: what a pipe gives, copied into a file without a name, so that a
// reader that goes back over its input (the decoder) can read it like any
// file.
#ifndef PELKOR_UTIL_SPOOL_H_
#define PELKOR_UTIL_SPOOL_H_

// Bytes a spool copies at a time: its one buffer, whatever the input's size.
inline constexpr int kSpoolCopySize = 64 * 1024;

// The folder temporary files go in: $TMPDIR when it is an absolute path,
// else "/tmp".
const char* TemporaryFolder();

// Copies everything fd gives, from where it stands to its end (a pipe, a
// terminal until the user ends it, a file), into a new file without a name
// in folder: an O_TMPFILE file, or, where the file system has none, a file
// made by mkostemp and unlinked at once (the stop signals held meanwhile, so
// no signal leaves it behind). Returns the new file's descriptor, open for
// reading at its start, or -1 with errno set, nothing
// left in folder, and *readFailed 1 when reading fd failed, 0 when the file
// could not be made or written. Every call goes through the file seam.
int SpoolToUnnamedFile(int fd, const char* folder, int* readFailed);

#endif  // PELKOR_UTIL_SPOOL_H_
