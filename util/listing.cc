// Listing instead of decoding.
#include "util/listing.h"

#include <cinttypes>
#include <cstdio>

namespace {

// The output that keeps nothing.
constexpr char kNullDevice[] = "/dev/null";

void PutField(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    // The cast keeps bytes from 0x80 up, negative where char is signed, from passing the < 0x20
    // test, so UTF-8 names go out unchanged.
    const unsigned char byte = static_cast<unsigned char>(*c);
    std::fputc(byte < 0x20 || byte == 0x7F ? '?' : byte, stdout);
  }
}

}  // namespace

int ListingOutputOpen(Stream* stream) {
  return StreamOpen(stream, kNullDevice, "wb");
}

void WriteListLine(int64_t size, const char* type, const char* name) {
  std::printf("%" PRId64 "\t", size);
  PutField(type);
  std::fputc('\t', stdout);
  PutField(name);
  std::fputc('\n', stdout);
  // Standard output into a pipe is block buffered, so without this a reader would wait for lines.
  std::fflush(stdout);
}
