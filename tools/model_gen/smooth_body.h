#pragma once

// A smooth body from round shapes: the shapes' signed distances joined by a smooth minimum (the
// blend radius rounds every joint), the surface polygonised by surface nets on a grid, reduced
// with meshoptimizer's simplifier and skinned by distance: each vertex on the bone of its
// nearest shape, blended with the bone of the next nearest one near a joint. Texture
// coordinates wrap round the nearest shape's long axis at the same scale on every shape.

#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vec.h"
#include "tools/model_gen/geometry.h"

namespace ModelGen {

using namespace OE;

inline Matrix3 Unturned() {
  Matrix3 m;
  m.identity();
  return m;
}

struct BodyShape {
  enum Kind { Segment, Ellipsoid, Block };
  Kind kind = Segment;
  // Segment: a round cone from a (radius r0) to b (radius r1); a capsule when r0 == r1.
  // Ellipsoid: centre a, radii `radii`; Block: centre a, half sizes `radii`; both turned by
  // `turn` (its rows the shape's own axes).
  Vec a{0, 0, 0}, b{0, 0, 0}, radii{1, 1, 1};
  float r0 = 0, r1 = 0;
  Matrix3 turn = Unturned();
  // Bones (indices, -1 none): the whole shape on boneA, or from boneA at a to boneB at b.
  Int boneA = -1, boneB = -1;

  float distance(const Vec& p) const;
  Vec lower() const;
  Vec upper() const;
  // The bone at p: boneA, or boneB past the shape's middle.
  Int boneAt(const Vec& p) const;
};

struct BodySettings {
  float blend = 0.2f;     // smooth minimum's radius
  float cell = 0.05f;     // grid spacing
  float error = 0.015f;   // the simplifier's error, relative to the body's size
  float keep = 0.08f;     // share of the triangles the simplifier aims for
  float tile = 1.0f;      // length of the body covered by one repeat of its texture
};

// The body's surface into `out` (positions, normals, texture coordinates, and bones when
// skinned). False when the shapes enclose nothing or the grid would be too large.
bool SmoothBody(const std::vector<BodyShape>& shapes, const BodySettings& s, bool skinned, Geometry& out);

}  // namespace ModelGen
