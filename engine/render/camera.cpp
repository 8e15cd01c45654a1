/*
 * Keeps the active camera and the view matrices in step, and converts between world and screen
 * positions. A camera's matrix is built from its angles, distance and target; set() then copies
 * the camera to ActiveCamera and refreshes the matrices, shader constants and frustum. The
 * conversions work from ViewMatrix and its inverse, so they follow a matrix given to SetViewMatrix
 * even while ActiveCamera stays as it was.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/scalar.h"
#include "engine/render/object_matrices.h"
#include "engine/render/view.h"

namespace OE {

namespace {

Matrix Identity() {
  Matrix m;
  m.identity();
  return m;
}

// Matches what setSpherical builds from a new camera's values: zero angles, target at the origin
// and distance 1.
Matrix StartMatrix() {
  Matrix m;
  m.identity();
  m.pos = Vec(0, 0, -1);
  return m;
}

const Matrix3& Orn(const Matrix& m) { return m; }

}  // namespace

Camera ActiveCamera;
Matrix CamMatrix = StartMatrix();
Matrix ViewMatrix = StartMatrix();
Matrix ViewMatrixInv = Identity().setPos(Vec(0, 0, 1));

Camera::Camera() : matrix(StartMatrix()), prevMatrix(StartMatrix()) {}

Camera& Camera::setSpherical(const Vec& target, float y, float p, float r, float d) {
  at = target, yaw = y, pitch = p, roll = r, dist = d;
  return setSpherical();
}

Camera& Camera::setSpherical() {
  matrix.identity();
  // The order matters: the position is set back along z, both rotations swing it around the
  // origin, and only then is it moved to the target. With zero angles, distance 5 and target (1,
  // 2, 3) it ends at (1, 2, -2).
  matrix.pos = Vec(0, 0, -dist);
  matrix.rotateZ(-roll);
  matrix.rotateXY(-pitch, -yaw);
  matrix.pos += at;
  return *this;
}

Camera& Camera::operator+=(const Vec& move) {
  at += move;
  matrix.pos += move;
  return *this;
}

Camera& Camera::updateVelocities(UInt) {
  GetVel(vel, angVel, prevMatrix, matrix, Clock.gameDelta);
  prevMatrix = matrix;
  return *this;
}

const Camera& Camera::set() const {
  if (this != &ActiveCamera) ActiveCamera = *this;
  CamMatrix = ViewMatrix = matrix;
  matrix.inverse(ViewMatrixInv, true);
  if (MainShader.MatrixCam) MainShader.MatrixCam->set(ViewMatrix);
  FrustumMain.update();
  // The rotation part of the inverse turns the angular velocity from world into camera space.
  if (MainShader.MatrixAngVelCam) MainShader.MatrixAngVelCam->set(ActiveCamera.angVel * Orn(ViewMatrixInv));
  return ActiveCamera;
}

void SetViewMatrix(const Matrix& m, Bool updateFrustum) {
  ViewMatrix = m;
  m.inverse(ViewMatrixInv, true);
  if (MainShader.MatrixCam) MainShader.MatrixCam->set(ViewMatrix);
  if (updateFrustum) FrustumMain.update();
}

void UpdateActiveCamera() {
  Camera& c = ActiveCamera;
  if (c.dist <= EPS) c.dist = 1;
  c.setSpherical();
  c.updateVelocities();
  // The first call made prevMatrix equal to matrix, so this one measures no movement and leaves
  // the velocities at rest.
  c.updateVelocities();
  c.set();
}

const Camera& Camera::transformByMouse(float minDist, float maxDist, UInt flags) {
  Camera& c = ActiveCamera;
  const Mouse& mouse = TheMouse;
  const Vec2 move = mouse.smoothed;
  if (flags & CAMERA_ZOOM) {
    c.dist *= ScaleFactor(float(mouse.wheel) * -0.3f);
    if (c.dist < minDist)
      c.dist = minDist;
    else if (c.dist > maxDist)
      c.dist = maxDist;
  }
  if (flags & CAMERA_ROTATE) {
    c.yaw -= move.x;
    c.pitch += move.y;
  }
  if (flags & CAMERA_PAN) c.at -= ScreenToDir(move, c.dist);
  if (flags & CAMERA_MOVE) {
    float dx = move.x * DisplayView.mouseScale.x, dy = move.y * DisplayView.mouseScale.y;
    if (DisplayView.perspective()) dx *= c.dist, dy *= c.dist;
    // The movement is turned by yaw within the xz plane, and at.y is unchanged. At yaw 0, dx
    // shifts the target along x and dy along z.
    c.at.x -= dx * std::cos(c.yaw) + dy * std::cos(c.yaw + PI / 2);
    c.at.z -= dx * std::sin(c.yaw) + dy * std::sin(c.yaw + PI / 2);
  }
  c.setSpherical();
  if (!(flags & CAMERA_NO_VEL)) c.updateVelocities();
  return c.set();
}

// ---------------------------------------------------------------- screen positions

Bool PosToScreen(const Vec& pos, Vec2& screen) {
  const Vec v = pos * ViewMatrixInv;
  const View& view = DisplayView;
  if (view.perspective()) {
    // Behind the camera v.z is negative and the position comes out flipped, so check the returned
    // Bool before using it.
    screen.x = v.x / (view.screenScale.x * v.z);
    screen.y = v.y / (view.screenScale.y * v.z);
  } else {
    screen.x = v.x / view.screenScale.x;
    screen.y = v.y / view.screenScale.y;
  }
  screen += view.center;
  return v.z > view.from;
}

Vec2 PosToScreen(const Vec& pos) {
  Vec2 screen;
  PosToScreen(pos, screen);
  return screen;
}

Bool PosToScreenM(const Vec& pos, Vec2& screen) { return PosToScreen(pos * ObjMatrix, screen); }

Vec ScreenToDir(const Vec2& d, float t) {
  const View& view = DisplayView;
  const float k = view.perspective() ? t : 1.0f;
  return ViewMatrix.x * (d.x * view.screenScale.x * k) + ViewMatrix.y * (d.y * view.screenScale.y * k);
}

Vec ScreenToPos(const Vec2& s, float t) {
  const View& view = DisplayView;
  // Undoes PosToScreen: the centre is subtracted and the scale multiplied back. t is the depth
  // along the view axis, not the length of the slanted ray.
  const float dx = s.x - view.center.x, dy = s.y - view.center.y;
  const float k = view.perspective() ? t : 1.0f;
  return ViewMatrix.pos + ViewMatrix.x * (dx * view.screenScale.x * k) + ViewMatrix.y * (dy * view.screenScale.y * k) +
         ViewMatrix.z * t;
}

}  // namespace OE
