// WinMain on the fake backend: what start-up registers and creates, the
// command-line file, the message loop's exit code, and ending the program
// during a session.
#include "shell/win_main.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/stop_signals.h"
#include "platform/window_record.h"
#include "resources/menu_resource.h"
#include "shell/main_window.h"
#include "shell/shell_test_fixture.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

class WinMainTest : public ShellTest {
 protected:
  int Run(std::string commandLine) {
    return WinMain(GetProgramInstance(), nullptr, commandLine.data(),
                   SW_SHOWMINIMIZED);
  }

  // The user picks command id once the program waits for input.
  void UserCommand(UINT id) {
    fake_->QueueInput([id] {
      PostMessage(app.mainWindow, WM_COMMAND, static_cast<WPARAM>(id), 0);
    });
  }
};

TEST_F(WinMainTest, StartUpMakesTheFixedMainWindowOfClassB64WIN) {
  WriteIni("[Options]\nautodecode=1\n[Directories]\ndoutputdir=/out\n");
  EXPECT_EQ(Run(""), 0);
  ASSERT_EQ(fake_->createdWindows.size(), 1u);
  HWND window = fake_->createdWindows[0];
  EXPECT_EQ(window, app.mainWindow);
  EXPECT_EQ(window->className, kMainWindowClass);
  EXPECT_EQ(window->title, "Pelkor");
  EXPECT_EQ(window->style,
            WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN);
  EXPECT_EQ(window->x, CW_USEDEFAULT);
  EXPECT_EQ(window->y, CW_USEDEFAULT);
  EXPECT_EQ(window->width, 301);
  EXPECT_EQ(window->height, 94);
  EXPECT_EQ(window->parent, nullptr);
  EXPECT_EQ(window->proc, &WNDPROC);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(window->background),
            static_cast<uintptr_t>(COLOR_WINDOW + 1));
  ASSERT_NE(window->icon, nullptr);
  EXPECT_STREQ(window->icon->resource->name, "B64WIN");
  ASSERT_NE(window->menu, nullptr) << "the class menu B64WIN";
  EXPECT_EQ(window->menu->items.size(), 3u);
  EXPECT_EQ(fake_->shownWindows, std::vector<HWND>{window});
  EXPECT_EQ(fake_->dropTargets, std::vector<HWND>{window});
  EXPECT_EQ(app.instance, GetProgramInstance());
  EXPECT_EQ(app.autoDecode, 1);
  EXPECT_STREQ(app.decodeOutputDir, "/out");
  EXPECT_EQ(app.decodeOutputDirEmpty, 0);
  EXPECT_EQ(app.decodeInputDirEmpty, 1);
  // Idle: nothing asked, nothing written; the loop waited for the user.
  EXPECT_TRUE(fake_->fileDialogs.empty());
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_EQ(fake_->idleWaits, 1);
  EXPECT_FALSE(Exists(Path("config/pelkor/pelkor.ini.tmp")));
}

TEST_F(WinMainTest, FailedRegistrationEndsStartUpWithZeroAndNoMessage) {
  EXPECT_EQ(Run(""), 0);
  // The class exists now, so registering it again fails.
  EXPECT_EQ(Run(WriteFile("a.jpg", "a")), 0);
  EXPECT_EQ(fake_->createdWindows.size(), 1u);
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_TRUE(fake_->fileDialogs.empty());
}

TEST_F(WinMainTest, ExitAndCloseWhileIdleEndWithZero) {
  for (UINT how : {IDM_EXIT, 0u}) {
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    if (how == IDM_EXIT) {
      UserCommand(IDM_EXIT);
    } else {
      fake_->QueueInput([] { PostMessage(app.mainWindow, WM_CLOSE, 0, 0); });
    }
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(fake_->idleWaits, 0) << "it must end by itself";
    EXPECT_EQ(fake_->destroyedWindows.size(), 1u);
  }
}

TEST_F(WinMainTest, CommandLineFileIsDecodedOrEncodedByItsName) {
  struct Case {
    const char* name;
    bool decoded;
  };
  const Case kCases[] = {
      {"in/note.txt", true}, {"in/NOTE.B64", true}, {"in/x.Enc", true},
      {"in/m.asc", true},    {"in/pic.jpg", false}, {"in/note.txt.bak", false},
  };
  for (const Case& c : kCases) {
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    const std::string path = WriteFile(c.name, EncodedText("out.bin", "data"));
    fake_->AnswerFileDialog(Path("out"));
    EXPECT_EQ(Run(path), 0);
    ASSERT_EQ(fake_->fileDialogs.size(), 1u) << c.name;
    EXPECT_EQ(fake_->fileDialogs[0].title, c.decoded ? "" : "Encode As")
        << c.name;
    EXPECT_EQ(ReadFile(Path("out")) == "data", c.decoded) << c.name;
    EXPECT_TRUE(fake_->messageBoxes.empty()) << c.name;
  }
}

TEST_F(WinMainTest, AutoCloseEndsTheProgramAfterADecodeButNotAfterAnEncode) {
  struct Case {
    const char* name;
    bool exists;
    bool closes;
  };
  const Case kCases[] = {
      {"in/mail.txt", true, true},
      {"in/photo.jpg", true, false},  // an encode never closes
      {"in/gone.txt", false, false},  // a failed input: stays open
      {"in/gone.jpg", false, false},
  };
  for (const Case& c : kCases) {
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    WriteIni("[Options]\nautoclose=1\nautodecode=1\n");
    std::string path = Path(c.name);
    if (c.exists) WriteFile(c.name, EncodedText("auto.bin", "auto"));
    fake_->AnswerFileDialog(Path("photo.B64"));
    EXPECT_EQ(Run(path), 0) << c.name;
    EXPECT_EQ(fake_->idleWaits, c.closes ? 0 : 1) << c.name;
    EXPECT_EQ(fake_->destroyedWindows.size(), c.closes ? 1u : 0u) << c.name;
    EXPECT_EQ(fake_->messageBoxes.size(), c.exists ? 0u : 1u) << c.name;
  }
}

TEST_F(WinMainTest, CommandLineThatFitsNoPathIsRefusedNeverCut) {
  const std::string stem = Path(std::string(kPathCapacity, 'c'));
  for (const char* extension : {".txt", ".jpg"}) {
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    EXPECT_EQ(Run(stem + extension), 0);
    ASSERT_EQ(fake_->messageBoxes.size(), 1u) << extension;
    EXPECT_EQ(fake_->messageBoxes[0].text, extension[1] == 't'
                                               ? "Unable to Open Input File"
                                               : "Can't Open Input File");
    EXPECT_EQ(fake_->messageBoxes[0].caption, stem + extension);
    EXPECT_STREQ(app.fileName, "");
    EXPECT_TRUE(fake_->fileDialogs.empty());
  }
}

TEST_F(WinMainTest, QuitTakenByThePumpDuringASessionStillEndsTheProgram) {
  const std::string big = WriteFile("in/big.bin", SomeBytes(400000));
  fake_->onPoll = [](int poll) {
    if (poll == 2) PostQuitMessage(0);
  };
  fake_->AnswerFileDialog(Path("big.B64"));
  EXPECT_EQ(Run(big), 0);
  EXPECT_EQ(fake_->idleWaits, 0);
  // The session itself ran to its end.
  EXPECT_GT(ReadFile(Path("big.B64")).size(), 100000u * 4 / 3);
}

// Closing the window during a session stops the session at its next pump:
// its output is incomplete and goes, and the program ends with 0.
TEST_F(WinMainTest, ExitOrCloseDuringASessionStopsItAndLeavesNoPartialFile) {
  struct Case {
    const char* input;
    bool encoded;
    bool viaExit;
  };
  const Case kCases[] = {
      {"in/big.bin", false, true},
      {"in/big.bin", false, false},
      {"in/big.b64", true, true},
      {"in/big.b64", true, false},
  };
  for (const Case& c : kCases) {
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    WriteIni("[Options]\nautodecode=1\n");
    std::filesystem::remove(Path("big.B64"));
    std::filesystem::remove(Path("big.dat"));
    const std::string bytes = SomeBytes(400000);
    const std::string input =
        WriteFile(c.input, c.encoded ? EncodedText("big.dat", bytes) : bytes);
    fake_->onPoll = [&c](int poll) {
      if (poll != 3) return;
      if (c.viaExit) {
        PostMessage(app.mainWindow, WM_COMMAND, IDM_EXIT, 0);
      } else {
        PostMessage(app.mainWindow, WM_CLOSE, 0, 0);
      }
    };
    fake_->AnswerFileDialog(Path("big.B64"));
    EXPECT_EQ(Run(input), 0) << c.input;
    EXPECT_EQ(fake_->idleWaits, 0) << c.input;
    EXPECT_EQ(app.stopRequested, 1) << c.input;
    EXPECT_FALSE(Exists(Path("big.B64"))) << c.input;
    EXPECT_FALSE(Exists(Path("big.dat"))) << c.input;
    EXPECT_EQ(app.decodeBusy, 0);
    EXPECT_EQ(app.encodeBusy, 0);
    EXPECT_FALSE(app.decodeInput.isOpen || app.decodeOutput.isOpen ||
                 app.encodeInput.isOpen || app.encodeOutput.isOpen)
        << c.input;
  }
}

// The fast decode pumps at least every 60 000 characters (and every 5 ms),
// not every 100: Exit taken by one of those pumps still stops the decode
// at that very pump, with no further pump and nothing more read.
TEST_F(WinMainTest, ExitDuringALongDecodeStopsItAtThePumpThatTakesIt) {
  WriteIni("[Options]\nautodecode=1\n");
  const std::string input =
      WriteFile("in/long.b64", EncodedText("long.dat", SomeBytes(6000000)));
  std::vector<int64_t> readAtPump;
  fake_->onPoll = [&readAtPump](int) {
    readAtPump.push_back(StreamBytesRead(&app.decodeInput));
    if (readAtPump.size() == 10) {
      PostMessage(app.mainWindow, WM_COMMAND, IDM_EXIT, 0);
    }
  };
  EXPECT_EQ(Run(input), 0);
  EXPECT_EQ(app.stopRequested, 1);
  ASSERT_EQ(readAtPump.size(), 10u) << "a pump after the one that took Exit";
  EXPECT_EQ(StreamBytesRead(&app.decodeInput), readAtPump.back())
      << "the decode read on after the pump that took Exit";
  for (size_t i = 1; i < readAtPump.size(); ++i) {
    // 60 000 characters and their line breaks, at most.
    EXPECT_LE(readAtPump[i] - readAtPump[i - 1], 60000 / 72 * 74 + 74);
  }
  EXPECT_FALSE(Exists(Path("long.dat")));
  EXPECT_FALSE(app.decodeInput.isOpen || app.decodeOutput.isOpen);
}

TEST_F(WinMainTest, CloseDuringASecondAttachmentKeepsTheFirst) {
  WriteIni("[Options]\nautodecode=1\n");
  const std::string mail =
      WriteFile("in/two.txt",
                "--b\r\n" + EncodedText("first.bin", "complete") + "--b\r\n" +
                    EncodedText("second.b", SomeBytes(200000)) + "--b--\r\n");
  // The first body is short: it passes no pump point before the second
  // starts, which passes at least 4 pumps.
  fake_->onPoll = [](int poll) {
    if (poll == 2) PostMessage(app.mainWindow, WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(Run(mail), 0);
  EXPECT_EQ(app.stopRequested, 1) << "the close must come during the second";
  EXPECT_EQ(ReadFile(Path("first.bin")), "complete");
  EXPECT_FALSE(Exists(Path("second.b")));
}

TEST_F(WinMainTest, StopEndsADropOfSeveralFiles) {
  const std::string big = WriteFile("in/big.bin", SomeBytes(400000));
  const std::string next = WriteFile("in/next.bin", "next");
  fake_->QueueInput([&] { PostDrop(app.mainWindow, {big, next}); });
  fake_->onPoll = [](int poll) {
    if (poll == 3) PostMessage(app.mainWindow, WM_CLOSE, 0, 0);
  };
  fake_->AnswerFileDialog(Path("big.B64"));
  fake_->AnswerFileDialog(Path("next.B64"));
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(fake_->fileDialogs.size(), 1u) << "the second file is not begun";
  EXPECT_FALSE(Exists(Path("big.B64")));
  EXPECT_FALSE(Exists(Path("next.B64")));
}

// A stop signal in the window program (SIGTERM at logout, SIGHUP, SIGINT)
// does what the close button does: the session stops at its next pump, its
// output goes and a file that was at its name stays, and the program ends
// with 0. No dialog or message box is shown from then on. While idle, the
// signal wakes the wait and ends the program just as well.
TEST_F(WinMainTest, AStopSignalClosesTheWindowAsItsCloseButtonDoes) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    ResetAppState();
    fake_ = &fake::InstallFakeBackend();
    ASSERT_EQ(InstallWindowStopSignals(), 1);
    WriteIni("[Options]\nautodecode=1\n");
    const std::string old = WriteFile("in/big.dat", "the old big.dat");
    const std::string input =
        WriteFile("in/big.b64", EncodedText("big.dat", SomeBytes(200000)));
    fake_->onPoll = [signal](int poll) {
      if (poll == 3) raise(signal);
    };
    EXPECT_EQ(Run(input), 0);
    EXPECT_EQ(app.stopRequested, 1);
    EXPECT_EQ(ReadFile(old), "the old big.dat");
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Path("in"))) {
      left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{"big.b64", "big.dat"}));
    EXPECT_EQ(MessageBox(nullptr, "Not shown", "Error", MB_OKCANCEL), IDCANCEL);
    EXPECT_TRUE(fake_->messageBoxes.empty());
    EXPECT_FALSE(app.decodeInput.isOpen || app.decodeOutput.isOpen);
    ResetStopSignals();
  }

  ResetAppState();
  fake_ = &fake::InstallFakeBackend();
  ASSERT_EQ(InstallWindowStopSignals(), 1);
  fake_->QueueInput([] { raise(SIGTERM); });
  UserCommand(IDM_ABOUT);  // never reached: the window is closed first
  EXPECT_EQ(Run(""), 0);
  EXPECT_TRUE(fake_->dialogs.empty());
  EXPECT_EQ(app.mainWindow, nullptr);
  ResetStopSignals();
}

}  // namespace
