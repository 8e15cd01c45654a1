/*
 * Checks the tagged shape value end to end: record sizes, type names, saving and loading,
 * transforms, centre matrices, text, distances and bounding boxes. A shared list holds one shape
 * of each type in type-number order, and most tests loop over it or index it by type minus one.
 * Expected results are mostly written out for those field values, so changing a sample shape or
 * the order breaks tables in several tests. Each test builds its own shapes and files, so the
 * tests may run in any order.
 */
#include "engine/math/shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "tests/engine/math/shape_test_helpers.h"

using namespace OE;

namespace {

const Vec ZERO(0, 0, 0), X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// Absolute tolerance, wide enough for float rounding on the single-digit coordinates used here.
#define EXPECT_VEC(a, b) EXPECT_VEC_NEAR(a, b, 1e-5f)

// A Str with null data reads as empty text, which lets results without text be compared with u"".
std::u16string Text(const Str& s) { return s.data ? std::u16string(s.data, s.length) : u""; }

Shape Point(const Vec& p) { return MakeShape(SHAPE_POINT, p); }

// One shape of every type, with distinct values in every field.
std::vector<Shape> OneOfEach() {
  // A turned and moved matrix, so that an oriented box treated as a plain box gives different
  // corners.
  Matrix m;
  m.setRotate(CrossN(Vec(1, 2, 3), Y), 0.4f);
  m.pos = Vec(1, 2, 3);
  // The order must follow the type numbers 1 to 13: callers find a type at index type - 1, for
  // example the circle, type 6, at index 5.
  return {
      Point(Vec(1, 2, 3)),
      MakeShape(SHAPE_EDGE, Edge(Vec(1, 2, 3), Vec(4, 5, 6))),
      MakeShape(SHAPE_RECT, Rect(1, 2, 3, 4)),
      MakeShape(SHAPE_BOX, Box(Vec(1, 2, 3), Vec(4, 5, 6))),
      MakeShape(SHAPE_OBOX, OrientedBox(Box(Vec(1, 2, 3), Vec(4, 5, 6)), m)),
      MakeShape(SHAPE_CIRCLE, Circle(1, Vec2(2, 3))),
      MakeShape(SHAPE_BALL, Ball(1, Vec(2, 3, 4))),
      MakeShape(SHAPE_CAPSULE, Capsule(1, 4, Vec(2, 3, 4), Y)),
      MakeShape(SHAPE_TUBE, Tube(1, 5, Vec(2, 3, 4), Z)),
      MakeShape(SHAPE_TORUS, Torus(3, 1, Vec(2, 3, 4), Y)),
      MakeShape(SHAPE_CONE, Cone(2, 1, 3, Vec(2, 3, 4), Y)),
      MakeShape(SHAPE_PYRAMID, Pyramid(Z, Y, Vec(2, 3, 4), 0.5f, 2)),
      MakeShape(SHAPE_PLANE, Plane(Vec(1, 2, 3), Y)),
  };
}

// Returns exactly the bytes that save wrote. The oriented box takes 2 + 72 = 74 bytes, more than
// the 64 passed at opening, so it also needs the memory file to grow.
std::vector<Byte> Saved(const Shape& s) {
  File f;
  f.openGrowingMemory(64);
  s.save(f);
  std::vector<Byte> bytes(f.size);
  // Saving leaves the position after the last byte, so reading has to start again from the front.
  f.seek(0);
  f.get(bytes.data(), Int(bytes.size()));
  return bytes;
}

}  // namespace

// Pins the record sizes, which are also the payload sizes in the file form, and the names for
// types 1 to 13. Types just outside that range have a null name.
TEST(Shape, RecordsAndNames) {
  // Bytes per record, indexed by type - 1. A capsule is 8 floats (radius, height, position, up),
  // so 32; an oriented box is a 24-byte box plus a 48-byte matrix, so 72.
  const Int sizes[] = {12, 24, 16, 24, 72, 12, 16, 32, 32, 32, 36, 44, 24};
  const Int actual[] = {sizeof(Vec),     sizeof(Edge),   sizeof(Rect),    sizeof(Box),  sizeof(OrientedBox),
                        sizeof(Circle),  sizeof(Ball),   sizeof(Capsule), sizeof(Tube), sizeof(Torus),
                        sizeof(Cone),    sizeof(Pyramid), sizeof(Plane)};
  const char16_t* names[] = {u"Point", u"Edge",  u"Rectangle", u"Box",  u"OrientedBox", u"Circle", u"Ball",
                             u"Capsule", u"Tube", u"Torus",    u"Cone", u"Pyramid",     u"Plane"};
  for (Int t = 1; t <= 13; t++) {
    EXPECT_EQ(actual[t - 1], sizes[t - 1]) << t;
    // Must stop the test on null, because the next line builds a string from the pointer.
    ASSERT_NE(ShapeTypeName(t), nullptr);
    EXPECT_EQ(std::u16string(ShapeTypeName(t)), names[t - 1]);
  }
  EXPECT_EQ(ShapeTypeName(0), nullptr);
  EXPECT_EQ(ShapeTypeName(14), nullptr);
  EXPECT_EQ(ShapeTypeName(-1), nullptr);
}

// The file form is a zero byte, a type byte and then the raw record of that type. A circle
// therefore takes 2 + 12 = 14 bytes, and a shape without a type only the 2 header bytes.
TEST(Shape, FileForm) {
  Shape circle = MakeShape(SHAPE_CIRCLE, Circle(1, Vec2(2, 3)));
  std::vector<Byte> bytes = Saved(circle);
  ASSERT_EQ(bytes.size(), 14u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 6);
  // Little-endian floats: 1.0 is 0x3F800000 and 3.0 is 0x40400000. The radius starts at byte 2 and
  // the centre's y at 2 + 8 = 10.
  const Byte one[4] = {0x00, 0x00, 0x80, 0x3F}, three[4] = {0x00, 0x00, 0x40, 0x40};
  EXPECT_EQ(std::memcmp(&bytes[2], one, 4), 0);
  EXPECT_EQ(std::memcmp(&bytes[10], three, 4), 0);
  EXPECT_EQ(Saved(Shape()).size(), 2u);

  const Int sizes[] = {12, 24, 16, 24, 72, 12, 16, 32, 32, 32, 36, 44, 24};
  for (const Shape& s : OneOfEach()) {
    std::vector<Byte> b = Saved(s);
    ASSERT_EQ(b.size(), size_t(2 + sizes[s.type - 1])) << s.type;
    File f;
    f.openMemory(b.data(), Int(b.size()));
    Shape back;
    ASSERT_TRUE(back.load(f)) << s.type;
    EXPECT_EQ(back.type, s.type);
    // Compared bit for bit, but only over the type's own record; bytes of data past it are not in
    // the file.
    EXPECT_EQ(std::memcmp(back.data, s.data, sizes[s.type - 1]), 0);
  }
}

// A failed load may still change the shape: the type byte stays once it has been read, even if the
// record after it is short. Callers must go by the returned flag, not by the type.
TEST(Shape, LoadRejectsBadInput) {
  struct Case {
    std::vector<Byte> bytes;
    Bool ok;
    UInt type;
  } cases[] = {
      {{0, 0}, true, 0},
      {{0, 14}, false, 14},          // type out of range, kept
      {{0, 255}, false, 255},
      {{1, 6, 0, 0, 0, 0}, false, 0},  // another version
      {{}, false, 0},                  // nothing at all
      {{0}, false, 0},                 // no type byte
      {{0, 7, 0, 0, 0x80}, false, 7},  // a ball cut short
  };
  for (const Case& c : cases) {
    File f;
    f.openMemory(c.bytes.data(), Int(c.bytes.size()));
    // Starts as a point, type 1, so an expected type of 0 shows that load cleared the old type.
    Shape s = Point(Vec(1, 2, 3));
    EXPECT_EQ(s.load(f), c.ok);
    EXPECT_EQ(s.type, c.type);
  }
}

// The matrix doubles and then moves z by 1, so (1, 2, 3) becomes (2, 4, 7). Radii and heights take
// the scale but not the move.
TEST(Shape, Transform) {
  Matrix m;
  m.setScale(Vec(2, 2, 2));
  m.pos = Vec(0, 0, 1);
  for (const Shape& s : OneOfEach()) {
    Shape t = s * m;
    switch (s.type) {
      case SHAPE_RECT:
      case SHAPE_CIRCLE:
      // Rectangles, circles and planes pass through unchanged. The check spans 72 bytes, the
      // largest record, so the unused tail must be copied too.
      case SHAPE_PLANE: EXPECT_EQ(std::memcmp(t.data, s.data, 72), 0) << s.type; break;
      case SHAPE_POINT: EXPECT_VEC(t.point, Vec(2, 4, 7)); break;
      case SHAPE_EDGE: EXPECT_VEC(t.edge.p[1], Vec(8, 10, 13)); break;
      case SHAPE_BOX:
        EXPECT_VEC(t.box.min, Vec(2, 4, 7));
        EXPECT_VEC(t.box.max, Vec(8, 10, 13));
        break;
      case SHAPE_OBOX:
        EXPECT_VEC(t.obox.box.max, s.obox.box.max * 2.0f);  // scale moves into the box
        EXPECT_NEAR(t.obox.matrix.x.length(), 1, 1e-6f);
        EXPECT_VEC(t.obox.matrix.pos, Vec(2, 4, 7));
        break;
      case SHAPE_BALL: EXPECT_FLOAT_EQ(t.ball.r, 2); break;
      case SHAPE_CAPSULE: EXPECT_FLOAT_EQ(t.capsule.h, 8); break;
      case SHAPE_TUBE: EXPECT_FLOAT_EQ(t.tube.h, 10); break;
      case SHAPE_TORUS:
        EXPECT_FLOAT_EQ(t.torus.R, 6);
        EXPECT_FLOAT_EQ(t.torus.r, 2);
        EXPECT_VEC(t.torus.pos, Vec(4, 6, 9));
        break;
      case SHAPE_CONE: EXPECT_FLOAT_EQ(t.cone.r_low, 4); break;
      case SHAPE_PYRAMID: EXPECT_FLOAT_EQ(t.pyramid.h, 4); break;
    }
  }
}

// The matrix sits at the shape's centre, with y along the up direction or normal where there is
// one: the tube's y is Z. Flat shapes get z 0, so the rectangle 1, 2, 3, 4 is centred on (2, 3,
// 0).
TEST(Shape, CentreMatrix) {
  std::vector<Shape> all = OneOfEach();
  struct Case {
    UInt type;
    Vec pos, y;
  } cases[] = {
      {SHAPE_POINT, Vec(1, 2, 3), Y},     {SHAPE_RECT, Vec(2, 3, 0), Y},  {SHAPE_BOX, Vec(2.5f, 3.5f, 4.5f), Y},
      {SHAPE_CIRCLE, Vec(2, 3, 0), Y},    {SHAPE_BALL, Vec(2, 3, 4), Y},  {SHAPE_CAPSULE, Vec(2, 3, 4), Y},
      {SHAPE_TUBE, Vec(2, 3, 4), Z},      {SHAPE_TORUS, Vec(2, 3, 4), Y}, {SHAPE_CONE, Vec(2, 3, 4), Y},
      {SHAPE_PYRAMID, Vec(2, 3, 4), Y},   {SHAPE_PLANE, Vec(1, 2, 3), Y},
  };
  for (const Case& c : cases) {
    Matrix m = all[c.type - 1].matrix();
    EXPECT_VEC(m.pos, c.pos);
    EXPECT_VEC(m.y, c.y);
  }
  // An edge differs: its matrix sits at the first point, not the middle, and z runs along the
  // edge, here (3, 3, 3) normalised.
  Matrix e = all[SHAPE_EDGE - 1].matrix();
  EXPECT_VEC(e.pos, Vec(1, 2, 3));
  EXPECT_VEC(e.z, Vec(1, 1, 1) * (1 / std::sqrt(3.0f)));
  const Shape& ob = all[SHAPE_OBOX - 1];
  Matrix o = ob.matrix();
  // The box's local centre is carried through its own matrix, while the axes stay those of that
  // matrix.
  EXPECT_VEC(o.pos, Vec(2.5f, 3.5f, 4.5f) * ob.obox.matrix);
  EXPECT_VEC(o.x, ob.obox.matrix.x);
  EXPECT_VEC(all[SHAPE_PYRAMID - 1].matrix().x, X);  // Cross(perp, dir)
  // A shape without a type yields the unmoved axes at the origin.
  EXPECT_VEC(Shape().matrix().x, X);
  EXPECT_VEC(Shape().matrix().pos, ZERO);
}

// With true the field list is wrapped in the type name and brackets; with false it stands alone.
// Numbers have three decimals.
TEST(Shape, Text) {
  Shape ball = MakeShape(SHAPE_BALL, Ball(2, Vec(1, 2, 3)));
  EXPECT_EQ(Text(ball.asText(true)), u"Ball(Radius: 2.000, Pos: 1.000, 2.000, 3.000)");
  EXPECT_EQ(Text(ball.asText(false)), u"Radius: 2.000, Pos: 1.000, 2.000, 3.000");
  std::vector<Shape> all = OneOfEach();
  // Indexed by type - 1. The oriented box prints the same text as the plain box, leaving out its
  // matrix, and the pyramid leaves out its second direction.
  const char16_t* texts[] = {
      u"1.000, 2.000, 3.000",
      u"Point0: 1.000, 2.000, 3.000, Point1: 4.000, 5.000, 6.000",
      u"Min: 1.000, 2.000, Max: 3.000, 4.000",
      u"Min: 1.000, 2.000, 3.000, Max: 4.000, 5.000, 6.000",
      u"Min: 1.000, 2.000, 3.000, Max: 4.000, 5.000, 6.000",
      u"Radius: 1.000, Pos: 2.000, 3.000",
      u"Radius: 1.000, Pos: 2.000, 3.000, 4.000",
      u"Radius: 1.000, Height: 4.000, Pos: 2.000, 3.000, 4.000, Up: 0.000, 1.000, 0.000",
      u"Radius: 1.000, Height: 5.000, Pos: 2.000, 3.000, 4.000, Up: 0.000, 0.000, 1.000",
      u"MainRadius: 3.000, TubeRadius: 1.000, Pos: 2.000, 3.000, 4.000, Up: 0.000, 1.000, 0.000",
      u"LowerRadius: 2.000, HigherRadius: 1.000, Height: 3.000, Pos: 2.000, 3.000, 4.000, Up: 0.000, 1.000, 0.000",
      u"Scale: 0.500, Height: 2.000, Pos: 2.000, 3.000, 4.000, Dir: 0.000, 0.000, 1.000",
      u"Pos: 1.000, 2.000, 3.000, Normal: 0.000, 1.000, 0.000",
  };
  for (const Shape& s : all) {
    EXPECT_EQ(Text(s.asText(false)), texts[s.type - 1]);
    EXPECT_EQ(Text(s.asText(true)),
              std::u16string(ShapeTypeName(Int(s.type))) + u"(" + texts[s.type - 1] + u")");
  }
  // No type and an out-of-range type both give empty text, without brackets.
  Shape none, odd;
  odd.type = 20;
  EXPECT_EQ(Text(none.asText(true)), u"");
  EXPECT_EQ(Text(odd.asText(false)), u"");
}

// Dist on two shapes must pick the typed distance for the pair and give the same result in either
// order. Some expected values come from the typed overloads, the others from positions: the edge
// at y 4 and the ball's top at -6 + 1 = -5 are 9 apart.
TEST(Shape, DistanceDispatch) {
  Shape point = Point(Vec(3, 0, 5));
  Shape edge = MakeShape(SHAPE_EDGE, Edge(Vec(-5, 4, 0), Vec(5, 4, 0)));
  Shape rect = MakeShape(SHAPE_RECT, Rect(0, 0, 2, 2));
  Shape box = MakeShape(SHAPE_BOX, Box(Vec(-1, -1, -1), Vec(1, 1, 1)));
  Matrix shifted;
  shifted.setPos(Vec(10, 0, 0));
  Shape obox = MakeShape(SHAPE_OBOX, OrientedBox(Box(Vec(-1, -1, -1), Vec(1, 1, 1)), shifted));
  Shape circle = MakeShape(SHAPE_CIRCLE, Circle(1, Vec2(0, 0)));
  Shape ball = MakeShape(SHAPE_BALL, Ball(1, Vec(0, -6, 0)));
  // Height is the full length centred on the position, so this one spans z 6 to 10: 5 from the
  // box's top at 1 and 9 from the plane at -3.
  Shape capsule = MakeShape(SHAPE_CAPSULE, Capsule(1, 4, Vec(0, 0, 8), Z));
  Shape plane = MakeShape(SHAPE_PLANE, Plane(Vec(0, 0, -3), Z));
  Shape tube = MakeShape(SHAPE_TUBE, Tube(1, 2, ZERO, Y));

  struct Case {
    const Shape *a, *b;
    float dist;
  } cases[] = {
      {&point, &point, 0},
      {&point, &edge, Dist(Vec(3, 0, 5), Edge(Vec(-5, 4, 0), Vec(5, 4, 0)))},  // both orders
      {&point, &rect, 1},                      // (3, 0) to the rectangle: z unused
      {&point, &box, Dist(Vec(3, 0, 5), box.box)},
      {&point, &obox, Dist(Vec(3, 0, 5), obox.obox)},
      {&point, &circle, 2},                    // (3, 0) from radius 1: z unused
      {&point, &ball, Dist(Vec(3, 0, 5), ball.ball)},
      {&point, &capsule, Dist(Vec(3, 0, 5), capsule.capsule)},
      {&point, &plane, 8},
      {&edge, &edge, 0},
      {&edge, &box, 3},
      {&edge, &obox, Dist(edge.edge, obox.obox)},
      {&edge, &ball, 9},
      {&edge, &capsule, Dist(edge.edge, capsule.capsule)},
      {&edge, &plane, 3},
      {&rect, &rect, 0},
      {&rect, &circle, 0},
      {&box, &box, 0},
      {&box, &ball, 4},
      {&box, &capsule, 5},
      {&box, &plane, 2},
      {&obox, &ball, Dist(obox.obox, ball.ball)},
      {&obox, &capsule, Dist(obox.obox, capsule.capsule)},
      {&obox, &plane, 2},
      {&circle, &circle, 0},
      {&ball, &ball, 0},
      {&ball, &capsule, Dist(ball.ball, capsule.capsule)},
      {&ball, &plane, 2},
      {&capsule, &capsule, 0},
      {&capsule, &plane, 9},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Dist(*c.a, *c.b), c.dist, 1e-5f) << c.a->type << " " << c.b->type;
    EXPECT_NEAR(Dist(*c.b, *c.a), c.dist, 1e-5f) << c.b->type << " " << c.a->type;
  }
  // Zero is also the answer for pairs without a distance, so this shows that the point and edge
  // pair is really computed.
  EXPECT_GT(Dist(point, edge), 0);

  Shape far = MakeShape(SHAPE_RECT, Rect(-1, -1, 1, 1));
  Shape c2 = MakeShape(SHAPE_CIRCLE, Circle(1, Vec2(4, 1)));
  // The circle's left side is at 4 - 1 = 3 and the rectangle ends at 2.
  EXPECT_FLOAT_EQ(Dist(rect, c2), 1);
  c2.circle.pos = Vec2(3, 3);
  // Nearest is the corner (2, 2), so the gap is the diagonal to (3, 3) less the radius.
  EXPECT_NEAR(Dist(rect, c2), std::sqrt(2.0f) - 1, 1e-6f);
  EXPECT_FLOAT_EQ(Dist(far, rect), 0);
  // A point inside the circle gives 0, not a negative depth.
  EXPECT_FLOAT_EQ(Dist(Point(Vec(0.5f, 0, 0)), circle), 0);
  Shape c3 = MakeShape(SHAPE_CIRCLE, Circle(0.5f, Vec2(5, 0)));
  EXPECT_FLOAT_EQ(Dist(circle, c3), 3.5f);

  // Pairs without a distance, and the kinds that never have one.
  const Shape* none[][2] = {{&box, &obox}, {&obox, &obox}, {&rect, &box}, {&circle, &ball},
                            {&edge, &rect}, {&tube, &point}, {&tube, &tube}, {&plane, &plane}};
  // The result 0 cannot be told from touching, so callers must know which pairs are supported.
  for (auto& p : none) {
    EXPECT_EQ(Dist(*p[0], *p[1]), 0);
    EXPECT_EQ(Dist(*p[1], *p[0]), 0);
  }
  for (const Shape& s : OneOfEach())
    if (s.type >= SHAPE_TUBE && s.type <= SHAPE_PYRAMID) {
      EXPECT_EQ(Dist(s, point), 0);
    }
}

// Compares the two ways to a bounding box: set on an existing box and construction from the shape.
// They agree for types that have a box; for the others set changes nothing and construction gives
// a zero box.
TEST(Shape, BoundingBox) {
  for (const Shape& s : OneOfEach()) {
    Box kept(Vec(7, 7, 7), Vec(8, 8, 8));
    kept.set(s);
    Box made(s);
    switch (s.type) {
      case SHAPE_BOX: EXPECT_VEC(made.max, s.box.max); break;
      case SHAPE_OBOX: EXPECT_VEC(made.min, Box(s.obox).min); break;
      case SHAPE_BALL: EXPECT_VEC(made.min, Vec(1, 2, 3)); break;
      // Half the height reaches up from the centre: y is 3 + 4 / 2 = 5, while x and z add the
      // radius 1.
      case SHAPE_CAPSULE: EXPECT_VEC(made.max, Vec(3, 5, 5)); break;
      case SHAPE_TUBE: EXPECT_VEC(made.max, Vec(3, 4, 6.5f)); break;
      // The position is the tip and the height runs along z to 4 + 2 = 6; the half width there is
      // 0.5 * 2 = 1.
      case SHAPE_PYRAMID: EXPECT_VEC(made.max, Vec(3, 4, 6)); break;
      default:  // no box of its own: the caller's box stays
        EXPECT_VEC(kept.min, Vec(7, 7, 7));
        EXPECT_VEC(made.min, ZERO);
        EXPECT_VEC(made.max, ZERO);
        // Goes on to the next shape, since the two boxes differ here by design and the comparison
        // below would fail.
        continue;
    }
    EXPECT_VEC(kept.min, made.min);
    EXPECT_VEC(kept.max, made.max);
  }
}
