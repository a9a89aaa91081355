// Stream: a buffered byte stream over a file, read or written a byte or a line
// at a time, through the file seam (util/file_system.h). It holds one fixed
// buffer, never more, whatever the file's size, and keeps the end of input and
// any read or write error as flags.
#ifndef PELKOR_UTIL_STREAM_H_
#define PELKOR_UTIL_STREAM_H_

#include <cstdint>

inline constexpr int kStreamBufferSize = 64 * 1024;
// Where a stream that is read or written in bulk is best placed: on a cache
// line (alignas(kStreamAlignment)). The kernel copies between the page cache
// and a buffer with rep movsb, which on some CPUs (AMD's Zen) runs at about
// two thirds of its speed when the two addresses are less than 64 bytes
// apart within their pages, as a buffer a few bytes past a page start is.
inline constexpr int kStreamAlignment = 64;
// What a read of one byte gives at the end of the input or on a read error.
inline constexpr int kEndOfInput = -1;

// A zeroed Stream is closed. Fields are read by the inline accessors below and
// by the codec's block paths; only stream.cc changes them otherwise.
struct Stream {
  // First, so that a stream placed at kStreamAlignment has its buffer
  // there too.
  unsigned char buffer[kStreamBufferSize];
  int fd;              // the open file; valid only while isOpen
  uint32_t serial;     // a number no other StreamOpen of this run gave
  int16_t isOpen;      // 1 between StreamOpen and StreamClose
  int16_t writing;     // 1: opened with "wb"
  int16_t unseekable;  // reading a pipe or the like: no reading at will
  int16_t eof;         // a read met the end of the input
  int16_t error;       // a read, write or close failed
  int64_t bufferPos;   // file offset of buffer[0]
  int32_t head;        // reading: next byte; writing: bytes waiting
  int32_t tail;        // reading: bytes valid in buffer
  int64_t readBefore;  // reading: bytes handed out before runStart was set
  int64_t runStart;    // reading: where the current run of reads began
};

// Opens path with mode "rb" (read, binary) or "wb" (create or empty, write,
// binary). Returns 1, or 0 when it cannot be opened: a directory is refused
// for reading, and a FIFO never blocks the open. REQUIRES: stream closed.
int StreamOpen(Stream* stream, const char* path, const char* mode);
// Takes fd, already open, as a stream that reads ("rb") or writes ("wb")
// from the descriptor's position (a pipe: from where it stands);
// StreamClose closes it. Returns 1.
// REQUIRES: stream closed.
int StreamOpenDescriptor(Stream* stream, int fd, const char* mode);
// 1 when the open file is a character or block device (/dev/zero, a disk)
// other than the program's standard input, else 0. Such an input never ends
// or is no file to encode; standard input, even a terminal, is the user's own
// choice and ends when they end it.
int StreamIsDevice(const Stream* stream);
// Flushes and closes. Returns 1 when no read, write or close of this stream
// failed, else 0. Closing a closed stream returns 1.
int StreamClose(Stream* stream);
// Refills the read buffer and returns the next byte, or kEndOfInput at the
// end of the input or on a read error (eof or error set). Called by
// StreamGetByte.
int StreamFill(Stream* stream);
// Writes the waiting bytes; sets error when that fails (the bytes are then
// dropped). Called by StreamPutByte when the buffer is full.
void StreamFlush(Stream* stream);

// The next byte 0..255, or kEndOfInput at the end of the input or on a read
// error.
inline int StreamGetByte(Stream* stream) {
  if (stream->head < stream->tail) return stream->buffer[stream->head++];
  return StreamFill(stream);
}

// Writes one byte.
inline void StreamPutByte(Stream* stream, int byte) {
  if (stream->head == kStreamBufferSize) StreamFlush(stream);
  stream->buffer[stream->head++] = static_cast<unsigned char>(byte);
}

// Writes the characters of a NUL-ended text.
void StreamPutText(Stream* stream, const char* text);
// Writes count bytes, NUL bytes included.
void StreamPutBytes(Stream* stream, const char* bytes, int count);
// Reads a line of at most capacity - 1 bytes, up to and including the line
// feed, into line and NUL-ends it. Returns the number of bytes read, 0 when
// the input was at its end (line then empty). A NUL byte in the line is
// stored like any other. REQUIRES: capacity >= 2.
int StreamReadLine(Stream* stream, char* line, int capacity);
// The position of the next byte to be read or written.
int64_t StreamTell(const Stream* stream);
// The bytes handed out by a stream opened for reading since it was opened,
// counting every byte again each time a seek back makes it read it again;
// kept after StreamClose until the next StreamOpen. It shows how many times
// over a session has read its input.
int64_t StreamBytesRead(const Stream* stream);
// Sets the read position back (or forward) to a position got from
// StreamTell; clears eof. Nothing is read until the next read. Returns 1, or
// 0 when the stream cannot go there (a pipe, outside its buffer).
// REQUIRES: reading.
int StreamSeek(Stream* stream, int64_t position);
// Reads up to count bytes from position into bytes, without moving the
// stream's own position; counted in StreamBytesRead. Returns how many (0 at
// the end of the input), or -1 on a read error. A pipe is read only as far
// as the stream's buffer reaches from where it stands: beyond, -1.
// REQUIRES: reading.
int StreamReadAt(Stream* stream, int64_t position, unsigned char* bytes,
                 int count);

#endif  // PELKOR_UTIL_STREAM_H_
