// Content sniffing over the Base64 signatures of known file formats.
#include "decode/content_sniff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "decode/scan_index.h"
#include "decode/scan_line.h"
#include "state/app_state.h"
#include "util/stream.h"
#include "util/text.h"

namespace {

// How a signature gives its type: directly, or by looking at the lines after
// it.
enum SignatureRule : int16_t { kFixedType, kRiffLookAhead, kOfficeLookAhead };

struct Signature {
  std::string_view prefix;  // Base64 of the format's opening bytes
  SignatureRule rule;
  ContentKind kind;       // for kFixedType
  const char* extension;  // for kFixedType
};

// Tried in this order, the first match decides. A prefix's last character may
// fix only part of a byte: "Qk" (42 4D, BM) also takes 42 40..4F, and "TV"
// (4D 5A, MZ) takes 4D 50..5F. That is why the MIDI prefix "TVRoZ" (MThd)
// must come before the executable's "TV".
constexpr Signature kSignatures[] = {
    {"/9j/", kFixedType, KindJpeg, ".jpg"},          // FF D8 FF
    {"R0lGODdh", kFixedType, KindGif, ".gif"},       // GIF87a
    {"Qk", kFixedType, KindBmp, ".bmp"},             // BM
    {"UklGR", kRiffLookAhead, KindNone, nullptr},    // RIFF: WAV or AVI
    {"UEsDB", kFixedType, KindZip, ".zip"},          // PK 03 04
    {"AAABsx", kFixedType, KindMpeg, ".mpg"},        // 00 00 01 B3
    {"TVRoZ", kFixedType, KindMisc, ".mid"},         // MThd
    {"TV", kFixedType, KindExe, ".exe"},             // MZ
    {"JSFQUy", kFixedType, KindPostscript, ".eps"},  // %!PS
    {"SUkqAAg", kFixedType, KindTiff, ".tif"},       // II 2A 00 08
    // D0 CF 11 E0 A1 B1 1A: a compound document, DOC or XLS.
    {"0M8R4KGxGu", kOfficeLookAhead, KindNone, nullptr},
    {"CgUBCAAAA", kFixedType, KindPcx, ".pcx"},  // 0A 05 01 08 00 00
    {"AA3Q", kFixedType, KindMisc, ".mov"},      // 00 0D D0
    {"Mb4AAAC", kFixedType, KindMisc, ".wri"},   // 31 BE 00 00 00
    {"P18DA", kFixedType, KindMisc, ".hlp"},     // 3F 5F 03 00
};

// Base64 text that marks an AVI video when it stands in the line after a
// RIFF signature; any other RIFF file is taken for a wave sound.
constexpr std::string_view kAviMark = "AAACAAAAAF";
// Lines looked at after a compound-document signature.
constexpr int kOfficeLookAheadLines = 8;

// 1 when "/c" or "/9S" (kMarkWordMark) stands wholly in the piece before its
// first NUL byte: in one of the lines after a compound-document signature,
// it marks a word-processor document; without them it is a spreadsheet.
int HasWordMark(const ScanPiece& piece) {
  for (int64_t from = piece.start;;) {
    const int64_t mark = ScanFind(kMarkWordMark, from, piece.textEnd - 1);
    if (mark < 0) return 0;
    const int64_t length = ScanByte(mark + 1) == 'c' ? 2 : 3;
    if (mark + length <= piece.textEnd) return 1;
    from = mark + 1;
  }
}

// The longest prefix.
constexpr int kLongestPrefix = 10;

// The first signature the piece begins with. A piece shorter than a prefix
// does not match it; a NUL byte in it matches no prefix. Only the bytes a
// prefix can cover are read.
const Signature* FindSignature(const ScanPiece& piece) {
  const int length = static_cast<int>(
      std::min<int64_t>(piece.end - piece.start, kLongestPrefix));
  char head[kLongestPrefix + 1];
  ScanCopy(piece.start, piece.start + length, head);
  for (const Signature& signature : kSignatures) {
    const int size = static_cast<int>(signature.prefix.size());
    if (length >= size && std::memcmp(head, signature.prefix.data(), size) == 0)
      return &signature;
  }
  return nullptr;
}

const char* LookAheadExtension(int kind) {
  switch (kind) {
    case KindWav:
      return ".wav";
    case KindMisc:
      return ".avi";
    case KindWord:
      return ".doc";
    case KindExcel:
      return ".xls";
    default:
      return nullptr;
  }
}

// Reads the line after a RIFF signature: returns KindMisc (an AVI video) when
// "AAACAAAAAF" occurs anywhere in it, KindWav (a wave sound) otherwise, and
// KindNone at the end of the input.
int SniffRiffType() {
  const ScanPiece piece = NextScanPiece();
  if (piece.end == piece.start) return KindNone;
  return PieceHolds(piece, kMarkAviMark, static_cast<int>(kAviMark.size()))
             ? KindMisc
             : KindWav;
}

// Reads up to 8 lines after a compound-document signature: returns KindWord
// when "/c" or "/9S" occurs anywhere in one of them, KindExcel when none does
// (also when the input ends after the first), and KindNone when the input is
// at its end at the first line. Never seeks.
int SniffOfficeType() {
  for (int read = 0; read < kOfficeLookAheadLines; ++read) {
    const ScanPiece piece = NextScanPiece();
    if (piece.end == piece.start) return read == 0 ? KindNone : KindExcel;
    if (HasWordMark(piece)) return KindWord;
  }
  return KindExcel;
}

}  // namespace

char* SniffContentType(char* outputName, int capacity) {
  app.contentKind = KindNone;
  const ScanPiece piece = NextScanPiece();
  const Signature* signature =
      piece.end > piece.start ? FindSignature(piece) : nullptr;

  int kind = KindNone;
  const char* extension = nullptr;
  if (signature != nullptr && signature->rule == kFixedType) {
    kind = signature->kind;
    extension = signature->extension;
  } else if (signature != nullptr && signature->rule == kRiffLookAhead) {
    kind = SniffRiffType();
    extension = LookAheadExtension(kind);
  } else if (signature != nullptr && signature->rule == kOfficeLookAhead) {
    const int64_t afterSignature = StreamTell(&app.decodeInput);
    kind = SniffOfficeType();
    extension = LookAheadExtension(kind);
    if (kind != KindNone) StreamSeek(&app.decodeInput, afterSignature);
  }

  if (kind == KindNone) {
    ++app.scanLineCount;
    return nullptr;
  }
  app.contentKind = static_cast<ContentKind>(kind);
  // Checked first: AppendText would leave a cut extension behind.
  const int used = TextLength(outputName, capacity);
  if (used + static_cast<int>(std::strlen(extension)) >= capacity)
    return nullptr;
  AppendText(outputName, capacity, extension);
  return outputName;
}
