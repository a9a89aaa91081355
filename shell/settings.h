// The settings file pelkor.ini: its sections and keys, the read at start-up,
// the writes of single keys, and the empty-directory flags.
#ifndef PELKOR_SHELL_SETTINGS_H_
#define PELKOR_SHELL_SETTINGS_H_

// The settings file, a bare name: the platform keeps it in the program's
// settings folder.
inline constexpr const char* kSettingsFile = "pelkor.ini";
inline constexpr const char* kOptionsSection = "Options";
inline constexpr const char* kDirectoriesSection = "Directories";
inline constexpr const char* kAutoCloseKey = "autoclose";
inline constexpr const char* kAutoDecodeKey = "autodecode";
inline constexpr const char* kMimeStructureKey = "mimestructure";
inline constexpr const char* kDecodeInputDirKey = "dinputdir";
inline constexpr const char* kDecodeOutputDirKey = "doutputdir";
inline constexpr const char* kEncodeInputDirKey = "einputdir";
inline constexpr const char* kEncodeOutputDirKey = "eoutputdir";
// Reads the settings in order: autoClose (`autoclose`) and autoDecode
// (`autodecode`) of section Options, default 0 (a value past 65535 reads as
// 65535, still "not 1"); then decodeInputDir, decodeOutputDir, encodeInputDir
// and encodeOutputDir from `dinputdir`, `doutputdir`, `einputdir` and
// `eoutputdir` of section Directories, default "". A directory value is read
// up to 164 characters; a longer one, which the Directories dialog stores
// when it confirms a long remembered directory, is read whole rather than
// cut, and one that fits no path leaves the directory empty. After the two
// options, mimeStructure from `mimestructure` of section Options: 1 when the
// value is 1, else 0. Writes nothing.
void ReadSettings();

// Recomputes the four empty-directory flags: each is 1 when its directory
// buffer is empty, else 0.
void UpdateDirectoryFlags();

// Writes key = value to section of pelkor.ini at once. Returns 1 when stored.
int WriteSetting(const char* section, const char* key, const char* value);

#endif  // PELKOR_SHELL_SETTINGS_H_
