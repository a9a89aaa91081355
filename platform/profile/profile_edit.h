// One change to a private settings (INI) file, made while the file is copied
// a line at a time: a first pass finds where the change goes, a second copies
// every other byte through and makes it.
#ifndef PELKOR_PLATFORM_PROFILE_PROFILE_EDIT_H_
#define PELKOR_PLATFORM_PROFILE_PROFILE_EDIT_H_

#include <cstdint>

#include "util/stream.h"

// The change WritePrivateProfileString asks for.
struct ProfileEdit {
  const char* section;
  const char* key;    // nullptr: delete the section
  const char* value;  // nullptr: delete the key
};

// Where an edit goes in one file, found by PlanProfileEdit.
struct ProfileEditPlan {
  int64_t replaceLine;      // the key line whose value is replaced, or -1
  int replacePrefixLength;  // its bytes kept before the value
  int64_t insertAfterLine;  // the line a new key follows, or -1: new section
  int toDelete;             // 1: a delete finds lines to remove
  char lineEnd[3];          // "\n" or "\r\n", as the file's first line ends
};

// 1 when edit can be written so that it reads back as asked: a section and
// key that are not empty, no CR or LF anywhere, no ']' in the section, no '='
// in the key, a key not starting with ';' or '[', and lines that are not
// overlong.
int ProfileEditIsWritable(const ProfileEdit& edit);
// The plan for a file that is empty or missing: a new section at the end.
ProfileEditPlan EmptyFilePlan();
// Reads the file from source's position to its end and plans edit there.
// Returns 1, or 0 on a read error or when the replaced line would be
// overlong. REQUIRES: ProfileEditIsWritable(edit).
int PlanProfileEdit(Stream* source, const ProfileEdit& edit,
                    ProfileEditPlan* plan);
// 1 when edit changes the file (a delete of what is not there does not).
int ProfileEditChanges(const ProfileEdit& edit, const ProfileEditPlan& plan);
// Copies source from its position to its end into out with edit made as
// planned; source nullptr stands for an empty file. Returns 0 on a read
// error or when the file no longer matches the plan. Write errors are left
// in out's error flag for the caller.
int CopyProfileWithEdit(Stream* source, const ProfileEdit& edit,
                        const ProfileEditPlan& plan, Stream* out);

#endif  // PELKOR_PLATFORM_PROFILE_PROFILE_EDIT_H_
