// Stream: buffered byte streams over file descriptors, through the file seam.
#include "util/stream.h"

#include <fcntl.h>
#include <sys/stat.h>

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
  stream->fd = fd;
  stream->isOpen = 1;
  stream->writing = mode[0] == 'w' ? 1 : 0;
  stream->eof = 0;
  stream->error = 0;
  stream->bufferPos = 0;
  stream->head = 0;
  stream->tail = 0;
  return 1;
}

int StreamClose(Stream* stream) {
  if (!stream->isOpen) return 1;
  if (stream->writing) StreamFlush(stream);
  if (Files().close(stream->fd) != 0 && errno != EINTR) stream->error = 1;
  stream->isOpen = 0;
  stream->head = 0;
  stream->tail = 0;
  return stream->error ? 0 : 1;
}

int StreamFill(Stream* stream) {
  if (!stream->isOpen || stream->writing) return kEndOfInput;
  stream->bufferPos += stream->tail;
  stream->head = 0;
  stream->tail = 0;
  ssize_t got;
  do {
    got = Files().read(stream->fd, stream->buffer, kStreamBufferSize);
  } while (got < 0 && errno == EINTR);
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

int StreamSeek(Stream* stream, int64_t position) {
  if (!stream->isOpen || stream->writing) return 0;
  stream->eof = 0;
  if (position >= stream->bufferPos &&
      position <= stream->bufferPos + stream->tail) {
    stream->head = static_cast<int32_t>(position - stream->bufferPos);
    return 1;
  }
  if (Files().seek(stream->fd, position, SEEK_SET) < 0) return 0;
  stream->bufferPos = position;
  stream->head = 0;
  stream->tail = 0;
  return 1;
}
