// The MIME type of a listed file, from its extension.
#include "decode/listed_type.h"

#include <cstring>

#include "util/text.h"
#include "util/types_table.h"

namespace {

constexpr char kUnknownType[] = "application/octet-stream";
constexpr size_t kShortExtension = 3;
// The type of each extension sniffing gives (decode/content_sniff.cc).
struct KindType {
  const char* extension;
  const char* type;
};
constexpr KindType kKindTypes[] = {
    {"jpg", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"wav", "audio/x-wav"},
    {"avi", "video/x-msvideo"},
    {"zip", "application/zip"},
    {"mpg", "video/mpeg"},
    {"mid", "audio/midi"},
    {"exe", "application/x-msdos-program"},
    {"eps", "application/postscript"},
    {"tif", "image/tiff"},
    {"doc", "application/msword"},
    {"xls", "application/vnd.ms-excel"},
    {"pcx", "image/x-pcx"},
    {"mov", "video/quicktime"},
    {"wri", "application/x-mswrite"},
    {"hlp", "application/winhlp"},
};

}  // namespace

const char* ListedTypeOfName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  const char* dot = std::strrchr(name, '.');
  // ".profile" is a name without an extension.
  if (dot == nullptr || dot == name) return kUnknownType;
  const char* extension = dot + 1;
  for (const KindType& kind : kKindTypes) {
    if (EqualsIgnoreCaseAscii(extension, kind.extension)) return kind.type;
  }
  // The default mode's names have extensions of at most three characters.
  const size_t length = std::strlen(extension);
  const char* type = length <= kShortExtension
                         ? TableTypeOfExtension(extension, length)
                         : nullptr;
  return type != nullptr ? type : kUnknownType;
}
