// The parts of a path. Paths are Linux paths: '/' separates, there are no
// drives, and a backslash is an ordinary character.
#ifndef PELKOR_UTIL_PATHS_H_
#define PELKOR_UTIL_PATHS_H_

// Copies the directory part of path (everything up to and including its last
// '/'; empty when there is none) into dir. Returns 1, or 0 when it does not
// fit capacity (dir is then empty, never a cut directory).
// REQUIRES: capacity >= 1.
int DirectoryOfPath(const char* path, char* dir, int capacity);

// Copies the folder that holds what path names into folder, without a
// trailing '/': the text before the last '/', "/" for a name in the root,
// "." for a path without a '/'. Returns 1, or 0 when it does not fit
// capacity (folder is then empty). REQUIRES: capacity >= 2.
int FolderOfPath(const char* path, char* folder, int capacity);

// Splits path into its directory (as DirectoryOfPath gives it), base name
// and extension (from the last '.' after the last '/', the dot included;
// empty when there is none). Returns 1 when every part fitted its buffer,
// else 0.
int SplitPath(const char* path, char* dir, int dirCapacity, char* base,
              int baseCapacity, char* ext, int extCapacity);

#endif  // PELKOR_UTIL_PATHS_H_
