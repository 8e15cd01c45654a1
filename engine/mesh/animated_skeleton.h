#pragma once

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/math/orientation.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/skel_anim.h"

namespace OE {

struct Skeleton;

// The sampling parameters of one animate call.
struct AnimParams {
  Byte loop, linear, replace;
  float length, time, weight, rest;
};

// The posed state of one bone (or of the root).
struct AnimSkelBone {
  Orientation orn;  // blended orientation keys, normalised when used
  Vec4 rot;
  Vec pos;
  Vec scale;
  Vec4 factor;  // blended, read by nothing
  Byte frozen;         // keys are not sampled; the matrix is the parent's
  Byte userTransform;  // userMatrix applied after the parent's matrix
  Vec prevPos;
  Vec velocity;
  Vec inertia;
  Matrix matrix;  // bind-pose model space to world space
  Matrix userMatrix;

  // Samples the keys at the parameters' time and blends them into the state.
  void animate(const AnimKeys& keys, const AnimParams& p);
};

// One posed instance of a skeleton.
struct AnimatedSkeleton {
  float inertiaDamping = 0, inertiaGravity = 0, inertiaVelocity = 0;
  AnimSkelBone root;
  Byte velocitiesReady = 0;
  float scale = 0;
  Skeleton* skeleton = nullptr;  // not owned
  Mems<AnimSkelBone> bones;
  Mems<PosOrientation> slots;
  Int drawListIndex[4] = {-1, -1, -1, -1};

  AnimatedSkeleton();
  ~AnimatedSkeleton() = default;

  AnimatedSkeleton& del();
  AnimatedSkeleton& create(Skeleton* skel, float scale, const Matrix& initial);
  AnimatedSkeleton& clear();
  AnimatedSkeleton& animate(SkelAnim* skelAnim, float time, float weight, Bool replace);
  AnimatedSkeleton& animate(Str animation, float time, float weight, Bool replace);
  SkelAnim* findSkelAnim(Str animation);
  SkelAnim* getSkelAnim(Str animation);  // ends the program when there is no binding

  AnimatedSkeleton& updateMatrix(const Matrix& world);
  void updateRoot(const Matrix& world);
  void updateBone(Int i);
  void updateSlot(Int k);
  void updateVelocities(Bool physicsTime);
  // Hands the root and bone matrices to the shaders for drawing (the scene renderer's
  // object matrices): velocities by the render mode, the matrix count, no angular velocity.
  void setMatrix() const;

  // The state of bone index i; the root's for an index at or beyond the states.
  const AnimSkelBone& bone(Int i) const { return i >= 0 && i < bones.count ? bones[i] : root; }

 private:
  void resize(Int boneCount, Int slotCount);
};

}  // namespace OE
