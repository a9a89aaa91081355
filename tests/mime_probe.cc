// A small program on the MIME-structure engine, for the tests that need the
// engine in a process of its own (its peak memory, the loading of its
// module) and for measuring it. It loads the module as the program will.
//
//   pelkor_mime_probe [--budget BYTES] [--structure] FILE [OUTDIR]
//
// Prints one line per attachment on standard output:
//   N <TAB> SIZE <TAB> TYPE <TAB> MESSAGE <TAB> NAME
// and, with OUTDIR, writes its bytes to OUTDIR/part-N.bin (else it only
// counts them). With --structure it decodes nothing (SIZE is then the size
// known beforehand, or -1): the cost of reading the structure alone. Notices go
// to standard error. Exit status 0, or 1 when the input cannot be opened or
// read or the module cannot be loaded.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decode/mime/mime_engine.h"
#include "platform/backend.h"
#include "platform/console/console_backend.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

int Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "pelkor_mime_probe: %s%s\n", what, detail);
  return 1;
}

void ShowNotice() {
  if (app.mime.notice[0] != '\0') {
    std::fprintf(stderr, "notice: %s\n", app.mime.notice);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--budget") == 0) {
    app.mime.sliceBudget = std::strtoll(argv[arg + 1], nullptr, 10);
    arg += 2;
  }
  bool structureOnly = false;
  if (arg < argc && std::strcmp(argv[arg], "--structure") == 0) {
    structureOnly = true;
    ++arg;
  }
  if (arg >= argc) {
    return Fail("usage: pelkor_mime_probe [--budget BYTES] [--structure] ",
                "FILE [OUTDIR]");
  }
  const char* input = argv[arg];
  const char* outdir = arg + 1 < argc ? argv[arg + 1] : nullptr;
  static ConsoleBackend console;
  SetBackend(&console);

  const int opened = MimeOpen(input);
  if (opened == kMimeUnavailable) return Fail("", MimeEngineError());
  if (opened != kMimeOpened) return Fail("cannot open ", input);
  int found;
  int number = 0;
  int status = 0;
  static Stream output;
  while ((found = MimeNext()) == kMimeFound) {
    ShowNotice();
    ++number;
    const MimeAttachment& attachment = app.mime.attachment;
    int64_t size;
    if (structureOnly) {
      size = attachment.size;
    } else if (outdir != nullptr) {
      const std::string path =
          std::string(outdir) + "/part-" + std::to_string(number) + ".bin";
      if (!StreamOpen(&output, path.c_str(), "wb")) {
        status = Fail("cannot write ", path.c_str());
        break;
      }
      size = MimeDecode(&output);
      if (!StreamClose(&output)) status = Fail("cannot write ", path.c_str());
    } else {
      size = MimeDecode(nullptr);
    }
    if (size < 0 && !structureOnly) {
      status = Fail("cannot read ", input);
      break;
    }
    std::printf("%d\t%" PRId64 "\t%s\t%d\t%s\n", number, size, attachment.type,
                attachment.message, attachment.name);
  }
  ShowNotice();
  if (found == kMimeCannotRead) status = Fail("cannot read ", input);
  MimeClose();
  return status;
}
