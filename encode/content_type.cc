// The content type table: ordered rows of keys and the type written for them.
#include "encode/content_type.h"

#include <cstring>

namespace {

// The type written when no key of the table occurs in the extension.
constexpr char kDefaultContentType[] = "application/octet-stream";

constexpr int kMaxKeysPerRow = 4;

struct ContentTypeRow {
  const char* keys[kMaxKeysPerRow];  // nullptr after the last key
  const char* type;
};

// The first row with a key found in the extension wins, so the order matters
// for extensions that hold two keys. The keys are upper case and matched as
// they are: the extension is not folded.
constexpr ContentTypeRow kContentTypeTable[] = {
    {{"JPG"}, "image/jpeg"},
    {{"GIF"}, "image/gif"},
    {{"TXT", "ASC", "UUE", "ENC"}, "text/plain; charset=us-ascii"},
    {{"DOC"}, "application/msword"},
    {{"BMP"}, "image/x-bitmap"},
    {{"TIF"}, "image/tiff"},
    {{"WAV"}, "audio/x-wav"},
    {{"MOV"}, "video/quicktime"},
    {{"MPG"}, "video/mpeg"},
    {{"HTM"}, "text/html; charset=us-ascii"},
    {{"AVI"}, "video/x-msvideo"},
    {{"EPS"}, "application/postscript"},
};

}  // namespace

const char* FindContentType(const char* extension) {
  for (const ContentTypeRow& row : kContentTypeTable) {
    for (const char* key : row.keys) {
      if (key == nullptr) break;
      if (std::strstr(extension, key) != nullptr) return row.type;
    }
  }
  return kDefaultContentType;
}
