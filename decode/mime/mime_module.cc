// The MIME-structure module's entry point.
#include "decode/mime/mime_module.h"

#include "decode/mime/mime_reader.h"

// Hands the loading program a pointer to one constant static table, whose entries follow the
// struct's field order by position.
extern "C" __attribute__((visibility("default"))) const MimeModuleCalls*
PelkorMimeModule() {
  static const MimeModuleCalls calls = {
      kMimeModuleVersion, MimeReaderOpen,  MimeReaderNext,
      MimeReaderDecode,   MimeReaderClose, MimeReaderCount,
  };
  return &calls;
}
