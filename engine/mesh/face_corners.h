#pragma once

#include "engine/math/vec.h"

namespace OE {

// Corner k of a face's index record (components are consecutive Ints).
inline Int& Corner(VecI& v, Int k) { return (&v.x)[k]; }
inline Int Corner(const VecI& v, Int k) { return (&v.x)[k]; }
inline Int& Corner(VecI4& v, Int k) { return (&v.x)[k]; }
inline Int Corner(const VecI4& v, Int k) { return (&v.x)[k]; }
inline Int& Corner(VecI2& v, Int k) { return (&v.x)[k]; }

}  // namespace OE
