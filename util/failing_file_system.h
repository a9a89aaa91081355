// A file seam for tests: the system's calls, counted by kind, of which a
// chosen one fails with a chosen errno, as a full disk, a bad sector or a
// read-only place would make it fail. It also knows which descriptors it
// opened are still open, so a test can check that nothing was left open.
#ifndef PELKOR_UTIL_FAILING_FILE_SYSTEM_H_
#define PELKOR_UTIL_FAILING_FILE_SYSTEM_H_

#include <array>
#include <map>
#include <string>
#include <vector>

// The kinds of call a test counts and fails.
enum class FileCall {
  kOpen,     // open or openAt of an existing file or folder, duplicate
  kCreate,   // open or openAt with O_CREAT or O_TMPFILE, makeTemp
  kRead,     // read, readAt
  kWrite,    // write
  kSeek,     // seek
  kClose,    // close; a failing one still closes, as on Linux
  kStat,     // stat, lstat, fstat, accessAt, realPath
  kChmod,    // fchmod
  kSync,     // fsync
  kMakeDir,  // mkdir
  kRename,   // rename, renameAt
  kLink,     // linkAt
  kUnlink,   // unlink, unlinkAt
};
inline constexpr int kFileCallKinds = 13;

// The kind's name ("open", "write", ...), for the messages of a test.
const char* FileCallName(FileCall kind);

// A counted call: its kind and the path it was on.
struct FileCallRecord {
  FileCall kind;
  std::string path;
};

// Installs itself as the file seam when made, and puts the system's calls
// back when destroyed. Only one lives at a time.
class FailingFileSystem {
 public:
  FailingFileSystem();
  ~FailingFileSystem();
  FailingFileSystem(const FailingFileSystem&) = delete;
  FailingFileSystem& operator=(const FailingFileSystem&) = delete;

  // Makes the nth call of kind from now on (1: the next one) fail with
  // error, and only that call.
  void FailCall(FileCall kind, int n, int error);
  // Makes every call of kind from the nth from now on fail with error.
  void FailCallsFrom(FileCall kind, int n, int error);
  // From now on only calls on a path that contains part are counted and can
  // fail (a call on a descriptor has the path it was opened with); the
  // others go through untouched. "" counts every call again.
  void OnlyPaths(const std::string& part);

  // The calls of kind counted since it was made.
  int Calls(FileCall kind) const;
  // Every counted call so far, in order.
  const std::vector<FileCallRecord>& Log() const { return log_; }
  // The descriptors it opened that are still open.
  int OpenDescriptors() const { return static_cast<int>(open_.size()); }

 private:
  friend struct FailingCalls;  // the table of calls, in the .cc

  // Counts a call of kind on path; true when that call is to fail, with
  // errno set to its error.
  bool Fails(FileCall kind, const std::string& path);
  // The path fd was opened with, or "" for a descriptor opened elsewhere.
  std::string PathOf(int fd) const;

  struct Failure {
    int at = 0;  // the call (counted from 1) that fails; 0: none
    bool onward = false;
    int error = 0;
  };
  std::array<int, kFileCallKinds> calls_{};
  std::array<Failure, kFileCallKinds> failures_{};
  std::vector<FileCallRecord> log_;
  std::map<int, std::string> open_;
  std::string onlyPaths_;
};

#endif  // PELKOR_UTIL_FAILING_FILE_SYSTEM_H_
