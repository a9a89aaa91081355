// The content type chosen for every key of the table, in upper case only,
// with near misses and extensions that hold two keys.
#include "encode/content_type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ContentTypeTest, TypeOfEveryExtension) {
  const struct {
    const char* extension;
    const char* type;
  } kCases[] = {
      {".JPG", "image/jpeg"},
      {".GIF", "image/gif"},
      {".TXT", "text/plain; charset=us-ascii"},
      {".ASC", "text/plain; charset=us-ascii"},
      {".UUE", "text/plain; charset=us-ascii"},
      {".ENC", "text/plain; charset=us-ascii"},
      {".DOC", "application/msword"},
      {".BMP", "image/x-bitmap"},
      {".TIF", "image/tiff"},
      {".WAV", "audio/x-wav"},
      {".MOV", "video/quicktime"},
      {".MPG", "video/mpeg"},
      {".HTM", "text/html; charset=us-ascii"},
      {".AVI", "video/x-msvideo"},
      {".EPS", "application/postscript"},
      // Near misses: the search is case-sensitive and needs all three letters.
      {".jpg", "application/octet-stream"},
      {".Jpg", "application/octet-stream"},
      {".JP", "application/octet-stream"},
      {".ZIP", "application/octet-stream"},
      {".B64", "application/octet-stream"},
      {"", "application/octet-stream"},
      // A key anywhere in the extension counts.
      {".JPEG", "application/octet-stream"},
      {".HTML", "text/html; charset=us-ascii"},
      {".TIFF", "image/tiff"},
      {".XJPGX", "image/jpeg"},
      // Two keys: the earlier row wins, wherever its key stands.
      {".GIFJPG", "image/jpeg"},
      {".AVITXT", "text/plain; charset=us-ascii"},
      {".EPSDOC", "application/msword"},
  };
  for (const auto& c : kCases) {
    EXPECT_STREQ(FindContentType(c.extension), c.type)
        << "extension \"" << c.extension << "\"";
  }
}

}  // namespace
