#pragma once

// Geometry gathered shape by shape, then turned into a mesh part's base: positions, normals,
// texture coordinates and up to two bone influences per vertex. Faces are turned to face
// the side their vertex normals point to (clockwise seen from the front).

#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vec.h"
#include "engine/mesh/mesh_base.h"

namespace ModelGen {

using namespace OE;

struct Geometry {
  std::vector<Vec> pos, nrm;
  std::vector<Vec2> uv;
  std::vector<ByteVec4> bone;  // bone index + 1; 0 none
  std::vector<float> blend;    // weight of the bone in byte 0
  std::vector<Vec> col;        // vertex colours, once painted (white where none was given)
  std::vector<VecI4> quads;
  std::vector<VecI> tris;

  Int vertex(const Vec& p, const Vec& n, const Vec2& t);
  void quad(Int a, Int b, Int c, Int d);
  void tri(Int a, Int b, Int c);
  Int count() const { return Int(pos.size()); }

  // Shapes.
  void box(const Vec& centre, const Vec& size, const Matrix3& turn);
  // `rings` from pole to pole and `around` sides; fewer for things seen only from afar.
  void sphere(const Vec& centre, float r, const Vec& scale, Int rings = 8, Int around = 14);
  // A surface of revolution about the axis from a to b: profile points (distance along the
  // axis, radius, normal along the axis, normal outwards).
  struct Profile {
    float along, radius, nAlong, nOut;
  };
  void lathe(const Vec& a, const Vec& b, const std::vector<Profile>& profile, Int around = 14);
  void capsule(const Vec& a, const Vec& b, float r);
  void cylinder(const Vec& a, const Vec& b, float r);
  void cone(const Vec& a, const Vec& b, float r0, float r1, Int around = 14, Int sections = 4);
  void extrude(float y0, float y1, const std::vector<Vec2>& outline);
  void ring(float y, float r0, float r1, Int around = 32);

  // Bones of the vertices from `first` on: all on a (index), or blended from a to b along
  // the axis from p to q.
  void setBone(Int first, Int a);
  void setBones(Int first, Int a, Int b, const Vec& p, const Vec& q);

  // The vertices from `first` on coloured c.
  void paint(Int first, const Vec& c);

  // Points and normals from `first` on moved by the matrix.
  void transform(Int first, const Matrix& m);
  void append(const Geometry& g);

  // The base with normals and UVs, bone data when skinned and colours when painted.
  void toBase(MeshBase& base, bool skinned) const;
};

}  // namespace ModelGen
