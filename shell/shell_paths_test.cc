// Which names are decoded, and the directory part of a path.
#include "shell/shell_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "state/app_state.h"

namespace {

TEST(IsEncodedFileNameTest, ExtensionOfTheLastComponentDecides) {
  struct Case {
    const char* path;
    int encoded;
  };
  const Case kCases[] = {
      {"/mail/letter.txt", 1},
      {"/x.B64", 1},
      {"/a/note.Enc", 1},
      {"/MSG.ASC", 1},
      {"relative.txt", 1},
      {".txt", 1},  // a name that is all extension
      {"/pics/photo.jpg", 0},
      {"/letter.txt.bak", 0},   // only the last extension counts
      {"/mail.txt/letter", 0},  // a directory's extension does not count
      {"/readme", 0},
      {"/mail/letter.tx", 0},       // one letter short
      {"/mail/letter.txtx", 0},     // one letter long
      {"/mail/letter.b64/", 0},     // empty last component
      {"C:\\MAIL\\LETTER.TXT", 1},  // a backslash is an ordinary character
      {"/dir.b64\\name", 0},
      {"", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsEncodedFileName(c.path), c.encoded) << "path: " << c.path;
  }
}

TEST(RememberDirectoryTest, LongestPathsFitTheDirectoryBuffers) {
  // A path of the longest size Linux hands out leaves its whole directory.
  std::string path(kPathCapacity - 1, 'd');
  path[0] = '/';
  path[kPathCapacity - 10] = '/';
  char dir[kPathCapacity] = "/old/";
  RememberDirectory(dir, path.c_str());
  EXPECT_EQ(std::string(dir), path.substr(0, kPathCapacity - 9));
}

}  // namespace
