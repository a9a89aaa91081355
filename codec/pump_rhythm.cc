// The fast paths' pump rhythm: the clock is read at a check only, a few
// times in every 64 KiB, so it costs nothing beside the loops.
#include "codec/pump_rhythm.h"

#include <chrono>

#include "state/app_state.h"

PumpRhythm fastPumpRhythm = kFastPumpRhythm;

int FastPumpDue() {
  app.pumpPointsPassed += 1;
  if (app.pumpPointsPassed % fastPumpRhythm.pointsPerCheck != 0) return 0;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (app.pumpPointsPassed < fastPumpRhythm.pointsPerPump &&
      now - app.lastPumpNanos < fastPumpRhythm.nanosPerPump) {
    return 0;
  }
  app.pumpPointsPassed = 0;
  app.lastPumpNanos = now;
  return 1;
}
