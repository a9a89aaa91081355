// Helpers shared by the libFuzzer targets.
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "codec/vector_loops.h"
#include "platform/fake/fake_platform.h"
#include "platform/windows_api.h"
#include "state/app_state.h"

namespace fuzz {

namespace {

constexpr char kWindowClass[] = "PELKORFUZZ";

// Null until the first ScratchDir call, then the folder's path for the rest of the process. The
// string is never deleted, so references from ScratchDir stay good and RemoveScratch can still
// read it at exit.
std::string* scratch = nullptr;

void RemoveScratch() {
  if (scratch == nullptr) return;
  std::error_code ignored;
  // The error_code overload reports failure without throwing; an exception leaving an atexit
  // handler would terminate the process.
  std::filesystem::remove_all(*scratch, ignored);
}

LRESULT FuzzWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void ForceCodecPathFromEnvironment() {
  const char* name = std::getenv(kCodecPathVariable);
  // An empty value counts as unset.
  if (name != nullptr && *name != '\0') {
    CodecPath path;
    Check(CodecPathFromName(name, &path) == 1,
          "PELKOR_CODEC_PATH names no codec path");
    Check(ForceCodecPath(path) == 1, "this CPU cannot run PELKOR_CODEC_PATH");
  }
  std::fprintf(stderr, "pelkor fuzz: codec path %s\n",
               CodecPathName(ActiveCodecPath()));
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "pelkor fuzz: property violated: %s\n", what);
  std::fflush(stderr);
  // This ends the process by a signal instead of exit(), so RemoveScratch does not run and the
  // scratch files stay on disk.
  __builtin_trap();
}

const std::string& ScratchDir() {
  if (scratch == nullptr) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/pelkor-fuzz-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so pattern holds the real path afterwards.
    Check(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
    scratch = new std::string(pattern);
    std::atexit(RemoveScratch);
  }
  return *scratch;
}

std::string ScratchFile(const std::string& name) {
  return ScratchDir() + "/" + name;
}

void EmptyDir(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  // ListDir returns a finished list, so nothing is removed while the folder is still being read.
  // Failed removals are not reported.
  for (const std::string& name : ListDir(path)) {
    std::filesystem::remove_all(path + "/" + name, ignored);
  }
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; callers compare entries by position.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Check(fd >= 0, "cannot create a scratch file");
  size_t done = 0;
  // write may take fewer bytes than asked, so the rest is offered again from data + done. With
  // size 0 the loop is skipped and the file is left empty.
  while (done < size) {
    const ssize_t put = write(fd, data + done, size - done);
    Check(put > 0, "cannot write a scratch file");
    done += static_cast<size_t>(put);
  }
  Check(close(fd) == 0, "cannot close a scratch file");
}

std::string ReadBytes(const std::string& path, bool* ok) {
  std::string bytes;
  *ok = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // The bytes read so far are returned with *ok still false, so callers must test *ok as well as
    // the content.
    if (got < 0) {
      close(fd);
      return bytes;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  *ok = true;
  return bytes;
}

void CheckNoScratchFileOpen() {
  DIR* dir = opendir("/proc/self/fd");
  Check(dir != nullptr, "cannot list /proc/self/fd");
  const std::string& prefix = ScratchDir();
  while (const dirent* entry = readdir(dir)) {
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    char target[4096];
    // readlink adds no terminator: at most 4095 bytes are stored, which leaves target[4095] for
    // it.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    // "." and ".." are not links and end up here, as does a descriptor another thread has closed
    // meanwhile.
    if (length <= 0) continue;
    target[length] = '\0';
    // Linux appends " (deleted)" to the target of an unlinked file, so a prefix match still
    // catches one that is held open.
    if (std::string(target).compare(0, prefix.size(), prefix) == 0) {
      std::fprintf(stderr, "pelkor fuzz: still open: %s\n", target);
      closedir(dir);
      Check(false, "a file descriptor was left open");
    }
  }
  closedir(dir);
}

void StartFreshProgram() {
  // The reset comes first, since it would wipe the instance and mainWindow stored at the end. The
  // class must be registered before a window can be created from it.
  ResetAppState();
  fake::InstallFakeBackend();
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = FuzzWindowProc;
  windowClass.hInstance = GetProgramInstance();
  windowClass.lpszClassName = kWindowClass;
  Check(RegisterClass(&windowClass) != 0, "cannot register the window class");
  HWND window = CreateWindow(kWindowClass, "Pelkor", WS_CAPTION, 0, 0, 301, 94,
                             nullptr, nullptr, GetProgramInstance(), nullptr);
  Check(window != nullptr, "cannot create the main window");
  app.instance = GetProgramInstance();
  app.mainWindow = window;
}

void EnterScratchFolders() {
  // This makes the scratch folder, if need be, under the original $TMPDIR before setenv changes
  // it; later ScratchDir calls keep that path.
  EmptyDir(ScratchFile(kScratchTmp));
  setenv("TMPDIR", ScratchFile(kScratchTmp).c_str(), 1);
  const std::string cwd = ScratchFile(kScratchCwd);
  EmptyDir(cwd);
  Check(chdir(cwd.c_str()) == 0, "cannot enter the scratch folder");
}

void CheckInputUnchanged(const std::string& path, const uint8_t* data,
                         size_t size) {
  bool ok = false;
  // The left side of && runs first, so ok is set by ReadBytes before it is tested.
  Check(ReadBytes(path, &ok) ==
                std::string(reinterpret_cast<const char*>(data), size) &&
            ok,
        "the input was changed");
}

bool IsSafeMimeName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") {
    return false;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
      ++i;
      continue;
    }
    size_t length;
    // Allowed range of the second byte, narrowed below for some lead bytes.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      if (c == 0xC2) low = 0xA0;  // U+0080..U+009F are controls
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // A smaller second byte would be an overlong form of a character below U+0800.
      if (c == 0xE0) low = 0xA0;
      // ED A0 and up would encode the surrogates U+D800..U+DFFF.
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      // Below 90 the form is overlong; after F4, above 8F it passes U+10FFFF.
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      // Stray continuation bytes, C0 and C1 (always overlong) and F5 upwards.
      return false;
    }
    // The length test guards the reads after it. C3 A9 passes and moves i by 2; a name ending in
    // C3 alone has i + 2 > n and is refused.
    if (i + length > n || s[i + 1] < low || s[i + 1] > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace fuzz
