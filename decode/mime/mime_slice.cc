// Slices: a level's message is parsed by GMime a piece at a time, so that
// what GMime holds stays within the budget of mime_source.h however many
// parts or however long a header or preamble the message has.
//
// When the guard ends a parse early (at the "trip"), the tree holds every
// part before it whole, and the last object of the tree (the last in
// document order) may be cut. The next slice starts in the file where the
// cut one stopped, after a prefix of header lines that puts GMime back into
// the same containers: for every multipart around that point a Content-Type
// line with its subtype and boundary (and the boundary line that opens its
// next child, where the slice starts at a child), for every message part a
// "Content-Type: message/rfc822" line. What the next slice starts with:
// - a leaf whose body the trip cut: the rest of its body, under a stand-in
//   header ("application/octet-stream"); its first slice's description
//   (name, type, encoding) is kept as `pending` and its range is extended
//   ("continue");
// - a leaf that ended before the trip: what follows it, inside its parent
//   ("after");
// - a leaf or container whose header block the trip may have cut: its header
//   block again ("restart");
// - a multipart cut in its preamble, a part without a body, or a multipart
//   whose end has come: what follows, inside the innermost container that
//   is not over ("prologue").
// The trip falls at the start of a line (see mime_source.h), so GMime never
// sees a header line broken off. A slice must start later in the file than
// the one before; when it cannot (one header block, or one line, larger
// than the budget), or the prefix cannot be written, the level ends there
// with a notice.
#include <cstring>

#include "decode/mime/mime_engine.h"
#include "decode/mime/mime_reader.h"
#include "decode/mime/mime_source.h"
#include "state/app_state.h"

namespace {

// How far back from the trip a slice may start, to start on a whole line.
constexpr int64_t kLineBackoff = 4096;
constexpr char kStandIn[] = "Content-Type: application/octet-stream\n\n";

// Header lines being written, at most kMimePrefixCapacity bytes.
struct Prefix {
  char* data;
  int64_t length, capacity;
  bool failed;
};

void Add(Prefix* prefix, const char* text, size_t n) {
  if (prefix->failed) return;
  const int64_t needed = prefix->length + static_cast<int64_t>(n);
  if (needed > kMimePrefixCapacity) {
    prefix->failed = true;
    return;
  }
  if (needed > prefix->capacity) {
    prefix->capacity =
        needed > 2 * prefix->capacity ? needed : 2 * prefix->capacity;
    prefix->data = static_cast<char*>(
        g_realloc(prefix->data, static_cast<gsize>(prefix->capacity)));
  }
  std::memcpy(prefix->data + prefix->length, text, n);
  prefix->length = needed;
}

void AddText(Prefix* prefix, const char* text) {
  Add(prefix, text, std::strlen(text));
}

// A MIME token (RFC 2045): what a subtype may hold.
bool IsToken(const char* text) {
  if (*text == '\0') return false;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte <= ' ' || byte >= 0x7F || std::strchr("()<>@,;:\\\"/[]?=", byte))
      return false;
  }
  return true;
}

// A boundary GMime reads back as the same value from a quoted string.
bool IsWritableBoundary(const char* boundary) {
  for (const char* c = boundary; *c != '\0'; ++c) {
    if (*c == '\r' || *c == '\n') return false;
  }
  return std::strstr(boundary, "=?") == nullptr;
}

// The header of container; with open, also the boundary line that starts
// its next child.
void AddContainer(Prefix* prefix, GMimeObject* container, bool open) {
  if (GMIME_IS_MESSAGE_PART(container)) {
    AddText(prefix, "Content-Type: message/rfc822\n\n");
    return;
  }
  GMimeContentType* type = g_mime_object_get_content_type(container);
  const char* subtype = g_mime_content_type_get_media_subtype(type);
  const char* boundary =
      g_mime_object_get_content_type_parameter(container, "boundary");
  if (!IsToken(subtype) ||
      (boundary != nullptr && !IsWritableBoundary(boundary)) ||
      (open && boundary == nullptr)) {
    prefix->failed = true;
    return;
  }
  AddText(prefix, "Content-Type: multipart/");
  AddText(prefix, subtype);
  if (boundary != nullptr) {
    AddText(prefix, "; boundary=\"");
    for (const char* c = boundary; *c != '\0'; ++c) {
      if (*c == '"' || *c == '\\') AddText(prefix, "\\");
      Add(prefix, c, 1);
    }
    AddText(prefix, "\"");
  }
  AddText(prefix, "\n\n");
  if (open) {
    AddText(prefix, "--");
    AddText(prefix, boundary);
    AddText(prefix, "\n");
  }
}

// The containers from the root of a tree down to where a slice starts.
struct Chain {
  GMimeObject** objects;
  int32_t length, capacity;
};

void Push(Chain* chain, GMimeObject* object) {
  if (chain->length == chain->capacity) {
    chain->capacity = chain->capacity == 0 ? 16 : 2 * chain->capacity;
    chain->objects = g_renew(GMimeObject*, chain->objects, chain->capacity);
  }
  chain->objects[chain->length++] = object;
}

// Writes the prefix for chain into level's next slice; openLast: the slice
// starts at a child of the innermost container; standIn: with the header of
// a continued leaf after it. Returns false when it cannot be written.
bool SetPrefix(MimeLevel* level, const Chain* chain, bool openLast,
               bool standIn) {
  Prefix prefix{nullptr, 0, 0, false};
  for (int32_t i = 0; i < chain->length; ++i) {
    AddContainer(&prefix, chain->objects[i], openLast || i + 1 < chain->length);
  }
  if (standIn) AddText(&prefix, kStandIn);
  g_free(level->prefix);
  level->prefix = prefix.failed ? nullptr : prefix.data;
  level->nextPrefixLength = prefix.failed ? 0 : prefix.length;
  if (prefix.failed) g_free(prefix.data);
  return !prefix.failed;
}

int32_t ChildCount(GMimeObject* container) {
  if (GMIME_IS_MULTIPART(container)) {
    return g_mime_multipart_get_count(GMIME_MULTIPART(container));
  }
  return ChildOf(container, 0) != nullptr ? 1 : 0;
}

// A multipart whose end boundary has come: GMime reads an epilogue only
// after it. (One that ended right at the trip has none yet; its end line is
// read again, see PreambleResume.)
bool IsOver(GMimeObject* container) {
  return GMIME_IS_MULTIPART(container) &&
         g_mime_multipart_get_epilogue(GMIME_MULTIPART(container)) != nullptr;
}

// The last object of the tree in document order, with the containers above
// it in chain (which the caller frees).
GMimeObject* LastObject(GMimeObject* root, Chain* chain) {
  GMimeObject* object = root;
  while (object != nullptr && IsContainer(object)) {
    const int32_t count = ChildCount(object);
    if (count == 0) break;
    if (chain != nullptr) Push(chain, object);
    object = ChildOf(object, count - 1);
  }
  return object;
}

int64_t HeaderBegin(GMimeObject* object, int64_t delta) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  if (g_mime_header_list_get_count(headers) == 0) return -1;
  return g_mime_header_get_offset(
             g_mime_header_list_get_header_at(headers, 0)) +
         delta;
}

// The start of the line that holds offset at, not before lo + 1: after the
// last line feed in [lo, at). Without one within kLineBackoff, the last
// offset in (lo, at] whose byte is not '-' (a line cannot begin a boundary
// there). Returns -1 when there is neither, or on a read error.
int64_t LineStartBefore(MimeReader* reader, int fd, int64_t at, int64_t lo) {
  int64_t from = at - kLineBackoff;
  if (from < lo) from = lo;
  if (from < 0) from = 0;
  unsigned char* block = reader->scratch;
  const int64_t n = MimeReadAt(fd, block, at + 1 - from, from);
  if (n <= 0) return -1;
  const int64_t inRange = at - from < n ? at - from : n;
  for (int64_t i = inRange - 1; i >= 0; --i) {
    if (block[i] == '\n') return from + i + 1;
  }
  for (int64_t i = n - 1; i >= 0 && from + i > lo; --i) {
    if (block[i] != '-') return from + i;
  }
  return -1;
}

// Where a slice goes on inside the preamble (or between the parts) of a
// multipart that the trip left without a part: at the trip, which must be
// the start of a line, or at the start of the line before it when that line
// may be a boundary line (GMime drops a part whose header block it has not
// begun). -1 when the trip is not at a line start.
int64_t PreambleResume(MimeReader* reader, int fd, int64_t at, int64_t lo) {
  if (at <= lo) return -1;
  int64_t from = at - kLineBackoff;
  if (from < lo) from = lo;
  unsigned char* block = reader->scratch;
  const int64_t n = MimeReadAt(fd, block, at - from, from);
  if (n != at - from || block[n - 1] != '\n') return -1;
  // The line before the trip: block[start] up to its line feed at n - 1.
  int64_t feed = n - 2;
  while (feed >= 0 && block[feed] != '\n') --feed;
  if (feed < 0 && from != 0) return at;  // too long for a boundary line
  const int64_t start = feed + 1;
  if (start + 2 < n && block[start] == '-' && block[start + 1] == '-' &&
      from + start > lo) {
    return from + start;
  }
  return at;
}

// Whether the n bytes at rest, which follow "--" and a boundary on a line,
// make it a boundary line as GMime reads one: "--" or nothing, then only
// blanks up to the line end. (A line cut by the end of the bytes counts.)
bool IsBoundaryRest(const unsigned char* rest, int64_t n) {
  int64_t i = 0;
  if (n >= 2 && rest[0] == '-' && rest[1] == '-') i = 2;
  for (; i < n && rest[i] != '\n'; ++i) {
    if (rest[i] != ' ' && rest[i] != '\t' && rest[i] != '\r') return false;
  }
  return true;
}

// The offset of the last line in (lo, at) that begins with the boundary of
// multipart ("--" and its boundary), or -1. Reads back from at a block at
// a time.
int64_t LastBoundaryLine(MimeReader* reader, int fd, GMimeObject* multipart,
                         int64_t lo, int64_t at) {
  const char* boundary =
      g_mime_object_get_content_type_parameter(multipart, "boundary");
  if (boundary == nullptr) return -1;
  const auto length = static_cast<int64_t>(std::strlen(boundary)) + 2;
  const int64_t step = kMimeScratchSize - length - 1;
  if (step <= 0) return -1;
  for (int64_t end = at; end > lo;) {
    const int64_t from = end - step > lo ? end - step : lo;
    const int64_t want = end - from + length + 1 < at - from
                             ? end - from + length + 1
                             : at - from;
    unsigned char* block = reader->scratch;
    const int64_t n = MimeReadAt(fd, block, want, from);
    if (n <= 0) return -1;
    for (int64_t i = end - from - 1; i >= 1; --i) {
      if (block[i - 1] == '\n' && i + length <= n && block[i] == '-' &&
          block[i + 1] == '-' &&
          std::memcmp(block + i + 2, boundary,
                      static_cast<size_t>(length - 2)) == 0 &&
          IsBoundaryRest(block + i + length, n - i - length)) {
        return from + i;
      }
    }
    end = from;
  }
  return -1;
}

void EndLevelCut(MimeReader* reader, MimeLevel* level) {
  level->resumeAt = -1;
  level->continuing = 0;
  level->hasPending = 0;
  if (reader->isMbox) {
    MimeNotice(
        "message %d of the mbox: its MIME structure is too large to read in "
        "fixed memory; nothing after byte %lld was read",
        reader->message, static_cast<long long>(level->tripAt));
  } else {
    MimeNotice(
        "its MIME structure is too large to read in fixed memory; nothing "
        "after byte %lld was read",
        static_cast<long long>(level->tripAt));
  }
}

void HeaderSeen(GMimeParser*, const char* name, const char* value, gint64,
                gpointer source) {
  MimeSourceAddHeader(static_cast<GMimeStream*>(source), name,
                      value != nullptr ? value : "");
}

}  // namespace

GMimeObject* ChildOf(GMimeObject* container, int32_t index) {
  if (GMIME_IS_MULTIPART(container)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(container);
    return index < g_mime_multipart_get_count(multipart)
               ? g_mime_multipart_get_part(multipart, index)
               : nullptr;
  }
  if (GMIME_IS_MESSAGE_PART(container) && index == 0) {
    GMimeMessage* message =
        g_mime_message_part_get_message(GMIME_MESSAGE_PART(container));
    return message != nullptr ? g_mime_message_get_mime_part(message) : nullptr;
  }
  return nullptr;
}

bool IsContainer(GMimeObject* object) {
  return GMIME_IS_MULTIPART(object) || GMIME_IS_MESSAGE_PART(object);
}

int LastLeafVerdict(const MimeLevel* level, const MimeLeaf* leaf) {
  if (leaf->start >= 0 && leaf->start < level->tripAt &&
      leaf->end == level->tripAt) {
    return kLeafCut;
  }
  if (leaf->start >= 0 && leaf->end < level->tripAt) return kLeafWhole;
  // Without a body, its header block ended at a boundary line: it is whole.
  if (leaf->start < 0) return kLeafWhole;
  // Its body begins at the trip: GMime ends a header block at the end of
  // its input, so the block may go on after it.
  return kLeafHeaderCut;
}

int ParseSlice(MimeReader* reader, MimeLevel* level) {
  const MimeFile* file = &reader->files[level->file];
  const int64_t start = level->resumeAt;
  const int64_t prefixLength = level->nextPrefixLength;
  const char* prefix = level->prefix != nullptr ? level->prefix : "";
  GMimeStream* source =
      NewMimeSource(file->fd, prefix, prefixLength, start, level->windowEnd,
                    reader->budget + MimeWeightOf(prefix, prefixLength));
  g_free(level->prefix);
  level->prefix = nullptr;
  level->nextPrefixLength = 0;
  GMimeParser* parser = g_mime_parser_new_with_stream(source);
  g_mime_parser_set_persist_stream(parser, TRUE);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
  g_mime_parser_set_header_regex(parser, "^", HeaderSeen, source);
  level->tree = g_mime_parser_construct_message(parser, MimeParserOptions());
  g_object_unref(parser);
  const MimeSourceEnd end = MimeSourceResult(source);
  g_object_unref(source);

  level->parsed = 1;
  level->sliceStart = start;
  level->prefixLength = prefixLength;
  level->delta = start - prefixLength;
  level->tripped = end.tripped && !end.stopped && !end.readError ? 1 : 0;
  level->tripAt = end.deliveredTo;
  level->depth = 0;
  level->started = 0;
  level->firstLeaf = 1;
  level->hasPending = 0;
  level->last = nullptr;
  GMimeObject* root = level->tree != nullptr
                          ? g_mime_message_get_mime_part(level->tree)
                          : nullptr;
  if (root != nullptr) level->last = LastObject(root, nullptr);
  if (end.stopped) return kMimeStopped;
  if (end.readError) return kMimeCannotRead;
  return 1;
}

void PlanNextSlice(MimeReader* reader, MimeLevel* level) {
  const int fd = reader->files[level->file].fd;
  GMimeObject* root = level->tree != nullptr
                          ? g_mime_message_get_mime_part(level->tree)
                          : nullptr;
  if (root == nullptr) {
    EndLevelCut(reader, level);
    return;
  }
  Chain chain{nullptr, 0, 0};
  GMimeObject* last = LastObject(root, &chain);
  int64_t next = -1;
  bool written = true;
  // The slice goes on at the trip, after the last object.
  bool afterTrip = false;
  level->continuing = 0;
  if (level->hasPending) {
    const int64_t lo = level->pending.start - 1 > level->sliceStart
                           ? level->pending.start - 1
                           : level->sliceStart;
    next = LineStartBefore(reader, fd, level->tripAt, lo);
    written = SetPrefix(level, &chain, true, true);
    level->continuing = 1;
    // The lines that cannot end the body are left out of the next slice.
    if (written && next > level->sliceStart) {
      bool inMultipart = false;
      for (int32_t i = 0; i < chain.length; ++i) {
        if (GMIME_IS_MULTIPART(chain.objects[i])) inMultipart = true;
      }
      next = SkipBodyLines(reader, fd, next, level->windowEnd, inMultipart);
    }
  } else if (GMIME_IS_PART(last)) {
    MimeLeaf leaf;
    DescribeLeaf(last, level->delta, &leaf);
    GMimeObject* parent =
        chain.length > 0 ? chain.objects[chain.length - 1] : nullptr;
    const int verdict = LastLeafVerdict(level, &leaf);
    if (verdict == kLeafWhole && leaf.start >= 0) {
      // After its body, inside the containers around it (which read their
      // end lines again, if they came); a message part ends with its body.
      while (chain.length > 0 &&
             GMIME_IS_MESSAGE_PART(chain.objects[chain.length - 1])) {
        --chain.length;
      }
      if (chain.length == 0 || leaf.end >= level->windowEnd) {
        level->resumeAt = -1;
        g_free(chain.objects);
        return;
      }
      next = leaf.end;
      written = SetPrefix(level, &chain, false, false);
    } else if (verdict == kLeafWhole) {
      // A part without a body: the boundary line that ended its header
      // block was the last line read (the next part's had not begun).
      afterTrip = true;
    } else if (leaf.headerBegin > level->sliceStart) {
      next = leaf.headerBegin;
      written = SetPrefix(level, &chain, true, false);
    } else if (leaf.headerBegin < 0 && parent != nullptr &&
               GMIME_IS_MULTIPART(parent)) {
      // No header of its own yet (only lines that are none): from the
      // boundary line that began it, inside its multipart.
      next = LastBoundaryLine(reader, fd, parent, level->sliceStart,
                              level->tripAt);
      written = SetPrefix(level, &chain, false, false);
    }
  } else {
    const int64_t begin = HeaderBegin(last, level->delta);
    if (begin > level->sliceStart) {
      next = begin;
      written = SetPrefix(level, &chain, true, false);
    } else if (GMIME_IS_MULTIPART(last) &&
               (g_mime_multipart_get_prologue(GMIME_MULTIPART(last)) !=
                    nullptr ||
                g_mime_multipart_get_epilogue(GMIME_MULTIPART(last)) !=
                    nullptr)) {
      // Cut in its preamble, or after its end. (With neither, the trip may
      // have cut its header block, where GMime takes the last Content-Type:
      // it is read again.)
      Push(&chain, last);
      afterTrip = true;
    }
  }
  if (afterTrip) {
    // In the innermost container that is not over: a multipart whose
    // epilogue GMime has begun is over, and so is all inside it; a message
    // part is over with its body.
    int32_t open = 0;
    while (open < chain.length && !IsOver(chain.objects[open])) ++open;
    chain.length = open;
    while (chain.length > 0 &&
           GMIME_IS_MESSAGE_PART(chain.objects[chain.length - 1])) {
      --chain.length;
    }
    if (chain.length == 0) {
      level->resumeAt = -1;
      g_free(chain.objects);
      return;
    }
    next = PreambleResume(reader, fd, level->tripAt, level->sliceStart);
    written = SetPrefix(level, &chain, false, false);
  }
  g_free(chain.objects);
  if (!written || next <= level->sliceStart) {
    EndLevelCut(reader, level);
    return;
  }
  level->resumeAt = next;
}

void ResumeAfter(MimeLevel* level, const MimeLeaf* leaf) {
  // The walk's frames are the containers above leaf; a message part among
  // the innermost ones ends with its body.
  Chain chain{nullptr, 0, 0};
  for (int32_t i = 0; i < level->depth; ++i) {
    Push(&chain, level->frames[i].container);
  }
  while (chain.length > 0 &&
         GMIME_IS_MESSAGE_PART(chain.objects[chain.length - 1])) {
    --chain.length;
  }
  const bool more = chain.length > 0 && leaf->end >= 0 &&
                    leaf->end < level->windowEnd &&
                    SetPrefix(level, &chain, false, false);
  g_free(chain.objects);
  level->resumeAt = more ? leaf->end : -1;
  level->continuing = 0;
  DropSlice(level);
  if (!more) level->done = 1;
}

void DropSlice(MimeLevel* level) {
  if (level->tree != nullptr) g_object_unref(level->tree);
  level->tree = nullptr;
  level->last = nullptr;
  level->parsed = 0;
  level->depth = 0;
  level->started = 0;
}

void CloseLevel(MimeReader* reader, MimeLevel* level) {
  DropSlice(level);
  g_free(level->frames);
  level->frames = nullptr;
  level->frameCapacity = 0;
  g_free(level->prefix);
  level->prefix = nullptr;
  if (level->ownsFile) {
    MimeFile* file = &reader->files[level->file];
    if (file->isOpen) {
      StreamClose(&file->stream);
      file->isOpen = 0;
    }
  }
}
