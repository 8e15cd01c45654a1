/*
 * Turns each new sample into a smoothed result, by a method chosen with mode. The means use
 * history as a ring in which index is the next slot to write; the rate limit and the pass-through
 * use history[0] alone.
 */
#include "engine/core/sample_smoother.h"

#include "engine/math/scalar.h"

namespace OE {

void SampleSmoother::setMode(Int m) {
  if (m > 8) m = 8;
  if (Byte(m) == mode) return;
  mode = Byte(m);
  for (Int i = 1; i < 8; i++) history[i] = history[0];
}

void SampleSmoother::reset() {
  for (float& h : history) h = 0;
  index = 0;
}

float SampleSmoother::update(float v) {
  switch (mode) {
    case 1:
    case 2:
    case 3: {
      Int n = 1 << mode;  // 2, 4, 8
      index = Byte(index % n);  // a ring left longer by an earlier mode
      history[index] = v;
      float sum = 0;
      for (Int i = 0; i < n; i++) sum += history[i];
      index = Byte((index + 1) % n);
      return sum * (1.0f / float(n));
    }
    case 4:
    case 5:
    case 6: {
      Int n = 1 << (mode - 3);  // 2, 4, 8
      index = Byte(index % n);
      history[index] = v;
      float sum = 0, weights = 0;
      // k is a sample's age, 0 for the newest. With n = 4 and index = 1, k = 3 reads slot (1 - 3 +
      // 4) % 4 = 2, the oldest and the next to be overwritten.
      for (Int k = n - 1; k >= 0; k--) {
        float w = SmoothFalloff(float(k) / float(n));
        sum += w * history[(index - k + n) % n];
        weights += w;
      }
      index = Byte((index + 1) % n);
      return sum / weights;
    }
    case 7:
    case 8: {
      // Zero counts as no result yet: limits taken from it would both be 0 and hold the result
      // there.
      if (history[0] == 0) {
        history[0] = v;
        return v;
      }
      float lo = mode == 7 ? 0.5f : 0.75f;
      float hi = mode == 7 ? 2.0f : 1.5f;
      // In mode 7 a last result of 10 allows 5 to 20, so a sample of 50 gives 20.
      history[0] = Clamp(v, history[0] * lo, history[0] * hi);
      return history[0];
    }
    default:
      history[0] = v;
      return v;
  }
}

}  // namespace OE
