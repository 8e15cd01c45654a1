// The camera, the view and the frustum without a device: the spherical matrix, mouse control,
// the screen conversions, the view's rectangle and angles, the projection and the frustum
// tests.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "engine/math/orientation.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_base.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

// The tolerance is absolute and applies to each component separately; callers with larger
// coordinates pass a wider one.
void ExpectVec(const Vec& got, const Vec& want, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

Matrix Identity() {
  Matrix m;
  m.identity();
  return m;
}

// An 800 x 600 screen with square pixels, no device, the camera at rest at the origin.
class CameraView : public ::testing::Test {
 protected:
  // FreshDisplay comes first, so the values below are set on top of a reset display. D.w and D.h
  // are half-sizes in screen units: x runs from -4/3 to 4/3 and y from -1 to 1.
  void SetUp() override {
    FreshDisplay();
    D.resW = 800, D.resH = 600;
    D.w = 4.0f / 3, D.h = 1;
    D.squarePixel = true;
    TheRenderer.targetW = 800, TheRenderer.targetH = 600;
    TheRenderer.pass = 0;
    TheRenderer.mirror = false;
    TheMouse.wheel = 0;
    TheMouse.smoothed = Vec2(0, 0);
    // Half a second per frame, so a velocity comes out as twice the movement.
    Clock.gameDelta = 0.5f;
    // The default camera stands at (0, 0, -1) and looks at the origin, so depths in the tests that
    // keep it are z + 1.
    Camera().set();
  }
  // The renderer, mouse and display are globals shared with other tests, so what SetUp and the
  // tests changed is put back here.
  void TearDown() override {
    TheRenderer.targetW = TheRenderer.targetH = 0;
    TheRenderer.pass = 0;
    TheRenderer.mirror = false;
    TheMouse.wheel = 0;
    TheMouse.smoothed = Vec2(0, 0);
    FreshDisplay();
  }

  // A view applied without a device, with the display's scales as its view setter makes them.
  void SetView(const RectI& r, float from, float range, const Vec2& fov, Int mode) {
    DisplayView.set(r, from, range, fov, mode);
    DisplayView.setCurrent();
    // Both scales are the tangents of the half angles, so mouse and screen results can be worked
    // out from the field of view alone.
    DisplayView.screenScale = DisplayView.fovTan;
    DisplayView.mouseScale = DisplayView.fovTan;
  }
};

TEST_F(CameraView, DefaultAndSphericalMatrices) {
  Camera c;
  ExpectVec(c.matrix.pos, Vec(0, 0, -1));
  ExpectVec(c.matrix.z, Vec(0, 0, 1));
  EXPECT_FLOAT_EQ(c.dist, 1);

  c.setSpherical(Vec(1, 2, 3), 0, 0, 0, 5);
  // The camera stands dist behind its target along its own z axis: 3 - 5 = -2.
  ExpectVec(c.matrix.pos, Vec(1, 2, -2));
  ExpectVec(c.matrix.x, Vec(1, 0, 0));
  ExpectVec(c.matrix.y, Vec(0, 1, 0));
  ExpectVec(c.matrix.z, Vec(0, 0, 1));

  // A quarter turn of yaw: the camera swings to the target's side and still looks at it.
  c.setSpherical(Vec(0, 0, 0), PI / 2, 0, 0, 2);
  // The target is the origin and the distance 2, so dividing by 2 gives a direction of length 1
  // that can be compared with the z axis.
  const Vec toTarget = -c.matrix.pos / 2;
  ExpectVec(c.matrix.z, toTarget);

  // Making it active sets the view matrices and keeps the camera matrix apart from them.
  c.set();
  ExpectVec(CamMatrix.pos, c.matrix.pos);
  // Points are multiplied as row vectors on the left. The target ends up straight ahead, 2 units
  // along the view's z.
  ExpectVec(Vec(0, 0, 0) * ViewMatrixInv, Vec(0, 0, 2));
  Matrix mirror = Identity();
  mirror.pos = Vec(0, 5, 0);
  // A render may use another view matrix, such as a reflected one, without losing where the real
  // camera is: only ViewMatrix may follow.
  SetViewMatrix(mirror, false);
  ExpectVec(ViewMatrix.pos, Vec(0, 5, 0));
  ExpectVec(CamMatrix.pos, c.matrix.pos);
}

TEST_F(CameraView, WheelZoomIsClamped) {
  // One notch divides or multiplies the distance by 1.3, then the result is held between 0.5 and
  // 10: 9 x 1.3 = 11.7 becomes 10, and 0.6 / 1.3 = 0.46 becomes 0.5. Without wheel movement the
  // distance stays as it is.
  struct Case {
    Int wheel;
    float dist, want;
  } cases[] = {{1, 2, 2 / 1.3f}, {-1, 2, 2 * 1.3f}, {-1, 9, 10}, {1, 0.6f, 0.5f}, {0, 3, 3}};
  for (const Case& k : cases) {
    ActiveCamera.dist = k.dist;
    TheMouse.wheel = k.wheel;
    Camera::transformByMouse(0.5f, 10, CAMERA_ZOOM);
    EXPECT_NEAR(ActiveCamera.dist, k.want, 1e-5f) << "wheel " << k.wheel << " from " << k.dist;
  }
}

TEST_F(CameraView, MouseFlagsAndVelocities) {
  SetView(RectI(0, 0, 800, 600), 0.1f, 100, Vec2(1, 1), VIEW_FOV_Y);
  ActiveCamera.setSpherical(Vec(0, 0, 0), 0, 0, 0, 4).set();
  // Values that no mouse movement here would produce, so a change to the velocity would be
  // noticed.
  ActiveCamera.vel = Vec(1, 2, 3);
  const Matrix before = ActiveCamera.prevMatrix;
  TheMouse.smoothed = Vec2(0.1f, 0.2f);
  Camera::transformByMouse(1, 10, CAMERA_ROTATE | CAMERA_NO_VEL);
  // Yaw runs against the mouse's x and pitch along with its y, both at speed 1.
  EXPECT_FLOAT_EQ(ActiveCamera.yaw, -0.1f);
  EXPECT_FLOAT_EQ(ActiveCamera.pitch, 0.2f);
  ExpectVec(ActiveCamera.vel, Vec(1, 2, 3));
  ExpectVec(ActiveCamera.prevMatrix.pos, before.pos);

  // Without flag 16 the velocities follow the turn over the game delta.
  Camera::transformByMouse(1, 10, CAMERA_ROTATE);
  ExpectVec(ActiveCamera.prevMatrix.pos, ActiveCamera.matrix.pos);
  // A single step of 0.1 in yaw and 0.2 in pitch is about 0.22 radians, or 0.45 per second over
  // half a second. The bound is loose on purpose and only shows that the turn reached the angular
  // velocity.
  EXPECT_GT(ActiveCamera.angVel.length(), 0.1f);

  // Moving over the ground keeps the height; panning moves in the view plane.
  ActiveCamera.setSpherical(Vec(0, 1, 0), 0, 0, 0, 4).set();
  TheMouse.smoothed = Vec2(0.5f, 0);
  Camera::transformByMouse(1, 10, CAMERA_MOVE | CAMERA_NO_VEL);
  EXPECT_FLOAT_EQ(ActiveCamera.at.y, 1);
  // The target moves against the mouse, and the step grows with the distance of 4, so the ground
  // keeps pace with the pointer at any zoom.
  EXPECT_NEAR(ActiveCamera.at.x, -0.5f * DisplayView.mouseScale.x * 4, 1e-5f);
  // The previous move shifted the target, so the camera is placed anew before panning is measured
  // from the origin.
  ActiveCamera.setSpherical(Vec(0, 0, 0), 0, 0, 0, 4).set();
  Camera::transformByMouse(1, 10, CAMERA_PAN | CAMERA_NO_VEL);
  ExpectVec(ActiveCamera.at, Vec(-0.5f * DisplayView.screenScale.x * 4, 0, 0));
}

TEST_F(CameraView, ScreenConversions) {
  SetView(RectI(0, 0, 800, 600), 0.1f, 100, Vec2(PI / 2, PI / 2), VIEW_FOV_Y);
  Vec2 s;
  // The camera is at z = -1, which puts this point at depth -4.
  EXPECT_FALSE(PosToScreen(Vec(0, 0, -5), s)) << "behind the camera";
  EXPECT_TRUE(PosToScreen(Vec(1, 0.5f, 1), s));  // 2 in front of the camera at (0, 0, -1)
  // At depth 2 the offsets 1 and 0.5 become 0.5 and 0.25 after the division by depth. The screen
  // scale, the tangent of the half angle, then turns them into screen units: with 4/3 across and 1
  // up, that is 0.375 and 0.25.
  EXPECT_NEAR(s.x, 0.5f / DisplayView.screenScale.x, 1e-5f);
  EXPECT_NEAR(s.y, 0.25f / DisplayView.screenScale.y, 1e-5f);
  // Back from the screen at that distance.
  ExpectVec(ScreenToPos(s, 2), Vec(1, 0.5f, 1));

  // In an orthographic view the angles hold half-sizes instead: 3 up and 3 x 4/3 = 4 across. The
  // corner (1, 1) therefore gives (4, 3, 0) at any distance.
  SetView(RectI(0, 0, 800, 600), 0.1f, 100, Vec2(0, 3), VIEW_ORTHO_Y);
  const Vec near = ScreenToDir(Vec2(1, 1), 2), far = ScreenToDir(Vec2(1, 1), 50);
  ExpectVec(near, far);
  ExpectVec(near, Vec(4, 3, 0));
}

TEST_F(CameraView, RectangleAndAngles) {
  DisplayView.set(RectI(-10, -10, 5000, 5000), 0.1f, 100, Vec2(1, 1), VIEW_FOV_Y);
  // A rectangle reaching past the screen is cut to it, and one that then covers the whole screen
  // does not count as partial.
  EXPECT_EQ(DisplayView.rect.min, VecI2(0, 0));
  EXPECT_EQ(DisplayView.rect.max, VecI2(800, 600));
  EXPECT_FALSE(DisplayView.partial);
  DisplayView.set(RectI(0, 0, 400, 600), 0.1f, 100, Vec2(1, 1), VIEW_FOV_Y);
  EXPECT_TRUE(DisplayView.partial);
  // The left half's centre lies midway between the left edge at -4/3 and the middle at 0.
  EXPECT_NEAR(DisplayView.center.x, -2.0f / 3, 1e-5f);

  struct Case {
    Int mode;
    RectI rect;
    Vec2 fov, want;
  } cases[] = {
      {VIEW_FOV_Y, RectI(0, 0, 600, 300), Vec2(0, PI / 2), Vec2(2 * std::atan(2.0f), PI / 2)},
      {VIEW_FOV_X, RectI(0, 0, 600, 300), Vec2(PI / 2, 0), Vec2(PI / 2, 2 * std::atan(0.5f))},
      {VIEW_FOV_XY, RectI(0, 0, 600, 300), Vec2(1, 0.5f), Vec2(1, 0.5f)},
      {VIEW_ORTHO_Y, RectI(0, 0, 600, 300), Vec2(0, 3), Vec2(6, 3)},
      {VIEW_ORTHO_X, RectI(0, 0, 600, 300), Vec2(4, 0), Vec2(4, 2)},
  };
  // The rectangle is twice as wide as high, and the missing size follows from that. For
  // perspective the factor applies to the tangent of the half angle, not to the angle: 90 degrees
  // one way gives atan(2) or atan(0.5), doubled. Orthographic sizes scale directly: 3 becomes 6,
  // and 4 becomes 2. The XY mode takes both as given.
  for (const Case& c : cases) {
    DisplayView.set(c.rect, 0.1f, 100, c.fov, c.mode);
    EXPECT_NEAR(DisplayView.fov.x, c.want.x, 1e-5f) << "mode " << c.mode;
    EXPECT_NEAR(DisplayView.fov.y, c.want.y, 1e-5f) << "mode " << c.mode;
  }
  // Without square pixels the display's pixel aspect widens the view.
  D.squarePixel = false;
  D.pixelAspect = 2;
  // The rectangle is square, so the factor of 2 can come only from the pixel aspect.
  DisplayView.set(RectI(0, 0, 300, 300), 0.1f, 100, Vec2(0, 3), VIEW_ORTHO_Y);
  EXPECT_FLOAT_EQ(DisplayView.fov.x, 6);
}

TEST_F(CameraView, ProjectionFarDistanceInShadowMode2) {
  View v;
  v.set(RectI(0, 0, 800, 600), 1, 10, Vec2(0, PI / 2), VIEW_FOV_Y);
  // Shadow mode 2 projects with 16 times the far distance, 160 instead of 10. With the near
  // distance at 1 the depth scale far / (far - near) is 10/9 in mode 1 and 160/159 in mode 2.
  for (Int shadow : {1, 2}) {
    D.shadowMode_ = shadow;
    v.setProjection(false);
    const float f = shadow == 2 ? 160 : 10;
    EXPECT_FLOAT_EQ(ProjMatrix.z.z, f / (f - 1)) << "shadow mode " << shadow;
    EXPECT_FLOAT_EQ(ProjMatrix.w.z, -f / (f - 1));
    // One over the tangent of the half angle, 45 degrees here.
    EXPECT_FLOAT_EQ(ProjMatrix.y.y, 1);
  }
  v.set(RectI(0, 0, 800, 600), 1, 10, Vec2(0, 2), VIEW_ORTHO_Y);
  D.shadowMode_ = 1;
  v.setProjection(false);
  EXPECT_FLOAT_EQ(ProjMatrix.y.y, 0.5f);
  // The depth scale is 1/10, one over the far distance, so depth counts from the camera itself;
  // starting at the near distance of 1 it would be 1/9.
  EXPECT_FLOAT_EQ(ProjMatrix.z.z, 0.1f);
  EXPECT_FLOAT_EQ(ProjMatrix.w.x, 0) << "the pixel offset only goes to the shader";
  // An orthographic matrix keeps w at 1, so there is no division by depth.
  EXPECT_FLOAT_EQ(ProjMatrix.w.w, 1);
}

TEST_F(CameraView, PerspectiveFrustum) {
  SetView(RectI(0, 0, 800, 600), 0.5f, 10, Vec2(PI / 2, PI / 2), VIEW_FOV_XY);
  SetViewMatrix(Identity(), true);
  const Frustum& f = FrustumMain;
  EXPECT_TRUE(f.perspective);
  EXPECT_TRUE(f.contains(Vec(0, 0, 10))) << "on the far plane";
  EXPECT_FALSE(f.contains(Vec(0, 0, 10.001f)));
  // With half angles of 45 degrees the side planes lie where |x| equals z, so at depth 5 the limit
  // is 5.
  EXPECT_TRUE(f.contains(Vec(4.9f, 0, 5)));
  EXPECT_FALSE(f.contains(Vec(5.1f, 0, 5)));
  EXPECT_FALSE(f.contains(Vec(0, 0, -0.1f)));

  // Boxes placed by a matrix; a box straddling the near plane with its centre behind the
  // camera counts when it reaches forward past the camera.
  struct Case {
    Vec centre;
    float half;
    Bool in;
  } cases[] = {
      {Vec(0, 0, 5), 0.5f, true},     {Vec(0, 0, -1), 1.5f, true},  {Vec(0, 0, -1), 0.5f, false},
      {Vec(0, 0, 11), 1.5f, true},    {Vec(0, 0, 12), 1.5f, false}, {Vec(6.5f, 0, 5), 1, true},
      {Vec(8, 0, 5), 1, false},       {Vec(0, -8, 5), 1, false},
  };
  const Box unit(Vec(-1, -1, -1), Vec(1, 1, 1));
  // The unit box is scaled to the half-size and moved to the centre. At (0, 0, -1) a half-size of
  // 1.5 reaches forward to z = 0.5 but 0.5 only to -0.5. At (6.5, 0, 5) the closest corner has x =
  // 5.5 at z = 6, inside the side plane; from (8, 0, 5) it is x = 7 at z = 6, outside.
  for (const Case& c : cases) {
    Matrix m;
    m.setScalePos(c.half, c.centre);
    EXPECT_EQ(f.intersects(unit, m), c.in) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
  }

  // The points: the camera and the four far corners.
  EXPECT_EQ(f.pointCount, 5);
  // Four edges run from the camera to the far corners and four go round the far rectangle.
  EXPECT_EQ(f.edgeCount, 8);
  // At the range of 10 the 45-degree planes are 10 from the axis both ways.
  ExpectVec(f.points[2], Vec(10, 10, 10), 1e-4f);
}

TEST_F(CameraView, MirrorPlaneClips) {
  SetView(RectI(0, 0, 800, 600), 0.5f, 10, Vec2(PI / 2, PI / 2), VIEW_FOV_XY);
  TheRenderer.mirror = true;
  // The mirror state has to be set before SetViewMatrix, which builds the frustum from it. The
  // plane's normal points up, and the side it points to is cut away.
  TheRenderer.reflectionPlane = Plane(Vec(0, 0, 0), Vec(0, 1, 0));
  SetViewMatrix(Identity(), true);
  EXPECT_TRUE(FrustumMain.mirror);
  EXPECT_TRUE(FrustumMain.contains(Vec(0, -1, 5)));
  EXPECT_FALSE(FrustumMain.contains(Vec(0, 1, 5))) << "above the mirror";
  const Box unit(Vec(-1, -1, -1), Vec(1, 1, 1));
  Matrix m;
  // This box spans y from 1.5 to 2.5, wholly above the plane; the next one spans -0.2 to 0.8 and
  // crosses it.
  m.setScalePos(0.5f, Vec(0, 2, 5));
  EXPECT_FALSE(FrustumMain.intersects(unit, m));
  m.setScalePos(0.5f, Vec(0, 0.3f, 5));
  EXPECT_TRUE(FrustumMain.intersects(unit, m)) << "reaches below the mirror";
  TheRenderer.mirror = false;
  // Clearing the flag alone does not change the frustum already built, so the view matrix is set
  // again.
  SetViewMatrix(Identity(), true);
  EXPECT_TRUE(FrustumMain.contains(Vec(0, 1, 5)));
}

TEST_F(CameraView, ShadowModeLeavesTheCameraAndGrassFrustums) {
  D.grassRange = 4;
  SetView(RectI(0, 0, 800, 600), 0.5f, 10, Vec2(PI / 2, PI / 2), VIEW_FOV_XY);
  SetViewMatrix(Identity(), true);
  EXPECT_FLOAT_EQ(FrustumCam.range, 10);
  // The grass frustum gets its range from D.grassRange, not from the view's 10.
  EXPECT_FLOAT_EQ(FrustumGrass.range, 4);
  // During the shadow pass the main frustum follows the matrix being drawn with, while the other
  // two stay where the camera is, so what is chosen by them does not follow the light.
  TheRenderer.pass = RENDER_SHADOW;
  Matrix moved = Identity();
  moved.pos = Vec(100, 0, 0);
  SetViewMatrix(moved, true);
  ExpectVec(FrustumMain.matrix.pos, Vec(100, 0, 0));
  ExpectVec(FrustumCam.matrix.pos, Vec(0, 0, 0));
  ExpectVec(FrustumGrass.matrix.pos, Vec(0, 0, 0));
  TheRenderer.pass = 0;
  // The same matrix again, now outside the shadow pass: this time the camera's frustum follows it
  // too.
  SetViewMatrix(moved, true);
  ExpectVec(FrustumCam.matrix.pos, Vec(100, 0, 0));
}

TEST_F(CameraView, OrthographicBoxAndConeFrustums) {
  SetView(RectI(0, 0, 800, 600), 0.5f, 10, Vec2(2, 1), VIEW_ORTHO_XY);
  SetViewMatrix(Identity(), true);
  const Frustum& o = FrustumMain;
  EXPECT_FALSE(o.perspective);
  // The sizes 2 and 1 are half-extents, so the view spans -2 to 2 across and -1 to 1 up, the same
  // at every depth.
  EXPECT_TRUE(o.contains(Vec(1.9f, 0.9f, 9.9f)));
  EXPECT_FALSE(o.contains(Vec(2.1f, 0, 5)));
  EXPECT_FALSE(o.contains(Vec(0, 0, -0.1f)));
  EXPECT_EQ(o.pointCount, 8);
  EXPECT_EQ(o.edgeCount, 12);

  Frustum box;
  box.set(Box(Vec(0, 0, 0), Vec(2, 4, 6)));
  EXPECT_TRUE(box.contains(Vec(1, 2, 3)));
  EXPECT_FALSE(box.contains(Vec(1, 4.1f, 3)));
  // The plane normals point out of the volume: plane 2 is the top face, and plane 4 is the far
  // face at z = 6.
  ExpectVec(box.planes[2].normal, Vec(0, 1, 0));
  EXPECT_FLOAT_EQ(box.planes[4].pos.z, 6);

  PosOrientation cone;
  cone.pos = Vec(0, 10, 0);
  cone.dir = Vec(0, -1, 0);
  cone.perp = Vec(0, 0, 1);
  Frustum c;
  // The 0.5 acts as half-width per unit of distance: 5 below the tip the limit is 2.5, so 1.9 is
  // inside and 2.6 outside. Taken as an angle in radians it would give 2.73 and let 2.6 in.
  c.set(cone, 0.5f, 8);
  EXPECT_TRUE(c.perspective);
  EXPECT_TRUE(c.contains(Vec(0, 5, 0)));
  EXPECT_TRUE(c.contains(Vec(1.9f, 5, 0)));
  EXPECT_FALSE(c.contains(Vec(2.6f, 5, 0)));
  // This point is 9 from the tip, and the range is 8.
  EXPECT_FALSE(c.contains(Vec(0, 1, 0))) << "beyond the range";
  ExpectVec(c.planes[4].normal, Vec(0, -1, 0));

  // Frustums against each other.
  Frustum apart, across;
  // At its full range the cone is 4 wide to each side, so a box starting at 5 in both x and z
  // misses it. The other box crosses the axis at heights 3 to 5. Each pair is asked both ways
  // round because the answer must not depend on the order.
  apart.set(Box(Vec(5, 0, 5), Vec(7, 4, 7)));
  across.set(Box(Vec(-1, 3, -1), Vec(5, 5, 1)));
  EXPECT_FALSE(apart.intersects(c));
  EXPECT_FALSE(c.intersects(apart));
  EXPECT_TRUE(across.intersects(c));
  EXPECT_TRUE(c.intersects(across));
  EXPECT_TRUE(o.intersects(box));
}

}  // namespace
