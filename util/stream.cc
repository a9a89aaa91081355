// Stream: buffered byte streams over file descriptors, through the file seam.
#include "util/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/file_system.h"

namespace {

// Opens without blocking on a FIFO that has no peer, then makes the
// descriptor blocking again for the reads and writes that follow.
int OpenNonBlocking(const char* path, int flags) {
  int fd;
  do {
    fd = Files().open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  const int current = fcntl(fd, F_GETFL);
  if (current >= 0) fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
  return fd;
}

// Serial numbers of StreamOpen; 0 is never given.
uint32_t lastSerial = 0;

// Moves the read position; the caller keeps the count of bytes read. A file
// is read with pread at the buffer's position, so a seek outside the buffer
// costs no system call.
int SeekTo(Stream* stream, int64_t position) {
  if (position >= stream->bufferPos &&
      position <= stream->bufferPos + stream->tail) {
    stream->head = static_cast<int32_t>(position - stream->bufferPos);
    return 1;
  }
  if (stream->unseekable) return 0;
  stream->bufferPos = position;
  stream->head = 0;
  stream->tail = 0;
  return 1;
}

// Reads into buffer[tail..] what the file gives at its position, at most
// room bytes. Returns what read or pread returned.
ssize_t ReadMore(Stream* stream, int32_t room) {
  ssize_t got;
  do {
    got = stream->unseekable
              ? Files().read(stream->fd, stream->buffer + stream->tail,
                             static_cast<size_t>(room))
              : Files().readAt(stream->fd, stream->buffer + stream->tail,
                               static_cast<size_t>(room),
                               stream->bufferPos + stream->tail);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

int StreamOpen(Stream* stream, const char* path, const char* mode) {
  const bool write = mode[0] == 'w';
  const int fd =
      OpenNonBlocking(path, write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY);
  if (fd < 0) return 0;
  struct stat info;
  if (!write && (Files().fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
    Files().close(fd);
    return 0;
  }
  return StreamOpenDescriptor(stream, fd, mode);
}

int StreamOpenDescriptor(Stream* stream, int fd, const char* mode) {
  const bool write = mode[0] == 'w';
  stream->fd = fd;
  if (++lastSerial == 0) ++lastSerial;
  stream->serial = lastSerial;
  stream->isOpen = 1;
  stream->writing = write ? 1 : 0;
  // A file is read from the descriptor's position: standard input may have
  // been read in part before the program got it.
  const off_t at = write ? 0 : Files().seek(fd, 0, SEEK_CUR);
  stream->unseekable = at < 0 ? 1 : 0;
  stream->eof = 0;
  stream->error = 0;
  stream->bufferPos = at > 0 ? at : 0;
  stream->head = 0;
  stream->tail = 0;
  stream->readBefore = 0;
  stream->runStart = stream->bufferPos;
  return 1;
}

int StreamIsDevice(const Stream* stream) {
  struct stat info;
  if (!stream->isOpen || Files().fstat(stream->fd, &info) != 0) return 0;
  if (!S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode)) return 0;
  struct stat input;
  return !(Files().fstat(STDIN_FILENO, &input) == 0 &&
           input.st_dev == info.st_dev &&
           input.st_ino == info.st_ino && input.st_rdev == info.st_rdev);
}

int StreamClose(Stream* stream) {
  if (!stream->isOpen) return 1;
  if (stream->writing) StreamFlush(stream);
  if (Files().close(stream->fd) != 0 && errno != EINTR) stream->error = 1;
  stream->readBefore = StreamBytesRead(stream);
  stream->isOpen = 0;
  stream->head = 0;
  stream->tail = 0;
  stream->runStart = StreamTell(stream);
  return stream->error ? 0 : 1;
}

int StreamFill(Stream* stream) {
  if (!stream->isOpen || stream->writing) return kEndOfInput;
  stream->bufferPos += stream->tail;
  stream->head = 0;
  stream->tail = 0;
  const ssize_t got = ReadMore(stream, kStreamBufferSize);
  if (got <= 0) {
    if (got < 0) stream->error = 1;
    stream->eof = 1;
    return kEndOfInput;
  }
  stream->tail = static_cast<int32_t>(got);
  stream->head = 1;
  return stream->buffer[0];
}

void StreamFlush(Stream* stream) {
  int32_t done = 0;
  while (done < stream->head) {
    const ssize_t put =
        Files().write(stream->fd, stream->buffer + done, stream->head - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      stream->error = 1;
      break;
    }
    done += static_cast<int32_t>(put);
  }
  stream->bufferPos += stream->head;
  stream->head = 0;
}

void StreamPutText(Stream* stream, const char* text) {
  for (; *text != '\0'; ++text) StreamPutByte(stream, *text);
}

void StreamPutBytes(Stream* stream, const char* bytes, int count) {
  for (int i = 0; i < count; ++i) StreamPutByte(stream, bytes[i]);
}

int StreamReadLine(Stream* stream, char* line, int capacity) {
  int n = 0;
  while (n < capacity - 1) {
    const int c = StreamGetByte(stream);
    if (c < 0) break;
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[n] = '\0';
  return n;
}

int64_t StreamTell(const Stream* stream) {
  return stream->bufferPos + stream->head;
}

int64_t StreamBytesRead(const Stream* stream) {
  return stream->readBefore + StreamTell(stream) - stream->runStart;
}

int StreamSeek(Stream* stream, int64_t position) {
  if (!stream->isOpen || stream->writing) return 0;
  stream->eof = 0;
  // The reads from here on are a new run; a failed seek keeps the position.
  stream->readBefore = StreamBytesRead(stream);
  const int done = SeekTo(stream, position);
  stream->runStart = StreamTell(stream);
  return done;
}

int StreamReadAt(Stream* stream, int64_t position, unsigned char* bytes,
                 int count) {
  if (!stream->isOpen || stream->writing || count <= 0) return 0;
  if (!stream->unseekable) {
    ssize_t got;
    do {
      got = Files().readAt(stream->fd, bytes, static_cast<size_t>(count),
                           position);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    stream->readBefore += got;
    return static_cast<int>(got);
  }
  // A pipe: what its buffer holds, and what can still be added to it.
  if (position == stream->bufferPos + stream->tail &&
      stream->tail < kStreamBufferSize) {
    const ssize_t got = ReadMore(stream, kStreamBufferSize - stream->tail);
    if (got < 0) return -1;
    if (got == 0) return 0;
    stream->tail += static_cast<int32_t>(got);
  }
  const int64_t held = stream->bufferPos + stream->tail - position;
  if (position < stream->bufferPos || held <= 0) return -1;
  const int n = held < count ? static_cast<int>(held) : count;
  std::memcpy(bytes, stream->buffer + (position - stream->bufferPos),
              static_cast<size_t>(n));
  stream->readBefore += n;
  return n;
}
