/*
 * Checks matrices with and without a position, and 4x4 ones: builders, products, inverses,
 * in-place rotations, repairs and the velocities between two frames. Vectors stand on the left, so
 * a vector times a product goes through the first matrix and then the second. Results reached by
 * two routes are compared within a tolerance by Near, while SameBits covers outcomes that must be
 * identical, such as a destination that is also an operand.
 */
#include "engine/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/scalar.h"

using namespace OE;

namespace {

Matrix3 M3(Vec x, Vec y, Vec z) {
  Matrix3 m;
  m.x = x;
  m.y = y;
  m.z = z;
  return m;
}

Matrix MP(Vec x, Vec y, Vec z, Vec pos) { return Matrix(pos, M3(x, y, z)); }

// General matrices with no symmetry, so that a wrong order or a stale read shows.
Matrix3 GeneralA() { return M3(Vec(1, 2, 3), Vec(-4, 5, 0.5f), Vec(7, -8, 9)); }
Matrix3 GeneralB() { return M3(Vec(0.5f, -1, 2), Vec(3, 0.25f, -2), Vec(1, 4, -0.75f)); }

Matrix4 General4A() {
  Matrix4 m;
  m.x = Vec4(1, 2, 3, 4);
  m.y = Vec4(-2, 1, 0.5f, 3);
  m.z = Vec4(4, -3, 2, 1);
  m.w = Vec4(0.5f, 6, -1, 2);
  return m;
}

Matrix4 General4B() {
  Matrix4 m;
  m.x = Vec4(2, 0, 1, -1);
  m.y = Vec4(1, 3, -2, 0.5f);
  m.z = Vec4(0, -1, 4, 2);
  m.w = Vec4(3, 1, 0.25f, 1);
  return m;
}

// Compares raw bytes, so 0.0 and -0.0 count as different; T must have no padding, whose bytes
// would be compared too.
template <typename T>
Bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

Bool Near(const Matrix3& a, const Matrix3& b, float eps = 1e-5f) {
  return Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps) && Equal(a.z, b.z, eps);
}

Bool Near(const Matrix& a, const Matrix& b, float eps = 1e-5f) {
  // The casts select the Matrix3 overload for the axes; without them the call would pick this same
  // function and recurse without end.
  return Near(static_cast<const Matrix3&>(a), static_cast<const Matrix3&>(b), eps) && Equal(a.pos, b.pos, eps);
}

Bool Near(const Matrix4& a, const Matrix4& b, float eps = 1e-5f) {
  // Reads the four rows as one run of 16 floats, which needs x, y, z and w to lie next to each
  // other in that order.
  const float* p = &a.x.x;
  const float* q = &b.x.x;
  for (Int i = 0; i < 16; i++)
    if (!Equal(p[i], q[i], eps)) return false;
  return true;
}

Matrix3 Identity3() { return Matrix3().identity(); }

}  // namespace

TEST(Matrix, RotationBuildersTurnTheSameWay) {
  const float angles[] = {0.3f, -1.2f, PI / 2, 2.5f};
  for (float a : angles) {
    Matrix3 z, axis;
    z.setRotateZ(a);
    axis.setRotate(Vec(0, 0, 1), a);
    EXPECT_TRUE(Near(z, axis)) << a;
    Matrix3 x;
    x.setRotateX(a);
    EXPECT_TRUE(Near(x, Matrix3().setRotate(Vec(1, 0, 0), a))) << a;
    Matrix y;
    // A position set beforehand shows that setRotateY clears it instead of keeping it.
    y.pos = Vec(5, 5, 5);
    y.setRotateY(a);
    EXPECT_TRUE(Near(y, Matrix().setRotate(Vec(0, 1, 0), a))) << a;
    EXPECT_TRUE(SameBits(y.pos, Vec(0, 0, 0)));
    // setRotateXY is X first, then Y.
    Matrix3 xy, rx, ry, prod;
    xy.setRotateXY(a, 0.7f);
    rx.setRotateX(a);
    ry = Matrix().setRotateY(0.7f);
    rx.mul(ry, prod);
    EXPECT_TRUE(Near(xy, prod)) << a;
  }
  Matrix3 quarter;
  quarter.setRotateZ(PI / 2);
  EXPECT_TRUE(Equal(Vec(1, 0, 0) * quarter, Vec(0, 1, 0)));
  // A general axis: the axis stays, a perpendicular vector turns by the angle.
  Vec axis(1, 2, 2);
  axis.normalize();
  Matrix3 r;
  r.setRotate(axis, 0.9f);
  EXPECT_TRUE(Equal(axis * r, axis));
  Vec p = PerpN(axis);
  EXPECT_NEAR(AngleBetween(p, p * r), 0.9f, 1e-5f);
  // For unit p the cross product has length sin(0.9) and points along the axis, so this checks the
  // sense of the turn, which AngleBetween cannot tell.
  EXPECT_TRUE(Equal(Cross(p, p * r) * (1 / std::sin(0.9f)), axis));
}

TEST(Matrix, OtherBuilders) {
  Matrix m;
  // Scale comes before the move: 1 * 2 + (1, 2, 3) = (3, 4, 5).
  m.setScalePos(2, Vec(1, 2, 3));
  EXPECT_TRUE(Equal(Vec(1, 1, 1) * m, Vec(3, 4, 5)));
  m.setScale(Vec(1, 2, 3));
  EXPECT_TRUE(Equal(Vec(1, 1, 1) * m, Vec(1, 2, 3)));
  // The matrix still holds the scale (1, 2, 3) here, so setPos has to reset the axes to identity.
  m.setPos(Vec(-1, 0, 4));
  EXPECT_TRUE(Near(m, MP(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1), Vec(-1, 0, 4))));

  // setDir and setUp give orthonormal right-handed frames around the given axis.
  Vec d(0.6f, 0, 0.8f);
  Matrix3 f;
  f.setDir(d);
  EXPECT_TRUE(SameBits(f.z, d));
  EXPECT_NEAR(Dot(f.y, f.z), 0, 1e-6f);
  EXPECT_TRUE(Equal(f.x, Cross(f.y, f.z)));
  f.setUp(d);
  EXPECT_TRUE(SameBits(f.y, d));
  EXPECT_NEAR(Dot(f.y, f.z), 0, 1e-6f);
  // x is the plain cross product of up and dir: (0, 3, 0) x (0, 0, 2) = (6, 0, 0), so the lengths
  // multiply.
  m.setPosDirUp(Vec(1, 1, 1), Vec(0, 0, 2), Vec(0, 3, 0));  // not orthogonalised
  EXPECT_TRUE(Near(m, MP(Vec(6, 0, 0), Vec(0, 3, 0), Vec(0, 0, 2), Vec(1, 1, 1))));

  // Numbers outside 0 to 5, here 7 and -1, must give the same axes as face 4.
  struct Face {
    Int face;
    Vec x, y, z;
  } faces[] = {
      {0, Vec(0, 0, -1), Vec(0, 1, 0), Vec(1, 0, 0)},  {1, Vec(0, 0, 1), Vec(0, 1, 0), Vec(-1, 0, 0)},
      {2, Vec(1, 0, 0), Vec(0, 0, -1), Vec(0, 1, 0)},  {3, Vec(1, 0, 0), Vec(0, 0, 1), Vec(0, -1, 0)},
      {4, Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)},   {5, Vec(-1, 0, 0), Vec(0, 1, 0), Vec(0, 0, -1)},
      {7, Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)},   {-1, Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)},
  };
  for (const Face& c : faces) {
    Matrix3 s = GeneralA();
    s.setFace(c.face);
    EXPECT_TRUE(SameBits(s, M3(c.x, c.y, c.z))) << c.face;
    EXPECT_TRUE(Equal(s.x, Cross(s.y, s.z))) << c.face;  // a proper rotation
  }

  // Quaternions: the axis-angle form about z turns the other way from setRotateZ.
  float a = 0.8f;
  Matrix3 q(Quaternion(0, 0, std::sin(a / 2), std::cos(a / 2)));
  EXPECT_TRUE(Near(q, Matrix3().setRotateZ(-a)));
  // The zero quaternion and the non-unit (0.5, 0, 0.5, 0) must end as the exact identity, not as
  // collapsed axes.
  const Quaternion toIdentity[] = {Quaternion(0, 0, 0, 1), Quaternion(0, 0, 0, 0), Quaternion(0.5f, 0, 0.5f, 0)};
  for (const Quaternion& c : toIdentity) EXPECT_TRUE(SameBits(Matrix3(c), Identity3())) << c.x << " " << c.w;
  Matrix3 scaled(Quaternion(0, 0, 0, 2));  // not unit: the fix-up makes the axes unit
  EXPECT_TRUE(Near(scaled, Identity3()));
}

TEST(Matrix, ProductsAllowAliasedDestinations) {
  Matrix3 a = GeneralA(), b = GeneralB(), c;
  a.mul(b, c);
  EXPECT_TRUE(Equal(Vec(1, 2, 3) * c, (Vec(1, 2, 3) * a) * b));  // a first, then b
  // The destination is in turn the left operand, the right one and both. The product has to read
  // its inputs before it overwrites them, and the result must match the separate destination bit
  // for bit.
  Matrix3 ta = a, tb = b;
  ta.mul(tb, ta);
  EXPECT_TRUE(SameBits(ta, c));
  ta = a;
  ta.mul(tb, tb);
  EXPECT_TRUE(SameBits(tb, c));
  Matrix3 sq, self = a;
  a.mul(a, sq);
  self.mul(self, self);
  EXPECT_TRUE(SameBits(self, sq));

  Matrix ma(Vec(1, -2, 3), a), mb(Vec(-4, 0.5f, 2), b), mc;
  ma.mul(mb, mc);
  EXPECT_TRUE(Equal(Vec(1, 2, 3) * mc, (Vec(1, 2, 3) * ma) * mb, 1e-3f));
  Matrix t1 = ma, t2 = mb;
  t1.mul(t2, t1);
  EXPECT_TRUE(SameBits(t1, mc));
  t1 = ma;
  t1.mul(t2, t2);
  EXPECT_TRUE(SameBits(t2, mc));
  // With a Matrix3 the position turns but is not moved.
  Matrix md;
  ma.mul(b, md);
  EXPECT_TRUE(SameBits(md.pos, ma.pos * b));
  t1 = ma;
  t1.mul(b, t1);
  EXPECT_TRUE(SameBits(t1, md));

  Matrix4 fa = General4A(), fb = General4B(), fc;
  fa.mul(fb, fc);
  Matrix4 u = fa, v = fb;
  u.mul(v, u);
  EXPECT_TRUE(SameBits(u, fc));
  u = fa;
  u.mul(v, v);
  EXPECT_TRUE(SameBits(v, fc));
  EXPECT_NEAR(fc.y.z, -2 * 1 + 1 * -2 + 0.5f * 4 + 3 * 0.25f, 1e-6f);  // row y of a, column z of b
  // A Matrix as a 4x4: the same as the 4x4 product of its extension.
  Matrix4 viaExt, direct;
  Matrix4(ma).mul(fb, viaExt);
  ma.mul(fb, direct);
  EXPECT_TRUE(SameBits(direct, viaExt));
  EXPECT_TRUE(Near(Matrix(Matrix4(ma)), ma, 0));
  EXPECT_TRUE(Near(Matrix4(mc), [&] {
    Matrix4 r;
    Matrix4(ma).mul(Matrix4(mb), r);
    return r;
  }(), 1e-4f));

  GpuMatrix g;
  // GpuMatrix stores the product transposed: each row holds one component of x, y, z and pos, so
  // row 0 is the four x components.
  g.setMul(ma, mb);
  const float expect[12] = {mc.x.x, mc.y.x, mc.z.x, mc.pos.x, mc.x.y, mc.y.y,
                            mc.z.y, mc.pos.y, mc.x.z, mc.y.z, mc.z.z, mc.pos.z};
  for (Int i = 0; i < 12; i++) EXPECT_NEAR((&g.row[0].x)[i], expect[i], 1e-4f) << i;

  Matrix s = ma;
  s *= 2;
  EXPECT_TRUE(SameBits(s.pos, ma.pos * 2.0f));
  // Doubling scaled the position to (2, -4, 6) as well; halving y then gives (2, -2, 6).
  s.scale(Vec(1, 0.5f, 1));
  EXPECT_TRUE(Equal(s.pos, Vec(2, -2, 6)));
  Matrix3 along = Identity3();
  along.scale(Vec(1, 0, 0), 3);
  EXPECT_TRUE(SameBits(along, M3(Vec(3, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1))));
}

TEST(Matrix, InversesRoundTrip) {
  // Rotation times a uniform scale: the quick inverse is exact.
  Matrix m;
  m.setRotate(Vec(0.8f, 0, 0.6f), 1.1f);
  m *= 2.5f;
  m.pos = Vec(3, -4, 7);
  Matrix inv, back;
  // Passing false says that the axes are not unit length, so the inverse has to undo the scale
  // too.
  m.inverse(inv, false);
  m.mul(inv, back);
  EXPECT_TRUE(Near(back, Matrix().identity(), 1e-5f));
  Matrix self = m;
  self.inverse(self, false);
  EXPECT_TRUE(SameBits(self, inv));
  // normalized: the transpose, the same for a pure rotation.
  Matrix rot;
  rot.setRotateZ(0.4f);
  rot.pos = Vec(1, 2, 3);
  rot.inverse(inv, true);
  EXPECT_TRUE(Near(rot.inverse(back, false), inv));
  // The inverse position is the negated position turned by the inverse rotation, since the move
  // has to be undone before the turn.
  EXPECT_TRUE(Near(inv, Matrix(-(rot.pos * Matrix3().setRotateZ(-0.4f)), Matrix3().setRotateZ(-0.4f))));

  // The axes are perpendicular, but the second row scales them unequally, so each axis needs its
  // own factor: 2, 3, 4 become 1/2, 1/3, 1/4.
  struct Diag {
    Vec d, inv;
  } diags[] = {{Vec(2, 2, 2), Vec(0.5f, 0.5f, 0.5f)}, {Vec(2, 3, 4), Vec(0.5f, 1.0f / 3, 0.25f)}};
  for (const Diag& c : diags) {
    Matrix3 d = M3(Vec(c.d.x, 0, 0), Vec(0, c.d.y, 0), Vec(0, 0, c.d.z)), r;
    d.inverse(r, false);
    EXPECT_TRUE(Near(r, M3(Vec(c.inv.x, 0, 0), Vec(0, c.inv.y, 0), Vec(0, 0, c.inv.z)), 1e-7f));
  }

  // The general inverse of a sheared matrix, and in place.
  Matrix g(Vec(1, 2, 3), GeneralA()), gi, gb;
  g.inverseGeneral(gi);
  g.mul(gi, gb);
  EXPECT_TRUE(Near(gb, Matrix().identity(), 1e-5f));
  Matrix gs = g;
  gs.inverseGeneral(gs);
  EXPECT_TRUE(SameBits(gs, gi));
  // Singular: the destination is left alone (Matrix still sets the position from it).
  Matrix3 zero = M3(Vec(0, 0, 0), Vec(0, 0, 0), Vec(0, 0, 0)), keep = GeneralB(), before = keep;
  zero.inverseGeneral(keep);
  EXPECT_TRUE(SameBits(keep, before));

  Matrix4 f = General4A(), fi = f, fb;
  fi.inverse();
  f.mul(fi, fb);
  Matrix4 id4;
  id4.x = Vec4(1, 0, 0, 0);
  id4.y = Vec4(0, 1, 0, 0);
  id4.z = Vec4(0, 0, 1, 0);
  id4.w = Vec4(0, 0, 0, 1);
  EXPECT_TRUE(Near(fb, id4, 1e-5f));
  EXPECT_NEAR(id4.det(), 1, 0);
  Matrix4 twoRows = General4A();
  // Two equal rows make the determinant exactly 0, and the inverse must then leave the matrix as
  // it was.
  twoRows.z = twoRows.x;
  Matrix4 same = twoRows;
  EXPECT_EQ(twoRows.det(), 0);
  twoRows.inverse();
  EXPECT_TRUE(SameBits(twoRows, same));

  // Quotients: the direct and the general path agree; GetTransform takes start to result.
  Matrix a(Vec(1, 2, 3), Matrix3().setRotateXY(0.3f, -0.8f)), b(Vec(-2, 0, 5), Matrix3().setRotateZ(1.3f));
  Matrix q1, q2, bi, q3;
  // Division means a times the inverse of b; the explicit inverse and product below check it.
  a.div(b, q1, true);
  b.inverse(bi, true);
  a.mul(bi, q2);
  EXPECT_TRUE(Near(q1, q2));
  Matrix qa = a;
  qa.div(b, qa, true);
  EXPECT_TRUE(SameBits(qa, q1));
  Matrix bb = b;
  a.div(bb, bb, true);  // dest is m: through the inverse
  EXPECT_TRUE(Near(bb, q1));
  a.div(b, q3, false);
  EXPECT_TRUE(Near(q3, q1));
  Matrix t, r;
  GetTransform(t, a, b);
  a.mul(t, r);
  EXPECT_TRUE(Near(r, b));
  Matrix3 t3, r3;
  // Only the start has to be inverted, so the result may be a general matrix. Multiplying start by
  // the transform must give it back.
  GetTransform(t3, Matrix3().setRotateX(0.6f), GeneralA());
  Matrix3().setRotateX(0.6f).mul(t3, r3);
  EXPECT_TRUE(Near(r3, GeneralA(), 1e-5f));
}

TEST(Matrix, InPlaceRotations) {
  Matrix m(Vec(1, 2, 3), GeneralA());
  const Matrix orig = m;
  // A turn by zero of either sign must leave the matrix untouched to the last bit, for the Matrix
  // forms and the Matrix3 ones alike.
  const float zeros[] = {0.0f, -0.0f};
  for (float z : zeros) {
    m.rotateX(z).rotateY(z).rotateZ(z).rotateXY(z, z).rotate(Vec(0, 1, 0), z);
    static_cast<Matrix3&>(m).rotateX(z).rotateY(z).rotateZ(z).rotate(Vec(1, 0, 0), z);
    EXPECT_TRUE(SameBits(m, orig));
  }
  // A rotation about the world axis through the origin: the position turns too.
  Matrix p;
  p.setPos(Vec(1, 0, 0));
  p.rotateZ(PI / 2);
  EXPECT_TRUE(Equal(p.pos, Vec(0, 1, 0)));
  EXPECT_TRUE(Equal(p.x, Vec(0, 1, 0)));
  Matrix q = orig, viaMul;
  // With no turn about y, rotateXY has to match a single turn about x applied after the matrix.
  q.rotateXY(0.5f, 0);
  orig.mul(Matrix3().setRotateX(0.5f), viaMul);
  EXPECT_TRUE(Near(q, viaMul, 1e-4f));
  Matrix3 o3 = GeneralA(), r3;
  o3.rotateY(0.25f);
  GeneralA().mul(Matrix().setRotateY(0.25f), r3);
  EXPECT_TRUE(SameBits(o3, r3));
}

TEST(Matrix, MeasuresAndRepairs) {
  // The axes have lengths 5, 2 and 0.5, so the average is 2.5 and the largest 5.
  Matrix3 m = M3(Vec(3, 0, 4), Vec(0, 2, 0), Vec(0, 0, 0.5f));
  EXPECT_NEAR(m.avgScale(), (5 + 2 + 0.5f) * 0.33333334f, 1e-6f);
  EXPECT_EQ(m.maxScale(), 5);
  Matrix3 n = m;
  n.normalize();
  EXPECT_TRUE(Near(n, M3(Vec(0.6f, 0, 0.8f), Vec(0, 1, 0), Vec(0, 0, 1))));
  n = m;
  n.normalize(2);
  EXPECT_TRUE(Near(n, M3(Vec(1.2f, 0, 1.6f), Vec(0, 2, 0), Vec(0, 0, 2))));
  // One zero axis has no direction to keep, so the whole matrix is expected to fall back to
  // identity, scaled by the wanted length.
  m.y = Vec(0, 0, 0);
  n = m;
  n.normalize();
  EXPECT_TRUE(SameBits(n, Identity3()));
  m.normalize(3);
  EXPECT_TRUE(SameBits(m, Matrix3().setScale(3)));

  // At half a turn the matrix is symmetric, so the off-diagonal differences that normally give the
  // axis are zero; the rows with PI need the diagonal instead. The identity has no axis, and x is
  // expected for it.
  struct Case {
    Matrix3 m;
    Vec axis;
    float angle;
  } cases[] = {
      {Matrix3().setRotate(Vec(0, 1, 0), 1), Vec(0, 1, 0), 1},
      {Identity3(), Vec(1, 0, 0), 0},
      {M3(Vec(-1, 0, 0), Vec(0, 1, 0), Vec(0, 0, -1)), Vec(0, 1, 0), PI},
      {M3(Vec(1, 0, 0), Vec(0, -1, 0), Vec(0, 0, -1)), Vec(1, 0, 0), PI},
      {M3(Vec(-1, 0, 0), Vec(0, -1, 0), Vec(0, 0, 1)), Vec(0, 0, 1), PI},
      {Matrix3().setRotate(Vec(0.6f, 0, -0.8f), 2.0f) *= 3, Vec(0.6f, 0, -0.8f), 2.0f},  // scale removed
  };
  for (const Case& c : cases) {
    Vec axis;
    float a = c.m.axisAngle(axis, false);
    EXPECT_NEAR(a, c.angle, 1e-5f);
    EXPECT_TRUE(Equal(axis, c.axis, 1e-5f)) << axis.x << " " << axis.y << " " << axis.z;
  }

  // setRotation: a roll about from, then the blended turn from onto to.
  Matrix3 r;
  r.setRotation(Vec(1, 0, 0), Vec(0, 1, 0), 1, 0);
  EXPECT_TRUE(Equal(Vec(1, 0, 0) * r, Vec(0, 1, 0)));
  // Half of the quarter turn is 45 degrees, so x ends midway between x and y.
  r.setRotation(Vec(1, 0, 0), Vec(0, 1, 0), 0.5f, 0);
  EXPECT_TRUE(Equal(Vec(1, 0, 0) * r, Vec(0.70710677f, 0.70710677f, 0)));
  // Equal directions leave no turn to blend, so only the roll of 0.7 remains.
  r.setRotation(Vec(1, 0, 0), Vec(1, 0, 0), 1, 0.7f);
  EXPECT_TRUE(Near(r, Matrix3().setRotate(Vec(1, 0, 0), 0.7f)));
  r.setRotation(Vec(0, 0, 1), Vec(0, 0, 1), 1, -0.0f);
  EXPECT_TRUE(SameBits(r, Identity3()));
}

TEST(Matrix, Velocities) {
  Matrix start(Vec(1, 2, 3), Identity3()), result;
  result.setRotateY(0.5f);
  result.pos = Vec(3, 2, -1);
  Vec vel, ang;
  // The position changes by (2, 0, -4) and the turn is 0.5 about y; over 2 units of time that
  // gives (1, 0, -2) and 0.25.
  GetVel(vel, ang, start, result, 2);
  EXPECT_TRUE(Equal(vel, Vec(1, 0, -2)));
  EXPECT_TRUE(Equal(ang, Vec(0, 0.25f, 0)));
  GetVel(vel, ang, start, result, 0);  // no time: plain differences
  EXPECT_TRUE(Equal(vel, Vec(2, 0, -4)));
  EXPECT_TRUE(Equal(ang, Vec(0, 0.5f, 0)));
  // A roll about z shows in the second step only.
  result.setRotateZ(0.3f);
  GetVel(vel, ang, start, result, 1);
  EXPECT_TRUE(Equal(ang, Vec(0, 0, 0.3f), 1e-4f));
  GetVel(vel, ang, result, result, 1);
  EXPECT_TRUE(SameBits(vel, Vec(0, 0, 0)));
  EXPECT_TRUE(Equal(ang, Vec(0, 0, 0), 0));
}
