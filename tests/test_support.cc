// Helpers shared by the tests.
#include "tests/test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "decode/decode_session.h"
#include "state/app_state.h"
#include "util/text.h"

namespace test {

namespace {

constexpr char kTestWindowClass[] = "PELKORTEST";

// Closing only raises app.stopRequested. Because the message is not passed on, DefWindowProc never
// gets to destroy the window, and window_ stays usable for the rest of the test.
LRESULT TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    app.stopRequested = 1;
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so pattern holds the
// real name after the call and must be a writable buffer.
TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/pelkor-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
  }
  path_ = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const {
  return path_ + "/" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Asks about the name itself and follows no link, so a symbolic link whose target is gone still
// counts as existing.
bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(
      std::filesystem::symlink_status(path, ignored));
}

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Reads the "key: value" pairs until wchar, the bytes the process has passed to write calls,
// whether or not they reached a disk. Gives -1 when the entry cannot be read.
long long BytesWrittenBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return -1;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on each run and a
// failure can be repeated.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(n, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Calls DecodeNext until the session reports its end. maxPasses bounds the loop, so a session that
// never ends fails the expectations below instead of hanging the test. Settings such as the output
// folder and app.autoDecode are left as the caller set them.
int RunDecodeSession(const std::string& path, int maxPasses) {
  CopyText(app.fileName, kPathCapacity, path.c_str());
  app.progressStep = 0;
  app.progressCount = 0;
  app.progressPos = 0;
  app.sessionDone = 0;
  app.inputOpen = 0;
  app.badCharSeen = 0;
  int passes = 0;
  while (app.sessionDone == 0 && passes < maxPasses) {
    DecodeNext();
    ++passes;
  }
  EXPECT_EQ(app.sessionDone, 1);
  EXPECT_EQ(app.decodeBusy, 0);
  EXPECT_EQ(app.inputOpen, 0);
  EXPECT_FALSE(app.decodeInput.isOpen);
  EXPECT_FALSE(app.decodeOutput.isOpen);
  return passes;
}

std::string EncodedHeader(const std::string& name) {
  return "Mime-Version: 1.0\r\n"
         "Content-Type: application/octet-stream; name=\"" +
         name +
         "\"\r\n"
         "Content-Transfer-Encoding: Base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         name + "\"\r\n\r\n";
}

std::string Base64Text(const std::string& bytes, size_t lineLength,
                       const std::string& lineEnd) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string body;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Without the unsigned cast a byte of 0x80 or more could be sign-extended and spoil the higher
    // bits of the group. "abc" makes 0x616263, whose 6-bit parts 24, 22, 9 and 35 give "YWJj".
    uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) {
      group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    }
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    body += kAlphabet[(group >> 18) & 63];
    body += kAlphabet[(group >> 12) & 63];
    // A last group of one byte ends in two '=' and one of two bytes in a single '=': "a" becomes
    // "YQ==".
    body += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    body += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  // A lineLength of 0 means one unbroken line with no lineEnd at all. Otherwise the last line gets
  // its lineEnd too, even when it is short.
  if (lineLength == 0) return body;
  std::string lines;
  for (size_t i = 0; i < body.size(); i += lineLength) {
    lines += body.substr(i, lineLength) + lineEnd;
  }
  return lines;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// GoogleTest accepts only letters, digits and underscores in parameter names. Different files can
// end up equal: "a-1.bin" and "a_1.bin" both give "a_1_bin".
std::string TestNameOf(const std::string& file) {
  std::string name;
  for (const char c : file) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9');
    name += alnum ? c : '_';
  }
  return name;
}

// Replaces the calling process and never returns, so it belongs in a forked child. The argv
// entries point into args, which must stay unchanged until execv.
void ExecProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(PELKOR_PROGRAM));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  execv(PELKOR_PROGRAM, argv.data());
  // _exit skips the exit handlers and stdio buffers the child copied from the test process. 127 is
  // the shell's status for a command not found.
  _exit(127);
}

int CountOpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot list /proc/self/fd";
    return -1;
  }
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  // The listing includes the descriptor opendir itself holds: with 0, 1 and 2 open it shows four
  // entries, and the result is 3.
  return count - 1;
}

// A mount that cannot be made is no test failure here: mounted_ stays unset and reason_ says why.
TmpfsMount::TmpfsMount(const std::string& options) {
  if (geteuid() != 0) {
    reason_ = "mounting a tmpfs needs root";
    return;
  }
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/pelkor-mount-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    reason_ = "cannot make a mount point";
    return;
  }
  // Stored before the mount is tried, so the destructor removes the folder even if mounting fails.
  path_ = pattern;
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.c_str()) != 0) {
    reason_ = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

TmpfsMount::~TmpfsMount() {
  // Lazily, so that a test that failed with a file still open cannot leave
  // the mount behind.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) rmdir(path_.c_str());
}

// The state is reset first, since a later reset could wipe the instance and window stored at the
// end.
void PelkorTest::SetUp() {
  ResetAppState();
  fake_ = &fake::InstallFakeBackend();
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = TestWindowProc;
  windowClass.hInstance = GetProgramInstance();
  windowClass.hbrBackground =
      reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = kTestWindowClass;
  ASSERT_NE(RegisterClass(&windowClass), 0);
  window_ = CreateWindow(kTestWindowClass, "Pelkor", WS_CAPTION, 0, 0, 301, 94,
                         nullptr, nullptr, GetProgramInstance(), nullptr);
  ASSERT_NE(window_, nullptr);
  app.instance = GetProgramInstance();
  app.mainWindow = window_;
}

// Counts from the polls already made, so it can be called again within a test: with pollCount at
// 5, a pump of 3 posts the close at poll 8. The lambda copies its values because it outlives this
// call, and it replaces any earlier onPoll.
void PelkorTest::CloseWindowAtPump(int pump) {
  // PumpMessages polls the backend when nothing is posted, so the close
  // posted from the poll is the message that very pump dispatches.
  const int target = fake_->pollCount + pump;
  HWND window = window_;
  fake_->onPoll = [target, window](int polls) {
    if (polls == target) PostMessage(window, WM_CLOSE, 0, 0);
  };
}

}  // namespace test
