#pragma once

// The camera: a viewpoint orbiting a target point, the active camera the frame is drawn from,
// the view matrices and the conversions between world and screen positions.

#include "engine/core/types.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

// Flags of Camera::transformByMouse.
enum : UInt {
  CAMERA_ZOOM = 1,        // the wheel changes the distance
  CAMERA_ROTATE = 2,      // the movement turns yaw and pitch
  CAMERA_PAN = 4,         // the movement moves the target in the view plane
  CAMERA_MOVE = 8,        // the movement moves the target over the ground
  CAMERA_NO_VEL = 16,     // the velocities are left as they were
};

struct Camera {
  float yaw = 0, pitch = 0, roll = 0;  // radians
  float dist = 1;                      // from the target point
  Vec at{0, 0, 0};                     // target point
  Matrix matrix;                       // looks along +z
  Vec vel{0, 0, 0};                    // world units per second
  Vec angVel{0, 0, 0};                 // rotation axis times angle per second
  Matrix prevMatrix;                   // at the last velocity update

  Camera();

  Camera& setSpherical(const Vec& at, float yaw, float pitch, float roll, float dist);
  // The matrix from the stored angles, distance and target.
  Camera& setSpherical();
  Camera& operator+=(const Vec& move);
  // Velocities from prevMatrix to matrix over the game delta, then prevMatrix = matrix. The
  // source would pick a physics step time, which only a physics scene has.
  Camera& updateVelocities(UInt source = 0);
  // Makes the camera active: the view matrices, "MatrixCam", the frustum, "MatrixAngVelCam".
  const Camera& set() const;
  // Mouse control of the active camera (flags CAMERA_*); returns it.
  static const Camera& transformByMouse(float minDist, float maxDist, UInt flags);
};

extern Camera ActiveCamera;
extern Matrix CamMatrix;      // the active camera's matrix
extern Matrix ViewMatrix;     // the matrix the frame is drawn from
extern Matrix ViewMatrixInv;  // its inverse: world to camera space

// The view matrix, its inverse and "MatrixCam"; the frustum when asked. The active camera
// and CamMatrix stay.
void SetViewMatrix(const Matrix& matrix, Bool updateFrustum);
// The renderer's start: a usable distance, the matrix from the angles, velocities at rest,
// active again.
void UpdateActiveCamera();

// World position to screen units through the display's view; true when the point lies beyond
// the view's near distance (the screen position is written anyway).
Bool PosToScreen(const Vec& pos, Vec2& screen);
Vec2 PosToScreen(const Vec& pos);
// The same for a position relative to the current object matrix.
Bool PosToScreenM(const Vec& pos, Vec2& screen);
// The world offset in the view plane at the distance for a move by delta screen units.
Vec ScreenToDir(const Vec2& delta, float dist);
// The world position at the distance along the view axis behind a screen position.
Vec ScreenToPos(const Vec2& screen, float dist);

}  // namespace OE
