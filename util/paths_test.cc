// The parts of a path: the directory part and the folder.
#include "util/paths.h"

#include <gtest/gtest.h>

#include "util/text.h"

namespace {

// Checks DirectoryOfPath and FolderOfPath on their return value and on the text they leave. Tables
// of paths run with a buffer of full size. Small buffers then try the sizes around an exact fit,
// where the terminator decides.
constexpr int kPathCapacity = kMaxPath;

TEST(DirectoryOfPathTest, UpToAndIncludingTheLastSlash) {
  struct Case {
    const char* path;
    const char* dir;
  };
  const Case kCases[] = {
      {"/x.b64", "/"},          {"/a/b/note.txt", "/a/b/"},
      {"/a/b/", "/a/b/"},       {"note.txt", ""},
      {"sub/note.txt", "sub/"}, {"C:\\MAIL\\LETTER.TXT", ""},  // no '/' at all
  };
  for (const Case& c : kCases) {
    // Starts as "junk" so that an expected empty result must have been written by the call.
    char dir[kPathCapacity] = "junk";
    EXPECT_EQ(DirectoryOfPath(c.path, dir, kPathCapacity), 1) << c.path;
    EXPECT_STREQ(dir, c.dir) << "path: " << c.path;
  }
}

TEST(DirectoryOfPathTest, TooSmallABufferGivesNothingRatherThanACut) {
  char dir[6] = "junk";
  EXPECT_EQ(DirectoryOfPath("/a/b/c/d.txt", dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "");
  // "/ab/c/" is 6 characters and needs 7 bytes with its terminator; "/a/b/" below needs exactly
  // the 6 there are.
  EXPECT_EQ(DirectoryOfPath("/ab/c/d.txt", dir, sizeof dir), 0);  // one over
  EXPECT_EQ(DirectoryOfPath("/a/b/d.txt", dir, sizeof dir), 1);
  EXPECT_STREQ(dir, "/a/b/");
}

TEST(FolderOfPathTest, TheFolderWithoutItsSlash) {
  struct Case {
    const char* path;
    const char* folder;
  };
  const Case kCases[] = {
      {"/home/u/.config/pelkor/pelkor.ini", "/home/u/.config/pelkor"},
      {"/pelkor.ini", "/"},
      {"pelkor.ini", "."},
      {"conf/pelkor.ini", "conf"},
      {"/a/b/", "/a/b"},
      {"C:\\MAIL\\LETTER.TXT", "."},  // no '/' at all
  };
  for (const Case& c : kCases) {
    char folder[kPathCapacity] = "junk";
    EXPECT_EQ(FolderOfPath(c.path, folder, kPathCapacity), 1) << c.path;
    EXPECT_STREQ(folder, c.folder) << "path: " << c.path;
  }
  // Too small a buffer gives nothing rather than a cut folder.
  char small[5] = "junk";
  // "/abcd" needs 6 bytes and small has 5; "/abc" below fills it exactly, terminator included.
  EXPECT_EQ(FolderOfPath("/abcd/e", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(FolderOfPath("/abc/e", small, sizeof small), 1);
  EXPECT_STREQ(small, "/abc");
}

}  // namespace
