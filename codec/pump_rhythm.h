// When the fast codec paths pump. The reference loops call PumpMessages at
// every pump point (every kPumpInterval counted units); the fast paths only
// at some of them: by volume and by time, so that their block loops can run
// across thousands of units while the window stays as responsive.
#ifndef PELKOR_CODEC_PUMP_RHYTHM_H_
#define PELKOR_CODEC_PUMP_RHYTHM_H_

#include <cstdint>

// Which pump points of the fast paths pump.
struct PumpRhythm {
  // Only every this many pump points looks at the clock (and can pump): the
  // block loops run from one such check to the next. At least 1.
  uint32_t pointsPerCheck;
  // A check pumps when this many points have passed since the last pump:
  // a multiple of pointsPerCheck.
  uint32_t pointsPerPump;
  // A check also pumps when this many nanoseconds have passed since then.
  int64_t nanosPerPump;
};

// The program's rhythm: a look at the clock every 4 000 units, a pump every
// 60 000 units (less than 64 KiB of input, also for a decoded body's lines
// of 76 and CR LF) and whenever 5 ms have passed.
inline constexpr PumpRhythm kFastPumpRhythm{40, 600, 5'000'000};

// The rhythm the fast paths follow: kFastPumpRhythm unless a test set
// another.
extern PumpRhythm fastPumpRhythm;

// Called by a fast path at each pump point: counts it in
// app.pumpPointsPassed and returns 1 when the point is a check at which
// the volume or the time has come (it then sets app.pumpPointsPassed to 0
// and app.lastPumpNanos to now), else 0.
int FastPumpDue();

// The pump points a fast path can pass from now on before the next check,
// the points of the units counted so far included.
inline uint32_t PumpPointsBeforeCheck(uint32_t pointsPassed) {
  return fastPumpRhythm.pointsPerCheck - 1 -
         pointsPassed % fastPumpRhythm.pointsPerCheck;
}

#endif  // PELKOR_CODEC_PUMP_RHYTHM_H_
