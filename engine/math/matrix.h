#pragma once

#include "engine/math/vec.h"

namespace OE {

struct Matrix4;
struct Box;
struct Plane;
struct Orientation;
struct PosOrientation;

// Rotation as {x, y, z, w}.
struct Quaternion {
  float x, y, z, w;

  Quaternion() = default;
  constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
};

// Orientation: three axis vectors as rows. Points transform as row vectors:
// v * m = v.x * m.x + v.y * m.y + v.z * m.z, and a.mul(b, d) applies a first, then b.
// Every rotation builder turns by +angle in the same sense.
struct Matrix3 {
  Vec x, y, z;

  Matrix3() = default;
  explicit Matrix3(const Orientation& o);  // x = Cross(perp, dir), y = perp, z = dir
  explicit Matrix3(const Matrix4& m);      // first three components of the first three rows
  explicit Matrix3(const Quaternion& q);   // then made valid by normalize()

  // Builders: each overwrites the whole matrix.
  Matrix3& identity();
  Matrix3& setScale(float s);
  Matrix3& setRotateX(float angle);
  Matrix3& setRotateZ(float angle);
  Matrix3& setRotateXY(float ax, float ay);  // about X by ax, then about Y by ay
  Matrix3& setRotate(const Vec& axis, float angle);  // unit axis
  Matrix3& setDir(const Vec& dir);
  Matrix3& setUp(const Vec& up);
  Matrix3& setDirUp(const Vec& dir, const Vec& up);  // no orthogonalisation
  Matrix3& setFace(Int face);  // looks along +X, -X, +Y, -Y, +Z, -Z for 0..5; +Z otherwise

  // dest = this * m; dest may be this, m or both.
  void mul(const Matrix3& m, Matrix3& dest) const;
  Matrix3& operator*=(float s);
  Matrix3& scale(const Vec& s);                  // this * diagonal(s)
  Matrix3& scale(const Vec& dir, float s);       // by s along the unit dir

  // Transpose with each row divided by its squared length unless normalized:
  // the exact inverse of a rotation times a uniform scale. dest may be this.
  Matrix3& inverse(Matrix3& dest, Bool normalized) const;
  // Full inverse by cofactors; dest untouched when the determinant is exactly 0.
  Matrix3& inverseGeneral(Matrix3& dest) const;
  // dest = this * inverse(m).
  void div(const Matrix3& m, Matrix3& dest, Bool normalized) const;

  // In-place rotations: this = this * rotation; nothing for an angle of +0 or -0.
  Matrix3& rotateX(float angle);
  Matrix3& rotateY(float angle);
  Matrix3& rotateZ(float angle);
  Matrix3& rotate(const Vec& axis, float angle);

  // Unit axes; the identity when an axis has exactly zero length.
  Matrix3& normalize();
  // Axes of the given length; diagonal(length) when an axis has exactly zero length.
  Matrix3& normalize(float length);
  float avgScale() const;
  float maxScale() const;
  // The rotation's angle in [0, pi] and its unit axis.
  float axisAngle(Vec& axis, Bool normalized) const;
  // A roll about from, then blend of the turn that takes from onto to.
  Matrix3& setRotation(const Vec& from, const Vec& to, float blend, float roll);
};

// Orientation and position (12 floats).
struct Matrix : Matrix3 {
  Vec pos;

  Matrix() = default;
  explicit Matrix(const PosOrientation& o);
  Matrix(const Vec& pos, const Matrix3& orientation);
  explicit Matrix(const Matrix4& m);  // w row gives pos

  Matrix& identity();
  Matrix& setPos(const Vec& pos);  // identity orientation
  Matrix& setScale(const Vec& s);
  Matrix& setScalePos(float s, const Vec& pos);
  // Moves the box centre to the origin and scales its largest extent to 1 (scale 1 for a
  // flat or empty box).
  Matrix& setNormalize(const Box& box);
  Matrix& setRotateX(float angle);
  Matrix& setRotateY(float angle);
  Matrix& setRotateZ(float angle);
  Matrix& setRotate(const Vec& axis, float angle);
  Matrix& setPosDir(const Vec& pos, const Vec& dir);
  Matrix& setPosUp(const Vec& pos, const Vec& up);
  Matrix& setPosDirUp(const Vec& pos, const Vec& dir, const Vec& up);

  // dest.pos = pos * m (no translation); dest may be this.
  void mul(const Matrix3& m, Matrix& dest) const;
  // dest = this * m as point transforms; dest may be this, m or both.
  void mul(const Matrix& m, Matrix& dest) const;
  // dest = (this as 4x4) * m.
  void mul(const Matrix4& m, Matrix4& dest) const;
  Matrix& operator*=(float s);  // all 12 components
  Matrix& scale(const Vec& s);   // axes and pos
  Matrix& mirror(const Plane& plane);  // reflected in the plane

  Matrix& inverse(Matrix& dest, Bool normalized) const;
  Matrix& inverseGeneral(Matrix& dest) const;
  void div(const Matrix& m, Matrix& dest, Bool normalized) const;

  // Rotations about the world axes through the origin (pos turns too).
  Matrix& rotateX(float angle);
  Matrix& rotateY(float angle);
  Matrix& rotateZ(float angle);
  Matrix& rotateXY(float ax, float ay);
  Matrix& rotate(const Vec& axis, float angle);
};

// Four rows (16 floats), for projections and the GPU.
struct Matrix4 {
  Vec4 x, y, z, w;

  Matrix4() = default;
  explicit Matrix4(const Matrix& m);  // rows (x, 0), (y, 0), (z, 0), (pos, 1)

  // dest = this * m; dest may be this, m or both.
  void mul(const Matrix4& m, Matrix4& dest) const;
  float det() const;
  // In place by cofactors; unchanged when the determinant is exactly 0.
  Matrix4& inverse();
};

// The transposed 3x4 layout of shader constants: row j holds (x_j, y_j, z_j, pos_j).
struct GpuMatrix {
  Vec4 row[3];

  GpuMatrix& setMul(const Matrix& a, const Matrix& b);  // the layout of a * b
};

// The transform that takes start to result: inverse(start) * result.
void GetTransform(Matrix3& dest, const Matrix3& start, const Matrix3& result);
void GetTransform(Matrix& dest, const Matrix& start, const Matrix& result);
// Linear and angular velocity from start to result over time (plain differences
// when time is not above the tolerance).
void GetVel(Vec& vel, Vec& angVel, const Matrix& start, const Matrix& result, float time);

}  // namespace OE
