// Helpers shared by the tests of the codec and the sessions: a fixture that
// starts from a zeroed AppState and a fresh fake with a main window, a
// temporary folder, and whole-file reads and writes.
#ifndef PELKOR_TESTS_TEST_SUPPORT_H_
#define PELKOR_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/windows_api.h"

namespace test {

// A new empty folder under $TMPDIR (or /tmp), removed with its contents by
// the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Creates or replaces the file at path with bytes.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file at path; fails the test when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The names in folder ("." and ".." left out), hidden ones included.
std::set<std::string> Listing(const std::string& folder);
// The bytes the process pid has written so far (its wchar in
// /proc/PID/io), -1 when it is gone.
long long BytesWrittenBy(pid_t pid);
// n bytes from a fixed pseudo-random sequence chosen by seed.
std::string RandomBytes(size_t n, uint32_t seed);
// bytes in Base64 with '=' padding, in lines of lineLength characters each
// followed by lineEnd (the last line may be shorter); lineLength 0 gives one
// line without any line end.
std::string Base64Text(const std::string& bytes, size_t lineLength,
                       const std::string& lineEnd);
// The header the encoder writes for a file named name of no known type
// (application/octet-stream) and the empty line after it, CR LF line ends.
std::string EncodedHeader(const std::string& name);

// Runs a decode session on path to its end as the shell runs one: path in
// fileName, the session fields cleared (progress, sessionDone, inputOpen,
// badCharSeen), then DecodeNext until sessionDone is set, at most maxPasses
// calls, so that a session that loops fails instead of hanging. Expects the
// session ended with decodeBusy 0 and no stream open. Returns the calls made.
int RunDecodeSession(const std::string& path, int maxPasses);

// text as one word for /bin/sh: in single quotes, each quote in it escaped.
std::string ShellQuoted(const std::string& text);
// A file name as a name for a parameterised test: every character that is
// not a letter or a digit becomes '_'.
std::string TestNameOf(const std::string& file);

// In a child process: runs the built program (PELKOR_PROGRAM) with args in
// place of it; exits with 127 when it cannot.
[[noreturn]] void ExecProgram(const std::vector<std::string>& args);

// The number of file descriptors the process holds now (the entries of
// /proc/self/fd, less the one used to list them).
int CountOpenDescriptors();

// A small tmpfs mounted on a new folder for the life of the object, when the
// test runs as root and the system lets it mount (a container may not);
// unmounted and removed by the destructor. When it could not be mounted,
// mounted() is false and reason() says why, for GTEST_SKIP.
class TmpfsMount {
 public:
  // options as mount -o takes them, such as "size=64k".
  explicit TmpfsMount(const std::string& options);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string reason_;
  bool mounted_ = false;
};

// Every test starts here: AppState zeroed, a fresh fake backend, and a main
// window of a trivial class in app.mainWindow, whose procedure sets
// app.stopRequested on WM_CLOSE as the program does when the user closes it
// during a session.
class PelkorTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Makes the scripted user close the window at the pump-th PumpMessages
  // call from now on (1 = the next one).
  void CloseWindowAtPump(int pump);

  fake::FakeBackend* fake_ = nullptr;
  HWND window_ = nullptr;
  TempDir dir_;
};

}  // namespace test

#endif  // PELKOR_TESTS_TEST_SUPPORT_H_
