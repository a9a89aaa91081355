// The private settings (INI) file on Linux: where it lives, its reads, which
// stream it a line at a time, and its write, which copies it a line at a time
// into a new file beside it and renames that over the old one, so a reader
// sees the old file or the new one, never a mix. Every file operation goes
// through the file seam.
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/profile/profile_edit.h"
#include "platform/profile/profile_line.h"
#include "platform/windows_api.h"
#include "util/file_system.h"
#include "util/paths.h"
#include "util/stream.h"
#include "util/text.h"

static_assert(kMaxPath >= PATH_MAX, "realpath needs PATH_MAX bytes");

namespace {

// The folder of the program's settings files under the configuration home.
constexpr char kSettingsFolderName[] = "pelkor";

char settingsFolder[kMaxPath];  // "" : the configuration home

// An environment variable holding an absolute path, else nullptr.
const char* AbsolutePathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] == '/') ? value : nullptr;
}

int DefaultSettingsFolder(char* folder, int capacity) {
  if (const char* config = AbsolutePathFromEnvironment("XDG_CONFIG_HOME")) {
    return CopyText(folder, capacity, config) &&
           AppendChar(folder, capacity, '/') &&
           AppendText(folder, capacity, kSettingsFolderName);
  }
  const char* home = AbsolutePathFromEnvironment("HOME");
  if (home == nullptr) {
    const passwd* user = getpwuid(getuid());
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') {
      return 0;
    }
    home = user->pw_dir;
  }
  return CopyText(folder, capacity, home) &&
         AppendText(folder, capacity, "/.config/") &&
         AppendText(folder, capacity, kSettingsFolderName);
}

// Looks key up in section; on 1, found->value points into line.
// REQUIRES: line holds kProfileLineCapacity bytes.
int FindProfileValue(const char* section, const char* key, const char* file,
                     char* line, ProfileLine* found) {
  if (section == nullptr || key == nullptr || file == nullptr) return 0;
  char path[kMaxPath];
  Stream stream;
  if (!SettingsFilePath(file, path, kMaxPath) ||
      !OpenSettingsFile(&stream, path)) {
    return 0;
  }
  int inSection = 0;
  int length = 0;
  int hit = 0;
  while (!hit && ReadProfileLine(&stream, line, &length, found)) {
    if (found->kind == ProfileSection) {
      inSection = SpanMatchesName(found->name, section);
    } else if (found->kind == ProfileKey) {
      hit = inSection && SpanMatchesName(found->name, key);
    } else {
      PassRestOfLine(&stream, line, length, nullptr);
    }
  }
  StreamClose(&stream);
  return hit;
}

// The leading decimal number of value, after any blanks; 0 when it starts
// with no digit. A run of digits beyond UINT_MAX gives UINT_MAX.
UINT LeadingNumber(TextSpan value) {
  int i = 0;
  while (i < value.length &&
         (value.start[i] == ' ' || value.start[i] == '\t')) {
    ++i;
  }
  uint64_t number = 0;
  for (; i < value.length && value.start[i] >= '0' && value.start[i] <= '9';
       ++i) {
    number = number * 10 + static_cast<uint64_t>(value.start[i] - '0');
    if (number > UINT_MAX) return UINT_MAX;
  }
  return static_cast<UINT>(number);
}

// Folders made for a settings file are private to the user, as the XDG base
// directory rules ask of the configuration home.
constexpr mode_t kFolderMode = 0700;
// The suffix mkstemp turns into a unique name for the file being written.
constexpr char kTempSuffix[] = ".XXXXXX";

// Makes the folders above the file at path that are missing (mkdir -p).
// Returns 1 when its folder exists afterwards.
int MakeFoldersFor(const char* path) {
  char folder[kMaxPath];
  if (!FolderOfPath(path, folder, kMaxPath)) return 0;
  if (std::strcmp(folder, ".") == 0 || std::strcmp(folder, "/") == 0) return 1;
  for (char* at = folder + 1;; ++at) {
    if (*at != '/' && *at != '\0') continue;
    const char ended = *at;
    *at = '\0';
    if (Files().mkdir(folder, kFolderMode) != 0 && errno != EEXIST) return 0;
    *at = ended;
    if (ended == '\0') break;
  }
  struct stat info;
  return Files().stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
}

// The file a write replaces: path itself, or the file a symlink at path
// leads to (so the link survives). *exists 0: nothing is there yet. Returns
// 0 for what must not be replaced: a directory, a FIFO, a device, a dangling
// link, or a path that cannot be looked at.
int ResolveWriteTarget(const char* path, char* target, int* exists,
                       mode_t* mode) {
  struct stat info;
  *exists = 0;
  if (Files().lstat(path, &info) != 0) {
    return errno == ENOENT && CopyText(target, kMaxPath, path);
  }
  if (S_ISLNK(info.st_mode)) {
    if (Files().realPath(path, target) == nullptr ||
        Files().stat(target, &info) != 0) {
      return 0;
    }
  } else if (!CopyText(target, kMaxPath, path)) {
    return 0;
  }
  if (!S_ISREG(info.st_mode)) return 0;
  *exists = 1;
  *mode = info.st_mode & 07777;
  return 1;
}

// Makes the rename itself survive a crash; a failure here loses nothing.
void SyncFolderOf(const char* path) {
  char folder[kMaxPath];
  if (!FolderOfPath(path, folder, kMaxPath)) return;
  const int fd = Files().open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  Files().fsync(fd);
  Files().close(fd);
}

// Writes the changed copy of target (source: the open original, or nullptr)
// into a new file beside it and renames that over target. On any failure the
// new file is removed and target is untouched.
int ReplaceSettingsFile(const char* target, Stream* source, int exists,
                        mode_t mode, const ProfileEdit& edit,
                        const ProfileEditPlan& plan) {
  char temp[kMaxPath];
  if (!CopyText(temp, kMaxPath, target) ||
      !AppendText(temp, kMaxPath, kTempSuffix)) {
    return 0;
  }
  const int fd = Files().makeTemp(temp, O_CLOEXEC);
  if (fd < 0) return 0;
  Stream out;
  StreamOpenDescriptor(&out, fd, "wb");
  int ok = CopyProfileWithEdit(source, edit, plan, &out);
  StreamFlush(&out);
  ok = ok && out.error == 0;
  ok = ok && (!exists || Files().fchmod(fd, mode) == 0);
  ok = ok && Files().fsync(fd) == 0;
  ok = StreamClose(&out) && ok;
  ok = ok && Files().rename(temp, target) == 0;
  if (!ok) {
    Files().unlink(temp);
    return 0;
  }
  SyncFolderOf(target);
  return 1;
}

}  // namespace

int SettingsFilePath(const char* fileName, char* path, int capacity) {
  path[0] = '\0';
  if (std::strchr(fileName, '/') != nullptr) {
    if (CopyText(path, capacity, fileName)) return 1;
    path[0] = '\0';
    return 0;
  }
  if (fileName[0] == '\0' || std::strcmp(fileName, ".") == 0 ||
      std::strcmp(fileName, "..") == 0) {
    return 0;
  }
  const int fitted =
      (settingsFolder[0] != '\0' ? CopyText(path, capacity, settingsFolder)
                                 : DefaultSettingsFolder(path, capacity)) &&
      AppendChar(path, capacity, '/') && AppendText(path, capacity, fileName);
  if (!fitted) path[0] = '\0';
  return fitted;
}

int SetSettingsFolder(const char* folder) {
  if (CopyText(settingsFolder, kMaxPath, folder != nullptr ? folder : "")) {
    return 1;
  }
  settingsFolder[0] = '\0';
  return 0;
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue,
                          LPCSTR file) {
  char line[kProfileLineCapacity];
  ProfileLine found;
  if (!FindProfileValue(section, key, file, line, &found)) {
    return static_cast<UINT>(defaultValue);
  }
  return LeadingNumber(found.value);
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                            LPSTR buffer, int size, LPCSTR file) {
  if (buffer == nullptr || size <= 0) return 0;
  char line[kProfileLineCapacity];
  ProfileLine found;
  if (FindProfileValue(section, key, file, line, &found)) {
    // A value is cut to the caller's size by contract; a NUL byte in the
    // file ends it.
    CopyTextPart(buffer, size, found.value.start, found.value.length);
  } else {
    CopyText(buffer, size, defaultValue != nullptr ? defaultValue : "");
  }
  return TextLength(buffer, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value,
                               LPCSTR file) {
  // Without a key the write deletes the section, whatever value says; a
  // value kept here would be written as a line for the missing key.
  const ProfileEdit edit{section, key, key != nullptr ? value : nullptr};
  char path[kMaxPath];
  char target[kMaxPath];
  int exists = 0;
  mode_t mode = 0;
  if (file == nullptr || !ProfileEditIsWritable(edit) ||
      !SettingsFilePath(file, path, kMaxPath) ||
      !ResolveWriteTarget(path, target, &exists, &mode)) {
    return FALSE;
  }
  if (!exists) {
    const ProfileEditPlan plan = EmptyFilePlan();
    // A delete of what is not there creates nothing.
    if (!ProfileEditChanges(edit, plan)) return TRUE;
    return MakeFoldersFor(target) &&
           ReplaceSettingsFile(target, nullptr, 0, mode, edit, plan);
  }
  Stream source;
  if (!OpenSettingsFile(&source, target)) return FALSE;
  ProfileEditPlan plan;
  int ok = PlanProfileEdit(&source, edit, &plan);
  if (ok && ProfileEditChanges(edit, plan)) {
    ok = StreamSeek(&source, 0) &&
         ReplaceSettingsFile(target, &source, 1, mode, edit, plan);
  }
  StreamClose(&source);
  return ok ? TRUE : FALSE;
}
