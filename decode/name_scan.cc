// The attachment-name scan: one line piece in, an 8.3 name out.
#include "decode/name_scan.h"

#include <string_view>

#include "decode/scan_index.h"
#include "decode/scan_line.h"
#include "state/app_state.h"
#include "util/text.h"

namespace {

constexpr std::string_view kNameKey = "name=";
constexpr int kBaseLength = 8;
constexpr int kExtensionLength = 3;
// Blanks are turned into '-' over the 8 characters of a base part and the
// '.' after it; a blank further on (in a longer extension) stays.
constexpr int kBlankWindow = 9;

static_assert(kBaseLength + 1 + kExtensionLength < kScanNameCapacity,
              "a short name and its NUL fit in app.scanName");

// 1 for a byte that ends the value: without this the quote and the line
// break that follow a short name without a '.' would become part of it.
int EndsValue(char c, int quoted) {
  return c == '"' || c == '\r' || c == '\n' || (!quoted && c == ';');
}

// The name comes from the mail, so it must not be able to name another
// directory or an absolute path ('/'), nor carry bytes that garble a listing.
// A backslash goes too: it is a separator to every other system.
char SafeNameChar(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return '-';
  return c;
}

// A part cut at its count inside a UTF-8 character loses the bytes of that
// character it kept: half a character is not valid UTF-8, shows as garbage,
// and a file dialog that works in Unicode cannot give the name back as it
// was proposed. Bytes that are not UTF-8 (Latin-1, say) are kept as they are.
void DropCutCharacter(int partStart) {
  const int end = TextLength(app.scanName, kScanNameCapacity);
  app.scanName[partStart + Utf8WholeLength(app.scanName + partStart,
                                           end - partStart)] = '\0';
}

// Appends line[from..] up to count characters, stopping at '.' when asked,
// at the end of the value and at the end of the piece.
void AppendNamePart(const char* line, int length, int from, int count,
                    int stopAtDot, int quoted) {
  const int partStart = TextLength(app.scanName, kScanNameCapacity);
  for (int i = from; i < length && i < from + count; ++i) {
    if (EndsValue(line[i], quoted) || (stopAtDot && line[i] == '.')) return;
    AppendChar(app.scanName, kScanNameCapacity, SafeNameChar(line[i]));
  }
  const int next = from + count;
  if (next < length && IsUtf8Continuation(line[next])) {
    DropCutCharacter(partStart);
  }
}

}  // namespace

const char* ScanNameLine() {
  app.nameFound = 0;
  app.scanName[0] = '\0';
  // The piece is a NUL-ended text: the key, the name and its '.' are looked
  // for only before its first NUL byte. The index finds the key without
  // reading the piece; it is copied only when it names something.
  const ScanPiece piece = NextScanPiece();
  const int64_t key =
      ScanFind(kMarkNameKey, piece.start,
               piece.textEnd - static_cast<int64_t>(kNameKey.size()) + 1);
  if (key < 0) {
    ++app.scanLineCount;
    return nullptr;
  }

  // name="x", name= "x", name=x and name= x all start at the x.
  int64_t at = key + static_cast<int64_t>(kNameKey.size());
  if (at < piece.textEnd && ScanByte(at) == ' ') ++at;
  const int quoted = at < piece.textEnd && ScanByte(at) == '"';
  if (quoted) ++at;
  // The piece ends where the name would begin (the last line of an input
  // without a final line break, or the end of a piece of 79): an empty text,
  // and the line does not count.
  if (at >= piece.textEnd) return app.scanName;
  // An empty value (name="", or name= and the line break) names nothing:
  // the line counts as one without the key, or a mail of such lines would
  // keep the scan going to its end.
  if (EndsValue(static_cast<char>(ScanByte(at)), quoted)) {
    ++app.scanLineCount;
    return nullptr;
  }

  char line[kScanLineCapacity];
  ScanCopy(piece.start, piece.textEnd, line);
  const int length = static_cast<int>(piece.textEnd - piece.start);
  const int start = static_cast<int>(at - piece.start);
  for (int i = start; i < length && i < start + kBlankWindow; ++i) {
    if (line[i] == ' ') line[i] = '-';
  }
  const std::string_view text(line, static_cast<size_t>(length));

  AppendNamePart(line, length, start, kBaseLength, 1, quoted);
  AppendChar(app.scanName, kScanNameCapacity, '.');
  // The extension follows the first '.' of the whole piece, even one that
  // stands before the key: budget.xls on an application/vnd.ms-excel line
  // gives budget.ms-. That is the established behaviour, kept on purpose.
  const size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    AppendNamePart(line, length, static_cast<int>(dot) + 1, kExtensionLength, 0,
                   quoted);
  }

  // A value such as "." or ".." gives an empty base part and a name that is
  // the output directory or its parent; a '-' then stands for that base part.
  // Any other name, also one beginning with '.', is an ordinary file name.
  const std::string_view name(app.scanName);
  if (name == "." || name == "..") {
    char safe[kScanNameCapacity] = "-";
    AppendText(safe, kScanNameCapacity, app.scanName);
    CopyText(app.scanName, kScanNameCapacity, safe);
  }
  app.nameFound = 1;
  return app.scanName;
}
