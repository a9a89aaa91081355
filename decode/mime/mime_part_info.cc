// What a leaf part is to the reader, and the description of an attachment
// handed out. Which parts are attachments is decided by the object GMime
// made (its GType: a container, a message part, a leaf) and then by the
// part's own headers:
// - a leaf with a file name (Content-Disposition filename, else Content-Type
//   name), or marked "Content-Disposition: attachment", or whose type is not
//   text (image, audio, video, application, model, font) is an attachment;
// - a message/rfc822 leaf (GMime leaves one as a leaf when its body is
//   encoded, which MIME does not allow but mail programs do, or past its
//   nesting limit) and a message/partial piece are read as messages;
// - a text leaf without a name is a body, searched for uuencoded files;
// - anything else (message/delivery-status, unknown types) is neither.
#include <cstring>

#include "decode/mime/mime_names.h"
#include "decode/mime/mime_reader.h"
#include "decode/mime/mime_types.h"
#include "state/app_state.h"
#include "util/text.h"

namespace {

// How many bytes of a body libmagic is shown.
constexpr int64_t kSniffBytes = 4096;

bool IsMessageSubtype(const char* subtype) {
  return EqualsIgnoreCaseAscii(subtype, "rfc822") ||
         EqualsIgnoreCaseAscii(subtype, "rfc2822") ||
         EqualsIgnoreCaseAscii(subtype, "global") ||
         EqualsIgnoreCaseAscii(subtype, "news");
}

bool IsStoredAsItIs(GMimeContentEncoding encoding) {
  return encoding == GMIME_CONTENT_ENCODING_DEFAULT ||
         encoding == GMIME_CONTENT_ENCODING_7BIT ||
         encoding == GMIME_CONTENT_ENCODING_8BIT ||
         encoding == GMIME_CONTENT_ENCODING_BINARY;
}

// Encodings of text whose line ends are the mail's (CR LF): the text is
// saved with the line ends of Linux. Base64 and uuencode carry the sender's
// exact bytes, and "binary" says there are no lines.
bool HasLines(GMimeContentEncoding encoding) {
  return encoding == GMIME_CONTENT_ENCODING_DEFAULT ||
         encoding == GMIME_CONTENT_ENCODING_7BIT ||
         encoding == GMIME_CONTENT_ENCODING_8BIT ||
         encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
}

bool IsNotText(const char* type) {
  static const char* const kTypes[] = {"image",       "audio", "video",
                                       "application", "model", "font"};
  for (const char* known : kTypes) {
    if (EqualsIgnoreCaseAscii(type, known)) return true;
  }
  return false;
}

const char* RawHeader(GMimeObject* object, const char* name) {
  GMimeHeader* header = g_mime_header_list_get_header(
      g_mime_object_get_header_list(object), name);
  return header != nullptr ? g_mime_header_get_raw_value(header) : nullptr;
}

// The value of parameter of the header name, read again from its raw text
// taken as Windows-1252 (ISO-8859-1 where that fails). GMime takes raw
// 8-bit text in a parameter to be in the user's locale; this reading is the
// same for every user. Returns a new string, or nullptr.
char* ParameterFromRaw8Bit(GMimeObject* object, const char* name,
                           const char* parameter, bool disposition) {
  const char* raw = RawHeader(object, name);
  if (raw == nullptr || g_utf8_validate(raw, -1, nullptr)) return nullptr;
  char* text =
      g_convert(raw, -1, "UTF-8", "WINDOWS-1252", nullptr, nullptr, nullptr);
  if (text == nullptr) {
    text = g_convert(raw, -1, "UTF-8", "ISO-8859-1", nullptr, nullptr, nullptr);
  }
  if (text == nullptr) return nullptr;
  char* value = nullptr;
  if (disposition) {
    GMimeContentDisposition* parsed =
        g_mime_content_disposition_parse(MimeParserOptions(), text);
    const char* found =
        g_mime_content_disposition_get_parameter(parsed, parameter);
    if (found != nullptr) value = g_strdup(found);
    g_object_unref(parsed);
  } else {
    GMimeContentType* parsed =
        g_mime_content_type_parse(MimeParserOptions(), text);
    const char* found = g_mime_content_type_get_parameter(parsed, parameter);
    if (found != nullptr) value = g_strdup(found);
    g_object_unref(parsed);
  }
  g_free(text);
  return value;
}

// The part's name, made safe, into leaf->name.
void NameLeaf(GMimeObject* object, MimeLeaf* leaf) {
  const char* name = g_mime_part_get_filename(GMIME_PART(object));
  char* again = nullptr;
  if (name != nullptr && !g_utf8_validate(name, -1, nullptr)) {
    // Which header GMime took it from: the same order, read again.
    const bool fromDisposition =
        g_mime_object_get_content_disposition_parameter(object, "filename") !=
        nullptr;
    again = fromDisposition
                ? ParameterFromRaw8Bit(object, "Content-Disposition",
                                       "filename", true)
                : ParameterFromRaw8Bit(object, "Content-Type", "name", false);
    if (again != nullptr) name = again;
  }
  leaf->named = 0;
  leaf->name[0] = '\0';
  if (name != nullptr &&
      MakeSafeName(name, static_cast<int64_t>(std::strlen(name)), leaf->name,
                   kMimeNameCapacity) > 0) {
    leaf->named = 1;
  }
  g_free(again);
}

}  // namespace

void DescribeLeaf(GMimeObject* object, int64_t delta, MimeLeaf* leaf) {
  GMimePart* part = GMIME_PART(object);
  GMimeContentType* contentType = g_mime_object_get_content_type(object);
  const char* type = g_mime_content_type_get_media_type(contentType);
  const char* subtype = g_mime_content_type_get_media_subtype(contentType);
  CopyText(leaf->type, kMimeTypeCapacity, type);
  AppendChar(leaf->type, kMimeTypeCapacity, '/');
  AppendText(leaf->type, kMimeTypeCapacity, subtype);
  FoldLowerAscii(leaf->type);

  const GMimeContentEncoding encoding = g_mime_part_get_content_encoding(part);
  leaf->encoding = static_cast<int16_t>(encoding);
  leaf->start = leaf->end = -1;
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  GMimeStream* stream =
      content != nullptr ? g_mime_data_wrapper_get_stream(content) : nullptr;
  if (stream != nullptr) {
    leaf->start = stream->bound_start + delta;
    leaf->end = stream->bound_end + delta;
  }
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  leaf->headerBegin = g_mime_header_list_get_count(headers) > 0
                          ? g_mime_header_get_offset(
                                g_mime_header_list_get_header_at(headers, 0)) +
                                delta
                          : -1;
  NameLeaf(object, leaf);

  const bool text = EqualsIgnoreCaseAscii(type, "text");
  leaf->unixLineEnds = text && HasLines(encoding) ? 1 : 0;
  const char* disposition = g_mime_object_get_disposition(object);
  const bool message =
      GMIME_IS_MESSAGE_PARTIAL(object) ||
      (EqualsIgnoreCaseAscii(type, "message") && IsMessageSubtype(subtype));
  if (message) {
    leaf->role = IsStoredAsItIs(encoding) ? kRoleMessage : kRoleEncodedMessage;
  } else if (leaf->named || IsNotText(type) ||
             (disposition != nullptr &&
              EqualsIgnoreCaseAscii(disposition, "attachment"))) {
    leaf->role = kRoleAttachment;
  } else if (text && IsStoredAsItIs(encoding)) {
    leaf->role = kRoleText;
  } else {
    leaf->role = kRoleSkip;
  }
}

void HandOut(MimeReader* reader, int16_t file, const MimeLeaf* leaf,
             int32_t message) {
  MimeAttachment* out = &app.mime.attachment;
  if (leaf->named) {
    CopyText(out->name, kMimeNameCapacity, leaf->name);
  } else {
    char extension[64] = "";
    if (std::strcmp(leaf->type, "application/octet-stream") == 0) {
      unsigned char bytes[kSniffBytes];
      const int64_t n = PeekBody(reader, file, leaf, bytes, kSniffBytes);
      // libmagic's database is loaded once, and kept for the process.
      static magic_t magic = nullptr;
      static int16_t magicFailed = 0;
      ExtensionOfBytes(&magic, &magicFailed, bytes, n, extension,
                       sizeof extension);
    } else {
      ExtensionOfType(leaf->type, extension, sizeof extension);
    }
    NamelessName(reader->base, extension, out->name, kMimeNameCapacity);
  }
  CopyText(out->type, kMimeTypeCapacity, leaf->type);
  out->filterIndex = FilterIndexOfName(out->name);
  const int64_t length = leaf->start >= 0 ? leaf->end - leaf->start : 0;
  out->size =
      IsStoredAsItIs(static_cast<GMimeContentEncoding>(leaf->encoding)) &&
              leaf->unixLineEnds == 0
          ? length
          : -1;
  out->message = message;
  out->file = file;
  out->encoding = leaf->encoding;
  out->unixLineEnds = leaf->unixLineEnds;
  out->start = leaf->start;
  out->end = leaf->end;
}
