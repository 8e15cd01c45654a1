#pragma once

#include "engine/core/types.h"

namespace OE {

// Smooths a noisy value over its last samples. Modes: 1, 2, 3 plain mean of the last
// 2, 4, 8 samples; 4, 5, 6 weighted mean of the last 2, 4, 8 (newest weighs most);
// 7, 8 rate limit (at most x2 / x1.5 change per update); anything else passes through.
struct SampleSmoother {
  Byte mode = 0;
  Byte index = 0;        // ring position of the next sample
  float history[8] = {};  // last samples, or the last result in history[0] (modes 7, 8)

  constexpr explicit SampleSmoother(Int mode = 0) : mode(Byte(mode < 8 ? mode : 8)) {}

  // Changes the mode; a new mode starts from a history filled with history[0].
  void setMode(Int mode);
  // Forgets the samples: the next results start from rest.
  void reset();
  // Stores a sample and returns the smoothed value.
  float update(float value);
};

}  // namespace OE
