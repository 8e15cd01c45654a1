#pragma once

#include "engine/math/edge.h"
#include "engine/math/matrix.h"

namespace OE {

struct Ball;
struct Capsule;
struct Tube;
struct Pyramid;
struct OrientedBox;
struct Shape;
struct MeshBase;
struct Color;

// Axis-aligned box.
struct Box {
  Vec min, max;

  Box() = default;
  constexpr Box(const Vec& min, const Vec& max) : min(min), max(max) {}
  explicit Box(const Ball& ball);
  explicit Box(const Capsule& capsule);
  explicit Box(const Tube& tube);
  explicit Box(const OrientedBox& obox);
  explicit Box(const Pyramid& pyramid);
  explicit Box(const MeshBase& mesh);  // zeros for a mesh without vertices
  explicit Box(const Shape& shape);    // zeros for a kind without a box

  Vec size() const { return max - min; }
  Vec center() const { return (min + max) * 0.5f; }

  Box& include(const Vec& v);
  Box& includeY(float y);
  Box& include(const Box& b);
  // The bounds of the points; false for none (the box unchanged).
  Bool from(const Vec* points, Int count);
  // Sets the box of a Box, OrientedBox, Ball, Capsule, Tube or Pyramid shape; any other
  // kind leaves the box as it was.
  Box& set(const Shape& shape);
  Box& operator*=(const Matrix& m);  // bounds of the 8 transformed corners
  void draw(Color c, Bool fill) const;  // 6 quads or 12 lines
};

Box operator*(const Box& b, const Matrix& m);

// A box in local space placed by a matrix.
struct OrientedBox {
  Box box;
  Matrix matrix;

  OrientedBox() = default;
  OrientedBox(const Box& box, const Matrix& matrix) : box(box), matrix(matrix) {}

  Vec center() const;  // the box centre, transformed
  // Corner i = min corner + X (i & 1) + Y ((i >> 1) & 1) + Z ((i >> 2) & 1).
  void toCorners(Vec out[8]) const;
  // matrix = matrix * m; unless keep_scale, the axes are normalised and the box takes
  // their former lengths.
  OrientedBox& mul(const Matrix& m, Bool keep_scale);
  void draw(Color c, Bool fill) const;
};

// Touching boxes overlap.
Bool Overlap(const Box& a, const Box& b);

// Distances: 0 inside, on the surface, and for touching or overlapping solids.
float Dist(const Vec& point, const Box& box);
float Dist(const Box& a, const Box& b);
float Dist(const Edge& edge, const Box& box);
float Dist(const Edge& edge, const OrientedBox& obox);
float Dist(const Vec& point, const OrientedBox& obox);
// Signed distances of the corner lowest along the normal.
float Dist(const Box& box, const Plane& plane);
float Dist(const OrientedBox& obox, const Plane& plane);

}  // namespace OE
