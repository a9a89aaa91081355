// Path rules of the shell: which files are decoded rather than encoded, and
// the directories it remembers. Paths are Linux paths: '/' separates, there
// are no drives, and a backslash is an ordinary character.
#ifndef PELKOR_SHELL_SHELL_PATHS_H_
#define PELKOR_SHELL_SHELL_PATHS_H_

// 1 when the last component of path (what follows its last '/') ends in one
// of the encoded-text extensions ".txt", ".b64", ".enc" or ".asc", compared
// ignoring the case of A..Z; the extension runs from the component's last
// '.'. Else 0.
int IsEncodedFileName(const char* path);

// Copies the directory part of path into dir, a directory buffer of AppState
// (kPathCapacity bytes), in memory only; leaves dir as it was when the part
// does not fit.
void RememberDirectory(char* dir, const char* path);

#endif  // PELKOR_SHELL_SHELL_PATHS_H_
