#pragma once

#include "engine/core/sample_smoother.h"
#include "engine/core/types.h"

namespace OE {

// The program's time source: frame delta (smoothed, clamped to 0..1 s), game time scaled
// by a speed factor, running totals, and seconds and milliseconds since init.
struct FrameClock {
  Bool skipNext = false;       // the next update keeps the previous delta
  Bool highResolution = false; // the performance counter is available
  UInt startTick = 0;          // millisecond timer at init
  UInt frameCounter = 0;       // updates since start
  ULong counterStart = 0;      // performance counter at init
  float realTime = 0;          // seconds since start at the last update
  float delta = 0;             // this frame's step in seconds
  float gameDelta = 0;         // delta x speed
  float gameTime = 0;          // sum of the game deltas
  float appTime = 0;           // sum of the deltas
  float speed = 0;             // game-time factor, 1 after init
  float updateTime = 0;        // seconds the last state update took
  float drawTime = 0;          // seconds the last state draw took
  double secondsPerTick = 0;
  SampleSmoother deltaSmoother;

  void init();
  // Seconds since init from the counter (the millisecond timer without one).
  double seconds() const;
  // Milliseconds since init from the millisecond timer, modulo 2^32.
  UInt milliseconds() const;
  void skipNextDelta() { skipNext = true; }
  // Once per frame: measures, smooths and clamps the delta and advances the totals.
  void update();
};

extern constinit FrameClock Clock;

// Sleeps ms milliseconds; 0 or less returns at once.
void SleepMs(Int ms);

// The system timers under the clock and SleepMs. Tests may put their own in place.
struct TimeSource {
  Bool (*counterFrequency)(ULong& ticksPerSecond);  // false when there is no counter
  ULong (*counter)();
  UInt (*milliseconds)();                           // wraps at 2^32
  void (*sleep)(Int ms);                            // ms >= 1
};
// Null restores the system's timers.
void SetTimeSource(const TimeSource* source);

}  // namespace OE
