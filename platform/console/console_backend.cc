// The console backend of batch mode.
#include "platform/console/console_backend.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "platform/stop_signals.h"
#include "platform/window_record.h"
#include "util/text.h"

namespace {

// One line per message, whatever the caption holds: control bytes (a line
// break in a file name, a terminal escape) are shown as '?'.
void WriteSafe(std::FILE* out, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    // Going through unsigned char matters where char is signed: a byte such as 0xC3 would be
    // negative there, compare below 0x20 and turn UTF-8 names into question marks.
    const unsigned char byte = static_cast<unsigned char>(*c);
    std::fputc(byte < 0x20 || byte == 0x7F ? '?' : byte, out);
  }
}

// Whether text ends with one of notices (a list ended by nullptr).
bool EndsWithOneOf(const char* text, const char* const* notices) {
  const size_t length = std::strlen(text);
  for (const char* const* n = notices; n != nullptr && *n != nullptr; ++n) {
    const size_t end = std::strlen(*n);
    // The length test comes first so that the pointer never lands before the start of text. Only
    // the very end counts: "No Data to Decode!" does not match the notice "No Data to Decode".
    if (end <= length && std::strcmp(text + length - end, *n) == 0) return true;
  }
  return false;
}

}  // namespace

RECT ConsoleBackend::ClientRect(HWND) {
  return RECT{0, 0, kFixedClientWidth, kFixedClientHeight};
}

void ConsoleBackend::WaitForInput() { PostQuitMessage(0); }

void ConsoleBackend::CreateNativeDialog(HWND dialog) {
  PostMessage(dialog, WM_CLOSE, 0, 0);
}

void ConsoleBackend::EndProgressLine() {
  // Callers need not know whether a line is on screen: with none shown, nothing is written, so no
  // stray escape reaches the output.
  if (progressLineShown == 0) return;
  std::fputs("\r\033[K", errors_);
  std::fflush(errors_);
  progressLineShown = 0;
}

void ConsoleBackend::TitleChanged(HWND window) {
  EndProgressLine();
  CopyText(label_, kProgressLineCapacity, window->title.c_str());
}

void ConsoleBackend::PollInput() {
  if (readProgress == nullptr) return;
  ProgressReading reading{};
  readProgress(&reading);
  if (reading.input == 0) return;
  // A new input number restarts the clock, so the delay runs afresh for each input.
  if (reading.input != progressInput_) {
    progressInput_ = reading.input;
    progressStart_ = reading.nowNanos;
    lastDraw_ = 0;
  }
  const int64_t elapsed = reading.nowNanos - progressStart_;
  if (elapsed < progressDelayNanos) return;
  // The interval applies only while a line is on screen; once a message has cleared it, the next
  // poll may redraw at once. In the test a draw at 1000 ms makes the poll at 1100 ms return here,
  // and the one at 1250 ms draws.
  if (progressLineShown != 0 &&
      reading.nowNanos - lastDraw_ < kProgressIntervalNanos) {
    return;
  }
  lastDraw_ = reading.nowNanos;
  DrawProgressLine(reading);
}

void ConsoleBackend::DrawProgressLine(const ProgressReading& reading) {
  struct winsize size {};
  // Output that is not a terminal, or one reporting zero columns, is treated as 80 wide.
  const int width =
      ioctl(fileno(errors_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0
          ? size.ws_col
          : 80;
  char line[kProgressLineCapacity];
  // The time passed runs from the input's first sighting, so the rate is an average: 1.5 KiB after
  // 1.25 s gives 1.2 KiB/s.
  FormatProgressLine(line, label_, reading, reading.nowNanos - progressStart_,
                     width);
  std::fputs("\r", errors_);
  std::fputs(line, errors_);
  // Erasing after the text removes the tail of a longer earlier line.
  std::fputs("\033[K", errors_);
  std::fflush(errors_);
  progressLineShown = 1;
}

void ConsoleBackend::WriteLine(const char* caption, const char* text) {
  EndProgressLine();
  std::fputs("pelkor: ", errors_);
  WriteSafe(errors_, caption);
  std::fputs(": ", errors_);
  WriteSafe(errors_, text);
  std::fputc('\n', errors_);
  std::fflush(errors_);
  ++messageCount;
}

int ConsoleBackend::ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  if ((type & MB_TYPEMASK) == MB_YESNO) return IDNO;
  if (quiet && EndsWithOneOf(text, notices)) {
    ++messageCount;
    return IDOK;
  }
  WriteLine(caption, text);
  return IDOK;
}

BOOL ConsoleBackend::ShowFileDialog(OPENFILENAME* dialog, bool) {
  const char* reason = "";
  // Copied at each call because listing is a public field that may change after construction.
  freeNames_.answersInUse = listing ? 1 : 0;
  if (AnswerFileDialog(dialog, replaceExisting, &reason, &freeNames_)) {
    return TRUE;
  }
  // A cancel the program would take quietly: say why, so that the run does
  // not report success for a file it never wrote.
  const char* proposal = dialog->lpstrFile != nullptr ? dialog->lpstrFile : "";
  WriteLine(proposal[0] != '\0' ? proposal : "Error", reason);
  return FALSE;
}
