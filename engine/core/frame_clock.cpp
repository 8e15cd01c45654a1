/*
 * Turns a monotonic timer into per-frame steps and running totals. Each reading goes through one
 * atomic pointer to a table of timer functions, so the clock and SleepMs both follow a replaced
 * table. init has to run first: until then secondsPerTick is 0 and seconds() yields 0.
 */
#include "engine/core/frame_clock.h"

#include <time.h>

#include <atomic>
#include <cerrno>

namespace OE {

constinit FrameClock Clock;

namespace {

ULong MonotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return ULong(t.tv_sec) * 1000000000ull + ULong(t.tv_nsec);
}

Bool SystemFrequency(ULong& ticksPerSecond) {
  timespec r;
  if (clock_getres(CLOCK_MONOTONIC, &r) != 0) return false;
  ticksPerSecond = 1000000000ull;
  return true;
}

ULong SystemCounter() { return MonotonicNs(); }

UInt SystemMilliseconds() { return UInt(MonotonicNs() / 1000000ull); }

void SystemSleep(Int ms) {
  // 1500 ms becomes 1 s and 500000000 ns, as nanosleep rejects a full second in the nanosecond
  // part. After a signal the loop sleeps only for what is left.
  timespec want = {ms / 1000, long(ms % 1000) * 1000000L};
  timespec left;
  while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

constexpr TimeSource systemTime = {SystemFrequency, SystemCounter, SystemMilliseconds, SystemSleep};
std::atomic<const TimeSource*> source{&systemTime};

const TimeSource& Time() { return *source.load(std::memory_order_acquire); }

}  // namespace

// Only the pointer is stored, so the table must outlive its use.
void SetTimeSource(const TimeSource* s) { source.store(s ? s : &systemTime, std::memory_order_release); }

void FrameClock::init() {
  ULong frequency = 0;
  highResolution = Time().counterFrequency(frequency) && frequency != 0;
  if (highResolution) {
    secondsPerTick = 1.0 / double(frequency);
    counterStart = Time().counter();
  } else {
    secondsPerTick = 0.001;
    counterStart = 0;
  }
  startTick = Time().milliseconds();
  speed = 1.0f;
  deltaSmoother.setMode(5);
}

double FrameClock::seconds() const {
  if (highResolution) return double(Time().counter() - counterStart) * secondsPerTick;
  // Subtracting as UInt survives a timer wrap: start 4294967290 and now 5 give 11 ms.
  return double(UInt(Time().milliseconds() - startTick)) * secondsPerTick;
}

UInt FrameClock::milliseconds() const { return Time().milliseconds() - startTick; }

void FrameClock::update() {
  // The first raw value spans the time since init, not a frame, so it stays out of the delta and
  // the smoother.
  if (realTime == 0) skipNext = true;
  float raw = float(seconds() - double(realTime));
  realTime = realTime + raw;
  if (skipNext) {
    skipNext = false;
  } else {
    float d = deltaSmoother.update(raw);
    delta = d >= 1 ? 1.0f : d <= 0 ? 0.0f : d;
  }
  frameCounter++;
  gameDelta = speed * delta;
  appTime += delta;
  gameTime += gameDelta;
}

void SleepMs(Int ms) {
  if (ms >= 1) Time().sleep(ms);
}

}  // namespace OE
