#pragma once

// The object and bone matrices and velocities every drawn mesh hands to the shaders, in
// camera space, and the level-of-detail measure of a placed mesh.

#include "engine/core/types.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

// Matrices one draw sends at most.
constexpr Int MAX_DRAW_MATRICES = 60;
constexpr Int BONE_MATRIX_SLOTS = 256;

extern GpuMatrix BoneMatrices[BONE_MATRIX_SLOTS];  // camera space, shader layout
extern Vec BoneVelocities[BONE_MATRIX_SLOTS];
// Matrices in use (1 = unskinned). An Int: a skeleton of 255 bones with its root needs 256.
extern Int MatrixCount;
// The current object matrix of SetStaticMatrix.
extern Matrix ObjMatrix;

// "MatrixOC[0]" = the matrix relative to the view; the count stays.
void SetObjMatrix(const Matrix& m);
// The same, then one matrix and skinning off.
void SetOneMatrix(const Matrix& m);
// "VtxSkinning" 1 above one matrix, else 0; written only when it changes.
void SetMatrixCount(Int n);
// "MatrixAngVel", when it changes.
void SetAngVel(const Vec& angVel);
// "MatrixVel[0]" = the velocity less the camera's, in camera space, when it changes.
void SetVel(const Vec& vel);
// ObjMatrix, no angular velocity, bone 0 at rest, one matrix.
void SetStaticMatrix(const Matrix& m);
void SetBoneMatrix(Byte i, const Matrix& m);
void SetBoneMatrix(Byte i, const Matrix& m, const Vec& vel);
// Bone i with the velocity in the matrix's object space (the blend pass).
void SetBoneMatrixVel(Byte i, const Matrix& m, const Vec& vel);
// The same with the velocity turned into a fur lean: against the motion, down, at most 0.92.
void SetBoneMatrixBlur(Byte i, const Matrix& m, const Vec& vel);
// The first min(count, 60) matrices (and in the solid and blend passes their velocities).
void UploadBoneMatrices();
// Element i = bone map[i] (clamped to the count), for i from n - 1 down to 0.
void UploadBoneMatrices(const Byte* map, Int n);
// The display's level-of-detail factor of the pass over the squared scale of the matrix,
// times the squared camera distance of the placed point in a perspective view.
float GetLodFactor(const Vec& pos, const Matrix& m);

}  // namespace OE
