#pragma once

#include "engine/core/types.h"

namespace OE {

// The engine's generator: three shift-and-xor lanes with 96 bits of state.
// Given a state the sequence is fixed; (0, 0, 0) is a valid state.
struct Random {
  UInt s0 = 0, s1 = 0, s2 = 0;

  // Seeds the state from the first three words of a new UID.
  void randomize();
  // One step of the generator.
  UInt next();

  UInt operator()(UInt n);            // [0, n); 0 without a draw for n = 0
  UInt operator()(Int n) { return (*this)(UInt(n)); }  // counts held as Int
  Int operator()(Int min, Int max);   // [min, max]; min without a draw for the full Int range
  float operator()(float max);        // [0, max], max itself possible after rounding
  float operator()(float min, float max);
};

// The generator every part of the program draws from. Draws on it from several threads
// are serialised, so each draw returns one value of its sequence.
extern constinit Random SharedRandom;

// Shuffles count elements of elementSize bytes in place with SharedRandom (count - 1 draws).
void RandomizeOrder(void* data, Int count, Int elementSize);

}  // namespace OE
