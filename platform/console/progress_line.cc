// Batch mode's progress line, formatted.
#include "platform/console/progress_line.h"

#include <cstdio>
#include <cstring>

namespace {

// bytes as "812 B", "12.0 KiB", "268.8 MiB", ...
void FormatBytes(char* out, int capacity, double bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  // At most four divisions, so unit stays inside kUnits and anything past TiB is shown as a large
  // TiB count. 1536 bytes is divided once and prints as "1.5 KiB"; 812 is never divided and prints
  // without a decimal.
  while (bytes >= 1024.0 && unit < 4) {
    bytes /= 1024.0;
    ++unit;
  }
  std::snprintf(out, static_cast<size_t>(capacity),
                unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
}

}  // namespace

void FormatProgressLine(char* line, const char* label,
                        const ProgressReading& reading, int64_t elapsedNanos,
                        int width) {
  char done[32];
  char total[32];
  char rate[32];
  FormatBytes(done, sizeof done, static_cast<double>(reading.done));
  FormatBytes(total, sizeof total, static_cast<double>(reading.total));
  const double seconds = static_cast<double>(elapsedNanos) / 1e9;
  // With no time elapsed the rate is given as 0, which avoids a division by zero.
  FormatBytes(rate, sizeof rate,
              seconds > 0 ? static_cast<double>(reading.done) / seconds : 0);
  char numbers[128];
  if (reading.total > 0) {
    long percent = static_cast<long>(100.0 * static_cast<double>(reading.done) /
                                     static_cast<double>(reading.total));
    // More bytes can have been read than total announced; the percent then stays at 100.
    if (percent > 100) percent = 100;
    std::snprintf(numbers, sizeof numbers, "  %ld%%  %s of %s  %s/s", percent,
                  done, total, rate);
  } else {
    std::snprintf(numbers, sizeof numbers, "  %s  %s/s", done, rate);
  }
  const int numbersLength = static_cast<int>(std::strlen(numbers));
  // The numbers are kept whole and the label gives way: with width 80 and 30 bytes of numbers, the
  // label gets 49 columns.
  int room = width - 1 - numbersLength;
  if (room > kProgressLineCapacity - 1 - numbersLength) {
    room = kProgressLineCapacity - 1 - numbersLength;
  }
  if (room < 0) room = 0;
  // Columns: a byte that starts a character counts one, a UTF-8
  // continuation byte none.
  int n = 0;
  int columns = 0;
  for (const char* c = label; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    const bool starts = (byte & 0xC0) != 0x80;
    // Tested only where a character starts, so the continuation bytes of the last character that
    // fits are still copied after columns has reached room.
    if (starts && columns == room) break;
    if (n == kProgressLineCapacity - 1 - numbersLength) break;
    line[n++] = byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
    if (starts) ++columns;
  }
  // The extra byte is the terminating NUL of numbers, which ends the line too.
  std::memcpy(line + n, numbers, static_cast<size_t>(numbersLength) + 1);
}
