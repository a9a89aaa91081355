// The lines of a private settings (INI) file: bounded reading and syntax.
#include "platform/profile/profile_line.h"

#include <sys/stat.h>

#include <cstring>

#include "util/file_system.h"
#include "util/text.h"

namespace {

// CR counts as a blank too, so that a stray CR (a file cut after its last
// CR) never ends up in a name or a value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

TextSpan Trim(const char* start, int length) {
  while (length > 0 && IsBlank(*start)) {
    ++start;
    --length;
  }
  while (length > 0 && IsBlank(start[length - 1])) --length;
  return TextSpan{start, length};
}

const char* FindByte(const char* start, int length, char c) {
  return static_cast<const char*>(
      std::memchr(start, c, static_cast<size_t>(length)));
}

// 1 when a piece of length bytes read by StreamReadLine ends its line: the
// buffer was not filled, or the piece ends with the line feed.
int PieceEndsLine(const char* piece, int length) {
  return length < kProfileLineCapacity - 1 || piece[length - 1] == '\n';
}

// Parses one line of length bytes, its line end included. complete 0 means
// the line went on past these bytes (overlong).
void ParseProfileLine(const char* line, int length, int complete,
                      ProfileLine* parsed) {
  *parsed = ProfileLine{ProfileOther, {line, 0}, {line, 0}, 0, 0};
  if (!complete) {
    // Keys after an overlong header must not count as keys of the section
    // before it, so it is a section, though one that nothing matches.
    const TextSpan start = Trim(line, length);
    if (start.length > 0 && start.start[0] == '[') {
      parsed->kind = ProfileSection;
      parsed->name = TextSpan{nullptr, 0};
    }
    return;
  }
  int bodyLength = length;
  if (bodyLength > 0 && line[bodyLength - 1] == '\n') {
    --bodyLength;
    parsed->endLength = 1;
    if (bodyLength > 0 && line[bodyLength - 1] == '\r') {
      --bodyLength;
      parsed->endLength = 2;
    }
  }
  const TextSpan body = Trim(line, bodyLength);
  if (body.length == 0) {
    parsed->kind = ProfileBlank;
    return;
  }
  if (body.start[0] == ';') {
    parsed->kind = ProfileComment;
    return;
  }
  if (body.start[0] == '[') {
    const char* close = FindByte(body.start + 1, body.length - 1, ']');
    if (close == nullptr) return;
    parsed->kind = ProfileSection;
    parsed->name =
        Trim(body.start + 1, static_cast<int>(close - body.start) - 1);
    return;
  }
  const char* equals = FindByte(body.start, body.length, '=');
  if (equals == nullptr) return;
  const TextSpan key = Trim(body.start, static_cast<int>(equals - body.start));
  if (key.length == 0) return;
  const char* bodyEnd = body.start + body.length;
  const char* valueStart = equals + 1;
  while (valueStart < bodyEnd && IsBlank(*valueStart)) ++valueStart;
  TextSpan value{valueStart, static_cast<int>(bodyEnd - valueStart)};
  if (value.length >= 2 && value.start[0] == '"' &&
      value.start[value.length - 1] == '"') {
    value = TextSpan{value.start + 1, value.length - 2};
  }
  parsed->kind = ProfileKey;
  parsed->name = key;
  parsed->value = value;
  parsed->valueOffset = static_cast<int>(valueStart - line);
}

}  // namespace

int OpenSettingsFile(Stream* stream, const char* path) {
  if (!StreamOpen(stream, path, "rb")) return 0;
  struct stat info;
  if (Files().fstat(stream->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    StreamClose(stream);
    return 0;
  }
  return 1;
}

int ReadProfileLine(Stream* stream, char* line, int* length,
                    ProfileLine* parsed) {
  *length = StreamReadLine(stream, line, kProfileLineCapacity);
  if (*length == 0) return 0;
  ParseProfileLine(line, *length, PieceEndsLine(line, *length), parsed);
  return 1;
}

int PassRestOfLine(Stream* stream, char* line, int length, Stream* copyTo) {
  while (!PieceEndsLine(line, length)) {
    const int more = StreamReadLine(stream, line, kProfileLineCapacity);
    if (more == 0) return 0;
    length = more;
    if (copyTo != nullptr) StreamPutBytes(copyTo, line, length);
  }
  return line[length - 1] == '\n';
}

TextSpan TrimmedName(const char* name) {
  return Trim(name, static_cast<int>(std::strlen(name)));
}

int SpanMatchesName(TextSpan span, const char* name) {
  if (span.start == nullptr) return 0;
  const TextSpan wanted = TrimmedName(name);
  const TextSpan found = Trim(span.start, span.length);
  if (wanted.length != found.length) return 0;
  for (int i = 0; i < found.length; ++i) {
    if (LowerAscii(found.start[i]) != LowerAscii(wanted.start[i])) return 0;
  }
  return 1;
}

int ValueNeedsQuotes(const char* value) {
  const size_t length = std::strlen(value);
  if (length == 0) return 0;
  if (IsBlank(value[0]) || IsBlank(value[length - 1])) return 1;
  return length >= 2 && value[0] == '"' && value[length - 1] == '"';
}
