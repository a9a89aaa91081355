// The files a safe output is written into before it has its name: a file
// without a name (O_TMPFILE) in the output's folder, or a hidden one beside
// the output, and the holding back of the stop signals while a hidden file
// is made, named or removed. For util/safe_output.cc only.
#ifndef PELKOR_UTIL_OUTPUT_TEMPORARIES_H_
#define PELKOR_UTIL_OUTPUT_TEMPORARIES_H_

#include <signal.h>

#include "util/safe_output.h"

// Hidden names tried before giving up; each is taken only by a leftover or
// by chance.
inline constexpr int kHiddenNameTries = 100;

// Holds SIGINT, SIGTERM and SIGHUP back in this thread; *old gets the mask
// to go back to.
void HoldStopSignals(sigset_t* old);
// Puts the mask *old back.
void ReleaseStopSignals(const sigset_t* old);

// A fresh hidden name beside name into hidden (kMaxPath bytes): its folder,
// '.', name (its first 247 bytes), '.' and six random letters. 0 when it
// does not fit.
int HiddenPathFor(const char* name, char* hidden);

// An unnamed file for writing in folder, or -1 (errno; EOPNOTSUPP when this
// system cannot give it a name later, or UseUnnamedOutputs(0) was called).
int OpenUnnamed(const char* folder);
// Whether error, from OpenUnnamed, means the file system (or the kernel)
// has no unnamed files, so that a hidden file is to be used instead.
bool NoUnnamedFiles(int error);
// Gives the unnamed file fd the name to; fails with EEXIST when to is taken.
int LinkUnnamed(int fd, const char* to);

// Makes a new hidden file beside target->target, its path in target->hidden,
// noted for RemoveHiddenOutputs. Returns its descriptor, or -1 (errno).
int CreateHidden(SafeOutput* target);
// Empties target->hidden and forgets the note.
// REQUIRES: the stop signals held.
void ForgetHidden(SafeOutput* target);

#endif  // PELKOR_UTIL_OUTPUT_TEMPORARIES_H_
