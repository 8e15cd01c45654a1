#pragma once

#include "engine/core/str.h"
#include "engine/math/ball.h"
#include "engine/math/circle.h"
#include "engine/math/cone.h"

namespace OE {

struct File;

enum SHAPE_TYPE : UInt {
  SHAPE_NONE = 0,
  SHAPE_POINT = 1,
  SHAPE_EDGE = 2,
  SHAPE_RECT = 3,
  SHAPE_BOX = 4,
  SHAPE_OBOX = 5,
  SHAPE_CIRCLE = 6,
  SHAPE_BALL = 7,
  SHAPE_CAPSULE = 8,
  SHAPE_TUBE = 9,
  SHAPE_TORUS = 10,
  SHAPE_CONE = 11,
  SHAPE_PYRAMID = 12,
  SHAPE_PLANE = 13,
};

// Any one of the engine's primitives behind its type number. The records are plain runs
// of floats, stored in files as they stand.
struct Shape {
  UInt type;
  union {
    Vec point;
    Edge edge;
    Rect rect;
    Box box;
    OrientedBox obox;
    Circle circle;
    Ball ball;
    Capsule capsule;
    Tube tube;
    Torus torus;
    Cone cone;
    Pyramid pyramid;
    Plane plane;
    Byte data[72];
  };

  Shape() : type(SHAPE_NONE), data{} {}

  // Version 0 (var-uint), the type byte, then the record's bytes.
  void save(File& f) const;
  // False for another version, a type above 13 (kept in type) or a stream that ends early.
  Bool load(File& f);

  Shape& operator*=(const Matrix& m);  // Rectangle, Circle and Plane stay unchanged
  Matrix matrix() const;               // a matrix placed at the shape
  Str asText(Bool with_type) const;    // with_type: "Name(text)"
  void draw(Color colour, Bool fill) const;  // by type, default resolutions
};

static_assert(sizeof(Shape) == 76, "a shape is its type and a 72-byte record");

// The type's name, or null.
const Char* ShapeTypeName(Int type);

Shape operator*(const Shape& s, const Matrix& m);

// The distance of the pair's shapes; 0 for pairs without one.
float Dist(const Shape& a, const Shape& b);

}  // namespace OE
