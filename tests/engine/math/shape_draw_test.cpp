// Shapes drawn through the batcher on the off-screen display: the vertex sequences and
// counts each draw sends, and the pixels of the 2D forms.

#include <cmath>
#include <functional>

#include "engine/app/game_hooks.h"
#include "engine/math/shape.h"
#include "engine/math/triangle.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

// This program has no game: no hooks.
const GameHooks OE::TheGameHooks{};

namespace {

// Every vertex of the recorded draws in order, and the primitives by type.
struct Sent {
  std::vector<float> v;
  uint64_t triangles = 0, lines = 0, draws = 0;

  explicit Sent(const DrawRecorder& r) {
    for (const RecordedDraw& d : r.draws) {
      v.insert(v.end(), d.v.begin(), d.v.end());
      draws++;
      if (d.type == D3DPT_TRIANGLELIST || d.type == D3DPT_TRIANGLESTRIP) triangles += d.prims;
      if (d.type == D3DPT_LINELIST || d.type == D3DPT_LINESTRIP) lines += d.prims;
    }
  }
  Vec vec(size_t i) const { return Vec(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]); }
  size_t vecs() const { return v.size() / 3; }
};

void ExpectVec(const Vec& got, const Vec& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

const Color kWhite(255, 255, 255, 255);

}  // namespace

using ShapeDraw = DrawTest;

// Triangle and line counts of the round shapes for their resolutions.
TEST_F(ShapeDraw, ResolutionsGiveTheirCounts) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    uint64_t triangles, lines;
  };
  const Vec o(0, 0, 0), up(0, 1, 0);
  const Case cases[] = {
      {"ball default filled: 24 x 23 quads", [&] { Ball(1, o).draw(kWhite, true); }, 24 * 23 * 2, 0},
      {"ball (2, 2): 3 slices, 3 rings", [&] { Ball(1, o).draw(kWhite, true, VecI2(2, 2)); }, 3 * 2 * 2, 0},
      {"ball (3, 3) lines: meridians and one inner ring", [&] { Ball(1, o).draw(kWhite, false, VecI2(3, 3)); },
       0, 3 * 2 + 3},
      {"capsule 24: tube 24, caps 24 x 8 rings", [&] { Capsule(1, 4, o, up).draw(kWhite, true, 24); },
       (24 + 2 * 24 * 7) * 2, 0},
      {"capsule 5: caps of 5 slices and 3 rings", [&] { Capsule(1, 4, o, up).draw(kWhite, true, 5); },
       (5 + 2 * 5 * 2) * 2, 0},
      {"cone filled: sides only", [&] { Cone(1, 0.5f, 2, o, up).draw(kWhite, true, 8); }, 8 * 2, 0},
      {"cone lines", [&] { Cone(1, 0.5f, 2, o, up).draw(kWhite, false, 8); }, 0, 8 * 3},
      {"tube lines", [&] { Tube(1, 2, o, up).draw(kWhite, false, 6); }, 0, 6 * 3},
      {"torus filled", [&] { Torus(2, 0.5f, o, up).draw(kWhite, true, 5, 4); }, 5 * 4 * 2, 0},
      {"torus default lines", [&] { Torus(2, 0.5f, o, up).draw(kWhite, false); }, 0, 12 * 12 * 2},
      {"plane resolution 1: 3 lines each way", [&] { Plane(o, up).draw(kWhite, 1, false, 1); }, 0, 6},
      {"plane default grid", [&] { Plane(o, up).draw(kWhite, 1, false); }, 0, 34},
      {"plane filled", [&] { Plane(o, up).draw(kWhite, 1, true); }, 2, 0},
      {"circle segments 2 -> 3", [&] { Circle(1, Vec2(0, 0)).draw(kWhite, false, 2); }, 0, 3},
      {"circle default", [&] { Circle(1, Vec2(0, 0)).draw(kWhite, true); }, 96, 0},
      {"pyramid filled", [&] { Pyramid(Vec(0, 0, 1), up, o, 0.5f, 1).draw(kWhite, true); }, 6, 0},
      {"pyramid lines", [&] { Pyramid(Vec(0, 0, 1), up, o, 0.5f, 1).draw(kWhite, false); }, 0, 8},
      {"box lines", [&] { Box(Vec(0, 0, 0), Vec(1, 1, 1)).draw(kWhite, false); }, 0, 12},
  };
  DrawRecorder& rec = record();
  for (const Case& c : cases) {
    rec.draws.clear();
    c.draw();
    Sent s(rec);
    EXPECT_EQ(s.triangles, c.triangles) << c.what;
    EXPECT_EQ(s.lines, c.lines) << c.what;
    EXPECT_EQ(TheDrawBatch.kind, 0) << c.what << ": the batch is ended";
  }
}

// The exact corners and orders of the flat-sided shapes.
TEST_F(ShapeDraw, VertexSequences) {
  DrawRecorder& rec = record();
  const Vec p0(0, 0, 0), p1(1, 0, 0), p2(1, 1, 0), p3(0, 1, 0);

  // A filled quad is the strip p0, p1, p3, p2; its outline closes on p0.
  Quad(p0, p1, p2, p3).draw(kWhite, true);
  ASSERT_EQ(rec.draws.size(), 1u);
  EXPECT_EQ(rec.draws[0].type, D3DPT_TRIANGLESTRIP);
  const Vec strip[4] = {p0, p1, p3, p2};
  for (int i = 0; i < 4; i++) ExpectVec(rec.draws[0].vec(i), strip[i], "quad strip");
  rec.draws.clear();
  Quad(p0, p1, p2, p3).draw(kWhite, false);
  ASSERT_EQ(rec.draws.size(), 1u);
  EXPECT_EQ(rec.draws[0].type, D3DPT_LINESTRIP);
  EXPECT_EQ(rec.draws[0].prims, 4u);
  ExpectVec(rec.draws[0].vec(4), p0, "outline closes");

  // Box faces: each quad's Cross(c1 - c0, c2 - c0) points out of the box; the first edge
  // runs along x at y0, z0.
  const Box box(Vec(-1, -2, -3), Vec(1, 2, 3));
  rec.draws.clear();
  box.draw(kWhite, true);
  Sent faces(rec);
  ASSERT_EQ(faces.vecs(), 36u);
  for (size_t f = 0; f < 6; f++) {
    const Vec c0 = faces.vec(f * 6), c1 = faces.vec(f * 6 + 1), c2 = faces.vec(f * 6 + 5);
    const Vec out = Cross(c1 - c0, c2 - c0), mid = (c0 + c2) * 0.5f;
    EXPECT_GT(Dot(out, mid), 0) << "face " << f;
  }
  ExpectVec(faces.vec(0), Vec(1, 2, 3), "+z face starts at max");
  rec.draws.clear();
  box.draw(kWhite, false);
  Sent edges(rec);
  ExpectVec(edges.vec(0), Vec(-1, -2, -3), "first edge");
  ExpectVec(edges.vec(1), Vec(1, -2, -3), "first edge");
  ExpectVec(edges.vec(23), Vec(1, 2, 3), "last edge ends at max");

  // The oriented box under the identity draws the same faces as the box.
  rec.draws.clear();
  Matrix id;
  id.identity();
  OrientedBox(box, id).draw(kWhite, true);
  Sent ofaces(rec);
  ASSERT_EQ(ofaces.v.size(), faces.v.size());
  for (size_t i = 0; i < ofaces.vecs(); i++) ExpectVec(ofaces.vec(i), faces.vec(i), "oriented box face");

  // A cone with r_high 0 meets at pos + up h; a capsule shorter than 2r has a flat body
  // and caps of radius h / 2.
  rec.draws.clear();
  Cone(1, 0, 2, Vec(0, 0, 0), Vec(0, 1, 0)).draw(kWhite, true, 4);
  Sent cone(rec);
  for (size_t q = 0; q < 4; q++) ExpectVec(cone.vec(q * 6), Vec(0, 2, 0), "apex");
  rec.draws.clear();
  Capsule(1, 1, Vec(0, 0, 0), Vec(0, 1, 0)).draw(kWhite, true, 4);
  ASSERT_EQ(rec.draws.size(), 3u);
  for (size_t i = 0; i < rec.draws[0].v.size() / 3; i++) EXPECT_EQ(rec.draws[0].vec(int(i)).y, 0.0f);
  for (size_t i = 0; i < rec.draws[1].v.size() / 3; i++)
    EXPECT_NEAR(rec.draws[1].vec(int(i)).length(), 0.5f, 1e-5f) << "upper cap";

  // The circle outline ends where it started.
  rec.draws.clear();
  Circle(2, Vec2(1, 1)).draw(kWhite, false, 5);
  ASSERT_EQ(rec.draws.size(), 1u);
  const RecordedDraw& ring = rec.draws[0];
  EXPECT_FLOAT_EQ(ring.vec2(0).x, 3);
  EXPECT_FLOAT_EQ(ring.vec2(9).x, 3);
  EXPECT_FLOAT_EQ(ring.vec2(9).y, 1);
}

// The shape union draws each type by its own draw with the default resolutions.
TEST_F(ShapeDraw, ShapeDispatch) {
  DrawRecorder& rec = record();
  Shape s;
  s.type = SHAPE_CIRCLE;
  s.circle = Circle(1, Vec2(0, 0));
  s.draw(kWhite, false);
  EXPECT_EQ(Sent(rec).lines, 96u);
  rec.draws.clear();
  s.type = SHAPE_TUBE;
  s.tube = Tube(1, 1, Vec(0, 0, 0), Vec(0, 1, 0));
  s.draw(kWhite, true);
  EXPECT_EQ(Sent(rec).triangles, 48u);
  rec.draws.clear();
  s.type = SHAPE_PLANE;
  s.plane = Plane(Vec(0, 0, 0), Vec(0, 1, 0));
  s.draw(kWhite, true);
  Sent plane(rec);
  ASSERT_EQ(plane.vecs(), 4u);
  EXPECT_NEAR(std::fabs(plane.vec(0).x), 10.0f, 1e-5f) << "size 10";
  rec.draws.clear();
  s.type = SHAPE_NONE;
  s.draw(kWhite, true);
  s.type = 14;
  s.draw(kWhite, true);
  EXPECT_TRUE(rec.draws.empty());

  // A point is projected: in front of the camera a square, behind it nothing.
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 100, Vec2(1.5f, 1.5f), 0);
  s.type = SHAPE_POINT;
  s.point = Vec(0, 0, 2);
  s.draw(kWhite, true);
  ASSERT_EQ(rec.draws.size(), 1u);
  EXPECT_EQ(rec.draws[0].type, D3DPT_TRIANGLESTRIP);
  EXPECT_FLOAT_EQ(rec.draws[0].vec2(0).x, -0.007f);
  EXPECT_FLOAT_EQ(rec.draws[0].vec2(0).y, 0.007f);
  s.point = Vec(0, 0, -2);
  s.draw(kWhite, true);
  EXPECT_EQ(rec.draws.size(), 1u);
}

// Pixels of the 2D forms: a filled and an outlined rectangle, a border band, gradients, a
// point square and a circle's outline.
TEST_F(ShapeDraw, RectanglePixels) {
  px(10, 10, 50, 40).draw(Color(255, 0, 0, 255), true);
  px(60.5f, 10.5f, 100.5f, 40.5f).draw(Color(0, 255, 0, 255), false);
  px(110, 10, 150, 40).drawBorder(Color(0, 0, 255, 255), px(0, 0, 5, 5).max.x - px(0, 0, 5, 5).min.x);
  TheDrawBatch.color(Color(255, 255, 255, 255));
  TheDrawBatch.colorAdd(Color(0, 0, 0, 0));
  px(10, 60, 110, 80).drawGradientH(Color(255, 0, 0, 255), Color(0, 0, 255, 255));
  px(120, 60, 140, 160).drawGradientV(Color(255, 255, 255, 255), Color(0, 0, 0, 255));
  Vec2(sx(200), sy(100)).draw(Color(255, 255, 0, 255), px(0, 0, 3, 3).max.x - px(0, 0, 3, 3).min.x);
  const float r20 = px(0, 0, 20, 20).max.x - px(0, 0, 20, 20).min.x;
  Circle(r20, Vec2(sx(260.3f), sy(200.3f))).draw(Color(255, 0, 255, 255), false);
  read();
  // The circle's outline: lit at its four extremes (give or take the pixel a rasteriser
  // picks for a line through a pixel centre), dark at its centre and beyond its radius.
  auto lit = [&](int x, int y) {
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
        if (rgb(x + dx, y + dy) == 0xFF00FFu) return true;
    return false;
  };
  EXPECT_TRUE(lit(280, 200));
  EXPECT_TRUE(lit(240, 200));
  EXPECT_TRUE(lit(260, 180));
  EXPECT_TRUE(lit(260, 220));
  EXPECT_EQ(rgb(260, 200), 0x000000u);
  EXPECT_EQ(rgb(283, 200), 0x000000u);
  EXPECT_EQ(rgb(260, 223), 0x000000u);
  EXPECT_EQ(rgb(10, 10), 0xFF0000u);
  EXPECT_EQ(rgb(49, 39), 0xFF0000u);
  EXPECT_EQ(rgb(50, 20), 0x000000u);
  EXPECT_EQ(rgb(9, 20), 0x000000u);
  // The outline on pixel centres: its edges lit, its inside dark.
  EXPECT_EQ(rgb(60, 25), 0x00FF00u);
  EXPECT_EQ(rgb(80, 10), 0x00FF00u);
  EXPECT_EQ(rgb(100, 25), 0x00FF00u);
  EXPECT_EQ(rgb(80, 40), 0x00FF00u);
  EXPECT_EQ(rgb(80, 25), 0x000000u);
  // The band: 5 pixels inside each edge.
  EXPECT_EQ(rgb(112, 25), 0x0000FFu);
  EXPECT_EQ(rgb(130, 38), 0x0000FFu);
  EXPECT_EQ(rgb(130, 25), 0x000000u);
  // Gradients: red to blue left to right, white to black top to bottom.
  const uint32_t left = at(10, 70), mid = at(60, 70), right = at(109, 70);
  EXPECT_GT(left >> 16 & 0xFF, 250u);
  EXPECT_LT(right >> 16 & 0xFF, 5u);
  EXPECT_NEAR(double(mid >> 16 & 0xFF), 127.0, 4.0);
  EXPECT_NEAR(double(mid & 0xFF), 127.0, 4.0);
  EXPECT_GT(at(130, 60) & 0xFF, 250u);
  EXPECT_NEAR(double(at(130, 110) & 0xFF), 127.0, 4.0);
  EXPECT_LT(at(130, 159) & 0xFF, 5u);
  // The point square: 6 pixels wide around its centre.
  EXPECT_EQ(rgb(197, 97), 0xFFFF00u);
  EXPECT_EQ(rgb(202, 102), 0xFFFF00u);
  EXPECT_EQ(rgb(203, 100), 0x000000u);
}
