// Loading the MIME-structure module on first use, and calling into it. A
// program that carries the engine itself (the tests, the fuzz targets) has
// the module's entry point linked in, and no module is loaded.
#include "decode/mime/mime_engine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "codec/pump_rhythm.h"
#include "codec/vector_loops.h"
#include "decode/mime/mime_module.h"
#include "platform/pump_messages.h"
#include "platform/windows_api.h"
#include "state/app_state.h"
#include "util/program_dir.h"

// Present only in a program linked with the engine's objects.
extern "C" const MimeModuleCalls* PelkorMimeModule() __attribute__((weak));

// The module takes these from the program that loads it (which exports them:
// decode/mime/host_symbols.list). Naming them here links them into every
// program that can load it, whether or not it calls them itself.
extern const void* const kMimeHostSymbols[] = {
    reinterpret_cast<const void*>(&PumpMessages),
    reinterpret_cast<const void*>(&InvalidateRect),
    reinterpret_cast<const void*>(&ActiveVectorLoops),
    reinterpret_cast<const void*>(&FastPumpDue),
    &fastPumpRhythm,
    &app};

namespace {

#ifndef PELKOR_MIME_MODULE_FROM_BINDIR
#define PELKOR_MIME_MODULE_FROM_BINDIR "../lib/pelkor"
#endif

std::string loadError;

// The module's table, loaded the first time; nullptr when it cannot be.
// A build tree has the module beside the program; an installed program
// finds it in its library folder.
const MimeModuleCalls* loaded = nullptr;
bool tried = false;

const MimeModuleCalls* Calls() {
  const MimeModuleCalls*& calls = loaded;
  if (tried) return calls;
  tried = true;
  if (PelkorMimeModule != nullptr) {
    calls = PelkorMimeModule();
    return calls;
  }
  const std::string dir = ProgramDir();
  if (dir.empty()) {
    loadError = "cannot find the program's folder";
    return nullptr;
  }
  const std::string candidates[] = {
      dir + "/" + kMimeModuleFile,
      dir + "/" PELKOR_MIME_MODULE_FROM_BINDIR "/" + kMimeModuleFile,
  };
  loadError =
      std::string("the MIME module ") + candidates[1] + " is not installed";
  for (const std::string& path : candidates) {
    if (access(path.c_str(), R_OK) != 0) continue;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      loadError = dlerror();
      return nullptr;
    }
    using Entry = const MimeModuleCalls* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, kMimeModuleEntry));
    const MimeModuleCalls* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->version != kMimeModuleVersion) {
      loadError = path + " is not this program's MIME module";
      return nullptr;
    }
    loadError.clear();
    calls = table;
    return calls;
  }
  return nullptr;
}

}  // namespace

int MimeOpen(const char* path) {
  const MimeModuleCalls* calls = Calls();
  return calls != nullptr ? calls->open(path) : kMimeUnavailable;
}

int MimeNext() {
  const MimeModuleCalls* calls = Calls();
  return calls != nullptr ? calls->next() : kMimeUnavailable;
}

int64_t MimeDecode(Stream* output) {
  const MimeModuleCalls* calls = Calls();
  return calls != nullptr ? calls->decode(output) : kMimeUnavailable;
}

void MimeClose() {
  // Nothing can be open before the module is loaded.
  if (loaded != nullptr) loaded->close();
}

int64_t MimeCount(const char* path) {
  const MimeModuleCalls* calls = Calls();
  return calls != nullptr ? calls->count(path) : kMimeUnavailable;
}

const char* MimeEngineError() { return loadError.c_str(); }
