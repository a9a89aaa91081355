// The encode session on real files through the fake backend: the header and
// body byte for byte, the "Encode As" dialog, every refusal with its message
// and the files it leaves, read and write errors, a stop mid-body, progress.
#include "encode/encode_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/failing_file_system.h"

namespace {

// Spelled out again because the session's own copies are local to its source file, so a change to
// a message's wording there fails these tests.
constexpr char kCantOpenInput[] = "Can't Open Input File";
constexpr char kCantOpenOutput[] = "Can't Open Output File";

// Builds the expected header from literals of its own, not from the session's constants. The name
// goes in twice, as it is: callers pass it already in lower case. The last CRLF is the empty line
// that ends the header, so the expected body can be appended directly.
std::string Header(const std::string& type, const std::string& name) {
  return "Mime-Version: 1.0\r\n"
         "Content-Type: " +
         type + "; name=\"" + name +
         "\"\r\n"
         "Content-Transfer-Encoding: Base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         name +
         "\"\r\n"
         "\r\n";
}

// Both arms of the conditional become a std::string before dir goes out of scope. When getcwd
// fails the result is empty.
std::string CurrentDir() {
  char dir[4096];
  return getcwd(dir, sizeof dir) != nullptr ? dir : "";
}

// Runs whole sessions against real files in dir_, while fake_ answers the dialog and records
// titles, message boxes and repaints. The helpers check the end state through app, the same global
// the session works on.
class EncodeFileTest : public test::PelkorTest {
 protected:
  // Encodes input, answering the dialog with output.
  int16_t Run(const std::string& input, const std::string& output) {
    // The answer has to be queued first, because the dialog opens and closes inside the EncodeFile
    // call.
    fake_->AnswerFileDialog(output);
    return EncodeFile(input.c_str());
  }

  // A session that ended: no busy flag, both streams closed.
  void ExpectSessionOver() {
    EXPECT_EQ(app.encodeBusy, 0);
    EXPECT_EQ(app.encodeInput.isOpen, 0);
    EXPECT_EQ(app.encodeOutput.isOpen, 0);
  }

  // One message box, of the session's style.
  void ExpectOneMessage(const std::string& text, const std::string& caption) {
    // An ASSERT, since the next lines index element 0. The boxes add up over a test, so a test
    // that loops over cases clears them before each session.
    ASSERT_EQ(fake_->messageBoxes.size(), 1u);
    EXPECT_EQ(fake_->messageBoxes[0].text, text);
    EXPECT_EQ(fake_->messageBoxes[0].caption, caption);
    EXPECT_EQ(fake_->messageBoxes[0].type, MB_OKCANCEL);
  }

  // The window's title went back to "Pelkor" with a repaint that erases.
  void ExpectTitleRestored() {
    ASSERT_FALSE(fake_->titles.empty());
    EXPECT_EQ(fake_->titles.back().title, "Pelkor");
    EXPECT_STREQ(app.windowTitle, "Pelkor");
    ASSERT_FALSE(fake_->invalidations.empty());
    EXPECT_TRUE(fake_->invalidations.back().erase);
    // Exactly one erasing repaint is counted over the whole test, so this helper suits a test in
    // which a single session reached its end. The repaints for progress do not erase and are
    // counted apart.
    EXPECT_EQ(fake_->CountInvalidations(window_, TRUE), 1);
  }
};

TEST_F(EncodeFileTest, ExampleFileByteForByte) {
  const std::string input = dir_.File("Photo.JPG");
  const std::string output = dir_.File("Photo.B64");
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the a, b and c would be read as part of the last \xFF.
  test::WriteFile(input,
                  "\xFF\xD8\xFF"
                  "abc");
  EXPECT_EQ(Run(input, output), 1);
  // FF D8 FF splits into the 6-bit values 63, 61, 35, 63, which are "/9j/", and "abc" gives
  // "YWJj". The two groups share one line, closed by a CRLF.
  EXPECT_EQ(test::ReadFile(output),
            Header("image/jpeg", "photo.jpg") + "/9j/YWJj\r\n");
  EXPECT_EQ(test::ReadFile(input),
            "\xFF\xD8\xFF"
            "abc");
  ASSERT_EQ(fake_->titles.size(), 2u);
  // The title keeps the name's capitals although the header has it in lower case: BuildHeaderTexts
  // builds the title before it folds the name in place.
  EXPECT_EQ(fake_->titles[0].title, "encoding Photo.JPG");
  ExpectTitleRestored();
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_EQ(app.sessionDone, 1);
  // Six bytes give a progress step of 6 / 302 = 0, so no counted step moves the position. A
  // finished body is still expected to leave it at 296.
  EXPECT_EQ(app.progressPos, 296);
  ExpectSessionOver();
}

TEST_F(EncodeFileTest, EmptyInputGivesHeaderAndOneLineBreak) {
  const std::string input = dir_.File("EMPTY.TXT");
  test::WriteFile(input, "");
  EXPECT_EQ(Run(input, dir_.File("out")), 1);
  // Header already ends with the empty line, so the output closes with three CRLFs in a row: the
  // end of the disposition line, the empty line, and the one line break of an empty body.
  EXPECT_EQ(test::ReadFile(dir_.File("out")),
            Header("text/plain; charset=us-ascii", "empty.txt") + "\r\n");
}

TEST_F(EncodeFileTest, TypeFromTheExtensionAndTheWholeNameInLowerCase) {
  // 255 bytes is the usual limit for one file name on Linux, so this case shows that the title,
  // the quoted name and both header lines hold the longest ordinary name uncut.
  const std::string longName = std::string(251, 'N') + ".TXT";  // 255 bytes
  // The type comes from the extension as it was typed, so PHOTO.JPG and PHOTO.jpg differ in type
  // but not in header name. In JPG.ZIP the key stands in the base name, which is not searched.
  // Folding touches ASCII letters only, so the two UTF-8 bytes before "rger" stay as they are, and
  // a backslash is an ordinary character that is written without an escape.
  const struct {
    std::string file;
    const char* type;
    std::string name;
  } kCases[] = {
      {"PHOTO.JPG", "image/jpeg", "photo.jpg"},
      {"PHOTO.jpg", "application/octet-stream", "photo.jpg"},
      {"README.TXT", "text/plain; charset=us-ascii", "readme.txt"},
      {"SONG.WAV", "audio/x-wav", "song.wav"},
      {"NOTES", "application/octet-stream", "notes"},
      {"X.B64", "application/octet-stream", "x.b64"},
      {"JPG.ZIP", "application/octet-stream", "jpg.zip"},
      {"a.tar.GIF", "image/gif", "a.tar.gif"},
      {"\xC3\x84rger.DOC", "application/msword", "\xC3\x84rger.doc"},
      {"My Clip (1).MOV", "video/quicktime", "my clip (1).mov"},
      {"back\\slash.HTM", "text/html; charset=us-ascii", "back\\slash.htm"},
      {longName, "text/plain; charset=us-ascii",
       std::string(251, 'n') + ".txt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string input = dir_.File(c.file);
    test::WriteFile(input, "abc");
    const std::string output = dir_.File("out.B64");
    // An ASSERT, because the title check below indexes from the end and needs the two titles a
    // finished session adds.
    ASSERT_EQ(Run(input, output), 1);
    EXPECT_EQ(test::ReadFile(output), Header(c.type, c.name) + "YWJj\r\n");
    // Titles add up over the cases. The last one is the idle title, so the one before it is this
    // case's busy title.
    EXPECT_EQ(fake_->titles[fake_->titles.size() - 2].title,
              "encoding " + c.file);
  }
}

TEST_F(EncodeFileTest, DialogRecord) {
  // A folder that is already set must reach the dialog unchanged; the session fills in the current
  // directory only when this text is empty.
  CopyText(app.encodeOutputDir, kPathCapacity, "/srv/encoded");
  const std::string input = dir_.File("Photo.JPG");
  test::WriteFile(input, "abc");
  // Checked from inside the dialog because the flag is back at 0 by the time EncodeFile returns.
  fake_->onFileDialog = [](const fake::FileDialogCall&) {
    EXPECT_EQ(app.encodeBusy, 1);
  };
  fake_->CancelFileDialog();
  EncodeFile(input.c_str());
  ASSERT_EQ(fake_->fileDialogs.size(), 1u);
  const fake::FileDialogCall& dialog = fake_->fileDialogs[0];
  EXPECT_TRUE(dialog.save);
  EXPECT_EQ(dialog.owner, window_);
  EXPECT_EQ(dialog.filters,
            (std::vector<std::string>{"Base64 Encoded Files(*.B64)", "*.b64",
                                      "Text Files(*.TXT)", "*.txt",
                                      "All Files(*.*)", "*.*"}));
  EXPECT_EQ(dialog.filterIndex, 1u);
  // The proposal is a bare name without the input's folder; where the dialog opens is decided by
  // initialDir alone.
  EXPECT_EQ(dialog.file, "Photo.B64");
  EXPECT_EQ(dialog.maxFile, static_cast<DWORD>(kPathCapacity));
  EXPECT_TRUE(dialog.hasFileTitle);
  EXPECT_EQ(dialog.initialDir, "/srv/encoded");
  EXPECT_EQ(dialog.title, "Encode As");
  // Compared as a whole, so adding another flag, such as an overwrite prompt, fails here.
  EXPECT_EQ(dialog.flags, OFN_PATHMUSTEXIST);
  EXPECT_FALSE(dialog.defaultExtension);
}

// Only the last extension is replaced, so archive.tar.gz becomes archive.tar.B64. The name
// .profile is all extension with an empty base, which leaves just ".B64".
TEST_F(EncodeFileTest, ProposedNameIsTheBaseNameWithB64) {
  const struct {
    const char* file;
    const char* proposed;
  } kCases[] = {
      {"Photo.JPG", "Photo.B64"}, {"NOTES", "NOTES.B64"},
      {"X.B64", "X.B64"},         {"archive.tar.gz", "archive.tar.B64"},
      {"a\\b.txt", "a\\b.B64"},   {".profile", ".B64"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    // The file has to exist: the session opens its input before it proposes a name, and a missing
    // one would end it with no dialog to look at.
    test::WriteFile(dir_.File(c.file), "x");
    fake_->CancelFileDialog();
    EncodeFile(dir_.File(c.file).c_str());
    EXPECT_EQ(fake_->fileDialogs.back().file, c.proposed);
  }
}

TEST_F(EncodeFileTest, EmptyOutputDirBecomesTheCurrentDirInMemory) {
  app.encodeOutputDirEmpty = 1;
  const std::string input = dir_.File("Photo.JPG");
  test::WriteFile(input, "abc");
  // One cancel for each of the two sessions below.
  fake_->CancelFileDialog();
  fake_->CancelFileDialog();
  EncodeFile(input.c_str());
  EXPECT_EQ(fake_->fileDialogs[0].initialDir, CurrentDir());
  EXPECT_EQ(std::string(app.encodeOutputDir), CurrentDir());
  // The flag keeps saying that the setting is empty even though the text is now filled in, so the
  // directory found here is not mistaken for one the user chose.
  EXPECT_EQ(app.encodeOutputDirEmpty, 1);
  // The next session opens there too.
  EncodeFile(input.c_str());
  EXPECT_EQ(fake_->fileDialogs[1].initialDir, CurrentDir());
}

TEST_F(EncodeFileTest, CancelledDialogEndsTheSessionAndWritesNothing) {
  // The input's own folder is where an output would have been proposed.
  app.encodeOutputDirEmpty = 1;
  const std::string input = dir_.File("Photo.JPG");
  test::WriteFile(input, "abc");
  test::WriteFile(dir_.File("Photo.B64"), "keep me");
  // Any value but 0 will do: it makes visible that a session resets the position at its start,
  // even one that is cancelled later.
  app.progressPos = 123;
  fake_->CancelFileDialog();
  EXPECT_EQ(EncodeFile(input.c_str()), 0);
  EXPECT_EQ(test::ReadFile(dir_.File("Photo.B64")), "keep me");
  // The dialog opens in the current directory here, so a file written under the proposed name
  // could also have landed there.
  EXPECT_FALSE(test::FileExists(CurrentDir() + "/Photo.B64"));
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_TRUE(fake_->titles.empty());
  EXPECT_TRUE(fake_->invalidations.empty());
  EXPECT_EQ(app.progressPos, 0);
  ExpectSessionOver();
}

TEST_F(EncodeFileTest, InputRefusedBeforeTheDialog) {
  mkdir(dir_.File("folder.JPG").c_str(), 0755);
  test::WriteFile(dir_.File("line\nbreak.JPG"), "abc");
  // Grows by two bytes a turn until the length alone reaches kPathCapacity, which leaves no room
  // for the terminating null, so the copy into inputPath is refused.
  std::string tooLong = dir_.path();
  while (tooLong.size() < static_cast<size_t>(kPathCapacity)) {
    tooLong += "/x";
  }
  // A null path with a caption other than "Error" means that the caption is also the path to
  // encode; this serves the paths built at run time. The line break and the two devices are
  // refused only after the input was opened, so for them ExpectSessionOver also proves that it was
  // closed again.
  const struct {
    const char* label;
    const char* path;
    std::string caption;
  } kCases[] = {
      {"no path", nullptr, "Error"},
      {"empty path", "", "Error"},
      {"missing file", "/nonexistent/Photo.JPG", "/nonexistent/Photo.JPG"},
      {"a folder", nullptr, dir_.File("folder.JPG")},
      {"path longer than any Linux path", nullptr, tooLong},
      {"a line break in the name", nullptr, dir_.File("line\nbreak.JPG")},
      // Devices that never end: encoding one would fill the disk.
      {"a character device without end", "/dev/zero", "/dev/zero"},
      {"random bytes without end", "/dev/urandom", "/dev/urandom"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fake_->messageBoxes.clear();
    const char* path = c.path;
    if (path == nullptr && c.caption != "Error") path = c.caption.c_str();
    EXPECT_EQ(EncodeFile(path), 0);
    ExpectOneMessage(kCantOpenInput, c.caption);
    EXPECT_TRUE(fake_->fileDialogs.empty());
    EXPECT_TRUE(fake_->titles.empty());
    ExpectSessionOver();
  }
}

// The session is refused after the dialog but before anything is written. The input is compared
// byte for byte after each case, since opening it for writing would already have emptied it.
TEST_F(EncodeFileTest, OutputRefusedAndTheInputLeftWhole) {
  const std::string input = dir_.File("Photo.JPG");
  const std::string contents = test::RandomBytes(5000, 3);
  test::WriteFile(input, contents);
  ASSERT_EQ(symlink(input.c_str(), dir_.File("link.B64").c_str()), 0);
  // A hard link is a full name of its own that resolves to no other path, so this case is caught
  // only by comparing the files themselves, not their paths.
  ASSERT_EQ(link(input.c_str(), dir_.File("hard.B64").c_str()), 0);
  mkdir(dir_.File("folder").c_str(), 0755);
  const struct {
    const char* label;
    std::string output;
    std::string caption;
  } kCases[] = {
      {"no path returned", "", "Error"},
      {"the input itself", input, input},
      {"the input by another path", dir_.path() + "/./Photo.JPG",
       dir_.path() + "/./Photo.JPG"},
      {"a link to the input", dir_.File("link.B64"), dir_.File("link.B64")},
      {"a hard link to the input", dir_.File("hard.B64"),
       dir_.File("hard.B64")},
      {"a missing folder", dir_.File("missing/out.B64"),
       dir_.File("missing/out.B64")},
      {"a folder", dir_.File("folder"), dir_.File("folder")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fake_->messageBoxes.clear();
    EXPECT_EQ(Run(input, c.output), 0);
    ExpectOneMessage(kCantOpenOutput, c.caption);
    EXPECT_EQ(test::ReadFile(input), contents);
    EXPECT_FALSE(test::FileExists(dir_.File("missing")));
    // The busy title is set in WriteEncodedFile, which runs only once the output is open, so a
    // refused output leaves the title untouched.
    EXPECT_TRUE(fake_->titles.empty());
    ExpectSessionOver();
  }
}

TEST_F(EncodeFileTest, ExistingOutputIsReplacedWhole) {
  const std::string input = dir_.File("a.TXT");
  test::WriteFile(input, "abc");
  // Much longer than the new output, so writing over the old file in place without cutting it
  // would leave a tail of z.
  test::WriteFile(dir_.File("a.B64"), std::string(10000, 'z'));
  EXPECT_EQ(Run(input, dir_.File("a.B64")), 1);
  EXPECT_EQ(test::ReadFile(dir_.File("a.B64")),
            Header("text/plain; charset=us-ascii", "a.txt") + "YWJj\r\n");
  EXPECT_TRUE(fake_->messageBoxes.empty());
}

TEST_F(EncodeFileTest, WriteErrorIsReportedAndTheDeviceLeftAlone) {
  // A failed write must not pass for success; /dev/full fails every write.
  const std::string input = dir_.File("Photo.JPG");
  // 200000 bytes become more than 266000 Base64 characters, so the output reaches the device while
  // the body is still running, unlike in the next test.
  test::WriteFile(input, test::RandomBytes(200000, 5));
  EXPECT_EQ(Run(input, "/dev/full"), 0);
  ExpectOneMessage("Can't Write Output File", "/dev/full");
  struct stat info;
  // Renaming a finished file onto this path would have put a regular file in the device's place,
  // and discarding by name would have removed it.
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ExpectTitleRestored();
  ExpectSessionOver();
}

TEST_F(EncodeFileTest, WriteErrorOfASmallFileShowsAtTheClose) {
  // The whole output fits the stream's buffer: the error comes with the
  // flush of the close.
  const std::string input = dir_.File("Photo.JPG");
  test::WriteFile(input, "abc");
  EXPECT_EQ(Run(input, "/dev/full"), 0);
  ExpectOneMessage("Can't Write Output File", "/dev/full");
}

TEST_F(EncodeFileTest, ReadErrorIsReportedAndTheOutputRemoved) {
  // The second read of the input fails, as a bad sector would make it.
  const std::string input = dir_.File("mem");
  test::WriteFile(input, test::RandomBytes(200000, 6));
  FailingFileSystem files;
  // The first read succeeds, so the session is already in its body when the error comes.
  // FinishEncode learns of it from closing the input and discards the output instead of committing
  // it.
  files.FailCall(FileCall::kRead, 2, EIO);
  const std::string output = dir_.File("mem.B64");
  EXPECT_EQ(Run(input, output), 0);
  ExpectOneMessage("Can't Read Input File", input);
  EXPECT_FALSE(test::FileExists(output));
  ExpectTitleRestored();
  ExpectSessionOver();
}

TEST_F(EncodeFileTest, ClosingTheWindowDiscardsTheOutput) {
  const std::string input = dir_.File("Photo.JPG");
  // Long enough for 3 pumps of the fast rhythm, a pump every 60 000 bytes
  // at least.
  const std::string contents = test::RandomBytes(400000, 9);
  test::WriteFile(input, contents);
  // Set up before the run because the pumps happen inside it. With at most 60000 bytes between
  // pumps, the third comes by byte 180000 of 400000, well before the body could finish.
  CloseWindowAtPump(3);
  EXPECT_EQ(Run(input, dir_.File("Photo.B64")), 0);
  EXPECT_FALSE(test::FileExists(dir_.File("Photo.B64")));
  EXPECT_EQ(test::ReadFile(input), contents);
  // FinishEncode looks at the stop before it would report a read error, and returns without a
  // message.
  EXPECT_TRUE(fake_->messageBoxes.empty());
  ExpectSessionOver();
}

TEST_F(EncodeFileTest, NoSecondSessionWhileOneRuns) {
  const std::string input = dir_.File("Photo.JPG");
  test::WriteFile(input, "abc");
  // Each flag is tried alone, since an encode must be refused during a decode as well as during
  // another encode.
  for (int16_t* flag : {&app.encodeBusy, &app.decodeBusy}) {
    *flag = 1;
    app.progressPos = 77;
    // With an answer waiting, a session that wrongly started would run through and leave the file
    // that is checked for below.
    fake_->AnswerFileDialog(dir_.File("Photo.B64"));
    EXPECT_EQ(EncodeFile(input.c_str()), 0);
    // The flag belongs to the session that is running, so the refused call must not clear it on
    // its way out.
    EXPECT_EQ(*flag, 1);
    EXPECT_EQ(app.progressPos, 77);
    EXPECT_TRUE(fake_->fileDialogs.empty());
    EXPECT_TRUE(fake_->messageBoxes.empty());
    EXPECT_FALSE(test::FileExists(dir_.File("Photo.B64")));
    *flag = 0;
  }
}

// The division drops the remainder: 301 bytes give 0, which means no progress steps, and 603 bytes
// still give 1.
TEST_F(EncodeFileTest, ProgressStepIsTheSizeOver302) {
  const struct {
    size_t size;
    uint32_t step;
  } kCases[] = {{0, 0}, {301, 0}, {302, 1}, {603, 1}, {302 * 100, 100}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes");
    test::WriteFile(dir_.File("in"), std::string(c.size, 'q'));
    ASSERT_EQ(Run(dir_.File("in"), dir_.File("out")), 1);
    EXPECT_EQ(app.progressStep, c.step);
  }
}

TEST_F(EncodeFileTest, RepaintEvery1000BytesOfA302000ByteFile) {
  const std::string input = dir_.File("big.BMP");
  test::WriteFile(input, test::RandomBytes(302 * 1000, 11));
  // Pumps come at some of every 100th read (at least every 60 000 reads),
  // each before the step of its own read.
  std::vector<int64_t> reads;
  std::vector<int32_t> seen;
  // Runs at each pump inside the body and notes how many input bytes were read and how far the
  // progress stood at that moment.
  fake_->onPoll = [&](int) {
    EXPECT_EQ(app.encodeBusy, 1);
    reads.push_back(StreamTell(&app.encodeInput));
    seen.push_back(app.progressPos);
  };
  EXPECT_EQ(Run(input, dir_.File("big.B64")), 1);
  // 302000 data reads and the two that meet the end: 302 steps of 1000.
  EXPECT_EQ(fake_->CountInvalidations(window_, FALSE), 302);
  EXPECT_EQ(fake_->CountInvalidations(window_, TRUE), 1);
  // 302000 / 60000 is 5 in whole numbers, the fewest pumps the longest allowed gap permits.
  // Without this check the loop below could pass with nothing to look at.
  ASSERT_GE(seen.size(), 302000u / 60000);
  int64_t before = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(reads[i] % 100, 0) << "pump " << i + 1;
    EXPECT_LE(reads[i] - before, 60000) << "pump " << i + 1;
    // A pump precedes the step of its own read, hence the minus one: at read 60000, 59 steps are
    // done and the 60th follows. The position stops at 296, so at read 300000 the 299 steps still
    // show as 296.
    const int32_t stepsBefore = static_cast<int32_t>((reads[i] - 1) / 1000);
    ASSERT_EQ(seen[i], std::min(stepsBefore, 296)) << "pump " << i + 1;
    before = reads[i];
  }
  EXPECT_EQ(app.progressPos, 296);
}

}  // namespace
