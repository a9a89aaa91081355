// The console backend's lines on standard error and its count of them.
#include "platform/console/console_backend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/stop_signals.h"
#include "platform/window_record.h"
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

// --quiet leaves out the notices only; every message still counts, so the
// exit status stays.
TEST(ConsoleBackendTest, QuietLeavesOutNoticesButNotErrors) {
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  ConsoleBackend console(errors);
  const char* const notices[] = {"No Data to Decode", nullptr};
  console.notices = notices;
  console.quiet = true;
  console.ShowMessageBox("No Data to Decode", "a.txt", MB_OKCANCEL);
  console.ShowMessageBox("Unable to Open Input File", "b.txt", MB_OKCANCEL);
  console.ShowMessageBox("No Data to Decode!", "c.txt", MB_OKCANCEL);
  EXPECT_EQ(console.messageCount, 3);
  EXPECT_EQ(Written(errors),
            "pelkor: b.txt: Unable to Open Input File\n"
            "pelkor: c.txt: No Data to Decode!\n");
  std::fclose(errors);
}

ProgressReading progressNow{};
void ReadTestProgress(ProgressReading* reading) { *reading = progressNow; }

// The line comes a second into an input, then at most four times a second,
// and is cleared when the title changes and before a message line.
TEST(ConsoleBackendTest, ProgressLineComesLateAndIsClearedBeforeMessages) {
  std::FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  progressLineShown = 0;
  ConsoleBackend console(errors);
  console.readProgress = ReadTestProgress;
  HWND__ window;
  window.title = "decoding a.eml";
  console.TitleChanged(&window);
  constexpr int64_t kMs = 1'000'000;
  const int64_t start = 5000 * kMs;
  auto pumpAt = [&](int64_t ms, int64_t done) {
    progressNow = ProgressReading{7, done, 2048, start + ms * kMs};
    console.PollInput();
  };
  pumpAt(0, 0);
  pumpAt(999, 512);
  EXPECT_EQ(Written(errors), "") << "not before a second";
  pumpAt(1000, 1024);
  pumpAt(1100, 1100);  // too soon after the last
  pumpAt(1250, 1536);
  console.ShowMessageBox("Unable to Write Output File", "a.bin", MB_OKCANCEL);
  pumpAt(1600, 2048);
  console.TitleChanged(&window);
  console.EndProgressLine();  // nothing left to clear
  EXPECT_EQ(Written(errors),
            "\rdecoding a.eml  50%  1.0 KiB of 2.0 KiB  1.0 KiB/s\033[K"
            "\rdecoding a.eml  75%  1.5 KiB of 2.0 KiB  1.2 KiB/s\033[K"
            "\r\033[Kpelkor: a.bin: Unable to Write Output File\n"
            "\rdecoding a.eml  100%  2.0 KiB of 2.0 KiB  1.2 KiB/s\033[K"
            "\r\033[K");
  // Another input starts its second again; none (0) draws nothing.
  progressNow = ProgressReading{8, 1, 0, start + 2000 * kMs};
  console.PollInput();
  progressNow.input = 0;
  console.PollInput();
  EXPECT_EQ(progressLineShown, 0);
  std::fclose(errors);
}

TEST(ConsoleBackendTest, ProgressLineFitsTheTerminal) {
  struct Case {
    const char* label;
    int64_t total;
    int width;
    const char* line;
  };
  const Case kCases[] = {
      {"encoding stdin", 0, 80, "encoding stdin  3.0 MiB  1.5 MiB/s"},
      {"decoding big.eml", 6 << 20, 80,
       "decoding big.eml  50%  3.0 MiB of 6.0 MiB  1.5 MiB/s"},
      // Cut to one column less than the width, at a character's start.
      {"decoding \xC3\xBC\xC3\xBC\xC3\xBC.eml", 0, 31,
       "decoding \xC3\xBC  3.0 MiB  1.5 MiB/s"},
      {"a\nb", 0, 80, "a?b  3.0 MiB  1.5 MiB/s"},
      {"decoding x", 0, 10, "  3.0 MiB  1.5 MiB/s"},
  };
  for (const Case& c : kCases) {
    char line[kProgressLineCapacity];
    const ProgressReading reading{1, 3 << 20, c.total, 0};
    FormatProgressLine(line, c.label, reading, 2'000'000'000, c.width);
    EXPECT_STREQ(line, c.line) << c.label;
  }
}

}  // namespace
