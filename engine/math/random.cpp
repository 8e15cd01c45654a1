/*
 * Draws pseudo-random numbers and shuffles arrays with them. Each draw goes through next(), which
 * advances the three state words by Step() and returns their xor; ranges are then cut from it by
 * modulo or scaling. SharedRandom is recognised by its address and locked around each step, while
 * other generators run without a lock.
 */
#include "engine/math/random.h"

#include <mutex>

#include "engine/core/memory.h"
#include "engine/core/uid.h"

namespace OE {

constinit Random SharedRandom;

namespace {

// Guards SharedRandom only; other generators belong to one thread each.
std::mutex sharedLock;

inline UInt Step(Random& r) {
  UInt s0 = r.s0, s1 = r.s1, s2 = r.s2;
  UInt a = ((s0 - 0x20589AFBu) >> 9) ^ (s0 << 11) ^ (s0 & 0x007FFFFFu);
  UInt b = ((((s1 - 0x6EB7856Du) >> 2) ^ (s1 & 0x3FFFFFE0u)) >> 5) ^ (s1 << 4);
  UInt c = ((s2 + 0x322B44B1u) >> 3) ^ (s2 & 0x1FFFFFFFu) ^ (s2 << 5);
  r.s0 = a;
  r.s1 = b;
  r.s2 = c;
  return a ^ b ^ c;
}

inline double Unit(UInt x) { return double(x) * 2.3283064370807974e-10; }

}  // namespace

void Random::randomize() {
  UID id;
  id.generate();
  std::unique_lock<std::mutex> hold(sharedLock, std::defer_lock);
  if (this == &SharedRandom) hold.lock();
  s0 = id.i[0];
  s1 = id.i[1];
  s2 = id.i[2];
}

UInt Random::next() {
  if (this == &SharedRandom) {
    std::lock_guard<std::mutex> hold(sharedLock);
    return Step(*this);
  }
  return Step(*this);
}

UInt Random::operator()(UInt n) { return n ? next() % n : 0; }

Int Random::operator()(Int min, Int max) {
  // Unsigned arithmetic avoids signed overflow: -2 to 3 gives a width of 6, and the full Int range
  // wraps to 0.
  UInt r = UInt(max) - UInt(min) + 1u;
  if (!r) return min;
  return Int(next() % r + UInt(min));
}

float Random::operator()(float max) { return float(Unit(next()) * double(max)); }

float Random::operator()(float min, float max) {
  return float(double(min) + (double(max) - double(min)) * Unit(next()));
}

void RandomizeOrder(void* data, Int count, Int elementSize) {
  Byte* p = static_cast<Byte*>(data);
  for (Int i = 0; i < count - 1; i++) {
    Int j = SharedRandom(i, count - 1);
    if (j != i) Swap(p + Long(i) * elementSize, p + Long(j) * elementSize, elementSize);
  }
}

}  // namespace OE
