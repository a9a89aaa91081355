// Path rules of the shell.
#include "shell/shell_paths.h"

#include <cstring>

#include "state/app_state.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// Entries keep their dot because the compared text starts at the name's last dot.
constexpr const char* kEncodedExtensions[] = {".txt", ".b64", ".enc", ".asc"};

}  // namespace

int IsEncodedFileName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  // Searching only past the last slash means "/mail.txt/letter" has no extension and gives 0.
  const char* extension = std::strrchr(name, '.');
  if (extension == nullptr) return 0;
  for (const char* encoded : kEncodedExtensions) {
    if (EqualsIgnoreCaseAscii(extension, encoded)) return 1;
  }
  return 0;
}

void RememberDirectory(char* dir, const char* path) {
  char part[kPathCapacity];
  // The part goes to a local buffer first, so a failure leaves dir untouched.
  if (DirectoryOfPath(path, part, kPathCapacity)) {
    CopyText(dir, kPathCapacity, part);
  }
}
