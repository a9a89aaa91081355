// The private settings (INI) file: where a settings file named by the program
// lives. GetPrivateProfileInt, GetPrivateProfileString and
// WritePrivateProfileString (platform/windows_api.h) are written on it.
//
// Settled behaviour of those three, beyond their comments there:
// - A bare name lives in SettingsFilePath's folder; a name holding a '/' is a
//   path taken as it stands. Reads never create the file or its folder.
// - "[Section]" and "key=value" lines; blanks (space, tab, a stray CR)
//   around section names, keys and values are trimmed; a line whose first
//   non-blank is ';' is a comment; a line of kProfileLineCapacity bytes or more
//   is never a section or a key (a write copies it through unchanged). LF and
//   CR LF both read; NUL bytes do no harm (a value ends at one).
// - A section may appear more than once: a key is looked for in its
//   occurrences in file order, and the first one found wins.
// - A value in double quotes reads without them; a write quotes a value that
//   would otherwise not read back as written (blanks at either end, or
//   quotes around it).
// - GetPrivateProfileInt takes no sign: "-5" reads 0, as a negative value
//   does on the classic platform; a key with an empty value reads 0; digits
//   beyond UINT_MAX read UINT_MAX.
// - Section or key nullptr on a read: the default.
// - WritePrivateProfileString: value nullptr deletes every line of the key in
//   the section, key nullptr deletes the section (all its occurrences, with
//   their lines up to the next section) and ignores value; deleting what is not
//   there returns TRUE and creates nothing. A new key goes after the last line
//   of the section's first occurrence that is not blank or a comment; a new
//   section at the end of the file. New lines end like the file's first line
//   (CR LF or LF; LF for a new file). Names or values holding CR or LF, a ']'
//   in a section, a '=' in a key or a key starting with ';' or '[' are refused
//   (FALSE), as are lines that would be overlong.
// - A symlinked settings file is written through to its target, which keeps
//   its mode (a new file gets 0600, folders made for it 0700). A settings path
//   that is not a regular file (a directory, a FIFO) is never replaced.
#ifndef PELKOR_PLATFORM_PROFILE_PROFILE_H_
#define PELKOR_PLATFORM_PROFILE_PROFILE_H_

// Puts the path of the settings file fileName into path. A bare name is
// placed in the settings folder: the folder SetSettingsFolder set, else
// $XDG_CONFIG_HOME/pelkor (an absolute $XDG_CONFIG_HOME only), else
// $HOME/.config/pelkor, else the same under the user's home from the password
// database. A name holding a '/' is copied as it stands. Returns 1, or 0
// (path empty) when the name is empty, "." or "..", no home is known, or the
// path does not fit capacity. REQUIRES: fileName not nullptr, capacity >= 1.
int SettingsFilePath(const char* fileName, char* path, int capacity);

// Makes bare settings names live in folder from now on (tests point it at a
// temporary folder); nullptr or "" goes back to the configuration home.
// Returns 1, or 0 (and goes back) when folder is longer than a path can be.
int SetSettingsFolder(const char* folder);

#endif  // PELKOR_PLATFORM_PROFILE_PROFILE_H_
