// The progress model shared by both codec loops: one counted unit (an input
// byte when encoding, a Base64 or pad character when decoding) advances the
// bar and, every 100 units or at some of those (the fast paths), lets the
// window handle one pending message.
#ifndef PELKOR_CODEC_PROGRESS_H_
#define PELKOR_CODEC_PROGRESS_H_

#include <cstdint>

#include "codec/pump_rhythm.h"
#include "platform/pump_messages.h"
#include "platform/windows_api.h"
#include "state/app_state.h"

// A session sets progressStep to its input size divided by this, so the bar
// takes about this many steps over the input.
inline constexpr int kProgressSteps = 302;

// The progress step of an input of size bytes: size / kProgressSteps, in 64
// bits, so that no size wraps to a tiny step (in 32 bits a size of 302 x
// 2^32 bytes and more did); 0 for a size of 0 or less (not known).
inline uint64_t ProgressStepForSize(int64_t size) {
  return size > 0 ? static_cast<uint64_t>(size / kProgressSteps) : 0;
}
// The bar is full at this position; steps past it leave it there.
inline constexpr int32_t kProgressFull = 296;
// Counted units between two pump points. The reference loops call
// PumpMessages at every pump point; the fast paths at those of their rhythm
// only (codec/pump_rhythm.h).
inline constexpr int16_t kPumpInterval = 100;

// Counts one unit, in this order: adds 1 to app.progressCount; adds 1 to
// *pumpCount and, when it reaches kPumpInterval (a pump point), calls
// PumpMessages (with fast, the fast paths' rhythm: only when FastPumpDue
// says so) and sets it back to 0; when app.progressCount then equals app.progressStep, raises
// app.progressPos by 1 unless it is already kProgressFull, asks for a repaint
// of app.mainWindow without erasing (also when the bar did not move) and sets
// app.progressCount to 0.
// Returns 1, or 0 at a pump point when app.stopRequested is set (a message
// handled by the pump: the user closed the window): the caller's loop then
// stops at once, and this unit makes no progress step.
inline int CountProgressUnit(int16_t* pumpCount, bool fast = false) {
  app.progressCount += 1;
  *pumpCount += 1;
  if (*pumpCount == kPumpInterval) {
    if (!fast || FastPumpDue() != 0) PumpMessages();
    *pumpCount = 0;
    if (app.stopRequested != 0) return 0;
  }
  // An equality test: with a step of 0 (inputs under 302 bytes) the count
  // never comes back to it, so such inputs make no progress repaints.
  if (app.progressCount == app.progressStep) {
    if (app.progressPos < kProgressFull) app.progressPos += 1;
    InvalidateRect(app.mainWindow, nullptr, FALSE);
    app.progressCount = 0;
  }
  return 1;
}

// The number of units that CountProgressUnit can count from now on before
// one of them makes a progress step or reaches a pump point that may pump
// (0 when the very next one does): every pump point for the reference, the
// next check of the rhythm with fast. A block path counts up to that many
// at once with CountProgressUnits and leaves the unit of the event itself
// to CountProgressUnit, so pumps and steps fall on the same units either
// way.
inline uint32_t UnitsBeforeEvent(int16_t pumpCount, bool fast = false) {
  if (pumpCount < 0 || pumpCount >= kPumpInterval) return 0;
  uint32_t toPump = static_cast<uint32_t>(kPumpInterval - 1 - pumpCount);
  if (fast) {
    toPump += kPumpInterval * PumpPointsBeforeCheck(app.pumpPointsPassed);
  }
  // Unsigned arithmetic wraps as progressCount does: with a step at or below
  // the count the next step is 2^64 units away, as the equality test has it.
  const uint64_t toStep = app.progressStep - app.progressCount - 1;
  return toStep < toPump ? static_cast<uint32_t>(toStep) : toPump;
}

// Counts units as that many calls of CountProgressUnit would, none of which
// pumps or steps: the pump points they pass count in app.pumpPointsPassed.
// REQUIRES: units <= UnitsBeforeEvent(*pumpCount, fast).
inline void CountProgressUnits(int16_t* pumpCount, uint32_t units) {
  app.progressCount += units;
  const uint32_t total = static_cast<uint32_t>(*pumpCount) + units;
  *pumpCount = static_cast<int16_t>(total % kPumpInterval);
  app.pumpPointsPassed += total / kPumpInterval;
}

#endif  // PELKOR_CODEC_PROGRESS_H_
