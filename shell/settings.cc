// The settings file pelkor.ini, read once at start-up and written one key at
// a time at the moment of a change.
#include "shell/settings.h"

#include "platform/windows_api.h"
#include "state/app_state.h"

namespace {

constexpr unsigned kLargestOption = 0xFFFF;
// A directory value is read with this buffer size: at most 164 characters.
constexpr int kSettingReadLimit = 165;

uint16_t ReadOption(const char* key) {
  const UINT value =
      GetPrivateProfileInt(kOptionsSection, key, 0, kSettingsFile);
  // The options are 16 bits wide; a huge number must not wrap around to 1.
  return static_cast<uint16_t>(value > kLargestOption ? kLargestOption : value);
}

void ReadDirectory(const char* key, char* dir) {
  const int length = GetPrivateProfileString(kDirectoriesSection, key, "", dir,
                                             kSettingReadLimit, kSettingsFile);
  if (length < kSettingReadLimit - 1) return;
  // The value filled the classic limit, so it may have been cut, and a cut
  // directory names another place. Read it whole instead.
  const int whole = GetPrivateProfileString(kDirectoriesSection, key, "", dir,
                                            kPathCapacity, kSettingsFile);
  if (whole >= kPathCapacity - 1) dir[0] = '\0';  // fits no path: not set
}

}  // namespace

void ReadSettings() {
  app.autoClose = ReadOption(kAutoCloseKey);
  app.autoDecode = ReadOption(kAutoDecodeKey);
  // Only 1 turns the mode on; any other value reads as off, so the toggle
  // always works on it.
  app.mimeStructure = ReadOption(kMimeStructureKey) == 1 ? 1 : 0;
  ReadDirectory(kDecodeInputDirKey, app.decodeInputDir);
  ReadDirectory(kDecodeOutputDirKey, app.decodeOutputDir);
  ReadDirectory(kEncodeInputDirKey, app.encodeInputDir);
  ReadDirectory(kEncodeOutputDirKey, app.encodeOutputDir);
}

void UpdateDirectoryFlags() {
  app.decodeInputDirEmpty = app.decodeInputDir[0] == '\0' ? 1 : 0;
  app.decodeOutputDirEmpty = app.decodeOutputDir[0] == '\0' ? 1 : 0;
  app.encodeInputDirEmpty = app.encodeInputDir[0] == '\0' ? 1 : 0;
  app.encodeOutputDirEmpty = app.encodeOutputDir[0] == '\0' ? 1 : 0;
}

int WriteSetting(const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, kSettingsFile) ? 1 : 0;
}
