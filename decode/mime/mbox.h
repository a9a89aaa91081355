// An mbox is a file of messages, each one introduced by a line that begins
// with "From ". It is split at every such line, and each piece is read as
// one message: GMime's own mbox mode can stop for good at an unescaped
// "From " line followed by text that is not a header, and lose every later
// message. The pieces are those Python's mailbox.mbox makes: a message
// ends where the next "From " line begins, less the empty line ("\n")
// before it if there is one.
#ifndef PELKOR_DECODE_MIME_MBOX_H_
#define PELKOR_DECODE_MIME_MBOX_H_

#include <cstdint>

// The piece of an mbox after the "From " line at from (or at the end of the
// file): *start is the offset after that line, *end the end of the message,
// *nextFrom the offset of the next "From " line, or -1 when the message is
// the last. Reads fd (size bytes long) with positioned reads into scratch
// (scratchSize bytes). Returns 1, or 0 on a read error.
int FindMboxMessage(int fd, unsigned char* scratch, int64_t scratchSize,
                    int64_t size, int64_t from, int64_t* start, int64_t* end,
                    int64_t* nextFrom);

// 1 when the file fd begins with "From ".
int StartsAsMbox(int fd);

#endif  // PELKOR_DECODE_MIME_MBOX_H_
