#pragma once

#include "engine/math/orientation.h"

namespace OE {

struct Color;

// Radius r_low at pos, r_high at pos + up h.
struct Cone {
  float r_low, r_high, h;
  Vec pos, up;

  Cone() = default;
  constexpr Cone(float r_low, float r_high, float h, const Vec& pos, const Vec& up)
      : r_low(r_low), r_high(r_high), h(h), pos(pos), up(up) {}

  float area() const;  // the whole surface, both discs included
  Cone& operator*=(const Matrix& m);
  void draw(Color c, Bool fill, Int resolution = -1) const;  // the side only
};

// Apex at pos; the square base is centred at pos + dir h with half-size scale h along
// perp and along Cross(perp, dir). Fields dir, perp, pos, scale, h.
struct Pyramid : PosOrientation {
  float scale, h;

  Pyramid() = default;
  Pyramid(const Vec& dir, const Vec& perp, const Vec& pos, float scale, float h) : scale(scale), h(h) {
    this->dir = dir;
    this->perp = perp;
    this->pos = pos;
  }

  float area() const;  // base and four sides
  Pyramid& operator*=(const Matrix& m);
  void draw(Color c, Bool fill) const;
};

}  // namespace OE
