// Fuzz target: the MIME-structure engine on an arbitrary mail text or mbox,
// every attachment decoded. Checks that every name is safe (valid UTF-8, at
// most 255 bytes, no '/', '\' or control character, not "." or ".."), that
// the work is bounded (no more attachments than input bytes, every call
// ends), that nothing is left open and no temporary file left behind, that
// the input is unchanged, and that reading the input in slices of a small
// budget finds the very same attachments as reading it whole, unless the
// engine said it had to cut the structure short or GMime itself finds other
// parts when its reads end elsewhere.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/mime/mime_engine.h"
#include "fuzz/fuzz_support.h"
#include "state/app_state.h"
#include "util/stream.h"

namespace {

// Small enough that a message of a few KiB is read in several slices.
constexpr int64_t kSmallBudget = 8000;
// Read lengths that move where GMime's reads of a whole input end.
constexpr int32_t kReadLimits[] = {997, 1531};

struct Found {
  std::string name, type, bytes;
  int32_t message;
};

bool operator==(const Found& a, const Found& b) {
  return a.name == b.name && a.type == b.type && a.bytes == b.bytes &&
         a.message == b.message;
}

// Every attachment of input, with slices of budget; *cut is set when the
// engine said it cut the structure short.
std::vector<Found> ReadAll(const std::string& input, int64_t budget,
                           size_t size, bool* cut) {
  static const std::string out = fuzz::ScratchFile("decoded");
  std::vector<Found> found;
  *cut = false;
  app.mime.sliceBudget = budget;
  fuzz::Check(MimeOpen(input.c_str()) == kMimeOpened, "cannot open the input");
  int next;
  Stream output{};
  while ((next = MimeNext()) == kMimeFound) {
    if (app.mime.notice[0] != '\0') *cut = true;
    Found f{app.mime.attachment.name, app.mime.attachment.type, "",
            app.mime.attachment.message};
    fuzz::Check(fuzz::IsSafeMimeName(f.name), "an unsafe name");
    fuzz::Check(found.size() <= size, "more attachments than input bytes");
    fuzz::Check(StreamOpen(&output, out.c_str(), "wb") == 1,
                "cannot open the output");
    const int64_t written = MimeDecode(&output);
    fuzz::Check(StreamClose(&output) == 1, "cannot write the output");
    bool ok = false;
    f.bytes = fuzz::ReadBytes(out, &ok);
    fuzz::Check(ok && written == static_cast<int64_t>(f.bytes.size()),
                "the decoded size is not what was written");
    if (app.mime.attachment.size >= 0) {
      fuzz::Check(app.mime.attachment.size == written,
                  "the size known beforehand is wrong");
    }
    found.push_back(f);
  }
  if (app.mime.notice[0] != '\0') *cut = true;
  fuzz::Check(next == kMimeNone, "the walk ended with an error");
  MimeClose();
  fuzz::Check(app.mime.reader == nullptr, "the engine is still open");
  fuzz::CheckNoScratchFileOpen();
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchFolders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchFile("mail.eml");
  fuzz::WriteBytes(input, data, size);
  fuzz::StartFreshProgram();

  bool cutWhole = false, cutSliced = false, cutOther = false;
  const std::vector<Found> whole = ReadAll(input, 0, size, &cutWhole);
  const std::vector<Found> sliced =
      ReadAll(input, kSmallBudget, size, &cutSliced);
  // GMime's header parsing depends on where its reads end (a header line
  // across one can be read another way). Where reads of other lengths
  // change what it finds, slices (which move them) may too.
  bool steady = true;
  for (const int32_t limit : kReadLimits) {
    app.mime.readLimit = limit;
    steady = steady && ReadAll(input, 0, size, &cutOther) == whole;
  }
  app.mime.readLimit = 0;
  fuzz::Check(cutWhole || cutSliced || !steady || whole == sliced,
              "slices found other attachments than one whole read");

  fuzz::Check(fuzz::ListDir(fuzz::ScratchFile(fuzz::kScratchTmp)).empty(),
              "a temporary file was left behind");
  fuzz::Check(fuzz::ListDir(fuzz::ScratchFile(fuzz::kScratchCwd)).empty(),
              "a file was written to the current folder");
  fuzz::CheckInputUnchanged(input, data, size);
  return 0;
}
