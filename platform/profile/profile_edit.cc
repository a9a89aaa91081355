// One change to a private settings (INI) file, made while it is copied.
#include "platform/profile/profile_edit.h"

#include <cstring>

#include "platform/profile/profile_line.h"
#include "util/text.h"

namespace {

int HoldsLineBreak(const char* text) {
  return std::strpbrk(text, "\r\n") != nullptr;
}

// The length of "key=value" as a new or replaced line writes it, quotes
// included, after prefixLength bytes of key.
int KeyLineLength(int prefixLength, const char* value) {
  // The sum is made in size_t and capped at the capacity, so a huge value cannot overflow int and
  // still fails FitsOneLine. A prefix of 3 with the value " x" gives 3 + 2 + 2 = 7.
  const size_t quotes = ValueNeedsQuotes(value) ? 2 : 0;
  const size_t length =
      static_cast<size_t>(prefixLength) + std::strlen(value) + quotes;
  return length > static_cast<size_t>(kProfileLineCapacity)
             ? kProfileLineCapacity
             : static_cast<int>(length);
}

// 1 when a line of length bytes and a CR LF can be read back whole.
int FitsOneLine(int length) { return length + 2 < kProfileLineCapacity; }

// Asks ValueNeedsQuotes just as KeyLineLength does, so the length checked earlier is the length
// written.
void PutValue(Stream* out, const char* value) {
  const int quoted = ValueNeedsQuotes(value);
  if (quoted) StreamPutByte(out, '"');
  StreamPutText(out, value);
  if (quoted) StreamPutByte(out, '"');
}

void PutNewKeyLine(Stream* out, const ProfileEdit& edit, const char* end) {
  const TextSpan key = TrimmedName(edit.key);
  StreamPutBytes(out, key.start, key.length);
  StreamPutByte(out, '=');
  PutValue(out, edit.value);
  StreamPutText(out, end);
}

}  // namespace

int ProfileEditIsWritable(const ProfileEdit& edit) {
  const char* section = edit.section;
  // The added 2 counts the brackets around the name.
  if (section == nullptr || TrimmedName(section).length == 0 ||
      HoldsLineBreak(section) || std::strchr(section, ']') != nullptr ||
      !FitsOneLine(static_cast<int>(std::strlen(section)) + 2)) {
    return 0;
  }
  if (edit.key == nullptr) return 1;
  const TextSpan key = TrimmedName(edit.key);
  // The untrimmed key is searched for line breaks, since trimming would hide a CR at either end.
  // The length test comes first because key.start[0] exists only in a key that is not empty.
  if (key.length == 0 || HoldsLineBreak(edit.key) ||
      std::strchr(edit.key, '=') != nullptr || key.start[0] == ';' ||
      key.start[0] == '[') {
    return 0;
  }
  if (edit.value == nullptr) return 1;
  // This measures a fresh "key=value" line; a replaced line keeps the file's own spacing, so
  // PlanProfileEdit measures that one.
  return !HoldsLineBreak(edit.value) &&
         FitsOneLine(KeyLineLength(key.length + 1, edit.value));
}

// Lines are numbered from 0, so neither -1 matches one and the copy falls through to appending a
// section.
ProfileEditPlan EmptyFilePlan() { return ProfileEditPlan{-1, 0, -1, 0, "\n"}; }

int PlanProfileEdit(Stream* stream, const ProfileEdit& edit,
                    ProfileEditPlan* plan) {
  *plan = EmptyFilePlan();
  char line[kProfileLineCapacity];
  ProfileLine parsed;
  int length = 0;
  int inSection = 0;
  int occurrences = 0;
  int endSeen = 0;
  for (int64_t index = 0; ReadProfileLine(stream, line, &length, &parsed);
       ++index) {
    // An overlong line leaves endLength at 0, so the first line read whole with a line end
    // decides.
    if (!endSeen && parsed.endLength > 0) {
      CopyText(plan->lineEnd, sizeof plan->lineEnd,
               parsed.endLength == 2 ? "\r\n" : "\n");
      endSeen = 1;
    }
    if (parsed.kind == ProfileSection) {
      inSection = SpanMatchesName(parsed.name, edit.section);
      // Only matching headers are counted, so a later section of the same name stops the insertion
      // point from moving.
      if (inSection && ++occurrences == 1) plan->insertAfterLine = index;
      if (inSection && edit.key == nullptr) plan->toDelete = 1;
    } else if (inSection && parsed.kind == ProfileKey && edit.key != nullptr &&
               SpanMatchesName(parsed.name, edit.key)) {
      if (edit.value == nullptr) plan->toDelete = 1;
      // The first match is kept because reads stop there too; later duplicates stay as they are.
      if (plan->replaceLine < 0) {
        plan->replaceLine = index;
        plan->replacePrefixLength = parsed.valueOffset;
      }
    }
    // A new key joins the first occurrence after its last line that is not
    // blank or a comment, so that comments and blank lines before the next
    // section stay there.
    if (inSection && occurrences == 1 && parsed.kind != ProfileBlank &&
        parsed.kind != ProfileComment) {
      plan->insertAfterLine = index;
    }
    // Must come last: it overwrites line, which parsed.name points into.
    PassRestOfLine(stream, line, length, nullptr);
  }
  if (stream->error) return 0;
  return plan->replaceLine < 0 || edit.value == nullptr ||
         FitsOneLine(KeyLineLength(plan->replacePrefixLength, edit.value));
}

int ProfileEditChanges(const ProfileEdit& edit, const ProfileEditPlan& plan) {
  return (edit.key != nullptr && edit.value != nullptr) || plan.toDelete;
}

// Source must stand where planning began, because both passes number lines by the same reads.
int CopyProfileWithEdit(Stream* source, const ProfileEdit& edit,
                        const ProfileEditPlan& plan, Stream* out) {
  char line[kProfileLineCapacity];
  ProfileLine parsed;
  int length = 0;
  int inSection = 0;
  int endsLine = 1;  // what was written so far ends with a line end
  for (int64_t index = 0;
       source != nullptr && ReadProfileLine(source, line, &length, &parsed);
       ++index) {
    if (parsed.kind == ProfileSection) {
      inSection = SpanMatchesName(parsed.name, edit.section);
    }
    const int isKey = inSection && parsed.kind == ProfileKey &&
                      edit.key != nullptr &&
                      SpanMatchesName(parsed.name, edit.key);
    const int drop =
        inSection && (edit.key == nullptr || (edit.value == nullptr && isKey));
    if (index == plan.replaceLine && edit.value != nullptr) {
      // The file is read a second time and may have changed since the plan; stopping here keeps
      // the value from going into the wrong line.
      if (!isKey || parsed.valueOffset != plan.replacePrefixLength) return 0;
      StreamPutBytes(out, line, parsed.valueOffset);
      PutValue(out, edit.value);
      // For "Key = old" with CR LF, the length is 11 and valueOffset 6: "Key = " is kept, the new
      // value follows, and the last 2 bytes are copied.
      StreamPutBytes(out, line + length - parsed.endLength, parsed.endLength);
      endsLine = parsed.endLength > 0;
    } else if (drop) {
      // The rest of an overlong line must be consumed too, or its next piece would be parsed as a
      // new line. endsLine stays, as nothing was written.
      PassRestOfLine(source, line, length, nullptr);
    } else {
      StreamPutBytes(out, line, length);
      endsLine = PassRestOfLine(source, line, length, out);
    }
    if (index == plan.insertAfterLine && plan.replaceLine < 0 &&
        edit.value != nullptr) {
      // Only a last line without a line end gets here; the new key would otherwise join onto it.
      if (!endsLine) StreamPutText(out, plan.lineEnd);
      PutNewKeyLine(out, edit, plan.lineEnd);
      endsLine = 1;
    }
  }
  // A failed read also ends the loop, so it is told apart before anything is appended.
  if (source != nullptr && source->error) return 0;
  if (edit.value != nullptr && plan.replaceLine < 0 &&
      plan.insertAfterLine < 0) {
    if (!endsLine) StreamPutText(out, plan.lineEnd);
    const TextSpan section = TrimmedName(edit.section);
    StreamPutByte(out, '[');
    StreamPutBytes(out, section.start, section.length);
    StreamPutByte(out, ']');
    StreamPutText(out, plan.lineEnd);
    PutNewKeyLine(out, edit, plan.lineEnd);
  }
  return 1;
}
