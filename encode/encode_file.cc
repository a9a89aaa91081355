// The encode session. Every text it builds (title, header lines, proposed
// name) goes through the bounded helpers; a name too long for them refuses
// the session before anything is written.
#include "encode/encode_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "codec/encode_body.h"
#include "codec/progress.h"
#include "encode/content_type.h"
#include "platform/filter_list.h"
#include "platform/windows_api.h"
#include "resources/string_table.h"
#include "state/app_state.h"
#include "util/file_services.h"
#include "util/file_system.h"
#include "util/paths.h"
#include "util/safe_output.h"
#include "util/stream.h"
#include "util/text.h"

namespace {

constexpr char kCantOpenInput[] = "Can't Open Input File";
constexpr char kCantOpenOutput[] = "Can't Open Output File";
constexpr char kCantReadInput[] = "Can't Read Input File";
constexpr char kCantWriteOutput[] = "Can't Write Output File";
constexpr char kErrorCaption[] = "Error";
constexpr char kBusyTitlePrefix[] = "encoding ";
// Title of the "Encode As" save dialog.
constexpr char kEncodeDialogTitle[] = "Encode As";
// Extension of the proposed output name, written in upper case.
constexpr char kEncodedExtension[] = ".B64";

constexpr char kMimeVersionLine[] = "Mime-Version: 1.0";
constexpr char kContentTypePrefix[] = "Content-Type: ";
constexpr char kNameParameter[] = "; name=";
constexpr char kTransferEncodingLine[] = "Content-Transfer-Encoding: Base64";
constexpr char kDispositionPrefix[] =
    "Content-Disposition: attachment; filename=";
constexpr char kQuote = '"';

constexpr int kDispositionLineCapacity =
    static_cast<int>(sizeof kDispositionPrefix) - 1 + kQuotedNameCapacity;

void ShowMessage(const char* text, const char* caption) {
  MessageBox(nullptr, text, caption, MB_OKCANCEL);
}

void SetTitle(const char* title) {
  CopyText(app.windowTitle, kWindowTitleCapacity, title);
  SetWindowText(app.mainWindow, app.windowTitle);
}

void PutLine(const char* line) {
  StreamPutText(&app.encodeOutput, line);
  StreamPutText(&app.encodeOutput, kLineBreak);
}

// Builds the busy title from name as it is, then folds name to lower case and
// builds app.quotedName, app.contentTypeLine and dispositionLine from it.
// Returns 1, or 0 when one of them would not hold the whole name, or when
// the name holds a line break: written into a header line it would end that
// line and start another, so the header could no longer be read back.
int BuildHeaderTexts(char* name, const char* extension, char* title,
                     char* dispositionLine) {
  if (std::strpbrk(name, "\r\n") != nullptr) return 0;
  int fitted = CopyText(title, kWindowTitleCapacity, kBusyTitlePrefix);
  fitted &= AppendText(title, kWindowTitleCapacity, name);
  FoldLowerAscii(name);
  std::memset(app.quotedName, 0, sizeof app.quotedName);
  fitted &= AppendChar(app.quotedName, kQuotedNameCapacity, kQuote);
  fitted &= AppendText(app.quotedName, kQuotedNameCapacity, name);
  fitted &= AppendChar(app.quotedName, kQuotedNameCapacity, kQuote);
  char* line = app.contentTypeLine;
  fitted &= CopyText(line, kContentTypeLineCapacity, kContentTypePrefix);
  fitted &=
      AppendText(line, kContentTypeLineCapacity, FindContentType(extension));
  fitted &= AppendText(line, kContentTypeLineCapacity, kNameParameter);
  fitted &= AppendText(line, kContentTypeLineCapacity, app.quotedName);
  std::memset(dispositionLine, 0, kDispositionLineCapacity);
  fitted &=
      CopyText(dispositionLine, kDispositionLineCapacity, kDispositionPrefix);
  fitted &=
      AppendText(dispositionLine, kDispositionLineCapacity, app.quotedName);
  return fitted;
}

void RestoreIdleTitle() {
  SetTitle(kMainWindowTitle);
  InvalidateRect(app.mainWindow, nullptr, TRUE);
}

// What a session that stops before its body shows: text with caption, or
// nothing when text is nullptr.
struct Refusal {
  const char* text = nullptr;
  const char* caption = nullptr;
};

// The texts of one encode, built from the input's name before the dialog.
struct EncodeTexts {
  char title[kWindowTitleCapacity];                // "encoding NAME"
  char dispositionLine[kDispositionLineCapacity];  // Content-Disposition
  char outputPath[kPathCapacity];  // proposed NAME.B64, then the one chosen
};

// The open descriptors an encode reads and writes instead of files, and the
// output's caption.
struct EncodeEnds {
  int inputFd;
  int outputFd;
  const char* outputName;
};

// Opens the input named by path into app.encodeInput; inputPath (kPathCapacity
// bytes) gets its copy and *size the size of the file it names, looked up
// before the open. Returns 1, or 0 after the message, nothing open.
int OpenEncodeInput(const char* path, char* inputPath, int64_t* size) {
  if (path == nullptr || path[0] == '\0') {
    ShowMessage(kCantOpenInput, kErrorCaption);
    return 0;
  }
  if (!CopyText(inputPath, kPathCapacity, path)) {
    ShowMessage(kCantOpenInput, path);
    return 0;
  }
  *size = FileSizeByName(inputPath);
  if (!StreamOpen(&app.encodeInput, inputPath, "rb")) {
    ShowMessage(kCantOpenInput, inputPath);
    return 0;
  }
  return 1;
}

// Proposes the output: the header texts and the output name from the
// input's name, and the dialog's folder. Returns 1, or 0 with the refusal.
int ProposeEncodeOutput(const char* inputPath, EncodeTexts* texts,
                        Refusal* refusal) {
  *refusal = Refusal{kCantOpenInput, inputPath};
  // /dev/zero or /dev/urandom would be encoded until the disk is full.
  if (StreamIsDevice(&app.encodeInput)) return 0;
  char dir[kPathCapacity];
  char base[kPathCapacity];
  char extension[kPathCapacity];
  char name[kPathCapacity];
  // Every part of a path that fitted kPathCapacity fits it too.
  SplitPath(inputPath, dir, kPathCapacity, base, kPathCapacity, extension,
            kPathCapacity);
  CopyText(name, kPathCapacity, base);
  AppendText(name, kPathCapacity, extension);
  if (!BuildHeaderTexts(name, extension, texts->title,
                        texts->dispositionLine) ||
      !CopyText(texts->outputPath, kPathCapacity, base) ||
      !AppendText(texts->outputPath, kPathCapacity, kEncodedExtension)) {
    return 0;
  }
  // Remembered in memory only: later dialogs open here, while the flag still
  // says the setting is empty.
  if (app.encodeOutputDir[0] == '\0') {
    GetCurrentDir(app.encodeOutputDir, kPathCapacity);
  }
  return 1;
}

// Asks for the output in the "Encode As" dialog, proposing outputPath
// (kPathCapacity bytes), which becomes the path chosen, and opens it into
// app.encodeOutput. Returns 1, or 0 with the refusal (none for a cancel).
int AskAndOpenEncodeOutput(const char* inputPath, char* outputPath,
                           Refusal* refusal) {
  *refusal = Refusal{};
  char filter[kFilterCapacity];
  if (!LoadFilterList(app.instance, IDS_ENCODED_FILTER, filter,
                      kFilterCapacity)) {
    return 0;
  }
  char fileTitle[kPathCapacity] = {};
  OPENFILENAME dialog;
  std::memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = app.mainWindow;
  dialog.lpstrFilter = filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = outputPath;
  dialog.nMaxFile = kPathCapacity;
  dialog.lpstrFileTitle = fileTitle;
  dialog.nMaxFileTitle = kPathCapacity;
  dialog.lpstrInitialDir = app.encodeOutputDir;
  dialog.lpstrTitle = kEncodeDialogTitle;
  // No overwrite prompt: a chosen existing file is replaced. No default
  // extension: a name typed without one stays so.
  dialog.Flags = OFN_PATHMUSTEXIST;
  if (!GetSaveFileName(&dialog)) return 0;
  if (outputPath[0] == '\0') {
    *refusal = Refusal{kCantOpenOutput, kErrorCaption};
    return 0;
  }
  // The "Encode As" dialog replaces a chosen file without asking, whatever
  // is at the name by the end. A link there is followed only when a user
  // chose it in the dialog and it is theirs.
  SafeOutputRules rules{};
  rules.followOwnLink = app.batchMode == 0;
  rules.keepNewName = 0;
  // Never the input itself, which would be replaced by its own encoding.
  rules.input = inputPath;
  if (!SafeOutputOpen(&app.encodeOutputTarget, &app.encodeOutput, outputPath,
                      rules)) {
    *refusal = Refusal{kCantOpenOutput, outputPath};
    return 0;
  }
  return 1;
}

// Takes a new descriptor of ends.outputFd as the output, named
// ends.outputName (copied into outputPath, kPathCapacity bytes). Returns 1,
// or 0 with the refusal.
int OpenEncodeOutputDescriptor(const EncodeEnds& ends, char* outputPath,
                               Refusal* refusal) {
  CopyText(outputPath, kPathCapacity, ends.outputName);
  if (!SafeOutputOpenDescriptor(&app.encodeOutputTarget, &app.encodeOutput,
                                ends.outputFd, outputPath)) {
    *refusal = Refusal{kCantOpenOutput, outputPath};
    return 0;
  }
  return 1;
}

// Runs the body: the title, the four header lines, the empty line and the
// Base64 text of the whole input.
void WriteEncodedFile(const EncodeTexts& texts, int64_t size) {
  app.progressCount = 0;
  app.sessionDone = 0;
  // A size of -1 (not found by name) gives a step of 0: no progress steps.
  app.progressStep = ProgressStepForSize(size);
  SetTitle(texts.title);
  UpdateWindow(app.mainWindow);

  PutLine(kMimeVersionLine);
  PutLine(app.contentTypeLine);
  PutLine(kTransferEncodingLine);
  PutLine(texts.dispositionLine);
  StreamPutText(&app.encodeOutput, kLineBreak);
  EncodeBody();
}

// Finishes: closes the input and gives the output its name; a stop or a
// failed read discards the output, and a failed read, write, close or
// naming leaves whatever was at the name as it was (the latter two with
// their message). Returns 1 when the file was encoded.
int16_t FinishEncode(const char* inputPath, const char* outputPath) {
  const int inputOk = StreamClose(&app.encodeInput);
  if (app.stopRequested != 0 || !inputOk) {
    SafeOutputDiscard(&app.encodeOutputTarget, &app.encodeOutput);
    if (app.stopRequested != 0) return 0;
    ShowMessage(kCantReadInput, inputPath);
    RestoreIdleTitle();
    return 0;
  }
  if (SafeOutputCommit(&app.encodeOutputTarget, &app.encodeOutput) !=
      kOutputCommitted) {
    ShowMessage(kCantWriteOutput, outputPath);
    RestoreIdleTitle();
    return 0;
  }
  RestoreIdleTitle();
  return 1;
}

// Takes a new descriptor of ends.inputFd into app.encodeInput, named name
// (copied into inputPath); *size is what is left of a file from where it
// stands, -1 for a pipe or a terminal. Returns 1, or 0 after the message.
int OpenEncodeDescriptor(const EncodeEnds& ends, const char* name,
                         char* inputPath, int64_t* size) {
  if (name == nullptr || !CopyText(inputPath, kPathCapacity, name)) {
    ShowMessage(kCantOpenInput, kErrorCaption);
    return 0;
  }
  int fd;
  do {
    fd = Files().duplicate(ends.inputFd);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    ShowMessage(kCantOpenInput, inputPath);
    return 0;
  }
  StreamOpenDescriptor(&app.encodeInput, fd, "rb");
  struct stat info;
  *size = -1;
  if (!app.encodeInput.unseekable && Files().fstat(fd, &info) == 0 &&
      S_ISREG(info.st_mode)) {
    *size = info.st_size - StreamTell(&app.encodeInput);
  }
  return 1;
}

// The session on a file (ends nullptr) or on open descriptors.
int16_t RunEncodeSession(const char* path, const EncodeEnds* ends) {
  app.progressPos = 0;
  char inputPath[kPathCapacity];
  int64_t size = -1;
  if (ends != nullptr ? !OpenEncodeDescriptor(*ends, path, inputPath, &size)
                      : !OpenEncodeInput(path, inputPath, &size)) {
    return 0;
  }
  EncodeTexts texts;
  Refusal refusal;
  if (!ProposeEncodeOutput(inputPath, &texts, &refusal) ||
      (ends == nullptr
           ? !AskAndOpenEncodeOutput(inputPath, texts.outputPath, &refusal)
           : !OpenEncodeOutputDescriptor(*ends, texts.outputPath, &refusal))) {
    // The one way out before the body: the input closed, then the message.
    StreamClose(&app.encodeInput);
    if (refusal.text != nullptr) ShowMessage(refusal.text, refusal.caption);
    return 0;
  }
  WriteEncodedFile(texts, size);
  return FinishEncode(inputPath, texts.outputPath);
}

// The session, unless one runs already: the session's streams,
// accumulator and counters exist once.
int16_t RunWhenIdle(const char* path, const EncodeEnds* ends) {
  if (app.encodeBusy != 0 || app.decodeBusy != 0) return 0;
  app.encodeBusy = 1;
  const int16_t result = RunEncodeSession(path, ends);
  app.encodeBusy = 0;
  return result;
}

}  // namespace

int16_t EncodeFile(const char* path) { return RunWhenIdle(path, nullptr); }

int16_t EncodeDescriptors(int inputFd, int outputFd, const char* name,
                          const char* outputName) {
  const EncodeEnds ends{inputFd, outputFd, outputName};
  return RunWhenIdle(name, &ends);
}
