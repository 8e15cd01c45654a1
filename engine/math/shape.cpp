/*
 * Operations on a shape whose type field says which of its geometry members is in use: saving,
 * loading, transforming, measuring, placing and printing. Most of them switch on type, and a type
 * without a case falls through to a neutral result: no change, distance 0 or an identity matrix.
 * Type numbers also index the two tables here, order the distance pairs and are written to files.
 * Renumbering or adding a type therefore touches the tables, the switches and the limit in load
 * together.
 */
#include "engine/math/shape.h"

#include "engine/core/file.h"

namespace OE {

namespace {

// Bytes of data stored for a type, indexed by type number. save writes this many and load reads
// this many, so changing an entry breaks files already written with it.
const Int RECORD_SIZE[14] = {0, 12, 24, 16, 24, 72, 12, 16, 32, 32, 32, 36, 44, 24};

// Must stay in type-number order, like the sizes above. The null entry at 0 belongs to a shape
// without a type.
const Char* const TYPE_NAME[14] = {
    nullptr,  u"Point", u"Edge",  u"Rectangle", u"Box",     u"OrientedBox", u"Circle",
    u"Ball",  u"Capsule", u"Tube", u"Torus",    u"Cone",    u"Pyramid",     u"Plane",
};

// A number past the table yields 0 bytes, so save writes just the header for it.
Int RecordSize(UInt type) { return type < 14 ? RECORD_SIZE[type] : 0; }

Vec2 XY(const Vec& v) { return Vec2(v.x, v.y); }

// Each pair is dispatched with the lower type number first.
float DistOrdered(const Shape& a, const Shape& b) {
  switch (a.type) {
    case SHAPE_POINT:
      switch (b.type) {
        case SHAPE_POINT: return Dist(a.point, b.point);
        case SHAPE_EDGE: return Dist(a.point, b.edge);
        // Rectangles and circles are flat, so the z of the point is dropped and the distance is
        // measured in the xy plane.
        case SHAPE_RECT: return Dist(XY(a.point), b.rect);
        case SHAPE_BOX: return Dist(a.point, b.box);
        case SHAPE_OBOX: return Dist(a.point, b.obox);
        case SHAPE_CIRCLE: return Dist(XY(a.point), b.circle);
        case SHAPE_BALL: return Dist(a.point, b.ball);
        case SHAPE_CAPSULE: return Dist(a.point, b.capsule);
        case SHAPE_PLANE: return float(Dist(a.point, b.plane));
      }
      break;
    case SHAPE_EDGE:
      switch (b.type) {
        case SHAPE_EDGE: return Dist(a.edge, b.edge);
        case SHAPE_BOX: return Dist(a.edge, b.box);
        case SHAPE_OBOX: return Dist(a.edge, b.obox);
        case SHAPE_BALL: return Dist(a.edge, b.ball);
        case SHAPE_CAPSULE: return Dist(a.edge, b.capsule);
        case SHAPE_PLANE: return Dist(a.edge, b.plane);
      }
      break;
    // Rectangles are paired here only with flat shapes; together with the point case above, these
    // are all their supported pairs.
    case SHAPE_RECT:
      switch (b.type) {
        case SHAPE_RECT: return Dist(a.rect, b.rect);
        case SHAPE_CIRCLE: return Dist(a.rect, b.circle);
      }
      break;
    case SHAPE_BOX:
      switch (b.type) {
        case SHAPE_BOX: return Dist(a.box, b.box);
        case SHAPE_BALL: return Dist(a.box, b.ball);
        case SHAPE_CAPSULE: return Dist(a.box, b.capsule);
        case SHAPE_PLANE: return Dist(a.box, b.plane);
      }
      break;
    case SHAPE_OBOX:
      switch (b.type) {
        case SHAPE_BALL: return Dist(a.obox, b.ball);
        case SHAPE_CAPSULE: return Dist(a.obox, b.capsule);
        case SHAPE_PLANE: return Dist(a.obox, b.plane);
      }
      break;
    case SHAPE_CIRCLE:
      if (b.type == SHAPE_CIRCLE) return Dist(a.circle, b.circle);
      break;
    case SHAPE_BALL:
      switch (b.type) {
        case SHAPE_BALL: return Dist(a.ball, b.ball);
        case SHAPE_CAPSULE: return Dist(a.ball, b.capsule);
        case SHAPE_PLANE: return Dist(a.ball, b.plane);
      }
      break;
    case SHAPE_CAPSULE:
      switch (b.type) {
        case SHAPE_CAPSULE: return Dist(a.capsule, b.capsule);
        case SHAPE_PLANE: return Dist(a.capsule, b.plane);
      }
      break;
  }
  // Reached by pairs without a case, such as edge with circle or anything with a tube. A caller
  // cannot tell this 0 from that of touching shapes, so it should check the types before reading 0
  // as contact.
  return 0;
}

}  // namespace

// Tests both ends because type is signed here. Callers must expect null for 0 and for numbers
// outside the table.
const Char* ShapeTypeName(Int type) { return type >= 0 && type < 14 ? TYPE_NAME[type] : nullptr; }

// File form

void Shape::save(File& f) const {
  // The format version, which load compares with 0. The order is version, type as one byte, then
  // the raw record; load reads in the same order.
  f.putVarUInt(0);
  f << Byte(type);
  f.put(data, RecordSize(type));
}

Bool Shape::load(File& f) {
  // Cleared first, so a failure before the type byte has been read leaves an empty shape, not the
  // old type.
  type = SHAPE_NONE;
  if (f.atEnd()) return false;
  UInt version;
  f.getVarUInt(version);
  if (version != 0) return false;
  Byte t;
  if (!f.get(&t, 1)) return false;
  type = t;
  // Refuses numbers past the last type before a size is looked up and data is filled.
  if (type > SHAPE_PLANE) return false;
  return f.get(data, RecordSize(type));
}

// Transform

Shape& Shape::operator*=(const Matrix& m) {
  // Rectangles, circles and planes have no case and come back unchanged, as does an empty shape.
  switch (type) {
    case SHAPE_POINT: point *= m; break;
    case SHAPE_EDGE: edge *= m; break;
    case SHAPE_BOX: box *= m; break;
    case SHAPE_OBOX: obox.mul(m, false); break;
    case SHAPE_BALL: ball *= m; break;
    case SHAPE_CAPSULE: capsule *= m; break;
    case SHAPE_TUBE: tube *= m; break;
    case SHAPE_TORUS: torus *= m; break;
    case SHAPE_CONE: cone *= m; break;
    case SHAPE_PYRAMID: pyramid *= m; break;
  }
  return *this;
}

Shape operator*(const Shape& s, const Matrix& m) {
  // Works on a copy, so s keeps its place.
  Shape r = s;
  return r *= m;
}

// Distance

float Dist(const Shape& a, const Shape& b) {
  // Every listed pair measures the same either way round.
  return a.type <= b.type ? DistOrdered(a, b) : DistOrdered(b, a);
}

// Placement

Matrix Shape::matrix() const {
  // Filled by exactly one case below. Dimensions such as the ball radius or capsule height are not
  // passed in, so drawing code must apply them separately.
  Matrix m;
  switch (type) {
    case SHAPE_POINT: m.setPos(point); break;
    // The origin is the first endpoint, not the middle, and the direction runs along the edge.
    case SHAPE_EDGE: m.setPosDir(edge.p[0], edge.dir()); break;
    case SHAPE_RECT:
      // The centre of the rectangle, placed at z = 0 because it has no height of its own.
      m.setPos(Vec((rect.min.x + rect.max.x) * 0.5f, (rect.min.y + rect.max.y) * 0.5f, 0));
      break;
    case SHAPE_BOX: m.setPos(box.center()); break;
    case SHAPE_OBOX: m = Matrix(obox.center(), obox.matrix); break;
    case SHAPE_CIRCLE: m.setPos(Vec(circle.pos.x, circle.pos.y, 0)); break;
    case SHAPE_BALL: m.setPos(ball.pos); break;
    // The axial shapes supply only a position and an up vector, so the turn about that axis is
    // whatever setPosUp chooses.
    case SHAPE_CAPSULE: m.setPosUp(capsule.pos, capsule.up); break;
    case SHAPE_TUBE: m.setPosUp(tube.pos, tube.up); break;
    case SHAPE_TORUS: m.setPosUp(torus.pos, torus.up); break;
    case SHAPE_CONE: m.setPosUp(cone.pos, cone.up); break;
    // The cast picks the position and orientation base of the pyramid, leaving its scale and
    // height out.
    case SHAPE_PYRAMID: m = Matrix(static_cast<const PosOrientation&>(pyramid)); break;
    case SHAPE_PLANE: m.setPosUp(plane.pos, plane.normal); break;
    default: m.identity(); break;
  }
  return m;
}

// Text

Str Shape::asText(Bool with_type) const {
  // Shared by capsule and tube so that both print alike. The leading Str is needed: a bare literal
  // plus a number is not string concatenation in C++.
  auto axial = [](float r, float h, const Vec& pos, const Vec& up) {
    return Str(u"Radius: ") + r + u", Height: " + h + u", Pos: " + pos + u", Up: " + up;
  };
  Str s;
  switch (type) {
    case SHAPE_POINT: s = point; break;
    case SHAPE_EDGE: s = Str(u"Point0: ") + edge.p[0] + u", Point1: " + edge.p[1]; break;
    case SHAPE_RECT: s = Str(u"Min: ") + rect.min + u", Max: " + rect.max; break;
    case SHAPE_BOX: s = Str(u"Min: ") + box.min + u", Max: " + box.max; break;
    // Prints only the local box without its orientation, so two boxes that differ just in rotation
    // give the same text.
    case SHAPE_OBOX: s = Str(u"Min: ") + obox.box.min + u", Max: " + obox.box.max; break;
    case SHAPE_CIRCLE: s = Str(u"Radius: ") + circle.r + u", Pos: " + circle.pos; break;
    case SHAPE_BALL: s = Str(u"Radius: ") + ball.r + u", Pos: " + ball.pos; break;
    case SHAPE_CAPSULE: s = axial(capsule.r, capsule.h, capsule.pos, capsule.up); break;
    case SHAPE_TUBE: s = axial(tube.r, tube.h, tube.pos, tube.up); break;
    case SHAPE_TORUS:
      s = Str(u"MainRadius: ") + torus.R + u", TubeRadius: " + torus.r + u", Pos: " + torus.pos +
          u", Up: " + torus.up;
      break;
    case SHAPE_CONE:
      s = Str(u"LowerRadius: ") + cone.r_low + u", HigherRadius: " + cone.r_high + u", Height: " +
          cone.h + u", Pos: " + cone.pos + u", Up: " + cone.up;
      break;
    case SHAPE_PYRAMID:
      s = Str(u"Scale: ") + pyramid.scale + u", Height: " + pyramid.h + u", Pos: " + pyramid.pos +
          u", Dir: " + pyramid.dir;
      break;
    case SHAPE_PLANE: s = Str(u"Pos: ") + plane.pos + u", Normal: " + plane.normal; break;
    // Leaves before the type name is added, since ShapeTypeName has none for an empty or unknown
    // type.
    default: return s;
  }
  if (!with_type) return s;
  // Wraps the text in the name, as in Ball(Radius: ..., Pos: ...).
  return Str(ShapeTypeName(Int(type))) + u"(" + s + u")";
}

}  // namespace OE
