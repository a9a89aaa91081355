// Batch mode's answers to file dialogs, on real files in a temporary folder.
#include "platform/console/console_file_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "util/text.h"

namespace {

namespace fs = std::filesystem;

class ConsoleFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pelkor-console-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldCwd_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
  }

  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name); }

  // Answers a save dialog proposing file in initialDir with flags.
  int Answer(const std::string& file, const char* initialDir, DWORD flags,
             bool replace, DWORD maxFile = kMaxPath) {
    CopyText(buffer_, kMaxPath, file.c_str());
    OPENFILENAME dialog{};
    dialog.lpstrFile = buffer_;
    dialog.nMaxFile = maxFile;
    dialog.lpstrInitialDir = initialDir;
    dialog.Flags = flags;
    return AnswerFileDialog(&dialog, replace, &reason_);
  }

  std::string dir_;
  fs::path oldCwd_;
  char buffer_[kMaxPath];
  const char* reason_ = nullptr;
};

constexpr DWORD kSaveFlags =
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;

TEST_F(ConsoleFileDialogTest, ProposalIsJoinedToTheInitialDirectory) {
  ASSERT_EQ(Answer("photo.jpg", dir_.c_str(), kSaveFlags, false), 1);
  EXPECT_EQ(std::string(buffer_), dir_ + "/photo.jpg");
  const std::string withSlash = dir_ + "/";
  ASSERT_EQ(Answer("photo.jpg", withSlash.c_str(), kSaveFlags, false), 1);
  EXPECT_EQ(std::string(buffer_), dir_ + "/photo.jpg") << "one '/' only";
  const std::string absolute = dir_ + "/x.B64";
  ASSERT_EQ(Answer(absolute, "/elsewhere", OFN_PATHMUSTEXIST, false), 1);
  EXPECT_EQ(std::string(buffer_), absolute);
}

TEST_F(ConsoleFileDialogTest, NoDirectoryToOpenInMeansTheCurrentOne) {
  fs::current_path(dir_);
  // A decoded name without an output directory arrives with the bare name as
  // its initial "directory" too.
  for (const char* initialDir :
       {static_cast<const char*>(nullptr), "", "photo.jpg", "/no/such/dir"}) {
    ASSERT_EQ(Answer("photo.jpg", initialDir, kSaveFlags, false), 1);
    EXPECT_EQ(fs::path(buffer_), fs::current_path() / "photo.jpg")
        << (initialDir ? initialDir : "(null)");
  }
}

TEST_F(ConsoleFileDialogTest, ExistingFileGetsTheFirstFreeNameOrIsReplaced) {
  Touch("photo.jpg");
  Touch("photo-1.jpg");
  ASSERT_EQ(Answer("photo.jpg", dir_.c_str(), kSaveFlags, false), 1);
  EXPECT_EQ(std::string(buffer_), dir_ + "/photo-2.jpg");
  ASSERT_EQ(Answer("photo.jpg", dir_.c_str(), kSaveFlags, true), 1);
  EXPECT_EQ(std::string(buffer_), dir_ + "/photo.jpg");
  // Without the question (the Encode As dialog) the file is replaced.
  ASSERT_EQ(Answer("photo.jpg", dir_.c_str(), OFN_PATHMUSTEXIST, false), 1);
  EXPECT_EQ(std::string(buffer_), dir_ + "/photo.jpg");
}

TEST_F(ConsoleFileDialogTest, FreeNamesPutTheNumberBeforeTheExtension) {
  struct Case {
    const char* name;
    const char* free;
  };
  const Case kCases[] = {
      {"photo.jpg", "photo-1.jpg"}, {"archive.tar.gz", "archive.tar-1.gz"},
      {"notes", "notes-1"},         {".profile", ".profile-1"},
      {"notes.", "notes-1."},
  };
  for (const Case& c : kCases) {
    Touch(c.name);
    char out[kMaxPath];
    const std::string path = dir_ + "/" + c.name;
    ASSERT_EQ(FindFreeName(path.c_str(), out, kMaxPath), 1) << c.name;
    EXPECT_EQ(std::string(out), dir_ + "/" + c.free) << c.name;
  }
}

// Found timing batch mode: the k-th attachment of one name looked at names
// -1 to -k, so 8 000 of them took 31 s. A run now goes on from the number it
// gave out last for that name, still checking that the name is free.
TEST_F(ConsoleFileDialogTest, ARunGoesOnFromTheLastFreeNumberOfEachName) {
  FreeNameMemory memory{};
  char out[kMaxPath];
  auto Free = [&](const std::string& name) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(FindFreeName(path.c_str(), out, kMaxPath, &memory), 1) << name;
    return std::string(out).substr(dir_.size() + 1);
  };
  Touch("a.jpg");
  Touch("b.gif");
  Touch("a-2.jpg");  // there before the run
  EXPECT_EQ(Free("a.jpg"), "a-1.jpg");
  EXPECT_EQ(Free("b.gif"), "b-1.gif");
  Touch("a-1.jpg");
  // Not from 1 again: after the 1 given out, and past the 2 in use.
  EXPECT_EQ(Free("a.jpg"), "a-3.jpg");
  EXPECT_EQ(Free("b.gif"), "b-2.gif") << "each name on its own";
  // A name given out counts as written, even if it is gone since.
  fs::remove(dir_ + "/a-1.jpg");
  EXPECT_EQ(Free("a.jpg"), "a-4.jpg");
  // Without the memory, the first free name as before.
  ASSERT_EQ(FindFreeName((dir_ + "/a.jpg").c_str(), out, kMaxPath), 1);
  EXPECT_EQ(std::string(out), dir_ + "/a-1.jpg");
}

// A listing writes nothing, so the names it answered are taken as in use:
// it answers what a decode of the same run would, where each answer is a
// file by the next dialog.
TEST_F(ConsoleFileDialogTest, AListingTakesItsOwnAnswersAsNamesInUse) {
  FreeNameMemory memory{};
  memory.answersInUse = 1;
  auto Listed = [&](const std::string& name, bool replace = false) {
    CopyText(buffer_, kMaxPath, name.c_str());
    OPENFILENAME dialog{};
    dialog.lpstrFile = buffer_;
    dialog.nMaxFile = kMaxPath;
    dialog.lpstrInitialDir = dir_.c_str();
    dialog.Flags = kSaveFlags;
    EXPECT_EQ(AnswerFileDialog(&dialog, replace, &reason_, &memory), 1);
    return std::string(buffer_).substr(dir_.size() + 1);
  };
  Touch("b.gif");
  EXPECT_EQ(Listed("a.txt"), "a.txt");
  EXPECT_EQ(Listed("a.txt"), "a-1.txt");
  EXPECT_EQ(Listed("a-2.txt"), "a-2.txt");  // its own name, once
  EXPECT_EQ(Listed("a.txt"), "a-3.txt");    // past the -2 answered
  EXPECT_EQ(Listed("a-1.txt"), "a-1-1.txt");
  EXPECT_EQ(Listed("b.gif"), "b-1.gif");  // a file there, as always
  EXPECT_EQ(Listed("a.txt", true), "a.txt") << "--force replaces";
  EXPECT_TRUE(!fs::exists(dir_ + "/a.txt"));
  // A decode's memory: the file on disk decides.
  memory = FreeNameMemory{};
  EXPECT_EQ(Listed("a.txt"), "a.txt");
  EXPECT_EQ(Listed("a.txt"), "a.txt");
}

// More names than slots: each still gets a free name, the ones that lost
// their slot by looking again from 1.
TEST_F(ConsoleFileDialogTest, MoreNamesThanTheMemoryHoldsStillGetFreeNames) {
  FreeNameMemory memory{};
  char out[kMaxPath];
  constexpr int kNames = kFreeNameSlots + 100;
  for (int round = 1; round <= 2; ++round) {
    for (int i = 0; i < kNames; ++i) {
      const std::string name = "n" + std::to_string(i);
      if (round == 1) Touch(name);
      const std::string path = dir_ + "/" + name;
      ASSERT_EQ(FindFreeName(path.c_str(), out, kMaxPath, &memory), 1);
      EXPECT_EQ(std::string(out), path + "-" + std::to_string(round));
      Touch(name + "-" + std::to_string(round));
    }
  }
}

TEST_F(ConsoleFileDialogTest, DanglingLinkIsANameInUse) {
  ASSERT_EQ(symlink("/no/such/target", (dir_ + "/photo.jpg").c_str()), 0);
  ASSERT_EQ(Answer("photo.jpg", dir_.c_str(), kSaveFlags, false), 1);
  EXPECT_EQ(std::string(buffer_), dir_ + "/photo-1.jpg");
}

TEST_F(ConsoleFileDialogTest, UnanswerableDialogsAreCancelled) {
  EXPECT_EQ(Answer("", dir_.c_str(), kSaveFlags, false), 0) << "no proposal";
  EXPECT_EQ(Answer("missing.b64", dir_.c_str(),
                   OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, false),
            0);
  EXPECT_STREQ(reason_, "File Not Found");
  EXPECT_EQ(Answer(dir_ + "/no/such/x.jpg", nullptr, kSaveFlags, false), 0);
  EXPECT_STREQ(reason_, "Directory Not Found");
  const std::string path = dir_ + "/x.jpg";
  // The answer must fit the file buffer whole (NUL included).
  EXPECT_EQ(Answer(path, nullptr, kSaveFlags, false, path.size()), 0);
  EXPECT_STREQ(reason_, "Path Too Long");
  EXPECT_EQ(Answer(path, nullptr, kSaveFlags, false, path.size() + 1), 1);
  Touch("x.jpg");
  // The free name is two characters longer.
  EXPECT_EQ(Answer(path, nullptr, kSaveFlags, false, path.size() + 2), 0);
}

}  // namespace
