#pragma once

#include "engine/math/box.h"

namespace OE {

struct Ball {
  float r;
  Vec pos;

  Ball() = default;
  constexpr Ball(float r, const Vec& pos) : r(r), pos(pos) {}

  Ball& operator*=(const Matrix& m);  // centre transformed, r times the largest axis length
  // A sphere with y up; resolution (slices, rings), negative for 24, at least 3.
  void draw(Color c, Bool fill, const VecI2& resolution = VecI2(-1, -1)) const;
  // The part between the latitudes from and to (radians) around up.
  void drawBand(Color c, float from, float to, const Vec& up, Bool fill,
                const VecI2& resolution = VecI2(-1, -1)) const;
};

// h is the whole height including both half-spheres; the inner segment runs from
// pos - up (h/2 - r) to pos + up (h/2 - r), up of unit length.
struct Capsule {
  float r, h;
  Vec pos, up;

  Capsule() = default;
  constexpr Capsule(float r, float h, const Vec& pos, const Vec& up) : r(r), h(h), pos(pos), up(up) {}

  Capsule& operator*=(const Matrix& m);
  void draw(Color c, Bool fill, Int resolution = -1) const;
};

// A cylinder whose axis runs from pos - up h/2 to pos + up h/2.
struct Tube {
  float r, h;
  Vec pos, up;

  Tube() = default;
  constexpr Tube(float r, float h, const Vec& pos, const Vec& up) : r(r), h(h), pos(pos), up(up) {}

  Tube& operator*=(const Matrix& m);
  void draw(Color c, Bool fill, Int segments = -1) const;
};

// R the main radius, r the tube radius; centred on pos, its axis along up.
struct Torus {
  float R, r;
  Vec pos, up;

  Torus() = default;
  constexpr Torus(float R, float r, const Vec& pos, const Vec& up) : R(R), r(r), pos(pos), up(up) {}

  Torus& operator*=(const Matrix& m);
  void draw(Color c, Bool fill, Int mainSegments = -1, Int tubeSegments = -1) const;
};

Ball operator*(const Ball& b, const Matrix& m);

// Signed distances of the point deepest below the plane (not clamped).
float DistBallPlane(const Ball& ball, const Vec& pos, const Vec& normal);
float DistCapsulePlane(const Capsule& capsule, const Vec& pos, const Vec& normal);
float Dist(const Ball& ball, const Plane& plane);
float Dist(const Capsule& capsule, const Plane& plane);

// Distances clamped at 0.
float Dist(const Vec& point, const Ball& ball);
float Dist(const Edge& edge, const Ball& ball);
float Dist(const Box& box, const Ball& ball);
float Dist(const OrientedBox& obox, const Ball& ball);
float Dist(const Ball& a, const Ball& b);
float Dist(const Vec& point, const Capsule& capsule);
float Dist(const Edge& edge, const Capsule& capsule);
float Dist(const Box& box, const Capsule& capsule);
float Dist(const OrientedBox& obox, const Capsule& capsule);
float Dist(const Ball& ball, const Capsule& capsule);
float Dist(const Capsule& a, const Capsule& b);

}  // namespace OE
