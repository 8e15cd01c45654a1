/*
 * Gives mesh tests their input and their way of checking output. MakeMesh fills a MeshBase from
 * literal lists; Tris and Quads copy its index arrays into vectors, which EXPECT_EQ compares as
 * whole lists and the PrintTo overloads print on failure.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/math/random.h"
#include "engine/math/triangle.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

// Copies both arguments first, so an expression with side effects runs once; the do-while makes
// the macro a single statement.
#define EXPECT_VEC_NEAR(a, b, tol)      \
  do {                                  \
    Vec a_ = (a), b_ = (b);             \
    EXPECT_NEAR(a_.x, b_.x, tol) << #a; \
    EXPECT_NEAR(a_.y, b_.y, tol) << #a; \
    EXPECT_NEAR(a_.z, b_.z, tol) << #a; \
  } while (0)

// A base of the given positions, triangles and quads (positions and indexes only).
inline void MakeMesh(MeshBase& m, std::initializer_list<Vec> pos, std::initializer_list<VecI> tris,
                     std::initializer_list<VecI4> quads = {}) {
  m.create(Int(pos.size()), 0, Int(tris.size()), Int(quads.size()));
  Int i = 0;
  for (const Vec& p : pos) m.vtxPos[i++] = p;
  i = 0;
  for (const VecI& t : tris) m.triInd[i++] = t;
  i = 0;
  for (const VecI4& q : quads) m.quadInd[i++] = q;
}

// A generator with a fixed state.
inline Random Seeded(UInt s) {
  // Seed 1 gives the states 1, 4 and 9; seed 0 still gives 0, 1 and 2, not three zeros.
  Random r;
  r.s0 = s;
  r.s1 = s * 3 + 1;
  r.s2 = s * 7 + 2;
  return r;
}

inline std::vector<VecI> Tris(const MeshBase& m) {
  // A null index array yields an empty vector.
  return m.triInd ? std::vector<VecI>(m.triInd, m.triInd + m.tris) : std::vector<VecI>();
}

inline std::vector<VecI4> Quads(const MeshBase& m) {
  return m.quadInd ? std::vector<VecI4>(m.quadInd, m.quadInd + m.quads) : std::vector<VecI4>();
}

// Sums triangles; quads are not counted.
inline float TotalArea(const MeshBase& m) {
  float a = 0;
  for (Int i = 0; i < m.tris; i++) {
    const VecI& t = m.triInd[i];
    a += Tri(m.vtxPos[t.x], m.vtxPos[t.y], m.vtxPos[t.z]).area();
  }
  return a;
}

// gtest finds PrintTo by argument-dependent lookup, so it must stay in the index types' namespace.
inline void PrintTo(const VecI& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const VecI4& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(const VecI2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }

}  // namespace OE
