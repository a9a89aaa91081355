// The console backend of batch mode.
#include "platform/console/console_backend.h"

namespace {

// One line per message, whatever the caption holds: control bytes (a line
// break in a file name, a terminal escape) are shown as '?'.
void WriteSafe(std::FILE* out, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    std::fputc(byte < 0x20 || byte == 0x7F ? '?' : byte, out);
  }
}

}  // namespace

RECT ConsoleBackend::ClientRect(HWND) {
  return RECT{0, 0, kFixedClientWidth, kFixedClientHeight};
}

void ConsoleBackend::WaitForInput() { PostQuitMessage(0); }

void ConsoleBackend::CreateNativeDialog(HWND dialog) {
  PostMessage(dialog, WM_CLOSE, 0, 0);
}

void ConsoleBackend::WriteLine(const char* caption, const char* text) {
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
  WriteLine(caption, text);
  return IDOK;
}

BOOL ConsoleBackend::ShowFileDialog(OPENFILENAME* dialog, bool) {
  const char* reason = "";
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
