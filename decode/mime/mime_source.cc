// The parser's stream: a GMimeStream subclass over an engine prefix and a
// file window. The stream the parser reads has a buffer of its own, filled
// by pread in large blocks (GMime asks for 4 KiB at a time and would seek
// before each read), and the guard; the substreams GMime makes for the
// bodies share the bytes and read them with pread when asked, which the
// engine never does: it reads bodies itself.
#include "decode/mime/mime_source.h"

#include <cerrno>
#include <cstring>

#include "decode/mime/mime_reader.h"
#include "platform/pump_messages.h"
#include "state/app_state.h"

namespace {

constexpr int64_t kSourceBlock = 64 * 1024;
// The weight past the budget that the guard gives to finish a line.
constexpr int64_t kLineGrace = 16 * 1024;

// The bytes a parse reads, shared by a stream and its substreams.
struct SourceBytes {
  int refs;
  int fd;
  char* prefix;
  int64_t prefixLength;
  int64_t fileStart, fileEnd;
};

SourceBytes* RefBytes(SourceBytes* bytes) {
  ++bytes->refs;
  return bytes;
}

void UnrefBytes(SourceBytes* bytes) {
  if (--bytes->refs > 0) return;
  g_free(bytes->prefix);
  g_free(bytes);
}

int64_t TotalLength(const SourceBytes* bytes) {
  return bytes->prefixLength + (bytes->fileEnd - bytes->fileStart);
}

}  // namespace

// The GObject type. Its names follow GObject's rules, which its macros need.
struct PelkorMimeSource {
  GMimeStream parent;
  SourceBytes* bytes;
  gboolean guarded;
  // The guarded stream only: its read buffer and the guard.
  unsigned char* buffer;
  int64_t bufferAt;  // stream offset of buffer[0]
  int64_t bufferLength;
  int64_t weight, budget;
  gboolean atLineStart;
  gboolean tripped, stopped, readError;
};

struct PelkorMimeSourceClass {
  GMimeStreamClass parent_class;
};

G_DEFINE_TYPE(PelkorMimeSource, pelkor_mime_source, GMIME_TYPE_STREAM)

namespace {

PelkorMimeSource* Source(GMimeStream* stream) {
  return reinterpret_cast<PelkorMimeSource*>(stream);
}

int64_t StreamEnd(GMimeStream* stream) {
  const int64_t total = TotalLength(Source(stream)->bytes);
  return stream->bound_end == -1 ? total : MIN(stream->bound_end, total);
}

// How many of the n bytes at data the guard lets through now, and their
// weight added. Cuts before a line that begins with "--" whose weight would
// pass the budget, so a parse stops at the start of a line.
int64_t Admit(PelkorMimeSource* source, const unsigned char* data, int64_t n) {
  const int64_t room = source->budget - source->weight;
  if (room < kWeightPerByte) {
    // The budget is spent: the parse ends at the start of a line, after
    // the line begun is handed over whole (unless it is a long one).
    const int64_t grace = source->budget + kLineGrace - source->weight;
    if (source->atLineStart || grace < kWeightPerByte) return 0;
    if (n > grace / kWeightPerByte) n = grace / kWeightPerByte;
    const void* feed = std::memchr(data, '\n', static_cast<size_t>(n));
    if (feed != nullptr) n = static_cast<const unsigned char*>(feed) - data + 1;
    source->weight += kWeightPerByte * n;
    source->atLineStart = data[n - 1] == '\n';
    return n;
  }
  if (n > room / kWeightPerByte) {
    // Cut after a whole line: a header block GMime sees end at a line end
    // is ended there, not broken off in a field name, and a preamble goes
    // on at a line. Only a line longer than half the budget is cut inside.
    const int64_t fits = room / kWeightPerByte;
    int64_t cut = fits;
    while (cut > 0 && data[cut - 1] != '\n') --cut;
    if (cut == 0 && source->atLineStart &&
        source->weight > source->budget / 2) {
      return 0;
    }
    n = cut > 0 ? cut : fits;
  }
  int64_t dashes = 0;
  const unsigned char* const end = data + n;
  for (const unsigned char* dash = data; dash < end; ++dash) {
    dash = static_cast<const unsigned char*>(
        std::memchr(dash, '-', static_cast<size_t>(end - dash)));
    if (dash == nullptr) break;
    const bool lineStart =
        dash == data ? source->atLineStart != FALSE : dash[-1] == '\n';
    // A dash at the end of the block is counted as a line's first two.
    if (!lineStart || (dash + 1 < end && dash[1] != '-')) continue;
    const int64_t before = dash - data;
    if (source->weight + kWeightPerByte * before +
            kWeightPerDashLine * (dashes + 1) >
        source->budget) {
      n = before;
      break;
    }
    ++dashes;
  }
  source->weight += kWeightPerByte * n + kWeightPerDashLine * dashes;
  if (n > 0) source->atLineStart = data[n - 1] == '\n';
  return n;
}

// Copies up to n bytes at the stream's position into out without moving
// it; the guarded stream reads file bytes through its buffer. Returns the
// bytes copied, or -1 on a read error.
ssize_t Fetch(GMimeStream* stream, char* out, int64_t n) {
  PelkorMimeSource* source = Source(stream);
  const SourceBytes* bytes = source->bytes;
  const int64_t at = stream->position;
  if (at < bytes->prefixLength) {
    const int64_t count = MIN(n, bytes->prefixLength - at);
    std::memcpy(out, bytes->prefix + at, static_cast<size_t>(count));
    return static_cast<ssize_t>(count);
  }
  const int64_t fileAt = bytes->fileStart + (at - bytes->prefixLength);
  if (!source->guarded) {
    return MimeReadAt(bytes->fd, out, n, fileAt);
  }
  if (at < source->bufferAt || at >= source->bufferAt + source->bufferLength) {
    const int64_t want = MIN(kSourceBlock, bytes->fileEnd - fileAt);
    const int64_t got = MimeReadAt(bytes->fd, source->buffer, want, fileAt);
    if (got < 0) return -1;
    source->bufferAt = at;
    source->bufferLength = got;
    if (got == 0) return 0;
  }
  const int64_t count = MIN(n, source->bufferAt + source->bufferLength - at);
  std::memcpy(out, source->buffer + (at - source->bufferAt),
              static_cast<size_t>(count));
  return static_cast<ssize_t>(count);
}

ssize_t SourceRead(GMimeStream* stream, char* buf, size_t len) {
  PelkorMimeSource* source = Source(stream);
  if (source->guarded && source->tripped) return 0;
  const int64_t left = StreamEnd(stream) - stream->position;
  if (left <= 0) return 0;
  int64_t want = MIN(static_cast<int64_t>(len), left);
  if (source->guarded && app.mime.readLimit > 0 && want > app.mime.readLimit) {
    want = app.mime.readLimit;
  }
  ssize_t got = Fetch(stream, buf, want);
  if (got < 0) {
    if (source->guarded) source->readError = source->tripped = TRUE;
    return -1;
  }
  if (source->guarded) {
    PumpMessages();
    if (app.stopRequested != 0) {
      source->stopped = source->tripped = TRUE;
      return 0;
    }
    got = static_cast<ssize_t>(
        Admit(source, reinterpret_cast<const unsigned char*>(buf), got));
    if (got == 0) {
      source->tripped = TRUE;
      return 0;
    }
  }
  stream->position += got;
  return got;
}

ssize_t SourceWrite(GMimeStream*, const char*, size_t) {
  errno = EBADF;
  return -1;
}

int SourceFlush(GMimeStream*) { return 0; }

int SourceClose(GMimeStream*) { return 0; }

gboolean SourceEos(GMimeStream* stream) {
  const PelkorMimeSource* source = Source(stream);
  return (source->guarded && source->tripped) ||
         stream->position >= StreamEnd(stream);
}

int SourceReset(GMimeStream* stream) {
  stream->position = stream->bound_start;
  return 0;
}

gint64 SourceSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence) {
  gint64 target = offset;
  if (whence == GMIME_STREAM_SEEK_CUR) target = stream->position + offset;
  if (whence == GMIME_STREAM_SEEK_END) target = StreamEnd(stream) + offset;
  if (target < stream->bound_start || target > StreamEnd(stream)) {
    errno = EINVAL;
    return -1;
  }
  stream->position = target;
  return target;
}

gint64 SourceTell(GMimeStream* stream) { return stream->position; }

gint64 SourceLength(GMimeStream* stream) {
  return StreamEnd(stream) - stream->bound_start;
}

GMimeStream* SourceSubstream(GMimeStream* stream, gint64 start, gint64 end) {
  auto* sub = static_cast<PelkorMimeSource*>(
      g_object_new(pelkor_mime_source_get_type(), nullptr));
  sub->bytes = RefBytes(Source(stream)->bytes);
  g_mime_stream_construct(&sub->parent, start, end);
  return &sub->parent;
}

void SourceFinalize(GObject* object) {
  PelkorMimeSource* source = reinterpret_cast<PelkorMimeSource*>(object);
  if (source->bytes != nullptr) UnrefBytes(source->bytes);
  g_free(source->buffer);
  G_OBJECT_CLASS(pelkor_mime_source_parent_class)->finalize(object);
}

}  // namespace

static void pelkor_mime_source_class_init(PelkorMimeSourceClass* klass) {
  GMimeStreamClass* stream = GMIME_STREAM_CLASS(klass);
  stream->read = SourceRead;
  stream->write = SourceWrite;
  stream->flush = SourceFlush;
  stream->close = SourceClose;
  stream->eos = SourceEos;
  stream->reset = SourceReset;
  stream->seek = SourceSeek;
  stream->tell = SourceTell;
  stream->length = SourceLength;
  stream->substream = SourceSubstream;
  G_OBJECT_CLASS(klass)->finalize = SourceFinalize;
}

static void pelkor_mime_source_init(PelkorMimeSource* source) {
  source->bytes = nullptr;
  source->guarded = FALSE;
  source->buffer = nullptr;
  source->bufferAt = 0;
  source->bufferLength = 0;
  source->weight = 0;
  source->budget = 0;
  source->atLineStart = TRUE;
  source->tripped = FALSE;
  source->stopped = FALSE;
  source->readError = FALSE;
}

GMimeStream* NewMimeSource(int fd, const char* prefix, int64_t prefixLength,
                           int64_t fileStart, int64_t fileEnd, int64_t budget) {
  auto* source = static_cast<PelkorMimeSource*>(
      g_object_new(pelkor_mime_source_get_type(), nullptr));
  auto* bytes = g_new0(SourceBytes, 1);
  bytes->refs = 1;
  bytes->fd = fd;
  bytes->prefix =
      static_cast<char*>(g_memdup2(prefix, static_cast<gsize>(prefixLength)));
  bytes->prefixLength = prefixLength;
  bytes->fileStart = fileStart;
  bytes->fileEnd = fileEnd;
  source->bytes = bytes;
  source->guarded = TRUE;
  source->buffer = static_cast<unsigned char*>(g_malloc(kSourceBlock));
  source->budget = budget;
  g_mime_stream_construct(&source->parent, 0, -1);
  return &source->parent;
}

int64_t MimeWeightOf(const char* text, int64_t n) {
  int64_t weight = kWeightPerByte * n;
  const char* const end = text + n;
  for (const char* line = text; line < end;) {
    const char* feed = static_cast<const char*>(
        std::memchr(line, '\n', static_cast<size_t>(end - line)));
    const char* stop = feed != nullptr ? feed : end;
    if (stop - line >= 2 && line[0] == '-' && line[1] == '-') {
      weight += kWeightPerDashLine;
    } else if (std::memchr(line, ':', static_cast<size_t>(stop - line))) {
      weight += kWeightPerHeader + kWeightPerHeaderByte * (stop - line);
    }
    line = stop + 1;
  }
  return weight;
}

void MimeSourceAddHeader(GMimeStream* stream, const char* name,
                         const char* value) {
  PelkorMimeSource* source = Source(stream);
  source->weight +=
      kWeightPerHeader +
      kWeightPerHeaderByte *
          static_cast<int64_t>(std::strlen(name) + std::strlen(value));
}

MimeSourceEnd MimeSourceResult(GMimeStream* stream) {
  const PelkorMimeSource* source = Source(stream);
  MimeSourceEnd end{};
  end.tripped = source->tripped ? 1 : 0;
  end.stopped = source->stopped ? 1 : 0;
  end.readError = source->readError ? 1 : 0;
  end.deliveredTo = source->bytes->fileStart +
                    (stream->position - source->bytes->prefixLength);
  return end;
}
