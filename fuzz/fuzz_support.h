// Helpers shared by the libFuzzer targets: a scratch folder made once per
// process, whole-file reads and writes, a check that stops the run so
// libFuzzer reports the input, and a fresh fake backend with a main window.
#ifndef PELKOR_FUZZ_FUZZ_SUPPORT_H_
#define PELKOR_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// When condition is false: prints what on standard error and traps, so
// libFuzzer keeps the input as a crash.
void Check(bool condition, const char* what);

// A folder made under $TMPDIR (or /tmp) on the first call and removed with
// its contents when the process exits. The same path on every call.
const std::string& ScratchDir();
// ScratchDir() + "/" + name.
std::string ScratchFile(const std::string& name);
// Makes the folder at path when missing, then removes everything in it.
void EmptyDir(const std::string& path);
// The names in the folder at path, "." and ".." left out, sorted.
std::vector<std::string> ListDir(const std::string& path);

// Creates or replaces the file at path with size bytes of data; traps when it
// cannot.
void WriteBytes(const std::string& path, const uint8_t* data, size_t size);
// The whole file at path; sets *ok to false when it cannot be read.
std::string ReadBytes(const std::string& path, bool* ok);

// Traps when the process holds a file descriptor on anything under the
// scratch folder: every file an iteration opens must be closed by its end.
// (libFuzzer's own threads open files now and then, so descriptors are told
// apart by what they lead to, not counted.)
void CheckNoScratchFileOpen();

// Zeroes AppState, installs a fresh fake backend and puts a main window of a
// trivial class into app.mainWindow (and app.instance).
void StartFreshProgram();

// The environment variable that forces the codec's fast paths onto one set
// of loops: scalar, avx2 or avx512vbmi (unset: the CPU's best).
inline constexpr char kCodecPathVariable[] = "PELKOR_CODEC_PATH";

// Forces the path kCodecPathVariable names, when it is set, and says on
// standard error which path the target runs; traps when the name is
// unknown or the CPU cannot run it, so that a run never tests another path
// than the one asked for. For LLVMFuzzerInitialize.
void ForceCodecPathFromEnvironment();

// The scratch folders EnterScratchFolders makes $TMPDIR and the current
// folder.
inline constexpr char kScratchTmp[] = "tmp";
inline constexpr char kScratchCwd[] = "cwd";

// Empties the scratch folders kScratchTmp and kScratchCwd, makes the first
// $TMPDIR and the second the current folder: a temporary file left behind,
// or a file written to the current folder by mistake, shows in them. For
// LLVMFuzzerInitialize.
void EnterScratchFolders();

// Traps when the file at path no longer holds the size bytes of data.
void CheckInputUnchanged(const std::string& path, const uint8_t* data,
                         size_t size);

// A name the MIME-structure engine may propose: valid UTF-8 (RFC 3629) of
// 1 to 255 bytes without control characters, '/' or '\', not "." or "..".
bool IsSafeMimeName(const std::string& name);

}  // namespace fuzz

#endif  // PELKOR_FUZZ_FUZZ_SUPPORT_H_
