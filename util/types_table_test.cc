// Lookups in the system's table of MIME types both ways, in any letter
// case, with the near misses: a type the table lists without extensions, a
// prefix of a listed word, a word the table does not hold.
#include "util/types_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

std::string Text(const char* found) {
  return found != nullptr ? found : "(none)";
}

TEST(TypesTableTest, ExtensionsToTypesAndTypesToTheirFirstExtension) {
  if (access(kSystemTypesTable, R_OK) != 0) {
    GTEST_SKIP() << kSystemTypesTable << " is not installed (media-types)";
  }
  struct Case {
    const char* extension;
    size_t length;  // of extension that is looked up
    const char* type;
  };
  const Case kTypes[] = {
      {"png", 3, "image/png"},       {"PNG", 3, "image/png"},
      {"pdf", 3, "application/pdf"}, {"html", 4, "text/html"},
      {"pngx", 3, "image/png"},  // the first three bytes only
      {"pn", 2, "(none)"},       // a prefix of a listed word
      {"zzq", 3, "(none)"},          {"", 0, "(none)"},
  };
  for (const Case& c : kTypes) {
    EXPECT_EQ(Text(TableTypeOfExtension(c.extension, c.length)), c.type)
        << c.extension;
  }
  const char* const kExtensions[][2] = {
      {"image/png", "png"},
      {"IMAGE/PNG", "png"},
      {"application/pdf", "pdf"},
      {"text/plain", "txt"},
      {"application/1d-interleaved-parityfec", "(none)"},  // no extension
      {"image/pn", "(none)"},
      {"application/x-no-such-type", "(none)"},
      {"", "(none)"},
  };
  for (const auto& c : kExtensions) {
    EXPECT_EQ(Text(TableExtensionOfType(c[0])), c[1]) << c[0];
  }
}

}  // namespace
