// The main window's procedure on the fake backend: the progress bar, the
// check marks, closing, and dropped files.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/window_record.h"
#include "resources/dialog_templates.h"
#include "resources/menu_resource.h"
#include "shell/dir_dialog.h"
#include "shell/settings.h"
#include "shell/shell_test_fixture.h"
#include "state/app_state.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

// The check mark of item id in menu, or -1 when there is no such item.
int Checked(HMENU menu, UINT id) {
  for (const MenuItem& item : menu->items) {
    if (item.popup != nullptr) {
      const int found = Checked(item.popup, id);
      if (found >= 0) return found;
    } else if (item.id == id) {
      return item.checked ? 1 : 0;
    }
  }
  return -1;
}

class MainWindowTest : public ShellTest {
 protected:
  // What the input field of the last dialog, "DIR", showed when it came up.
  std::string InputFieldShown() const {
    const DialogTemplate* dir = FindDialogTemplate(kDirDialogTemplate);
    for (int i = 0; i < dir->controlCount; ++i) {
      if (dir->controls[i].id == IDC_INPUT_DIR) {
        return fake_->dialogs.back().texts[i];
      }
    }
    return "(no input field)";
  }

  void SetUp() override {
    ShellTest::SetUp();
    StartWindow();
  }

  // Paints the window now and returns what was drawn.
  std::vector<fake::Fill> PaintNow() {
    InvalidateRect(app.mainWindow, nullptr, FALSE);
    UpdateWindow(app.mainWindow);
    return fake_->paints.back().fills;
  }

  // Drops paths on the window and handles the drop.
  void DropAndHandle(const std::vector<std::string>& paths) {
    PostDrop(app.mainWindow, paths);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      DispatchMessage(&msg);
    }
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const auto& box : fake_->messageBoxes) captions.push_back(box.caption);
    return captions;
  }
};

TEST_F(MainWindowTest, BarIsDrawnInsideAFrame) {
  // The fake's client area is the fixed window's: 299 by 52 pixels. With the
  // null pen the bar stops one short on the right and at the bottom.
  struct Case {
    int32_t pos;
    bool bar;
    RECT barRect;
  };
  const Case kCases[] = {
      {0, false, {}},
      {1, false, {}},
      {2, true, {2, 2, 3, 49}},
      {148, true, {2, 2, 149, 49}},
      {296, true, {2, 2, 297, 49}},  // fills the inner 295 columns exactly
  };
  const RECT kFrame[] = {
      {0, 0, 299, 1}, {0, 51, 299, 52}, {0, 1, 1, 51}, {298, 1, 299, 51}};
  for (const Case& c : kCases) {
    app.progressPos = c.pos;
    const std::vector<fake::Fill> fills = PaintNow();
    ASSERT_EQ(fills.size(), c.bar ? 5u : 4u) << "progressPos " << c.pos;
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(SameRect(fills[i].rect, kFrame[i])) << "frame edge " << i;
      EXPECT_EQ(fills[i].colour, kBlack);
    }
    if (c.bar) {
      EXPECT_TRUE(SameRect(fills[4].rect, c.barRect))
          << "progressPos " << c.pos << ": right " << fills[4].rect.right
          << " bottom " << fills[4].rect.bottom;
      EXPECT_EQ(fills[4].colour, kBlack);
    }
  }
}

TEST_F(MainWindowTest, FinishedSessionIsPaintedWithAnEmptyBar) {
  app.progressPos = 296;
  app.sessionDone = 1;
  EXPECT_EQ(PaintNow().size(), 4u) << "only the frame";
  EXPECT_EQ(app.progressPos, 0);
}

TEST_F(MainWindowTest, CheckMarksShowOnlyOptionsThatAreExactlyOne) {
  HMENU menu = GetMenu(app.mainWindow);
  ASSERT_NE(menu, nullptr);
  for (uint16_t value : {1, 0, 2}) {
    app.autoClose = value;
    app.autoDecode = value == 1 ? 0 : 1;
    app.mimeStructure = value;
    SendInitMenu(app.mainWindow);
    EXPECT_EQ(Checked(menu, IDM_AUTO_CLOSE), value == 1 ? 1 : 0)
        << "autoClose " << value;
    EXPECT_EQ(Checked(menu, IDM_AUTO_DECODE), value == 1 ? 0 : 1);
    EXPECT_EQ(Checked(menu, IDM_MIME_STRUCTURE), value == 1 ? 1 : 0);
  }
  // Another menu (the system menu) leaves the marks as they are.
  app.autoClose = 1;
  SendMessage(app.mainWindow, WM_INITMENU, 0, 0);
  EXPECT_EQ(Checked(menu, IDM_AUTO_CLOSE), 0);
}

TEST_F(MainWindowTest, CloseDestroysAtOnceClosesHelpAndQuitsWithZero) {
  HWND window = app.mainWindow;
  SendMessage(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(app.mainWindow, nullptr);
  EXPECT_EQ(app.stopRequested, 0) << "nothing was running";
  ASSERT_EQ(fake_->helpCalls.size(), 1u);
  EXPECT_EQ(fake_->helpCalls[0].file, kHelpFile);
  EXPECT_EQ(fake_->helpCalls[0].command, HELP_QUIT);
  MSG msg;
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(fake_->idleWaits, 0);
}

TEST_F(MainWindowTest, DroppedFilesAreEncodedOrDecodedByTheirName) {
  const std::string photo = SomeBytes(500);
  const std::string jpg = WriteFile("in/photo.jpg", photo);
  const std::string b64 =
      WriteFile("in/data.b64", EncodedText("data.bin", SomeBytes(300)));
  fake_->AnswerFileDialog(Path("photo.B64"));  // Encode As
  fake_->AnswerFileDialog(Path("data.bin"));   // the decoded file's save
  DropAndHandle({jpg});
  DropAndHandle({b64});
  ASSERT_EQ(fake_->fileDialogs.size(), 2u);
  EXPECT_EQ(fake_->fileDialogs[0].file, "photo.B64");
  EXPECT_EQ(fake_->fileDialogs[1].file, "data.bin");
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_EQ(ReadFile(Path("data.bin")), SomeBytes(300));
  EXPECT_NE(ReadFile(Path("photo.B64")).find(Base64(photo).substr(0, 72)),
            std::string::npos);
  // Each remembers its own directory, since none was set.
  EXPECT_STREQ(app.encodeInputDir, (dir_ + "/in/").c_str());
  EXPECT_STREQ(app.decodeInputDir, (dir_ + "/in/").c_str());
}

// Found checking the drop order: a dropped file that was encoded had its
// directory remembered only after the encode, so the Directories dialog
// opened during it showed an empty field, and OK stored it empty. A drop
// remembers the directory first, for an encode as for a decode.
TEST_F(MainWindowTest,
       DirectoriesDialogDuringADroppedSessionShowsItsDirectory) {
  const struct {
    const char* label;
    std::string file;
    UINT dialog;
    const char* key;
    const char* output;  // what the session's dialog saves
  } kCases[] = {
      {"encode", "in/big.bin", IDM_DIRS_ENCODING, kEncodeInputDirKey,
       "big.B64"},
      {"decode", "in/big.b64", IDM_DIRS_DECODING, kDecodeInputDirKey,
       "big.bin"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    RestartWindow();
    const std::string bytes = SomeBytes(200000);
    const std::string file = WriteFile(
        c.file,
        c.dialog == IDM_DIRS_DECODING ? EncodedText("big.bin", bytes) : bytes);
    fake_->AnswerFileDialog(Path(c.output));
    fake_->onPoll = [&](int poll) {
      if (poll != 2) return;
      fake_->ScriptDialog({{fake::DialogAction::kPress, IDOK, ""}});
      SendMessage(app.mainWindow, WM_COMMAND, c.dialog, 0);
    };
    DropAndHandle({file});
    fake_->onPoll = nullptr;
    ASSERT_EQ(fake_->dialogs.size(), 1u);
    EXPECT_EQ(fake_->dialogs[0].templateName, kDirDialogTemplate);
    EXPECT_EQ(InputFieldShown(), dir_ + "/in/");
    char stored[kPathCapacity];
    GetPrivateProfileString(kDirectoriesSection, c.key, "(missing)", stored,
                            kPathCapacity, kSettingsFile);
    EXPECT_EQ(std::string(stored), dir_ + "/in/");
  }
}

TEST_F(MainWindowTest, EveryDroppedFileIsHandledOnceInOrderWhateverItsOutcome) {
  const std::string first = WriteFile("in/a.bin", "first");
  const std::string missing = Path("in/missing.txt");
  const std::string third = WriteFile("in/c.b64", EncodedText("c.bin", "3rd"));
  const std::string fourth = WriteFile("in/d.bin", "fourth");
  fake_->AnswerFileDialog(Path("a.B64"));
  fake_->AnswerFileDialog(Path("c.bin"));
  fake_->AnswerFileDialog(Path("d.B64"));
  DropAndHandle({first, missing, third, fourth});
  EXPECT_EQ(app.dropFileCount, 4);
  ASSERT_EQ(fake_->fileDialogs.size(), 3u);
  EXPECT_EQ(fake_->fileDialogs[0].file, "a.B64");
  EXPECT_EQ(fake_->fileDialogs[1].file, "c.bin");
  EXPECT_EQ(fake_->fileDialogs[2].file, "d.B64");
  EXPECT_EQ(Captions(), std::vector<std::string>{missing});
  EXPECT_TRUE(Exists(Path("a.B64")));
  EXPECT_EQ(ReadFile(Path("c.bin")), "3rd");
  EXPECT_TRUE(Exists(Path("d.B64")));
}

TEST_F(MainWindowTest, DropDuringASessionIsRefusedAndReleased) {
  const std::string big = WriteFile("in/big.bin", SomeBytes(200000));
  const std::string other = WriteFile("in/other.bin", "other");
  HDROP refused = nullptr;
  fake_->onPoll = [&](int poll) {
    if (poll != 2) return;
    PostDrop(app.mainWindow, {other});
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    refused = reinterpret_cast<HDROP>(msg.wParam);
  };
  fake_->AnswerFileDialog(Path("big.B64"));
  fake_->AnswerFileDialog(Path("other.B64"));
  DropAndHandle({big});
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(DragQueryFile(refused, kDragQueryCount, nullptr, 0), 0u)
      << "the refused drop must be released";
  EXPECT_EQ(fake_->fileDialogs.size(), 1u);
  EXPECT_FALSE(Exists(Path("other.B64")));
  EXPECT_TRUE(Exists(Path("big.B64")));
}

TEST_F(MainWindowTest, AutoCloseGoesOffFromTheSecondFileInMemoryOnly) {
  WriteIni("[Options]\nautoclose=1\n");
  RestartWindow();
  const std::string jpg = WriteFile("in/a.jpg", "picture");
  const std::string b64 = WriteFile("in/b.b64", EncodedText("b.bin", "bee"));
  fake_->AnswerFileDialog(Path("a.B64"));
  fake_->AnswerFileDialog(Path("b.bin"));
  DropAndHandle({jpg, b64});
  EXPECT_EQ(ReadFile(Path("b.bin")), "bee");
  EXPECT_TRUE(IsWindow(app.mainWindow)) << "the decode must not close it";
  EXPECT_EQ(app.autoClose, 0);
  SendInitMenu(app.mainWindow);
  EXPECT_EQ(Checked(GetMenu(app.mainWindow), IDM_AUTO_CLOSE), 0);
  EXPECT_NE(ReadIni().find("autoclose=1"), std::string::npos);
}

// With autoClose on, the first file's decode closes the window and asks the
// program to end; the files after it are still handled, and then it ends.
TEST_F(MainWindowTest, AutoCloseStillHandlesEveryDroppedFileThenEnds) {
  WriteIni("[Options]\nautoclose=1\nautodecode=1\n");
  RestartWindow();
  const std::string a = WriteFile("in/a.b64", EncodedText("a.bin", "one"));
  const std::string b = WriteFile("in/b.b64", EncodedText("b.bin", "two"));
  const std::string c = WriteFile("in/c.bin", "three");
  fake_->AnswerFileDialog(Path("c.B64"));
  DropAndHandle({a, b, c});
  EXPECT_EQ(app.mainWindow, nullptr);
  EXPECT_EQ(ReadFile(Path("a.bin")), "one");
  EXPECT_EQ(ReadFile(Path("b.bin")), "two");
  EXPECT_TRUE(Exists(Path("c.B64")));
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(fake_->idleWaits, 0) << "the program must end by itself";
}

TEST_F(MainWindowTest, DroppedPathThatFitsNoBufferIsRefusedNeverCut) {
  // Long enough for no path buffer; its cut prefix would name another file.
  const std::string stem = Path(std::string(kPathCapacity, 'p'));
  fake_->AnswerFileDialog(Path("x.B64"));
  DropAndHandle({stem + ".txt", stem + ".jpg"});
  ASSERT_EQ(fake_->messageBoxes.size(), 2u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "Unable to Open Input File");
  EXPECT_EQ(fake_->messageBoxes[0].caption, stem + ".txt");
  EXPECT_EQ(fake_->messageBoxes[1].text, "Can't Open Input File");
  EXPECT_EQ(fake_->messageBoxes[1].caption, stem + ".jpg");
  EXPECT_TRUE(fake_->fileDialogs.empty());
}

// Both entries of a drop that names one file twice are handled, each as a
// whole session: the encoding is written again, the decoded file asked for
// and written again, with nothing shown and nothing else left behind.
TEST_F(MainWindowTest, FileDroppedTwiceInOneDropIsHandledTwice) {
  const std::string photo = SomeBytes(400);
  const std::string data = SomeBytes(300).substr(100);
  const std::string bin = WriteFile("in/photo.bin", photo);
  const std::string b64 =
      WriteFile("in/data.b64", EncodedText("data.bin", data));
  fake_->AnswerFileDialog(Path("photo.B64"));
  fake_->AnswerFileDialog(Path("photo.B64"));
  fake_->AnswerFileDialog(Path("data.bin"));
  fake_->AnswerFileDialog(Path("data.bin"));
  DropAndHandle({bin, bin, b64, b64});
  EXPECT_EQ(app.dropFileCount, 4);
  ASSERT_EQ(fake_->fileDialogs.size(), 4u);
  EXPECT_EQ(fake_->fileDialogs[0].file, "photo.B64");
  EXPECT_EQ(fake_->fileDialogs[1].file, "photo.B64");
  EXPECT_EQ(fake_->fileDialogs[2].file, "data.bin");
  EXPECT_EQ(fake_->fileDialogs[3].file, "data.bin");
  // The second save of the decoded file asks before replacing the first.
  EXPECT_NE(fake_->fileDialogs[3].flags & OFN_OVERWRITEPROMPT, 0u);
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_EQ(ReadFile(Path("photo.B64")), EncodedText("photo.bin", photo));
  EXPECT_EQ(ReadFile(Path("data.bin")), data);
  EXPECT_EQ(ReadFile(bin), photo);
  EXPECT_EQ(ReadFile(b64), EncodedText("data.bin", data));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"data.bin", "in", "photo.B64"}));
  EXPECT_EQ(app.decodeBusy, 0);
  EXPECT_EQ(app.encodeBusy, 0);
  EXPECT_FALSE(app.decodeInput.isOpen);
  EXPECT_FALSE(app.encodeOutput.isOpen);
}

// A folder under the test's folder whose path is length bytes long, made
// of components of at most 200 bytes.
std::string MakeDeepFolder(const std::string& top, size_t length) {
  std::string path = top;
  while (path.size() + 1 + 200 + 1 + 20 < length) {
    path += "/" + std::string(200, 'd');
  }
  path += "/" + std::string(length - path.size() - 1, 'e');
  std::filesystem::create_directories(path);
  return path;
}

// Paths of 4000 bytes, close to the most Linux takes (4096 with the NUL):
// a dropped file is encoded into such a path and decoded back into another
// one, whole, and each open dialog remembers its folder.
TEST_F(MainWindowTest, PathsOf4000BytesWorkThroughDrops) {
  const std::string in = MakeDeepFolder(Path("in"), 4000 - 10);
  const std::string out = MakeDeepFolder(Path("out"), 4000 - 10);
  const std::string input = in + "/photo.bin";
  ASSERT_EQ(input.size(), 4000u);
  const std::string bytes = SomeBytes(5000);
  WriteFile(input.substr(dir_.size() + 1), bytes);
  const std::string encoded = out + "/photo.B64";
  fake_->AnswerFileDialog(encoded);
  DropAndHandle({input});
  ASSERT_EQ(fake_->fileDialogs.size(), 1u);
  EXPECT_EQ(fake_->fileDialogs[0].file, "photo.B64");
  EXPECT_EQ(ReadFile(encoded), EncodedText("photo.bin", bytes));
  EXPECT_EQ(std::string(app.encodeInputDir), in + "/");

  // Decoded into a folder set for decoding, without a dialog.
  const std::string back = MakeDeepFolder(Path("back"), 4000 - 10);
  CopyText(app.decodeOutputDir, kPathCapacity, back.c_str());
  app.decodeOutputDirEmpty = 0;
  app.autoDecode = 1;
  DropAndHandle({encoded});
  EXPECT_EQ(fake_->fileDialogs.size(), 1u);
  EXPECT_EQ(ReadFile(back + "/photo.bin"), bytes);
  EXPECT_EQ(std::string(app.decodeInputDir), out + "/");
  EXPECT_TRUE(fake_->messageBoxes.empty());
}

// A name made from the input's (a body typed by its data) that would take
// the path past what Linux takes is refused, never cut: a cut path would
// name another file. Nothing is written anywhere.
TEST_F(MainWindowTest, DecodedPathPastTheLongestIsRefusedNeverCut) {
  const std::string back = MakeDeepFolder(Path("back"), 4000);
  CopyText(app.decodeOutputDir, kPathCapacity, back.c_str());
  app.decodeOutputDirEmpty = 0;
  app.autoDecode = 1;
  const std::string base(200, 'n');
  const std::string input = WriteFile(
      "in/" + base + ".txt", Base64("\xFF\xD8\xFF\xE0" + SomeBytes(300)));
  DropAndHandle({input});
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "Unable to Open Output File");
  // The caption shows as much of the path as the buffer holds.
  EXPECT_EQ(fake_->messageBoxes[0].caption.rfind(back + "/nnnn", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(back));
  EXPECT_EQ(app.decodeBusy, 0);
  EXPECT_FALSE(app.decodeInput.isOpen);
  EXPECT_FALSE(app.decodeOutput.isOpen);
}

// Names that a shell would read as quotes, variables, command separators and
// substitutions, and names in UTF-8, are only names: each dropped file is
// encoded under its own name (letters A to Z folded in the header, every
// other byte kept), and decoded back under the 8.3 name its header gives,
// cut at whole characters. Nothing else appears.
TEST_F(MainWindowTest, NamesWithShellCharactersAndUtf8AreOnlyNames) {
  struct Case {
    std::string base;     // the dropped file is base + ".bin"
    std::string header;   // the name the header carries
    std::string decoded;  // the name the decode proposes
  };
  const Case kCases[] = {
      {"$HOME;`id`", "$home;`id`.bin", "$home;`i.bin"},
      {"a b$(x)|&;<>", "a b$(x)|&;<>.bin", "a-b$(x)|.bin"},
      {"it's \"q\"", "it's \"q\".bin", "it's-.bin"},
      {"back\\slash", "back\\slash.bin", "back-sla.bin"},
      {"naïve café", "naïve café.bin", "naïve-c.bin"},
      {"ÜNÏCØDÉ", "ÜnÏcØdÉ.bin", "ÜnÏcØ.bin"},
      // 9 bytes: the cut at 8 would split the third character.
      {"日本語", "日本語.bin", "日本.bin"},
  };
  std::filesystem::create_directory(Path("out"));
  std::set<std::string> expectedHere = {"in", "out"};
  std::set<std::string> expectedOut;
  int seed = 0;
  for (const Case& c : kCases) {
    const std::string bytes = SomeBytes(static_cast<size_t>(200 + 7 * ++seed));
    const std::string input = WriteFile("in/" + c.base + ".bin", bytes);
    const std::string encoded = Path(c.base + ".B64");
    fake_->AnswerFileDialog(encoded);
    DropAndHandle({input});
    ASSERT_FALSE(fake_->fileDialogs.empty()) << c.base;
    EXPECT_EQ(fake_->fileDialogs.back().file, c.base + ".B64");
    bool titled = false;
    for (const auto& change : fake_->titles) {
      titled = titled || change.title == "encoding " + c.base + ".bin";
    }
    EXPECT_TRUE(titled) << c.base;
    EXPECT_EQ(ReadFile(encoded), EncodedText(c.header, bytes)) << c.base;

    fake_->AnswerFileDialog(Path("out/" + c.decoded));
    DropAndHandle({encoded});
    EXPECT_EQ(fake_->fileDialogs.back().file, c.decoded) << c.base;
    EXPECT_EQ(ReadFile(Path("out/" + c.decoded)), bytes) << c.base;
    expectedHere.insert(c.base + ".B64");
    expectedOut.insert(c.decoded);
  }
  EXPECT_TRUE(fake_->messageBoxes.empty());
  auto listing = [](const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  };
  EXPECT_EQ(listing(dir_), expectedHere);
  EXPECT_EQ(listing(Path("out")), expectedOut);
}

}  // namespace
