// Bodies of MIME parts into files: Base64 through Pelkor's own RFC 2045 loop
// (codec/base64_part.h), quoted-printable and uuencode through GMime's
// filters over blocks of the part's byte range, the other encodings as they
// are; a text part's CR LF become LF through GMime's dos2unix filter.
#include <cstring>
#include <initializer_list>

#include "codec/base64_part.h"
#include "codec/progress.h"
#include "decode/mime/mime_engine.h"
#include "decode/mime/mime_reader.h"
#include "decode/mime/uuencode_scan.h"
#include "state/app_state.h"

namespace {

// How much of a body PeekBody reads: enough for the first 4 KiB of bytes
// in any of the encodings.
constexpr int64_t kPeekRead = 8192;

// Counts n units of progress as n calls of CountProgressUnit would, at the
// fast paths' pump rhythm. Returns 0 when a pump saw the user close the
// window.
int CountUnits(int16_t* pumpCount, int64_t n) {
  while (n > 0) {
    const uint32_t free = UnitsBeforeEvent(*pumpCount, true);
    if (free > 0) {
      const uint32_t take = n < free ? static_cast<uint32_t>(n) : free;
      CountProgressUnits(pumpCount, take);
      n -= take;
      continue;
    }
    if (CountProgressUnit(pumpCount, true) == 0) return 0;
    --n;
  }
  return 1;
}

// GMime's decoding filter of the encoding, and its dos2unix filter when the
// line ends are to change; either may be null.
struct Filters {
  GMimeFilter* decode;
  GMimeFilter* lineEnds;
};

Filters MakeFilters(int16_t encoding, int16_t unixLineEnds) {
  Filters filters{nullptr, nullptr};
  if (encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
      encoding == GMIME_CONTENT_ENCODING_UUENCODE ||
      encoding == GMIME_CONTENT_ENCODING_BASE64) {
    filters.decode = g_mime_filter_basic_new(
        static_cast<GMimeContentEncoding>(encoding), FALSE);
  }
  if (unixLineEnds) filters.lineEnds = g_mime_filter_dos2unix_new(FALSE);
  return filters;
}

void FreeFilters(Filters* filters) {
  if (filters->decode != nullptr) g_object_unref(filters->decode);
  if (filters->lineEnds != nullptr) g_object_unref(filters->lineEnds);
}

// Runs n bytes at data through the filters, or (with finish) completes
// them, and returns the bytes that come out, valid until the next call.
const char* Filter(Filters* filters, char* data, size_t n, bool finish,
                   size_t* outLength) {
  char* bytes = data;
  size_t length = n;
  size_t prespace = 0;
  for (GMimeFilter* filter : {filters->decode, filters->lineEnds}) {
    if (filter == nullptr) continue;
    char* out = nullptr;
    size_t outLen = 0;
    if (finish) {
      g_mime_filter_complete(filter, bytes, length, prespace, &out, &outLen,
                             &prespace);
    } else {
      g_mime_filter_filter(filter, bytes, length, prespace, &out, &outLen,
                           &prespace);
    }
    bytes = out;
    length = outLen;
  }
  *outLength = length;
  return bytes;
}

// The range GMime's filters are given for a body: a uuencoded one from its
// begin line to its end line. Returns 1, 0 when a uuencoded body holds no
// begin line (nothing to decode), -1 on a read error.
int FilterRange(MimeReader* reader, int fd, const MimeLeaf* leaf,
                int64_t* start, int64_t* end) {
  *start = leaf->start;
  *end = leaf->end;
  if (leaf->encoding != GMIME_CONTENT_ENCODING_UUENCODE || *start < 0) return 1;
  int64_t pos = *start;
  UuencodedFile found;
  const int got = FindUuencodedFile(fd, reader->scratch, kMimeScratchSize, &pos,
                                    *end, &found);
  if (got <= 0) return got;
  *start = found.start;
  *end = found.dataEnd;
  return 1;
}

// Decodes leaf's body from files[file] into out. Returns 1, kMimeCannotRead
// or kMimeStopped.
int DecodeInto(MimeReader* reader, int16_t file, const MimeLeaf* leaf,
               int16_t unixLineEnds, Stream* out) {
  MimeFile* source = &reader->files[file];
  if (leaf->start < 0 || leaf->end <= leaf->start) return 1;
  if (leaf->encoding == GMIME_CONTENT_ENCODING_BASE64) {
    if (!StreamSeek(&source->stream, leaf->start)) return kMimeCannotRead;
    if (DecodeBase64Part(&source->stream, leaf->end - leaf->start, out) == 0)
      return kMimeStopped;
    return source->stream.error ? kMimeCannotRead : 1;
  }
  int64_t pos = 0, end = 0;
  const int range = FilterRange(reader, source->fd, leaf, &pos, &end);
  if (range < 0) return kMimeCannotRead;
  if (range == 0) return 1;
  Filters filters = MakeFilters(leaf->encoding, unixLineEnds);
  char* block = reinterpret_cast<char*>(reader->scratch);
  int16_t pumpCount = 0;
  int result = 1;
  for (;;) {
    int64_t n = 0;
    if (pos < end) {
      const int64_t want =
          end - pos < kMimeScratchSize ? end - pos : kMimeScratchSize;
      n = MimeReadAt(source->fd, block, want, pos);
      if (n < 0) {
        result = kMimeCannotRead;
        break;
      }
    }
    pos += n;
    const bool last = n == 0 || pos >= end;
    size_t length = static_cast<size_t>(n);
    const char* bytes = block;
    const bool filtered =
        filters.decode != nullptr || filters.lineEnds != nullptr;
    if (filtered) {
      bytes = Filter(&filters, block, static_cast<size_t>(n), false, &length);
    }
    MimePutBytes(out, bytes, length);
    if (filtered && last) {
      bytes = Filter(&filters, block, 0, true, &length);
      MimePutBytes(out, bytes, length);
    }
    if (CountUnits(&pumpCount, n) == 0) {
      result = kMimeStopped;
      break;
    }
    // A failed write (a full disk) ends the body; the caller sees it in the
    // output's error flag.
    if (last || out->error != 0) break;
  }
  FreeFilters(&filters);
  return result;
}

}  // namespace

void MimePutBytes(Stream* out, const char* data, size_t n) {
  while (n > 0) {
    if (out->head == kStreamBufferSize) StreamFlush(out);
    size_t take = static_cast<size_t>(kStreamBufferSize - out->head);
    if (take > n) take = n;
    std::memcpy(out->buffer + out->head, data, take);
    out->head += static_cast<int32_t>(take);
    data += take;
    n -= take;
  }
}

int64_t MimeReaderDecode(Stream* output) {
  MimeReader* reader = app.mime.reader;
  app.mime.notice[0] = '\0';
  const MimeAttachment& attachment = app.mime.attachment;
  if (reader == nullptr || attachment.file < 0 ||
      attachment.file >= kMimeMaxLevels ||
      !reader->files[attachment.file].isOpen) {
    return kMimeCannotRead;
  }
  MimeLeaf leaf{};
  leaf.start = attachment.start;
  leaf.end = attachment.end;
  leaf.encoding = attachment.encoding;
  Stream* out = output;
  if (out == nullptr) {
    // Counting only: the bytes go nowhere.
    if (reader->nowhere == nullptr) reader->nowhere = g_new0(Stream, 1);
    out = reader->nowhere;
    if (!StreamOpen(out, "/dev/null", "wb")) return kMimeCannotRead;
  }
  const int64_t before = StreamTell(out);
  int result =
      DecodeInto(reader, attachment.file, &leaf, attachment.unixLineEnds, out);
  if (result == 1 && reader->readFailed) result = kMimeCannotRead;
  const int64_t written = StreamTell(out) - before;
  if (output == nullptr) StreamClose(out);
  return result == 1 ? written : result;
}

int SpoolBody(MimeReader* reader, int16_t file, const MimeLeaf* leaf,
              Stream* spool) {
  return DecodeInto(reader, file, leaf, 0, spool);
}

int64_t PeekBody(MimeReader* reader, int16_t file, const MimeLeaf* leaf,
                 unsigned char* out, int64_t capacity) {
  const int fd = reader->files[file].fd;
  int64_t start = 0, end = 0;
  if (FilterRange(reader, fd, leaf, &start, &end) <= 0 || end <= start)
    return 0;
  char* block = reinterpret_cast<char*>(reader->scratch);
  const int64_t want = end - start < kPeekRead ? end - start : kPeekRead;
  const int64_t n = MimeReadAt(fd, block, want, start);
  if (n <= 0) return 0;
  Filters filters = MakeFilters(leaf->encoding, 0);
  size_t length = static_cast<size_t>(n);
  const char* bytes = block;
  if (filters.decode != nullptr) {
    bytes = Filter(&filters, block, static_cast<size_t>(n), false, &length);
  }
  const int64_t copied = static_cast<int64_t>(length) < capacity
                             ? static_cast<int64_t>(length)
                             : capacity;
  std::memcpy(out, bytes, static_cast<size_t>(copied));
  FreeFilters(&filters);
  return copied;
}
