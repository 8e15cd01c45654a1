/*
 * Turns object and bone matrices into camera space and hands them, with velocities, to the shader.
 * The bone setters write both the arrays here and the shader parameters; the upload functions
 * later resend from the arrays, directly or through a bone map. Since stored matrices are already
 * relative to the view, ViewMatrixInv must be current before they are set.
 */
#include "engine/render/object_matrices.h"

#include "engine/app/display.h"
#include "engine/graphics/shader_main.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace OE {

GpuMatrix BoneMatrices[BONE_MATRIX_SLOTS];
Vec BoneVelocities[BONE_MATRIX_SLOTS];
Int MatrixCount = 1;
Matrix ObjMatrix = Matrix(Vec(0, 0, 0), Matrix3().identity());

namespace {

// Narrows to the 3x3 part, so that a direction is rotated without being translated.
const Matrix3& Orn(const Matrix& m) { return m; }

// The velocity less the camera's, in camera space.
Vec CameraVel(const Vec& vel) { return (vel - ActiveCamera.vel) * Orn(ViewMatrixInv); }

Bool PassHasVelocities() { return TheRenderer.pass == RENDER_SOLID || TheRenderer.pass == RENDER_BLEND; }

void SetBone(Byte i, const Matrix& m) {
  // Stored even if the shader lacks the parameter, so a later upload can send it.
  BoneMatrices[i].setMul(m, ViewMatrixInv);
  if (MainShader.MatrixOC) MainShader.MatrixOC->set(BoneMatrices[i], i);
}

void SetBoneVel(Byte i, const Vec& v) {
  BoneVelocities[i] = v;
  if (MainShader.MatrixVel) MainShader.MatrixVel->set(v, i);
}

}  // namespace

void SetObjMatrix(const Matrix& m) {
  if (MainShader.MatrixOC0) MainShader.MatrixOC0->set(m, ViewMatrixInv);
}

void SetOneMatrix(const Matrix& m) {
  SetObjMatrix(m);
  SetMatrixCount(1);
}

void SetMatrixCount(Int n) {
  MatrixCount = n;
  if (MainShader.VtxSkinning) MainShader.VtxSkinning->setConditional(n > 1 ? 1.0f : 0.0f);
}

void SetAngVel(const Vec& angVel) {
  if (MainShader.MatrixAngVel) MainShader.MatrixAngVel->setConditional(angVel);
}

void SetVel(const Vec& vel) {
  if (MainShader.MatrixVel0) MainShader.MatrixVel0->setConditional(CameraVel(vel));
}

void SetStaticMatrix(const Matrix& m) {
  ObjMatrix = m;
  SetAngVel(Vec(0, 0, 0));
  SetBoneMatrix(0, m, Vec(0, 0, 0));
  SetMatrixCount(1);
}

void SetBoneMatrix(Byte i, const Matrix& m) { SetBone(i, m); }

void SetBoneMatrix(Byte i, const Matrix& m, const Vec& vel) {
  SetBone(i, m);
  SetBoneVel(i, CameraVel(vel));
}

void SetBoneMatrixVel(Byte i, const Matrix& m, const Vec& vel) {
  SetBone(i, m);
  const float len = m.x.length();
  const Vec local(Dot(vel, m.x), Dot(vel, m.y), Dot(vel, m.z));
  // Dividing by the x axis length removes a uniform scale; a zero axis yields no velocity.
  SetBoneVel(i, len > 0 ? local / len : Vec(0, 0, 0));
}

void SetBoneMatrixBlur(Byte i, const Matrix& m, const Vec& vel) {
  Vec v = vel * D.furMotion;
  // Gravity and the length limit are applied before the turn into object space, so they act along
  // world axes.
  v.y += D.furGravity;
  v.clampLength(0, 0.92f);
  SetBoneMatrixVel(i, m, v);
}

void UploadBoneMatrices() {
  const Int n = Min(MatrixCount, MAX_DRAW_MATRICES);
  if (n <= 0) return;
  if (MainShader.MatrixOC) MainShader.MatrixOC->set(BoneMatrices, n);
  if (PassHasVelocities() && MainShader.MatrixVel) MainShader.MatrixVel->set(BoneVelocities, n);
}

void UploadBoneMatrices(const Byte* map, Int n) {
  const Bool vel = PassHasVelocities();
  for (Int i = Min(n, MAX_DRAW_MATRICES) - 1; i >= 0; i--) {
    // With 5 matrices in use, a map entry of 9 reads slot 4.
    const Int j = MatrixCount > 0 ? Min(Int(map[i]), MatrixCount - 1) : 0;
    if (MainShader.MatrixOC) MainShader.MatrixOC->set(BoneMatrices[j], i);
    if (vel && MainShader.MatrixVel) MainShader.MatrixVel->set(BoneVelocities[j], i);
  }
}

void AnimatedSkeleton::setMatrix() const {
  const Byte pass = TheRenderer.pass;
  // Slot 0 is the root and indices are bytes, so 300 bones are cut to 255, filling slots 0 to 255
  // with a count of 256.
  const Int n = skeleton ? Min(bones.count, 255) : 0;
  for (Int i = 0; i <= n; i++) {
    const AnimSkelBone& b = i ? bones[i - 1] : root;
    if (pass == RENDER_SOLID)
      SetBoneMatrix(Byte(i), b.matrix, b.velocity);
    else if (pass == RENDER_BLEND)
      SetBoneMatrixVel(Byte(i), b.matrix, b.inertia);
    else
      SetBoneMatrix(Byte(i), b.matrix);
  }
  ObjMatrix = root.matrix;
  SetMatrixCount(n + 1);
  SetAngVel(Vec(0, 0, 0));
}

float GetLodFactor(const Vec& pos, const Matrix& m) {
  const float scale2 = Dot(m.x, m.x);
  // A mesh scaled by 2 gets a quarter of the factor, as if seen from half the distance.
  const float f = scale2 > 0 ? D.lodPass / scale2 : D.lodPass;
  if (D.viewMode >= VIEW_ORTHO_Y) return f;
  return f * Dist2(pos * m, ActiveCamera.matrix.pos);
}

}  // namespace OE
