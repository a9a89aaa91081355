/* The streaming floor of bench/run: what a program that only moves the bytes
 * of a Base64 body costs, read and written as Pelkor's streams do (read and
 * write calls of 64 KiB), with a transform that is two copies and no
 * arithmetic. Nothing can encode or decode a body through files much faster.
 *
 *   floor encode IN OUT   each 54 bytes of IN become a line of 74 bytes
 *                         (72 and CR LF): the 54 bytes and the first 18 again
 *   floor decode IN OUT   each line of 74 bytes of IN becomes its first 54
 *
 * A last partial line is made as long as a body's would be. Exits 1 with a
 * message when a file cannot be opened, read or written. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kBufferSize = 64 * 1024, kBytesPerLine = 54, kLineLength = 74 };

static unsigned char input[kBufferSize], output[kBufferSize];
static size_t head, tail, waiting;
static int in = -1, out = -1;

static void Fail(const char* what) {
  fprintf(stderr, "floor: %s: %s\n", what, strerror(errno));
  _exit(1);
}

static void Flush(void) {
  size_t done = 0;
  while (done < waiting) {
    ssize_t n = write(out, output + done, waiting - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("write");
    done += (size_t)n;
  }
  waiting = 0;
}

static void Put(const unsigned char* bytes, size_t count) {
  while (count > 0) {
    size_t n = kBufferSize - waiting;
    if (n > count) n = count;
    memcpy(output + waiting, bytes, n);
    waiting += n;
    bytes += n;
    count -= n;
    if (waiting == kBufferSize) Flush();
  }
}

/* Refills the input buffer when it is empty; 0 at the end of the input. */
static size_t Available(void) {
  while (head == tail) {
    ssize_t n = read(in, input, kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("read");
    if (n == 0) return 0;
    head = 0;
    tail = (size_t)n;
  }
  return tail - head;
}

/* Takes up to count bytes, across refills; returns how many. */
static size_t Get(unsigned char* bytes, size_t count) {
  size_t got = 0;
  while (got < count && Available() > 0) {
    size_t n = tail - head;
    if (n > count - got) n = count - got;
    memcpy(bytes + got, input + head, n);
    head += n;
    got += n;
  }
  return got;
}

/* One line: the direct copy between the buffers where both have room, else
 * through line. */
static int Encode(void) {
  unsigned char line[kLineLength];
  for (;;) {
    if (Available() >= kBytesPerLine && kBufferSize - waiting >= kLineLength) {
      unsigned char* dst = output + waiting;
      memcpy(dst, input + head, kBytesPerLine);
      memcpy(dst + kBytesPerLine, input + head, kLineLength - 2 - kBytesPerLine);
      memcpy(dst + kLineLength - 2, "\r\n", 2);
      head += kBytesPerLine;
      waiting += kLineLength;
      if (waiting == kBufferSize) Flush();
      continue;
    }
    size_t got = Get(line, kBytesPerLine);
    if (got == 0) break;
    size_t chars = (got + 2) / 3 * 4;
    memcpy(line + got, line, chars - got);
    memcpy(line + chars, "\r\n", 2);
    Put(line, chars + 2);
    if (got < kBytesPerLine) break;
  }
  return 0;
}

static int Decode(void) {
  unsigned char line[kLineLength];
  for (;;) {
    if (Available() >= kLineLength && kBufferSize - waiting >= kBytesPerLine) {
      memcpy(output + waiting, input + head, kBytesPerLine);
      head += kLineLength;
      waiting += kBytesPerLine;
      if (waiting == kBufferSize) Flush();
      continue;
    }
    size_t got = Get(line, kLineLength);
    if (got == 0) break;
    Put(line, got < kLineLength ? got * kBytesPerLine / kLineLength
                                : (size_t)kBytesPerLine);
    if (got < kLineLength) break;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[1], "encode") != 0 &&
                    strcmp(argv[1], "decode") != 0)) {
    fprintf(stderr, "usage: floor encode|decode IN OUT\n");
    return 2;
  }
  in = open(argv[2], O_RDONLY);
  if (in < 0) Fail(argv[2]);
  out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) Fail(argv[3]);
  int status = argv[1][0] == 'e' ? Encode() : Decode();
  Flush();
  if (close(out) != 0) Fail("close");
  close(in);
  return status;
}
