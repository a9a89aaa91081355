// Case-insensitive (ASCII) matching of resource names.
#include "resources/resource_name.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

}  // namespace

int ResourceNameMatches(const char* name, const char* wanted) {
  if (wanted == nullptr) return 0;
  while (*name != '\0' && LowerAscii(*name) == LowerAscii(*wanted)) {
    ++name;
    ++wanted;
  }
  // Both strings must end together: "B64" against "B64WIN" stops with '\0' facing 'W', so a mere
  // prefix gives 0.
  return LowerAscii(*name) == LowerAscii(*wanted);
}
