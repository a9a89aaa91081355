// The default mode's hint.
#include "decode/mime_hint.h"

#include <sys/stat.h>

#include "decode/mime/mime_engine.h"
#include "state/app_state.h"
#include "util/file_system.h"

namespace {

// 1 when app.fileName names the regular file app.decodeInput reads: the
// engine opens the file by its name.
int NameLeadsToTheInput() {
  struct stat open {};
  struct stat named {};
  if (!app.decodeInput.isOpen ||
      Files().fstat(app.decodeInput.fd, &open) != 0 ||
      Files().stat(app.fileName, &named) != 0) {
    return 0;
  }
  return S_ISREG(open.st_mode) && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

void NoteMimeHint() {
  app.mimeHintCount = 0;
  if (app.mimeStructure == 1 || app.stopRequested || !NameLeadsToTheInput()) {
    return;
  }
  const int64_t count = MimeCount(app.fileName);
  if (count > 0 && app.stopRequested == 0) app.mimeHintCount = count;
}
