// The console backend's lines on standard error and its count of them.
#include "platform/console/console_backend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "util/text.h"

namespace {

std::string Written(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    text.push_back(static_cast<char>(c));
  }
  return text;
}

TEST(ConsoleBackendTest, EveryMessageBoxIsOneCountedLine) {
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  ConsoleBackend console(errors);
  EXPECT_EQ(console.ShowMessageBox("No Data to Decode", "/mail/empty.txt",
                                   MB_OKCANCEL),
            IDOK);
  // A line break or an escape in a name must not start a line of its own.
  console.ShowMessageBox("Can't Open Input File", "/a\nb\x1b[2J.jpg",
                         MB_OKCANCEL);
  EXPECT_EQ(console.messageCount, 2);
  EXPECT_EQ(Written(errors),
            "pelkor: /mail/empty.txt: No Data to Decode\n"
            "pelkor: /a?b?[2J.jpg: Can't Open Input File\n");
  std::fclose(errors);
}

// Batch mode does what it was told and no more: a question is answered No,
// with no line and no failure counted.
TEST(ConsoleBackendTest, QuestionIsAnsweredNoWithoutALine) {
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  ConsoleBackend console(errors);
  EXPECT_EQ(console.ShowMessageBox("Read them now?", "/mail/a.eml", MB_YESNO),
            IDNO);
  EXPECT_EQ(console.messageCount, 0);
  EXPECT_EQ(Written(errors), "");
  std::fclose(errors);
}

TEST(ConsoleBackendTest, FileDialogItCannotAnswerIsReportedAndCancelled) {
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  ConsoleBackend console(errors);
  char file[kMaxPath] = "/no/such/dir/photo.jpg";
  OPENFILENAME dialog{};
  dialog.lpstrFile = file;
  dialog.nMaxFile = kMaxPath;
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  EXPECT_EQ(console.ShowFileDialog(&dialog, true), FALSE);
  EXPECT_EQ(console.messageCount, 1);
  EXPECT_EQ(Written(errors),
            "pelkor: /no/such/dir/photo.jpg: Directory Not Found\n");
  std::fclose(errors);
}

}  // namespace
