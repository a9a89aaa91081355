// The MIME-structure engine's walk: messages of the input one after the
// other, levels of messages inside them, slices of each level, the leaves of
// each slice in document order, and the uuencoded files of text bodies.
#include "decode/mime/mime_reader.h"

#include <fcntl.h>
#include <locale.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "decode/mime/mbox.h"
#include "decode/mime/mime_engine.h"
#include "decode/mime/mime_names.h"
#include "decode/mime/mime_source.h"
#include "decode/mime/uuencode_scan.h"
#include "state/app_state.h"
#include "util/file_system.h"

namespace {

constexpr char kTemporaryName[] = "/pelkor-mime-XXXXXX";

// GMime takes the charset it assumes for raw 8-bit header text from the
// environment and the C locale, once, in g_mime_init. Both are set to UTF-8
// for that call (and put back after it), so no name depends on the user's
// locale: raw bytes that are not UTF-8 stay raw, and the engine reads them
// in one fixed way (see mime_part_info.cc).
void InitGMime() {
  const char* old = std::getenv("LC_ALL");
  char* saved = old != nullptr ? g_strdup(old) : nullptr;
  setenv("LC_ALL", "C.UTF-8", 1);
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  locale_t previous = utf8 != static_cast<locale_t>(0)
                          ? uselocale(utf8)
                          : static_cast<locale_t>(0);
  g_mime_init();
  if (utf8 != static_cast<locale_t>(0)) {
    uselocale(previous);
    freelocale(utf8);
  }
  if (saved != nullptr) {
    setenv("LC_ALL", saved, 1);
    g_free(saved);
  } else {
    unsetenv("LC_ALL");
  }
}

void InitLevel(MimeLevel* level, int16_t file, int16_t ownsFile, int64_t start,
               int64_t end) {
  std::memset(level, 0, sizeof *level);
  level->file = file;
  level->ownsFile = ownsFile;
  level->windowStart = start;
  level->windowEnd = end;
  level->resumeAt = start;
}

void CloseFile(MimeFile* file) {
  if (!file->isOpen) return;
  StreamClose(&file->stream);
  file->isOpen = 0;
}

// A new temporary file, its name already gone: file reads it,
// reader->spool writes it. Returns 1, or 0 when it cannot be made.
int MakeTemporaryFile(MimeReader* reader, MimeFile* file) {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || dir[0] != '/') dir = "/tmp";
  char path[kPathCapacity];
  if (!CopyText(path, kPathCapacity, dir) ||
      !AppendText(path, kPathCapacity, kTemporaryName)) {
    return 0;
  }
  const int made = Files().makeTemp(path, O_CLOEXEC);
  if (made < 0) return 0;
  Files().close(made);
  if (reader->spool == nullptr) reader->spool = g_new0(Stream, 1);
  const bool opened = StreamOpen(&file->stream, path, "rb") &&
                      StreamOpen(reader->spool, path, "wb");
  Files().unlink(path);
  if (!opened) {
    StreamClose(&file->stream);
    StreamClose(reader->spool);
    return 0;
  }
  file->fd = file->stream.fd;
  file->isOpen = 1;
  return 1;
}

// Opens the input as files[0]. A regular file is read in place; a pipe or
// a terminal is first copied into a temporary file, since GMime reads its
// input at positions. A device (other than standard input) is refused: it
// may never end.
int OpenInput(MimeReader* reader, const char* path) {
  MimeFile* file = &reader->files[0];
  Stream* in = &file->stream;
  if (!StreamOpen(in, path, "rb")) return 0;
  struct stat info;
  if (StreamIsDevice(in) || Files().fstat(in->fd, &info) != 0) {
    StreamClose(in);
    return 0;
  }
  if (!in->unseekable) {
    file->fd = in->fd;
    file->isOpen = 1;
    reader->size = info.st_size;
    return 1;
  }
  // The pipe's bytes, a buffer at a time, into a temporary file that then
  // takes the pipe's place as files[0].
  Stream* pipe = g_new0(Stream, 1);
  *pipe = *in;
  *in = Stream{};
  if (!MakeTemporaryFile(reader, file)) {
    StreamClose(pipe);
    g_free(pipe);
    return 0;
  }
  int64_t copied = 0;
  // StreamFill hands out the first byte of each buffer it reads.
  for (int first = StreamFill(pipe); first != kEndOfInput;
       first = StreamFill(pipe)) {
    const int32_t from = pipe->head - 1;
    MimePutBytes(reader->spool,
                 reinterpret_cast<const char*>(pipe->buffer + from),
                 static_cast<size_t>(pipe->tail - from));
    copied += pipe->tail - from;
    pipe->head = pipe->tail;
  }
  const bool failed = pipe->error != 0;
  StreamClose(pipe);
  g_free(pipe);
  if (StreamClose(reader->spool) == 0 || failed) {
    CloseFile(file);
    return 0;
  }
  reader->size = copied;
  return 1;
}

void PushFrame(MimeLevel* level, GMimeObject* container) {
  if (level->depth == level->frameCapacity) {
    level->frameCapacity =
        level->frameCapacity == 0 ? 16 : 2 * level->frameCapacity;
    level->frames = g_renew(MimeFrame, level->frames, level->frameCapacity);
  }
  level->frames[level->depth++] = MimeFrame{container, 0};
}

// The slice's next leaf in document order, or nullptr after the last.
GMimeObject* NextLeaf(MimeLevel* level) {
  if (level->tree == nullptr) return nullptr;
  if (!level->started) {
    level->started = 1;
    GMimeObject* root = g_mime_message_get_mime_part(level->tree);
    if (root == nullptr) return nullptr;
    if (!IsContainer(root)) return GMIME_IS_PART(root) ? root : nullptr;
    PushFrame(level, root);
  }
  while (level->depth > 0) {
    MimeFrame* frame = &level->frames[level->depth - 1];
    GMimeObject* child = ChildOf(frame->container, frame->next++);
    if (child == nullptr) {
      --level->depth;
    } else if (IsContainer(child)) {
      PushFrame(level, child);
    } else if (GMIME_IS_PART(child)) {
      return child;
    }
  }
  return nullptr;
}

// Where a body that a boundary line ended stops, as RFC 2046 has it: the
// line end before the boundary line belongs to the boundary, so the body
// loses its own last line end (CR LF or LF). GMime reckons the bytes to
// drop from the boundary line instead, and where its reads happened to end,
// so its end (two bytes short, or not cut at all) can vary; this one is
// the same however the message is read. A body that the end of the window
// or the trip ended is left as it is.
void SettleEnd(MimeReader* reader, const MimeLevel* level, MimeLeaf* leaf) {
  if (leaf->start < 0 || leaf->end >= level->windowEnd ||
      (level->tripped && leaf->end == level->tripAt)) {
    return;
  }
  // The boundary line begins at the end, or after the line end there.
  unsigned char around[6];
  const int64_t from = leaf->end - 2 >= 0 ? leaf->end - 2 : 0;
  const int64_t n = MimeReadAt(reader->files[level->file].fd, around, 6, from);
  const int64_t at = leaf->end - from;  // the end's index in around
  for (int64_t line = at; line <= at + 2 && line + 1 < n; ++line) {
    const bool lineStart = line == 0 ? from == 0 : around[line - 1] == '\n';
    if (!lineStart || around[line] != '-' || around[line + 1] != '-') continue;
    int64_t end = from + line;
    if (line >= 1 && around[line - 1] == '\n') {
      end -= line >= 2 && around[line - 2] == '\r' ? 2 : 1;
    }
    leaf->end = end < leaf->start ? leaf->start : end;
    return;
  }
}

// The first leaf of a slice that goes on with the pending one: the two are
// one body, and the continuation's end is the body's.
void MergePending(MimeLevel* level, MimeLeaf* leaf) {
  MimeLeaf merged = level->pending;
  merged.end = leaf->end;
  *leaf = merged;
}

// Hands out the next uuencoded file of the level's text body. Returns
// kMimeFound, 0 when the text holds no more, or kMimeCannotRead.
int ScanText(MimeReader* reader, MimeLevel* level) {
  UuencodedFile found;
  const int got = FindUuencodedFile(reader->files[level->file].fd,
                                    reader->scratch, kMimeScratchSize,
                                    &level->scanPos, level->scanEnd, &found);
  if (got < 0) return kMimeCannotRead;
  if (got == 0) {
    level->scanning = 0;
    return 0;
  }
  MimeLeaf leaf{};
  leaf.start = found.start;
  leaf.end = found.dataEnd;
  leaf.headerBegin = -1;
  leaf.role = kRoleAttachment;
  leaf.encoding = GMIME_CONTENT_ENCODING_UUENCODE;
  CopyText(leaf.type, kMimeTypeCapacity, "application/octet-stream");
  leaf.named = MakeSafeName(found.name, found.nameLength, leaf.name,
                            kMimeNameCapacity) > 0
                   ? 1
                   : 0;
  HandOut(reader, level->file, &leaf, reader->message);
  return kMimeFound;
}

// A message stored as it is inside the level: read as the next level, a
// window of the same file. Returns 1, or 0 when no level is left for it.
int PushWindow(MimeReader* reader, int16_t index, const MimeLeaf* leaf) {
  if (reader->levelCount >= kMimeMaxLevels || leaf->start < 0) return 0;
  MimeLevel* parent = &reader->levels[index];
  const int16_t file = parent->file;
  ResumeAfter(parent, leaf);
  InitLevel(&reader->levels[reader->levelCount++], file, 0, leaf->start,
            leaf->end);
  return 1;
}

// An encoded message inside the level: decoded into a temporary file, read
// as the next level. Returns 1, 0 when it cannot be (it is then handed out
// as a file), kMimeCannotRead or kMimeStopped.
int PushDecoded(MimeReader* reader, int16_t index, const MimeLeaf* leaf) {
  const int16_t next = reader->levelCount;
  if (next >= kMimeMaxLevels || leaf->start < 0) return 0;
  MimeLevel* parent = &reader->levels[index];
  MimeFile* file = &reader->files[next];
  if (!MakeTemporaryFile(reader, file)) {
    MimeNotice("cannot make a temporary file for a forwarded message: %s",
               std::strerror(errno));
    return 0;
  }
  const int spooled = SpoolBody(reader, parent->file, leaf, reader->spool);
  const int written = StreamClose(reader->spool);
  if (spooled != 1) {
    CloseFile(file);
    return spooled;
  }
  struct stat info;
  if (!written || Files().fstat(file->fd, &info) != 0) {
    CloseFile(file);
    MimeNotice("cannot write a temporary file for a forwarded message");
    return 0;
  }
  ResumeAfter(parent, leaf);
  InitLevel(&reader->levels[reader->levelCount++], next, 1, 0, info.st_size);
  return 1;
}

// What the level does with a leaf of its slice. Returns kMimeFound when it
// handed an attachment out, 0 to go on, or an error.
int Take(MimeReader* reader, int16_t index, const MimeLeaf* leaf) {
  MimeLevel* level = &reader->levels[index];
  int pushed = 0;
  switch (leaf->role) {
    case kRoleAttachment:
      break;
    case kRoleText:
      if (leaf->start >= 0 && leaf->end > leaf->start) {
        level->scanning = 1;
        level->scanPos = leaf->start;
        level->scanEnd = leaf->end;
      }
      return 0;
    case kRoleMessage:
      pushed = PushWindow(reader, index, leaf);
      break;
    case kRoleEncodedMessage:
      pushed = PushDecoded(reader, index, leaf);
      break;
    default:
      return 0;
  }
  if (pushed < 0) return pushed;
  if (pushed == 1) return 0;
  // An attachment, or a message no level is left for: handed out as a file.
  HandOut(reader, level->file, leaf, reader->message);
  return kMimeFound;
}

// The level's next message of the input: the whole file, or the next one
// of an mbox. Returns 1, kMimeNone when there is none, or kMimeCannotRead.
int OpenNextMessage(MimeReader* reader) {
  if (reader->messagesDone) return kMimeNone;
  int64_t start = 0, end = reader->size;
  if (reader->isMbox) {
    int64_t next = -1;
    if (!FindMboxMessage(reader->files[0].fd, reader->scratch, kMimeScratchSize,
                         reader->size, reader->nextFrom, &start, &end, &next)) {
      return kMimeCannotRead;
    }
    reader->nextFrom = next;
    if (next < 0) reader->messagesDone = 1;
  } else {
    reader->messagesDone = 1;
  }
  ++reader->message;
  InitLevel(&reader->levels[0], 0, 0, start, end);
  reader->levelCount = 1;
  return 1;
}

// A slice in which GMime found no message: the start of a window that is no
// mail message (GMime needs a header first) is searched as a text for
// uuencoded files; anything else ends the level.
void NoMessage(MimeReader* reader, MimeLevel* level) {
  if (!level->tripped && level->sliceStart == level->windowStart &&
      level->prefixLength == 0) {
    level->scanning = 1;
    level->scanPos = level->windowStart;
    level->scanEnd = level->windowEnd;
    level->resumeAt = -1;
  } else {
    PlanNextSlice(reader, level);
  }
  DropSlice(level);
}

}  // namespace

GMimeParserOptions* MimeParserOptions() {
  static GMimeParserOptions* const options = [] {
    InitGMime();
    GMimeParserOptions* made = g_mime_parser_options_new();
    g_mime_parser_options_set_rfc2047_compliance_mode(
        made, GMIME_RFC_COMPLIANCE_STRICT);
    g_mime_parser_options_set_parameter_compliance_mode(
        made, GMIME_RFC_COMPLIANCE_STRICT);
    // For unencoded 8-bit header text: UTF-8 when it is, else Windows-1252.
    const char* charsets[] = {"UTF-8", "WINDOWS-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(made, charsets);
    return made;
  }();
  return options;
}

int64_t MimeReadAt(int fd, void* buffer, int64_t n, int64_t offset) {
  ssize_t got;
  do {
    got = Files().readAt(fd, buffer, static_cast<size_t>(n),
                         static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0 && app.mime.reader != nullptr) app.mime.reader->readFailed = 1;
  return got;
}

void MimeNotice(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(app.mime.notice, kMimeNoticeCapacity, format, arguments);
  va_end(arguments);
}

int MimeReaderOpen(const char* path) {
  MimeReaderClose();
  app.mime.notice[0] = '\0';
  app.mime.attachment = MimeAttachment{};
  app.mime.attachment.file = -1;
  MimeParserOptions();
  auto* reader = g_new0(MimeReader, 1);
  reader->scratch = static_cast<unsigned char*>(g_malloc(kMimeScratchSize));
  if (!OpenInput(reader, path)) {
    if (reader->spool != nullptr) g_free(reader->spool);
    g_free(reader->scratch);
    g_free(reader);
    return kMimeNone;
  }
  CopyText(reader->path, kPathCapacity, path);
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  const char* dot = std::strrchr(name, '.');
  CopyTextPart(reader->base, kPathCapacity, name,
               dot != nullptr ? static_cast<int>(dot - name)
                              : static_cast<int>(std::strlen(name)));
  reader->budget =
      app.mime.sliceBudget > 0 ? app.mime.sliceBudget : kMimeSliceBudget;
  // Open from here on: a failed read is the reader's to report.
  app.mime.reader = reader;
  reader->isMbox = static_cast<int16_t>(StartsAsMbox(reader->files[0].fd));
  reader->nextFrom = reader->isMbox ? 0 : -1;
  return kMimeOpened;
}

int MimeReaderNext() {
  MimeReader* reader = app.mime.reader;
  if (reader == nullptr) return kMimeUnavailable;
  app.mime.notice[0] = '\0';
  for (;;) {
    if (app.stopRequested != 0) return kMimeStopped;
    if (reader->readFailed) return kMimeCannotRead;
    if (reader->levelCount == 0) {
      const int opened = OpenNextMessage(reader);
      if (opened != 1) return opened;
      continue;
    }
    const auto index = static_cast<int16_t>(reader->levelCount - 1);
    MimeLevel* level = &reader->levels[index];
    if (level->scanning) {
      const int found = ScanText(reader, level);
      if (found != 0) return found;
      continue;
    }
    if (!level->parsed) {
      if (level->done || level->resumeAt < 0) {
        CloseLevel(reader, level);
        --reader->levelCount;
        continue;
      }
      const int parsed = ParseSlice(reader, level);
      if (parsed != 1) return parsed;
      if (level->tree == nullptr) NoMessage(reader, level);
      continue;
    }
    GMimeObject* object = NextLeaf(level);
    if (object == nullptr) {
      if (level->tripped) {
        PlanNextSlice(reader, level);
      } else {
        level->resumeAt = -1;
      }
      DropSlice(level);
      continue;
    }
    MimeLeaf leaf;
    DescribeLeaf(object, level->delta, &leaf);
    const int verdict = level->tripped && object == level->last
                            ? LastLeafVerdict(level, &leaf)
                            : kLeafWhole;
    if (level->firstLeaf) {
      level->firstLeaf = 0;
      if (level->continuing) {
        level->continuing = 0;
        if (verdict == kLeafHeaderCut) continue;  // the plan ends the level
        MergePending(level, &leaf);
      }
    }
    if (verdict == kLeafCut) {
      level->pending = leaf;
      level->hasPending = 1;
      continue;
    }
    if (verdict == kLeafHeaderCut) continue;
    SettleEnd(reader, level, &leaf);
    const int taken = Take(reader, index, &leaf);
    if (taken != 0) return taken;
  }
}

void MimeReaderClose() {
  MimeReader* reader = app.mime.reader;
  if (reader == nullptr) return;
  for (int16_t i = reader->levelCount; i > 0; --i) {
    CloseLevel(reader, &reader->levels[i - 1]);
  }
  for (MimeFile& file : reader->files) CloseFile(&file);
  for (Stream* stream : {reader->spool, reader->nowhere}) {
    if (stream == nullptr) continue;
    StreamClose(stream);
    g_free(stream);
  }
  g_free(reader->scratch);
  g_free(reader);
  app.mime.reader = nullptr;
}

int64_t MimeReaderCount(const char* path) {
  if (MimeReaderOpen(path) != kMimeOpened) return kMimeCannotRead;
  int64_t count = 0;
  int found;
  while ((found = MimeReaderNext()) == kMimeFound) ++count;
  MimeReaderClose();
  return found == kMimeNone ? count : found;
}
