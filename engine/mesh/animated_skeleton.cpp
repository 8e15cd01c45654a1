/*
 * Turns animation keys into the matrices of one posed skeleton instance. The calls build on one
 * another: clear, an animate call for each animation to mix, updateMatrix, then updateVelocities.
 * The animate calls only blend sampled keys into the root and bone states, and their order matters
 * when replace is set. updateMatrix then builds the root matrix, the bones in index order and the
 * slots. SkelAnim joins the two sides by mapping animation bones to skeleton bones.
 */
#include "engine/mesh/animated_skeleton.h"

#include <cmath>

#include "engine/app/fatal.h"
#include "engine/core/chars.h"
#include "engine/core/frame_clock.h"
#include "engine/core/memory.h"
#include "engine/math/scalar.h"
#include "engine/mesh/physics.h"
#include "engine/mesh/skeleton.h"

namespace OE {

namespace {

constexpr float ANIM_EPS = 3.5e-5f;
constexpr float INERTIA_MAX = 0.92f;

// An exact test is enough: clear sets these channels to exactly 0, so a channel that no key has
// touched passes and its step is skipped.
Bool IsZero(const Vec& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
Bool IsZero(const Vec4& v) { return v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0; }

// Where a key array is sampled: key a alone (b null) or between a and b at fraction f.
template <typename K>
Bool Locate(const Mems<K>& keys, const AnimParams& p, const K*& a, const K*& b, float& f) {
  // With no keys the result is false and the caller leaves the state alone. The search below needs
  // keys sorted by time.
  Int n = keys.count;
  if (n == 0) return false;
  b = nullptr;
  f = 0;
  if (n == 1) {
    a = &keys[0];
    return true;
  }
  float t = p.time, first = keys[0].time, last = keys[n - 1].time;
  if (t <= first || t >= last) {
    if (!p.loop) {
      a = &keys[t <= first ? 0 : n - 1];
      return true;
    }
    // The segment across the loop's end.
    a = &keys[n - 1];
    b = &keys[0];
    // The gap runs from the last key over the end to the first. With length 10, first 1 and last 8
    // it is 3: t = 9 gives f = 1/3, and t = 0.5 gives 2.5/3. A zero gap leaves f at 0, which means
    // the last key.
    float g = p.length - last + first;
    if (g != 0) f = (t >= last ? t - last : p.length - last + t) / g;
    return true;
  }
  // Finds the first key later than t, which becomes b. For times 0, 1, 3 and t = 1 the search ends
  // with lo = 2, so a is key 1, b is key 2 and f is 0.
  Int lo = 0, hi = n - 1;
  while (lo <= hi) {
    Int mid = (lo + hi) / 2;
    if (keys[mid].time > t)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  // Key times that are not numbers (a damaged file) can end the search at either end.
  if (lo < 1) lo = 1;
  if (lo > n - 1) lo = n - 1;
  b = &keys[lo];
  a = &keys[lo - 1];
  float d = b->time - a->time;
  // Two keys at the same time would divide by zero; f then stays 0 and key a is used.
  if (d != 0) f = (t - a->time) / d;
  return true;
}

template <typename V>
V Between(const V& a, const V& b, const V& ta, const V& tb, float f, Bool linear) {
  return linear ? a + (b - a) * f : LerpTan(a, b, f, ta, tb);
}

template <typename V>
void Blend(V& state, const V& value, const AnimParams& p) {
  // With replace the old state fades by 1 - weight, otherwise the value is added on top. State 10,
  // value 20 and weight 0.25 give 12.5 with replace and 15 without.
  if (p.replace) state *= p.rest;
  state += value * p.weight;
}

void BlendOrientation(Orientation& state, const Orientation& value, const AnimParams& p) {
  if (p.replace) state *= p.rest;
  state += p.weight * value;
}

// Rotation vector r (axis scaled by the angle, w the twist about twistAxis) as a matrix.
void RotationMatrix(Matrix3& m, const Vec4& r, const Vec& twistAxis, const Matrix3* parent) {
  Vec axis(r.x, r.y, r.z);
  float angle = axis.normalize();
  // Rotation keys hold their axis in the parent bone's frame; this brings it into model space,
  // where the bone's matrix is built.
  if (parent) axis *= *parent;
  if (r.w == 0) {
    m.setRotate(axis, angle);
  } else {
    // The twist is set first and the swing is applied after it. The two do not commute, and
    // rotationsToOrientations uses the same order.
    m.setRotate(twistAxis, r.w);
    m.rotate(axis, angle);
  }
}

void ScaleAxes(Matrix3& m, const Vec& s) {
  m.x *= ScaleFactor(s.x);
  m.y *= ScaleFactor(s.y);
  m.z *= ScaleFactor(s.z);
}

// For a pure rotation the transpose is the inverse, which is how updateBone cancels a bind
// orientation.
Matrix3 Transposed(const Matrix3& m) {
  Matrix3 t;
  t.x = Vec(m.x.x, m.y.x, m.z.x);
  t.y = Vec(m.x.y, m.y.y, m.z.y);
  t.z = Vec(m.x.z, m.y.z, m.z.z);
  return t;
}

// One tracked point's velocity and lagging inertia.
void Track(AnimSkelBone& s, const Vec& point, float inverseStep, float delta,
           const AnimatedSkeleton& a) {
  s.velocity = (point - s.prevPos) * inverseStep;
  s.prevPos = point;
  // With the values set by create, a velocity of (1, 0, 0) gives the target (-0.75, -1, 0). Its
  // length of 1.25 is then limited to INERTIA_MAX.
  Vec target(s.velocity.x * a.inertiaVelocity, s.velocity.y * a.inertiaVelocity + a.inertiaGravity,
             s.velocity.z * a.inertiaVelocity);
  target.clampLength(0, INERTIA_MAX);
  DampTowards(s.inertia, target, a.inertiaDamping, delta);
}

Vec BonePoint(const SkelBone& b, const Matrix& m) { return (b.pos + b.dir * (b.length * 0.5f)) * m; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bindings

SkelAnim& SkelAnim::create(const Skeleton& skel, Animation* anim) {
  boneMap.del();
  animation = anim;
  if (!anim) return *this;
  boneMap.setCount(anim->bones.count);
  for (Int b = 0; b < anim->bones.count; b++) {
    Int i = skel.findBoneI(anim->bones[b].name);
    // The map stores byte indexes, and BONE_NONE marks a bone without a partner. An index at or
    // above that mark cannot be stored and is treated as unmatched.
    boneMap[b] = i < 0 || i >= BONE_NONE ? BONE_NONE : Byte(i);
  }
  return *this;
}

Int SkelAnim::animBone(Int skelBone) const {
  if (!animation || skelBone < 0) return -1;
  for (Int b = boneMap.count - 1; b >= 0; b--)
    if (boneMap[b] == skelBone) return b;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Sampling

void AnimSkelBone::animate(const AnimKeys& keys, const AnimParams& p) {
  if (frozen) return;
  {
    const AnimKeys::OrientKey *a, *b;
    float f;
    if (Locate(keys.orns, p, a, b, f)) {
      Orientation o = a->orn;
      if (b) {
        // dir and perp are interpolated separately, so in between they lose unit length and their
        // right angle; the pair has to be repaired before blending.
        o.dir = Between(a->orn.dir, b->orn.dir, a->tan.dir, b->tan.dir, f, p.linear);
        o.perp = Between(a->orn.perp, b->orn.perp, a->tan.perp, b->tan.perp, f, p.linear);
        o.fix();
      }
      BlendOrientation(orn, o, p);
    }
  }
  {
    const AnimKeys::RotKey *a, *b;
    float f;
    if (Locate(keys.rots, p, a, b, f))
      Blend(rot, b ? Between(a->rot, b->rot, a->tan, b->tan, f, p.linear) : a->rot, p);
  }
  {
    const AnimKeys::PosKey *a, *b;
    float f;
    if (Locate(keys.poss, p, a, b, f))
      Blend(pos, b ? Between(a->pos, b->pos, a->tan, b->tan, f, p.linear) : a->pos, p);
  }
  {
    const AnimKeys::ScaleKey *a, *b;
    float f;
    if (Locate(keys.scales, p, a, b, f))
      Blend(scale, b ? Between(a->scale, b->scale, a->tan, b->tan, f, p.linear) : a->scale, p);
  }
  {
    const AnimKeys::FactorKey *a, *b;
    float f;
    if (Locate(keys.factors, p, a, b, f)) {
      Vec4 v = b ? Between(a->factor, b->factor, a->tan, b->tan, f, p.linear) : a->factor;
      // Unlike the other channels this one fades the old value even without replace, because its
      // neutral value is 1 and not 0. Factor 1, key 0.5 and weight 0.5 give 0.75.
      factor = factor * p.rest + v * p.weight;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Animated skeleton

AnimatedSkeleton::AnimatedSkeleton() { ZeroMem(&root, Int(sizeof(root))); }

void AnimatedSkeleton::resize(Int boneCount, Int slotCount) {
  Int old = bones.count;
  bones.setCount(boneCount);
  // Only states added by growth are zeroed, and the test keeps bones[old] from being formed when
  // there are none.
  if (boneCount > old) ZeroMem(&bones[old], (boneCount - old) * Int(sizeof(AnimSkelBone)));
  old = slots.count;
  slots.setCount(slotCount);
  if (slotCount > old) ZeroMem(&slots[old], (slotCount - old) * Int(sizeof(PosOrientation)));
}

AnimatedSkeleton& AnimatedSkeleton::del() {
  bones.del();
  slots.del();
  inertiaDamping = inertiaGravity = inertiaVelocity = 0;
  scale = 0;
  ZeroMem(&root, Int(sizeof(root)));
  velocitiesReady = 0;
  skeleton = nullptr;
  return *this;
}

// The skeleton is kept as a plain pointer and must outlive this instance or be replaced through
// del or create.
AnimatedSkeleton& AnimatedSkeleton::create(Skeleton* skel, float s, const Matrix& initial) {
  del();
  scale = s;
  skeleton = skel;
  if (skel) resize(skel->bones.count, skel->slots.count);
  inertiaDamping = 0.0001f;
  inertiaGravity = -1.0f;
  inertiaVelocity = -0.75f;
  root.prevPos = initial.pos;
  root.matrix = initial;
  root.matrix.normalize(s);
  return *this;
}

// Needed before a new pose is blended, since animate adds to what is there. It also switches
// userTransform off, so a user matrix must be enabled again afterwards. Frozen flags, matrices and
// velocities stay.
AnimatedSkeleton& AnimatedSkeleton::clear() {
  auto reset = [](AnimSkelBone& b) {
    b.orn.zero();
    b.rot = Vec4(0, 0, 0, 0);
    b.pos = Vec(0, 0, 0);
    b.scale = Vec(0, 0, 0);
    b.factor = Vec4(1, 1, 1, 1);
    b.userTransform = 0;
  };
  reset(root);
  for (Int i = 0; i < bones.count; i++) reset(bones[i]);
  return *this;
}

AnimatedSkeleton& AnimatedSkeleton::animate(SkelAnim* skelAnim, float time, float weight,
                                            Bool replace) {
  // Written as a negated comparison so that a NaN weight is rejected too.
  if (!(weight > ANIM_EPS) || !skelAnim || !skelAnim->animation) return *this;
  const Animation& a = *skelAnim->animation;
  AnimParams p;
  p.loop = a.loop();
  p.linear = a.linear();
  p.replace = replace;
  p.length = a.length;
  p.weight = weight;
  p.rest = 1 - weight;
  p.time = time;
  if (p.loop) {
    // A looping animation without length has no wrapped time: it is sampled at 0.
    if (a.length > 0) {
      // floor makes negative times wrap as well: time -1 with length 4 gives q = -0.25, a fraction
      // of 0.75 and a sample time of 3.
      float q = time / a.length;
      p.time = (q - std::floor(q)) * a.length;
    } else {
      p.time = 0;
    }
  }
  root.animate(a.keys, p);
  for (Int b = Min(a.bones.count, skelAnim->boneMap.count) - 1; b >= 0; b--) {
    Byte i = skelAnim->boneMap[b];
    if (i != BONE_NONE && i < bones.count) bones[i].animate(a.bones[b].keys, p);
  }
  return *this;
}

AnimatedSkeleton& AnimatedSkeleton::animate(Str animation, float time, float weight, Bool replace) {
  // Tested before the lookup, so a name without a binding does not end the program while its
  // weight is 0.
  if (!(weight > ANIM_EPS)) return *this;
  return animate(getSkelAnim(animation), time, weight, replace);
}

SkelAnim* AnimatedSkeleton::findSkelAnim(Str animation) {
  return skeleton ? skeleton->findSkelAnim(animation) : nullptr;
}

SkelAnim* AnimatedSkeleton::getSkelAnim(Str animation) {
  SkelAnim* s = findSkelAnim(animation);
  if (!s) {
    const Char* name = skeleton ? SkeletonCache.name(skeleton) : nullptr;
    Exit(Str("SkelAnim \"") + animation + "\" not found in skeleton \"" + (name ? Str(name) : Str()) +
         "\".");
  }
  return s;
}

// The root comes first, then the bones upwards, then the slots. updateBone reads its parent's
// finished matrix, so a parent must have a lower index than its children; otherwise they would
// follow the pose of the previous update.
AnimatedSkeleton& AnimatedSkeleton::updateMatrix(const Matrix& world) {
  updateRoot(world);
  if (skeleton) {
    // The states were sized by create; a skeleton edited since may hold fewer bones or slots.
    const Int boneCount = Min(bones.count, skeleton->bones.count);
    const Int slotCount = Min(slots.count, skeleton->slots.count);
    for (Int i = 0; i < boneCount; i++) updateBone(i);
    for (Int k = slotCount - 1; k >= 0; k--) updateSlot(k);
  }
  return *this;
}

void AnimatedSkeleton::updateRoot(const Matrix& world) {
  Matrix& out = root.matrix;
  if (root.frozen) {
    out = world;
    static_cast<Matrix3&>(out) *= scale;
    return;
  }
  const Vec4& r = root.rot;
  // Works on a copy, so the blended sum in the state stays unnormalised for later animate calls.
  Orientation o = root.orn;
  Bool valid = o.fix();
  if (IsZero(r) && !valid) {
    out = world;
    if (!IsZero(root.scale)) ScaleAxes(out, root.scale);
    static_cast<Matrix3&>(out) *= scale;
    // The offset goes through the matrix that is already scaled, since key positions are in
    // unscaled model units.
    if (!IsZero(root.pos)) out.pos += root.pos * static_cast<const Matrix3&>(out);
    return;
  }
  Matrix3 m;
  if (IsZero(r)) {
    m = Matrix3(o);
  } else {
    RotationMatrix(m, r, Vec(0, 0, 1), nullptr);
    if (valid) m.mul(Matrix3(o), m);
  }
  if (!IsZero(root.scale)) ScaleAxes(m, root.scale);
  Matrix local(root.pos, m);
  local *= scale;
  local.mul(world, out);
}

void AnimatedSkeleton::updateBone(Int i) {
  const SkelBone& b = skeleton->bones[i];
  AnimSkelBone& t = bones[i];
  const AnimSkelBone& q = bone(b.parent);
  if (t.frozen) {
    t.matrix = q.matrix;
    return;
  }
  Matrix3 mp;
  const Matrix3* parent = nullptr;
  if (b.parent != BONE_NONE && b.parent < skeleton->bones.count) {
    mp = Matrix3(static_cast<const Orientation&>(skeleton->bones[b.parent]));
    parent = &mp;
  }
  Orientation o = t.orn;
  Bool valid = o.fix();
  Matrix3 m;
  if (!IsZero(t.rot) || valid) {
    if (!IsZero(t.rot))
      RotationMatrix(m, t.rot, b.dir, parent);
    else
      m.identity();
    if (valid) {
      if (parent) o.mul(mp, true);
      // Removes the bind orientation and then applies the keyed one, both in model space. A key
      // equal to the bind pose cancels out and leaves the rotation from rot unchanged.
      m.mul(Transposed(Matrix3(static_cast<const Orientation&>(b))), m);
      m.mul(Matrix3(o), m);
    }
  } else {
    m.identity();
  }
  if (!IsZero(t.scale)) {
    Orientation ob = b;
    // Scaling follows the bone's own axes, so they are turned by the new rotation first.
    ob.mul(m, false);
    m.scale(Cross(ob.perp, ob.dir), ScaleFactor(t.scale.x));
    m.scale(ob.perp, ScaleFactor(t.scale.y));
    m.scale(ob.dir, ScaleFactor(t.scale.z));
  }
  // Makes the rotation pivot on the joint. If b.pos is (1, 0, 0) and m turns it to (0, 1, 0), pos
  // is (1, -1, 0) and the joint lands on (1, 0, 0) again.
  Vec pos = b.pos - b.pos * m;
  if (!IsZero(t.pos)) pos += parent ? t.pos * mp : t.pos;
  Matrix local(pos, m);
  local.mul(q.matrix, t.matrix);
  if (t.userTransform) {
    Vec c = b.pos * t.matrix;
    // Moves the posed joint to the origin, so that the user matrix turns the bone about its joint
    // and not about the world origin.
    t.matrix.pos -= c;
    t.matrix.mul(t.userMatrix, t.matrix);
    t.matrix.pos += c;
  }
}

void AnimatedSkeleton::updateSlot(Int k) {
  const SkelSlot& s = skeleton->slots[k];
  PosOrientation o = s;
  o.mul(bone(s.bone).matrix, false);
  slots[k] = o;
}

void AnimatedSkeleton::updateVelocities(Bool physicsTime) {
  // The first call has no earlier position to measure from. It records the current ones, which
  // avoids a large false velocity.
  if (!velocitiesReady) {
    root.prevPos = root.matrix.pos;
    for (Int i = 0; i < bones.count && skeleton; i++)
      bones[i].prevPos = BonePoint(skeleton->bones[i], bones[i].matrix);
    velocitiesReady = 1;
    return;
  }
  float inverseStep = 1;
  if (physicsTime && Physics.created() && Physics.stepsPerSecond > 0) {
    // Returns before prevPos is updated, so the next measured step covers the whole movement since
    // the last one.
    if (!Physics.lastStepHadSubSteps) return;
    inverseStep = 1 / Physics.lastStepTime;
  } else if (Clock.gameDelta > ANIM_EPS) {
    inverseStep = 1 / Clock.gameDelta;
  }
  float delta = Clock.gameDelta;
  Track(root, root.matrix.pos, inverseStep, delta, *this);
  for (Int i = 0; i < bones.count && skeleton; i++) {
    const SkelBone& b = skeleton->bones[i];
    AnimSkelBone& s = bones[i];
    if (b.flags & BONE_VELOCITY) {
      Track(s, BonePoint(b, s.matrix), inverseStep, delta, *this);
    } else {
      // Bones without the flag inherit their parent's motion. Index order matters here too,
      // because the parent's values must already be new.
      const AnimSkelBone& p = bone(b.parent);
      s.prevPos = p.prevPos;
      s.velocity = p.velocity;
      s.inertia = p.inertia;
    }
  }
}

}  // namespace OE
