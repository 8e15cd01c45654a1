// The smooth body: a sphere comes out on its surface with outward faces and normals, closed
// and reduced; two capsules at an elbow become one closed body that fills the joint and is
// skinned to both bones, blended near the joint; the texture runs round a thin and a thick
// limb at the same scale without a seam; shapes that cannot make a body are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/model_gen/smooth_body.h"

using namespace ModelGen;

namespace {

// Every edge of a closed surface is shared by exactly two triangles, once in each direction.
// Copies of a vertex (split where the texture coordinates jump) count as one point.
bool Closed(const Geometry& g) {
  std::map<std::tuple<float, float, float>, Int> points;
  std::vector<Int> point(g.pos.size());
  for (size_t i = 0; i < g.pos.size(); i++)
    point[i] = points.emplace(std::make_tuple(g.pos[i].x, g.pos[i].y, g.pos[i].z), Int(points.size())).first->second;
  std::map<std::pair<Int, Int>, int> edges;
  for (const VecI& t : g.tris) {
    const Int v[3] = {point[size_t(t.x)], point[size_t(t.y)], point[size_t(t.z)]};
    for (int i = 0; i < 3; i++) edges[{v[i], v[(i + 1) % 3]}]++;
  }
  for (const auto& [e, n] : edges) {
    const auto back = edges.find({e.second, e.first});
    if (n != 1 || back == edges.end() || back->second != 1) return false;
  }
  return !edges.empty();
}

// The enclosed volume (positive when the faces face outwards).
float Volume(const Geometry& g) {
  double v = 0;
  for (const VecI& t : g.tris) {
    const Vec a = g.pos[size_t(t.x)], b = g.pos[size_t(t.y)], c = g.pos[size_t(t.z)];
    v += Dot(a, Cross(b, c));
  }
  return float(v / 6);
}

BodyShape Rod(const Vec& a, const Vec& b, float r, Int boneA) {
  BodyShape s;
  s.a = a, s.b = b, s.r0 = s.r1 = r, s.boneA = boneA;
  return s;
}

}  // namespace

TEST(SmoothBody, SphereLiesOnItsSurfaceClosedAndReduced) {
  BodyShape ball;
  ball.kind = BodyShape::Ellipsoid;
  ball.a = Vec(1, 2, 3);
  ball.radii = Vec(1, 1, 1);
  BodySettings s;
  s.cell = 0.05f;
  Geometry g;
  ASSERT_TRUE(SmoothBody({ball}, s, false, g));
  ASSERT_FALSE(g.tris.empty());
  EXPECT_TRUE(Closed(g));
  // The grid holds about 40 cells across; surface nets give some 20,000 triangles, the
  // simplifier keeps a small share of them.
  EXPECT_LT(g.tris.size(), 4000u);
  EXPECT_GT(g.tris.size(), 100u);
  for (size_t i = 0; i < g.pos.size(); i++) {
    const Vec d = g.pos[i] - ball.a;
    ASSERT_NEAR(d.length(), 1, 0.01f) << i;
    ASSERT_GT(Dot(g.nrm[i], d / d.length()), 0.99f) << i;
  }
  EXPECT_NEAR(Volume(g), 4.18879f, 4.18879f * 0.05f);
}

TEST(SmoothBody, ElbowIsOneClosedBodyFilledAtTheJointAndSkinnedToBothBones) {
  const std::vector<BodyShape> elbow = {Rod(Vec(0, 0, 0), Vec(0, 1, 0), 0.2f, 0),
                                        Rod(Vec(0, 1, 0), Vec(1, 1, 0), 0.2f, 1)};
  BodySettings sharp, smooth;
  sharp.cell = smooth.cell = 0.03f;
  sharp.blend = 0.001f;
  smooth.blend = 0.25f;
  Geometry a, b;
  ASSERT_TRUE(SmoothBody(elbow, sharp, true, a));
  ASSERT_TRUE(SmoothBody(elbow, smooth, true, b));
  EXPECT_TRUE(Closed(a));
  EXPECT_TRUE(Closed(b));
  // The sharp union: two capsules of length 1 and radius r less their overlap, the joint's ball
  // and a quarter of the two cylinders' crossing (a quarter of 16 r^3 / 3) beside it.
  const float r = 0.2f, pi = 3.14159265f;
  const float capsule = pi * r * r + 4.0f / 3 * pi * r * r * r;
  const float overlap = pi * r * r * r + 4.0f / 3 * r * r * r;
  EXPECT_NEAR(Volume(a), 2 * capsule - overlap, 0.03f * capsule);
  // The blend fills the inner corner of the elbow.
  EXPECT_GT(Volume(b), Volume(a) * 1.01f);

  // Far from the joint each vertex follows its own capsule's bone alone; near it the two blend.
  bool lowerOnly = false, upperOnly = false, blended = false;
  for (size_t i = 0; i < b.pos.size(); i++) {
    const Vec& p = b.pos[i];
    const Byte first = b.bone[i].x, second = b.bone[i].y;
    const float w0 = first == 1 ? b.blend[i] : second == 1 ? 1 - b.blend[i] : 0;
    if (p.y < 0.3f) {
      EXPECT_GT(w0, 0.99f) << "vertex " << i << " at the upright capsule's foot";
      lowerOnly = true;
    }
    if (p.x > 0.7f) {
      EXPECT_LT(w0, 0.01f) << "vertex " << i << " at the level capsule's end";
      upperOnly = true;
    }
    blended = blended || (w0 > 0.2f && w0 < 0.8f);
  }
  EXPECT_TRUE(lowerOnly && upperOnly && blended);
}

TEST(SmoothBody, TextureRunsRoundThinAndThickLimbsAtOneScaleWithoutASeam) {
  // A thick upright trunk and a thin level arm from its middle.
  const std::vector<BodyShape> shapes = {Rod(Vec(0, 0, 0), Vec(0, 2, 0), 0.3f, 0), Rod(Vec(0, 1, 0), Vec(2, 1, 0), 0.08f, 0)};
  BodySettings s;
  s.cell = 0.02f;
  s.blend = 0.05f;
  s.tile = 0.25f;
  Geometry g;
  ASSERT_TRUE(SmoothBody(shapes, s, false, g));
  ASSERT_TRUE(Closed(g));
  // Away from the ends and the joint, every edge covers as much texture per metre on the arm
  // as on the trunk (one repeat per tile, round and along), and no triangle spans half a
  // repeat round its limb (as one smeared across a wrap-around seam would).
  int trunk = 0, arm = 0;
  for (const VecI& t : g.tris) {
    const Int v[3] = {t.x, t.y, t.z};
    const Vec c = (g.pos[size_t(v[0])] + g.pos[size_t(v[1])] + g.pos[size_t(v[2])]) / 3.0f;
    const bool onTrunk = c.y > 0.3f && c.y < 0.7f, onArm = c.x > 0.6f && c.x < 1.6f;
    if (!onTrunk && !onArm) continue;
    (onTrunk ? trunk : arm)++;
    for (int i = 0; i < 3; i++) {
      const size_t a = size_t(v[i]), b = size_t(v[(i + 1) % 3]);
      const float metres = (g.pos[a] - g.pos[b]).length();
      const float texture = (g.uv[a] - g.uv[b]).length();
      ASSERT_LT(std::fabs(g.uv[a].x - g.uv[b].x), 0.5f) << (onTrunk ? "trunk" : "arm") << " at " << c.x << " " << c.y;
      if (metres > s.cell) {
        EXPECT_GT(texture * s.tile / metres, 0.75f) << (onTrunk ? "trunk" : "arm");
        EXPECT_LT(texture * s.tile / metres, 1.3f) << (onTrunk ? "trunk" : "arm");
      }
    }
  }
  EXPECT_GT(trunk, 10);
  EXPECT_GT(arm, 10);
}

TEST(SmoothBody, ShapesThatMakeNoBodyAreRefused) {
  BodySettings s;
  s.cell = 0.05f;
  Geometry g;
  EXPECT_FALSE(SmoothBody({}, s, false, g));
  // A grid too fine for the shapes' extent, and no grid at all.
  BodySettings fine = s;
  fine.cell = 1e-4f;
  EXPECT_FALSE(SmoothBody({Rod(Vec(0, 0, 0), Vec(0, 10, 0), 1, 0)}, fine, false, g));
  BodySettings none = s;
  none.cell = 0;
  EXPECT_FALSE(SmoothBody({Rod(Vec(0, 0, 0), Vec(0, 1, 0), 0.2f, 0)}, none, false, g));
  EXPECT_TRUE(g.pos.empty() && g.tris.empty());
}
