/*
 * Builds, multiplies, inverts and measures the 3x3 matrices, those with a position and the 4x4
 * ones, and derives a GPU layout and velocities from them. Vectors are rows on the left of a
 * product, so x, y and z are the images of the axes, and a.mul(b) applies a first and b second.
 * Products and inverses are worked out in temporaries before dest is written, which lets dest be
 * one of the operands. The in-place rotations are built on mul and act after the transform already
 * held.
 */
#include "engine/math/matrix.h"

#include <cstring>

#include "engine/math/box.h"
#include "engine/math/orientation.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// +0 or -0, tested on the bits.
Bool ZeroAngle(float a) {
  UInt b;
  std::memcpy(&b, &a, 4);
  // The mask drops the sign bit, so -0 counts as zero. A NaN does not and goes on into the
  // rotation.
  return (b & 0x7FFFFFFFu) == 0;
}

// A positive angle turns y towards z: a quarter turn makes the y row (0, 0, 1).
Matrix3 RotationX(float a) {
  float s, c;
  SinCos(s, c, a);
  Matrix3 m;
  m.x = Vec(1, 0, 0);
  m.y = Vec(0, c, s);
  m.z = Vec(0, -s, c);
  return m;
}

// A positive angle turns z towards x: a quarter turn makes the z row (1, 0, 0) and the x row (0,
// 0, -1).
Matrix3 RotationY(float a) {
  float s, c;
  SinCos(s, c, a);
  Matrix3 m;
  m.x = Vec(c, 0, -s);
  m.y = Vec(0, 1, 0);
  m.z = Vec(s, 0, c);
  return m;
}

// A positive angle turns x towards y: a quarter turn makes the x row (0, 1, 0).
Matrix3 RotationZ(float a) {
  float s, c;
  SinCos(s, c, a);
  Matrix3 m;
  m.x = Vec(c, s, 0);
  m.y = Vec(-s, c, 0);
  m.z = Vec(0, 0, 1);
  return m;
}

// Multiplies a row vector by the matrix: the rows of m are summed, weighted by the components of
// r.
Vec4 Row4(const Vec4& r, const Matrix4& m) {
  return Vec4(r.x * m.x.x + r.y * m.y.x + r.z * m.z.x + r.w * m.w.x,
              r.x * m.x.y + r.y * m.y.y + r.z * m.z.y + r.w * m.w.y,
              r.x * m.x.z + r.y * m.y.z + r.z * m.z.z + r.w * m.w.z,
              r.x * m.x.w + r.y * m.y.w + r.z * m.z.w + r.w * m.w.w);
}

// The 16 cofactors of a 4x4 matrix, laid out as the transposed adjugate, and
// the determinant expanded along the first row.
struct Cofactors4 {
  float c[16];
  float det;
};

Cofactors4 Cofactors(const Matrix4& mat) {
  // Reads the matrix as 16 consecutive floats, so the rows x, y, z, w must lie back to back
  // without padding. The index is 4 * row + column: m[6] is y.z.
  const float* m = &mat.x.x;
  Cofactors4 r;
  float* inv = r.c;
  // The results are stored transposed: inv[4] belongs to m[1], inv[1] to m[4]. Dividing them by
  // the determinant therefore gives the inverse with no further reordering.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // For the diagonal 2, 3, 4, 1 the other terms vanish: inv[0] = 3 * 4 * 1 = 12 and det = 2 * 12 =
  // 24, so the inverse starts with 12 / 24 = 0.5.
  r.det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  return r;
}

}  // namespace

// Matrix3 builders

Matrix3::Matrix3(const Orientation& o) : x(Cross(o.perp, o.dir)), y(o.perp), z(o.dir) {}

Matrix3::Matrix3(const Matrix4& m)
    : x(m.x.x, m.x.y, m.x.z), y(m.y.x, m.y.y, m.y.z), z(m.z.x, m.z.y, m.z.z) {}

// The turn runs opposite to setRotate: a quaternion with z = sin(a / 2) and w = cos(a / 2) gives
// the x row (cos a, -sin a, 0), which is setRotate about z by -a. The closing normalize restores
// the row lengths when q is not quite of unit length, but not right angles between the rows.
Matrix3::Matrix3(const Quaternion& q) {
  x = Vec(1 - 2 * (q.z * q.z + q.y * q.y), 2 * (q.y * q.x - q.w * q.z), 2 * (q.w * q.y + q.z * q.x));
  y = Vec(2 * (q.w * q.z + q.y * q.x), 1 - 2 * (q.z * q.z + q.x * q.x), 2 * (q.z * q.y - q.w * q.x));
  z = Vec(2 * (q.z * q.x - q.w * q.y), 2 * (q.z * q.y + q.w * q.x), 1 - 2 * (q.y * q.y + q.x * q.x));
  normalize();
}

Matrix3& Matrix3::identity() { return setScale(1); }

Matrix3& Matrix3::setScale(float s) {
  x = Vec(s, 0, 0);
  y = Vec(0, s, 0);
  z = Vec(0, 0, s);
  return *this;
}

Matrix3& Matrix3::setRotateX(float angle) { return *this = RotationX(angle); }
Matrix3& Matrix3::setRotateZ(float angle) { return *this = RotationZ(angle); }

// Equals the turn about x by ax followed by the turn about y by ay, multiplied out. The order
// matters: the y row picks up sx * sy from the second turn.
Matrix3& Matrix3::setRotateXY(float ax, float ay) {
  float sx, cx, sy, cy;
  SinCos(sx, cx, ax);
  SinCos(sy, cy, ay);
  x = Vec(cy, 0, -sy);
  y = Vec(sx * sy, cx, sx * cy);
  z = Vec(cx * sy, -sx, cx * cy);
  return *this;
}

// The axis must have unit length, or the result also scales and skews. With axis (0, 0, 1) the
// rows reduce to those of RotationZ.
Matrix3& Matrix3::setRotate(const Vec& axis, float angle) {
  float s, c;
  SinCos(s, c, angle);
  float t = 1 - c;
  float ax = axis.x, ay = axis.y, az = axis.z;
  x = Vec(t * ax * ax + c, t * ax * ay + az * s, t * ax * az - ay * s);
  y = Vec(t * ax * ay - az * s, t * ay * ay + c, t * ay * az + ax * s);
  z = Vec(t * ax * az + ay * s, t * ay * az - ax * s, t * az * az + c);
  return *this;
}

// Expects a unit dir. The roll about it is whatever PerpN picks; x = y cross z completes a
// right-handed set.
Matrix3& Matrix3::setDir(const Vec& dir) {
  z = dir;
  y = PerpN(dir);
  x = Cross(y, z);
  return *this;
}

Matrix3& Matrix3::setUp(const Vec& up) {
  y = up;
  z = PerpN(up);
  x = Cross(y, z);
  return *this;
}

// Both vectors are stored as given, so they must be of unit length and perpendicular for the
// result to be a rotation; nothing is repaired here.
Matrix3& Matrix3::setDirUp(const Vec& dir, const Vec& up) {
  z = dir;
  y = up;
  x = Cross(y, z);
  return *this;
}

Matrix3& Matrix3::setFace(Int face) {
  x = y = z = Vec(0, 0, 0);
  // The z row points along +x, -x, +y, -y, +z, -z for faces 0 to 5. Face 4 has no case of its own:
  // it shares the identity with unknown numbers.
  switch (face) {
    case 0: x.z = -1; y.y = 1; z.x = 1; break;
    case 1: x.z = 1; y.y = 1; z.x = -1; break;
    case 2: x.x = 1; y.z = -1; z.y = 1; break;
    case 3: x.x = 1; y.z = 1; z.y = -1; break;
    case 5: x.x = -1; y.y = 1; z.z = -1; break;
    default: x.x = 1; y.y = 1; z.z = 1; break;
  }
  return *this;
}

// Matrix3 products

void Matrix3::mul(const Matrix3& m, Matrix3& dest) const {
  // Through a copy, so that any of the three may be the same matrix.
  Matrix3 r;
  r.x = x * m;
  r.y = y * m;
  r.z = z * m;
  dest = r;
}

Matrix3& Matrix3::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

Matrix3& Matrix3::scale(const Vec& s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

Matrix3& Matrix3::scale(const Vec& dir, float s) {
  // Stretches the part of a row that lies along dir, which must be a unit vector, and leaves the
  // rest. With dir = (1, 0, 0) and s = 2 the row (3, 4, 0) gains 3 in x and becomes (6, 4, 0).
  float k = s - 1;
  x += dir * Dot(x, dir) * k;
  y += dir * Dot(y, dir) * k;
  z += dir * Dot(z, dir) * k;
  return *this;
}

// Matrix3 inverses

Matrix3& Matrix3::inverse(Matrix3& dest, Bool normalized) const {
  Matrix3 t;
  t.x = Vec(x.x, y.x, z.x);
  t.y = Vec(x.y, y.y, z.y);
  t.z = Vec(x.z, y.z, z.z);
  if (!normalized) {
    // The transpose inverts a pure rotation; scale needs the division by the squared column
    // length. With a uniform scale of 2, t.x = (2, 0, 0) becomes (0.5, 0, 0). The columns must be
    // perpendicular to one another and not zero; skewed matrices need inverseGeneral.
    t.x *= 1 / Dot(t.x, t.x);
    t.y *= 1 / Dot(t.y, t.y);
    t.z *= 1 / Dot(t.z, t.z);
  }
  dest = t;
  return dest;
}

Matrix3& Matrix3::inverseGeneral(Matrix3& dest) const {
  const float m0 = x.x, m1 = x.y, m2 = x.z, m3 = y.x, m4 = y.y, m5 = y.z, m6 = z.x, m7 = z.y, m8 = z.z;
  float c0 = m4 * m8 - m5 * m7, c1 = m2 * m7 - m1 * m8, c2 = m1 * m5 - m2 * m4;
  float det = m0 * c0 + m3 * c1 + m6 * c2;
  // A singular matrix leaves dest as it was, and the return value does not tell the caller.
  if (det == 0) return dest;
  float k = 1 / det;
  Matrix3 r;
  r.x = Vec(c0, c1, c2);
  r.y = Vec(m5 * m6 - m3 * m8, m0 * m8 - m2 * m6, m2 * m3 - m0 * m5);
  r.z = Vec(m3 * m7 - m4 * m6, m1 * m6 - m0 * m7, m0 * m4 - m1 * m3);
  r *= k;
  dest = r;
  return dest;
}

void Matrix3::div(const Matrix3& m, Matrix3& dest, Bool normalized) const {
  // Computes this * inverse(m). For a rotation m the inverse is its transpose, so dot products of
  // rows are enough.
  if (normalized && &dest != &m) {
    // this * transpose(m), row by row.
    Matrix3 r;
    r.x = Vec(Dot(x, m.x), Dot(x, m.y), Dot(x, m.z));
    r.y = Vec(Dot(y, m.x), Dot(y, m.y), Dot(y, m.z));
    r.z = Vec(Dot(z, m.x), Dot(z, m.y), Dot(z, m.z));
    dest = r;
    return;
  }
  Matrix3 inv;
  m.inverse(inv, normalized);
  mul(inv, dest);
}

void GetTransform(Matrix3& dest, const Matrix3& start, const Matrix3& result) {
  Matrix3 inv;
  // Solves start * dest = result for dest. The inverse is the one for perpendicular columns, so
  // start must not be skewed.
  start.inverse(inv, false);
  inv.mul(result, dest);
}

// Matrix3 in-place rotations

Matrix3& Matrix3::rotateX(float angle) {
  // The rotation goes on the right, so it turns about the fixed outer x axis and not the matrix's
  // own x row. A zero angle leaves the values bit for bit as they were.
  if (!ZeroAngle(angle)) mul(RotationX(angle), *this);
  return *this;
}

Matrix3& Matrix3::rotateY(float angle) {
  if (!ZeroAngle(angle)) mul(RotationY(angle), *this);
  return *this;
}

Matrix3& Matrix3::rotateZ(float angle) {
  if (!ZeroAngle(angle)) mul(RotationZ(angle), *this);
  return *this;
}

Matrix3& Matrix3::rotate(const Vec& axis, float angle) {
  if (!ZeroAngle(angle)) {
    Matrix3 r;
    r.setRotate(axis, angle);
    mul(r, *this);
  }
  return *this;
}

// Matrix3 measures and repairs

Matrix3& Matrix3::normalize() {
  float lx = x.normalize(), ly = y.normalize(), lz = z.normalize();
  // One row without length makes the whole matrix the identity, even if the others were usable.
  // Rows that are not perpendicular stay so.
  if (lx == 0 || ly == 0 || lz == 0) identity();
  return *this;
}

Matrix3& Matrix3::normalize(float length) {
  float lx = x.setLength(length), ly = y.setLength(length), lz = z.setLength(length);
  if (lx == 0 || ly == 0 || lz == 0) setScale(length);
  return *this;
}

float Matrix3::avgScale() const { return (z.length() + x.length() + y.length()) * 0.33333334f; }

float Matrix3::maxScale() const {
  // Compares squared lengths and takes one root at the end: row lengths 1, 2 and 3 give 9, then 3.
  float m = Dot(x, x), l = Dot(y, y);
  if (l > m) m = l;
  l = Dot(z, z);
  if (l > m) m = l;
  return Sqrt(m);
}

float Matrix3::axisAngle(Vec& axis, Bool normalized) const {
  Matrix3 m = *this;
  if (!normalized) m.normalize();
  // For a rotation these differences are the axis times twice the sine of the angle, so they
  // vanish at no turn and at a half turn, which are handled separately below.
  axis = Vec(m.y.z - m.z.y, m.z.x - m.x.z, m.x.y - m.y.x);
  float l = axis.normalize();
  // The diagonal sums to 1 + 2 cos(angle): a quarter turn about z has the sum 1, which gives
  // ACos(0), or half of pi.
  if (l != 0) return ACos((m.x.x + m.y.y + m.z.z - 1) * 0.5f);
  // A symmetric rotation is no turn or a half turn. No turn only when the whole
  // diagonal is 1: a half turn about x also has x.x = 1.
  if (m.x.x >= 0.999f && m.y.y >= 0.999f && m.z.z >= 0.999f) {
    // With no turn there is no defined axis; a unit vector is still returned so that callers can
    // use it.
    axis = Vec(1, 0, 0);
    return 0;
  }
  // A half turn: the axis from the symmetric part.
  const float h = 0.70710677f;
  // In a half turn these are the squares of the axis components, and the next line holds their
  // products in pairs. The diagonal -1, -1, 1 gives zz = 1 and the axis (0, 0, 1).
  float xx = (m.x.x + 1) / 2, yy = (m.y.y + 1) / 2, zz = (m.z.z + 1) / 2;
  float xy = (m.y.x + m.x.y) / 4, xz = (m.x.z + m.z.x) / 4, yz = (m.z.y + m.y.z) / 4;
  // The largest square supplies the divisor, which keeps the divisions accurate. For a true half
  // turn the squares sum to 1, so the largest is at least a third; the EPS branches cover matrices
  // that are not rotations.
  if (xx > yy && xx > zz) {
    if (xx < EPS) {
      axis = Vec(0, h, h);
    } else {
      float r = Sqrt(xx);
      axis = Vec(r, xy / r, xz / r);
    }
  } else if (yy > zz) {
    if (yy < EPS) {
      axis = Vec(h, 0, h);
    } else {
      float r = Sqrt(yy);
      axis = Vec(xy / r, r, yz / r);
    }
  } else {
    if (zz < EPS) {
      axis = Vec(h, h, 0);
    } else {
      float r = Sqrt(zz);
      axis = Vec(xz / r, yz / r, r);
    }
  }
  return 3.1415927f;
}

Matrix3& Matrix3::setRotation(const Vec& from, const Vec& to, float blend, float roll) {
  // The roll about from comes first, because it leaves from in place; the second turn then carries
  // from towards to.
  if (ZeroAngle(roll))
    identity();
  else
    setRotate(from, roll);
  double a = double(AngleBetween(from, to)) * blend;
  // Written as a negated test so that a NaN leaves here too, as do a zero or negative blend and
  // directions that nearly agree, whose cross product gives no usable axis.
  if (!(a > EPS)) return *this;
  Matrix3 r;
  r.setRotate(CrossN(from, to), float(a));
  mul(r, *this);
  return *this;
}

// Matrix

Matrix::Matrix(const PosOrientation& o) : Matrix3(static_cast<const Orientation&>(o)), pos(o.pos) {}

Matrix::Matrix(const Vec& pos, const Matrix3& orientation) : Matrix3(orientation), pos(pos) {}

Matrix::Matrix(const Matrix4& m) : Matrix3(m), pos(m.w.x, m.w.y, m.w.z) {}

Matrix& Matrix::identity() {
  Matrix3::identity();
  pos = Vec(0, 0, 0);
  return *this;
}

Matrix& Matrix::setPos(const Vec& p) {
  Matrix3::identity();
  pos = p;
  return *this;
}

Matrix& Matrix::setScale(const Vec& s) {
  x = Vec(s.x, 0, 0);
  y = Vec(0, s.y, 0);
  z = Vec(0, 0, s.z);
  pos = Vec(0, 0, 0);
  return *this;
}

Matrix& Matrix::setScalePos(float s, const Vec& p) {
  Matrix3::setScale(s);
  pos = p;
  return *this;
}

Matrix& Matrix::setNormalize(const Box& box) {
  Vec size = box.size();
  float e = size.x >= size.y && size.x >= size.z ? size.x
            : size.y >= size.x && size.y >= size.z ? size.y
                                                   : size.z;
  // Scales the longest side to 1; a box with almost no size keeps its scale, which avoids dividing
  // by zero.
  float s = e > EPS ? 1 / e : 1;
  Matrix3::setScale(s);
  // The centre is scaled too, since points are scaled before they are moved. A box from 0 to 4 on
  // each axis gives s = 0.25 and pos = -0.5, so it ends up from -0.5 to 0.5.
  pos = -(box.min + box.max) / 2 * s;
  return *this;
}

Matrix& Matrix::setRotateX(float angle) {
  static_cast<Matrix3&>(*this) = RotationX(angle);
  pos = Vec(0, 0, 0);
  return *this;
}

Matrix& Matrix::setRotateY(float angle) {
  static_cast<Matrix3&>(*this) = RotationY(angle);
  pos = Vec(0, 0, 0);
  return *this;
}

Matrix& Matrix::setRotateZ(float angle) {
  static_cast<Matrix3&>(*this) = RotationZ(angle);
  pos = Vec(0, 0, 0);
  return *this;
}

Matrix& Matrix::setRotate(const Vec& axis, float angle) {
  Matrix3::setRotate(axis, angle);
  pos = Vec(0, 0, 0);
  return *this;
}

Matrix& Matrix::setPosDir(const Vec& p, const Vec& dir) {
  setDir(dir);
  pos = p;
  return *this;
}

Matrix& Matrix::setPosUp(const Vec& p, const Vec& up) {
  setUp(up);
  pos = p;
  return *this;
}

Matrix& Matrix::setPosDirUp(const Vec& p, const Vec& dir, const Vec& up) {
  setDirUp(dir, up);
  pos = p;
  return *this;
}

void Matrix::mul(const Matrix3& m, Matrix& dest) const {
  // Taken before the rows are written, since dest may be this matrix or hold m. With a Matrix3 the
  // position is turned about the origin and not shifted.
  Vec p = pos * m;
  Matrix3::mul(m, dest);
  dest.pos = p;
}

void Matrix::mul(const Matrix& m, Matrix& dest) const {
  // Here the position is transformed as a point, so m.pos is added as well.
  Vec p = pos * m;
  Matrix3::mul(m, dest);
  dest.pos = p;
}

void Matrix::mul(const Matrix4& m, Matrix4& dest) const { Matrix4(*this).mul(m, dest); }

Matrix& Matrix::operator*=(float s) {
  Matrix3::operator*=(s);
  // The scale acts after the transform, about the origin, so the position moves with it.
  pos *= s;
  return *this;
}

Matrix& Matrix::scale(const Vec& s) {
  Matrix3::scale(s);
  pos *= s;
  return *this;
}

Matrix& Matrix::mirror(const Plane& plane) {
  // The rows are directions and need just the plane's normal; the position also needs a point of
  // the plane. The reflection flips the handedness of the matrix.
  x = Reflect(x, plane.normal);
  y = Reflect(y, plane.normal);
  z = Reflect(z, plane.normal);
  pos = Mirror(pos, plane.pos, plane.normal);
  return *this;
}

Matrix& Matrix::inverse(Matrix& dest, Bool normalized) const {
  // Copied first because dest may be this matrix.
  Vec p = pos;
  Matrix3::inverse(dest, normalized);
  // Undoes the shift in the inverted axes: scale 2 with pos 6 gives scale 0.5 with pos -3, so 1
  // goes to 8 and back to 4 - 3 = 1.
  dest.pos = -(p * static_cast<const Matrix3&>(dest));
  return dest;
}

Matrix& Matrix::inverseGeneral(Matrix& dest) const {
  Vec p = pos;
  Matrix3::inverseGeneral(dest);
  dest.pos = -(p * static_cast<const Matrix3&>(dest));
  return dest;
}

void Matrix::div(const Matrix& m, Matrix& dest, Bool normalized) const {
  if (normalized && &dest != &m) {
    // Expresses the offset between the two positions in the axes of m. This must come before dest
    // is written, as dest may be this matrix.
    Vec d = pos - m.pos;
    Vec p(Dot(d, m.x), Dot(d, m.y), Dot(d, m.z));
    Matrix3::div(m, dest, true);
    dest.pos = p;
    return;
  }
  Matrix inv;
  m.inverse(inv, normalized);
  mul(inv, dest);
}

void GetTransform(Matrix& dest, const Matrix& start, const Matrix& result) {
  Matrix inv;
  start.inverse(inv, false);
  inv.mul(result, dest);
}

Matrix& Matrix::rotateX(float angle) {
  // The position turns too, about the origin; to spin in place, pos has to be kept and put back by
  // the caller.
  if (!ZeroAngle(angle)) mul(RotationX(angle), *this);
  return *this;
}

Matrix& Matrix::rotateY(float angle) {
  if (!ZeroAngle(angle)) mul(RotationY(angle), *this);
  return *this;
}

Matrix& Matrix::rotateZ(float angle) {
  if (!ZeroAngle(angle)) mul(RotationZ(angle), *this);
  return *this;
}

Matrix& Matrix::rotateXY(float ax, float ay) {
  // Both angles must be zero to skip the work, since one product applies the two turns, x before
  // y.
  if (ZeroAngle(ax) && ZeroAngle(ay)) return *this;
  Matrix3 r;
  r.setRotateXY(ax, ay);
  mul(r, *this);
  return *this;
}

Matrix& Matrix::rotate(const Vec& axis, float angle) {
  if (!ZeroAngle(angle)) {
    Matrix3 r;
    r.setRotate(axis, angle);
    mul(r, *this);
  }
  return *this;
}

// Matrix4

Matrix4::Matrix4(const Matrix& m)
    : x(m.x.x, m.x.y, m.x.z, 0), y(m.y.x, m.y.y, m.y.z, 0), z(m.z.x, m.z.y, m.z.z, 0),
      w(m.pos.x, m.pos.y, m.pos.z, 1) {}

void Matrix4::mul(const Matrix4& m, Matrix4& dest) const {
  Matrix4 r;
  r.x = Row4(x, m);
  r.y = Row4(y, m);
  r.z = Row4(z, m);
  r.w = Row4(w, m);
  dest = r;
}

float Matrix4::det() const { return Cofactors(*this).det; }

Matrix4& Matrix4::inverse() {
  Cofactors4 c = Cofactors(*this);
  // A singular matrix stays unchanged, and the caller gets no sign of it.
  if (c.det == 0) return *this;
  float k = 1 / c.det;
  float* m = &x.x;
  for (Int i = 0; i < 16; i++) m[i] = c.c[i] * k;
  return *this;
}

// GPU layout

GpuMatrix& GpuMatrix::setMul(const Matrix& a, const Matrix& b) {
  // Viewed as a Matrix3, b turns and scales without its shift, which is added once, to the
  // position.
  const Matrix3& b3 = b;
  Vec ax = a.x * b3, ay = a.y * b3, az = a.z * b3, p = a.pos * b3 + b.pos;
  // Stored transposed: a row holds one output coordinate, so the dot product of row[0] with (x, y,
  // z, 1) gives the transformed x.
  row[0] = Vec4(ax.x, ay.x, az.x, p.x);
  row[1] = Vec4(ax.y, ay.y, az.y, p.y);
  row[2] = Vec4(ax.z, ay.z, az.z, p.z);
  return *this;
}

// Velocities

void GetVel(Vec& vel, Vec& angVel, const Matrix& start, const Matrix& result, float time) {
  vel = result.pos - start.pos;
  // The turn is split in two: the first takes start.z onto result.z, the second takes the carried
  // y row onto result.y. Both matrices need unit rows, as ACos gets plain dot products.
  Vec a1 = CrossN(start.z, result.z);
  double d = double(start.z.x) * result.z.x + double(start.z.y) * result.z.y + double(start.z.z) * result.z.z;
  float angle1 = ACos(float(d));
  Vec av = a1 * angle1;
  Vec y = start.y;
  // Below this angle the z rows nearly agree and y is left as it is, without relying on the axis
  // of a tiny cross product.
  if (angle1 > 0.001f || angle1 < -0.001f) {
    Matrix3 r;
    r.setRotate(a1, angle1);
    y *= r;
  }
  float angle2 = ACos(Dot(y, result.y));
  // The two turns are added as vectors of axis times angle. Turns do not add exactly, so the sum
  // is close for small turns and less so for large ones.
  av += CrossN(y, result.y) * angle2;
  // With a time at or below EPS the outputs stay the plain displacement and turn. Otherwise a move
  // of 3 in a time of 0.5 gives k = 2 and a velocity of 6.
  if (time > EPS) {
    float k = 1 / time;
    vel *= k;
    av *= k;
  }
  angVel = av;
}

}  // namespace OE
