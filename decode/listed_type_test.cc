// The types a listing gives by a name's extension: the sniffed kinds' own,
// then the system's table for the short extensions of names from header
// lines, with the near misses (a folder's dot, a leading dot, an extension
// too long for the default mode's names).
#include "decode/listed_type.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "util/types_table.h"

namespace {

TEST(ListedTypeTest, KindsThenTheSystemsTableThenUnknown) {
  struct Case {
    const char* path;
    const char* type;
    bool fromTable;  // needs the system's table
  };
  const Case kCases[] = {
      {"/out/inbox.jpg", "image/jpeg", false},
      {"/out/PHOTO.JPG", "image/jpeg", false},
      {"song.mid", "audio/midi", false},  // the table says audio/sp-midi
      {"/out/inbox.avi", "video/x-msvideo", false},
      {"/out/blueball.png", "image/png", true},
      {"/out/notes.TXT", "text/plain", true},
      {"/out/report.pdf", "application/pdf", true},
      {"/out/page.htm", "text/html", true},
      {"/out/page.html", "application/octet-stream", false},  // 4 letters
      {"/out/noext", "application/octet-stream", false},
      {"/out.d/noext", "application/octet-stream", false},
      {"/out/.profile", "application/octet-stream", false},
      {"/out/name.", "application/octet-stream", false},
      {"/out/a.c+", "application/octet-stream", false},
      {"/out/a.zzq", "application/octet-stream", false},
  };
  const bool table = access(kSystemTypesTable, R_OK) == 0;
  for (const Case& c : kCases) {
    if (c.fromTable && !table) continue;
    EXPECT_EQ(std::string(ListedTypeOfName(c.path)), c.type) << c.path;
  }
}

}  // namespace
