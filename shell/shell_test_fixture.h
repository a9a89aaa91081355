// A fixture for the shell's tests: a zeroed AppState, a fresh fake backend, a
// temporary folder that is the current directory, and a settings folder of
// its own ($XDG_CONFIG_HOME inside that folder), so no test sees another's
// files or settings.
#ifndef PELKOR_SHELL_SHELL_TEST_FIXTURE_H_
#define PELKOR_SHELL_SHELL_TEST_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/profile/profile.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "shell/win_main.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/stream.h"

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    std::string pattern = testing::TempDir() + "pelkor_shell_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = std::filesystem::canonical(pattern).string();
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    SetSettingsFolder(nullptr);
  }

  void TearDown() override {
    StreamClose(&app.decodeInput);
    StreamClose(&app.decodeOutput);
    StreamClose(&app.encodeInput);
    StreamClose(&app.encodeOutput);
    std::filesystem::current_path(oldCwd_);
    if (oldConfig_) {
      setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(dir_);
  }

  // The full path of name in the test's folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes bytes to name in the test's folder (its folders made) and returns
  // the full path.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    std::filesystem::create_directories(
        std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }

  static bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
  }

  // bytes in Base64, without line breaks.
  static std::string Base64(const std::string& bytes) {
    return test::Base64Text(bytes, 0, "");
  }

  // An encoded text as the encoder writes it: the MIME header naming name,
  // an empty line, then bytes in Base64 lines of 72, CR LF line ends.
  static std::string EncodedText(const std::string& name,
                                 const std::string& bytes) {
    std::string text = test::EncodedHeader(name);
    const std::string body = Base64(bytes);
    for (size_t i = 0; i < body.size(); i += 72) {
      text += body.substr(i, 72) + "\r\n";
    }
    return text;
  }

  // n bytes that are not all alike.
  static std::string SomeBytes(size_t n) {
    std::string bytes(n, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<char>(state >> 16);
    }
    return bytes;
  }

  std::string IniPath() const { return dir_ + "/config/pelkor/pelkor.ini"; }
  void WriteIni(const std::string& text) {
    WriteFile("config/pelkor/pelkor.ini", text);
  }
  std::string ReadIni() const { return ReadFile(IniPath()); }

  // Start-up of the window, with nothing on the command line.
  void StartWindow() {
    ASSERT_EQ(StartUp(GetProgramInstance(), nullptr, "", SW_SHOWNORMAL), 1);
    ASSERT_NE(app.mainWindow, nullptr);
  }

  // A fresh run (zeroed AppState, fresh fake, no windows) started again, so
  // that it reads the settings written since.
  void RestartWindow() {
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    StartWindow();
  }

  // Sends menu command id to the main window.
  LRESULT Command(UINT id) {
    return SendMessage(app.mainWindow, WM_COMMAND, static_cast<WPARAM>(id), 0);
  }

  // The check mark of menu item id as the menu shows it when opened: 1 or 0,
  // or -1 when there is no such item.
  static int CheckMark(UINT id) {
    SendInitMenu(app.mainWindow);
    return CheckMarkIn(GetMenu(app.mainWindow), id);
  }

  fake::FakeBackend* fake_ = nullptr;
  std::string dir_;

 private:
  static int CheckMarkIn(HMENU menu, UINT id) {
    if (menu == nullptr) return -1;
    for (const MenuItem& item : menu->items) {
      const int found = item.popup != nullptr ? CheckMarkIn(item.popup, id)
                        : item.id == id       ? (item.checked ? 1 : 0)
                                              : -1;
      if (found >= 0) return found;
    }
    return -1;
  }

  std::filesystem::path oldCwd_;
  std::optional<std::string> oldConfig_;
};

#endif  // PELKOR_SHELL_SHELL_TEST_FIXTURE_H_
