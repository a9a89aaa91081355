// Fuzz target: ScanNameLine and SniffContentType on arbitrary lines. Every
// line piece of the input is scanned for a name, then sniffed from the start
// again. Checks that each scan reads exactly one piece and gives a short name
// that is safe as a file name, and that sniffing gives a known kind with its
// extension and never cuts a name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "decode/content_sniff.h"
#include "decode/name_scan.h"
#include "decode/scan_line.h"
#include "fuzz/fuzz_support.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

constexpr size_t kShortNameLength = 12;
constexpr char kOutputBase[] = "in";
// Room for "in" and any extension, and room for "in" alone, so that both
// the appended and the refused extension are tried.
constexpr int kRoomyCapacity = 16;
constexpr int kTightCapacity = 5;

// Where the piece that starts at from ends: after its line end (LF, or CR
// in an input with no LF in its first 64 KiB but a CR), or after 79 bytes,
// whichever comes first.
size_t PieceEnd(const uint8_t* data, size_t size, size_t from) {
  const size_t most = kScanLineCapacity - 1;
  const uint8_t lineEnd = app.crLineEnds == 1 ? '\r' : '\n';
  size_t end = from;
  while (end < size && end - from < most) {
    if (data[end++] == lineEnd) break;
  }
  return end;
}

void CheckScannedName(const char* name) {
  const size_t length = std::strlen(name);
  fuzz::Check(length <= kShortNameLength, "a name longer than 8.3");
  fuzz::Check(app.nameFound == (length > 0 ? 1 : 0),
              "nameFound does not match the name");
  fuzz::Check(std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0,
              "a name that is a folder");
  for (size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    fuzz::Check(byte != '/' && byte != '\\' && byte != '"' && byte >= 0x20 &&
                    byte != 0x7F,
                "a name holding a separator, quote or control byte");
  }
}

void ScanEveryPiece(const uint8_t* data, size_t size) {
  size_t position = 0;
  for (;;) {
    const int16_t countBefore = app.scanLineCount;
    const char* name = ScanNameLine();
    const size_t end = PieceEnd(data, size, position);
    fuzz::Check(StreamTell(&app.decodeInput) == static_cast<int64_t>(end),
                "the scan did not read exactly one piece");
    if (name == nullptr) {
      fuzz::Check(app.nameFound == 0, "no text but nameFound set");
      fuzz::Check(app.scanLineCount == countBefore + 1,
                  "a line without a name did not count");
    } else {
      fuzz::Check(name == app.scanName, "the name is not in app.scanName");
      fuzz::Check(app.scanLineCount == countBefore,
                  "a line with the key counted");
      CheckScannedName(name);
    }
    if (position == size) break;
    position = end;
  }
}

bool IsKindExtension(int kind, const char* extension) {
  struct Row {
    int kind;
    const char* extension;
  };
  static const Row kRows[] = {
      {KindJpeg, ".jpg"}, {KindGif, ".gif"},        {KindBmp, ".bmp"},
      {KindWav, ".wav"},  {KindZip, ".zip"},        {KindMpeg, ".mpg"},
      {KindExe, ".exe"},  {KindPostscript, ".eps"}, {KindTiff, ".tif"},
      {KindWord, ".doc"}, {KindExcel, ".xls"},      {KindPcx, ".pcx"},
      {KindMisc, ".avi"}, {KindMisc, ".mid"},       {KindMisc, ".mov"},
      {KindMisc, ".wri"}, {KindMisc, ".hlp"},
  };
  for (const Row& row : kRows) {
    if (row.kind == kind && std::strcmp(row.extension, extension) == 0) {
      return true;
    }
  }
  return false;
}

void SniffEveryLine(size_t size) {
  for (int call = 0;; ++call) {
    const int64_t before = StreamTell(&app.decodeInput);
    if (before == static_cast<int64_t>(size)) break;
    const int capacity = call % 2 == 0 ? kRoomyCapacity : kTightCapacity;
    char name[kRoomyCapacity];
    std::strcpy(name, kOutputBase);
    app.contentKind = KindNone;
    const int16_t countBefore = app.scanLineCount;
    const char* result = SniffContentType(name, capacity);
    fuzz::Check(app.contentKind >= KindNone && app.contentKind <= KindMisc,
                "a kind outside KindNone..KindMisc");
    fuzz::Check(StreamTell(&app.decodeInput) > before,
                "sniffing did not move on");
    if (app.contentKind == KindNone) {
      fuzz::Check(result == nullptr, "a name without a kind");
      fuzz::Check(app.scanLineCount == countBefore + 1,
                  "an unrecognised line did not count");
      fuzz::Check(std::strcmp(name, kOutputBase) == 0,
                  "an unrecognised line changed the name");
    } else if (result == nullptr) {
      fuzz::Check(std::strcmp(name, kOutputBase) == 0,
                  "a refused extension changed the name");
      fuzz::Check(capacity == kTightCapacity, "an extension refused with room");
    } else {
      fuzz::Check(result == name, "the result is not the name given");
      fuzz::Check(std::strncmp(name, kOutputBase, 2) == 0 &&
                      IsKindExtension(app.contentKind, name + 2),
                  "an extension that does not go with the kind");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchFile("lines.txt");
  fuzz::WriteBytes(input, data, size);
  ResetAppState();
  fuzz::Check(StreamOpen(&app.decodeInput, input.c_str(), "rb") == 1,
              "cannot open the input");
  DetectLineEnds();
  const bool lineFeed = std::memchr(data, '\n', size) != nullptr;
  const bool carriageReturn = std::memchr(data, '\r', size) != nullptr;
  fuzz::Check(app.crLineEnds == (!lineFeed && carriageReturn ? 1 : 0),
              "CR taken for the line end with an LF there, or not without");
  ScanEveryPiece(data, size);
  fuzz::Check(StreamSeek(&app.decodeInput, 0) == 1, "cannot go back");
  app.scanLineCount = 0;
  SniffEveryLine(size);
  StreamClose(&app.decodeInput);
  return 0;
}
