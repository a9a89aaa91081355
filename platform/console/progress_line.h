// Batch mode's progress line: what it shows of the input being read, as one
// line of a terminal that is redrawn in place.
#ifndef PELKOR_PLATFORM_CONSOLE_PROGRESS_LINE_H_
#define PELKOR_PLATFORM_CONSOLE_PROGRESS_LINE_H_

#include <cstdint>

// How far a session has come, as the program reports it at a pump.
struct ProgressReading {
  uint32_t input;    // the input being read (its stream's serial); 0: none
  int64_t done;      // bytes of it read so far
  int64_t total;     // its size; 0 or less when not known (a pipe)
  int64_t nowNanos;  // the clock, as the pump last read it
};

// A line starts once an input has been read this long, so a short file
// shows none.
inline constexpr int64_t kProgressDelayNanos = 1'000'000'000;
// Then it is redrawn at most this often.
inline constexpr int64_t kProgressIntervalNanos = 250'000'000;
// Room for one line; wider terminals get no more than this.
inline constexpr int kProgressLineCapacity = 256;

// Writes into line (kProgressLineCapacity bytes) label (control bytes shown
// as '?'), then the percent when the total is known, the bytes done ("of"
// the total), and the rate over elapsedNanos: "decoding big.eml  42%
// 268.8 MiB of 640.0 MiB  1.2 GiB/s". The label is cut, at a character's
// start, so that the line takes fewer than width columns (the last column
// of a terminal would wrap).
void FormatProgressLine(char* line, const char* label,
                        const ProgressReading& reading, int64_t elapsedNanos,
                        int width);

#endif  // PELKOR_PLATFORM_CONSOLE_PROGRESS_LINE_H_
