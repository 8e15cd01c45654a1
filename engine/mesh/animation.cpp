/*
 * Stores, edits, loads and saves keyframe animations: one key set for the root, one for each named
 * bone, and a list of events. Loading checks the tag and version, compares the announced counts
 * with the bytes left before allocating, and then decodes key by key; a failure leaves the
 * animation empty. The editing calls are built from the per-key-set methods of AnimKeys. Keys must
 * be in time order before tangents are derived, and an edit that changes neighbouring values has
 * to derive them again. Bones live in raw array storage, so setBones and removeBone construct and
 * destroy them by hand.
 */
#include "engine/mesh/animation.h"

#include <cmath>
#include <new>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/core/sort.h"
#include "engine/math/scalar.h"
#include "engine/mesh/skeleton.h"

namespace OE {

namespace {

constexpr UInt ANIM_TAG = 0x4D494E41;  // "ANIM"
constexpr float ANIM_EPS = 3.5e-5f;
// Squared distance under which two or three position keys, or a single one, say nothing.
constexpr float POS_LIMIT2 = 3.9999996e-8f;

Bool LoadAnimation(void* resource, Str name) {
  return static_cast<Animation*>(resource)->load(name);
}

// Keys are stored field by field as little-endian f32 values.
void PutFloats(Byte* r, const float* v, Int n) { CopyMem(r, v, n * 4); }
// A plain byte copy, which matches the little-endian file format only on a little-endian machine.
void GetFloats(const Byte* r, float* v, Int n) { CopyMem(v, r, n * 4); }

// The cursor is passed by reference and moves past the written values, so consecutive calls fill
// consecutive fields. The Get helpers below advance in the same way.
void PutVec(float*& o, const Vec& v) { *o++ = v.x, *o++ = v.y, *o++ = v.z; }
void PutVec4(float*& o, const Vec4& v) { *o++ = v.x, *o++ = v.y, *o++ = v.z, *o++ = v.w; }
Vec GetVec(const float*& i) {
  Vec v(i[0], i[1], i[2]);
  i += 3;
  return v;
}
Vec4 GetVec4(const float*& i) {
  Vec4 v(i[0], i[1], i[2], i[3]);
  i += 4;
  return v;
}

void Encode(const AnimKeys::OrientKey& k, float* o) {
  *o++ = k.time;
  // The order of fields is the file format: time plus four vectors of 3 make 13 floats, or 52
  // bytes. Decode must read them in the same order.
  PutVec(o, k.orn.dir), PutVec(o, k.orn.perp), PutVec(o, k.tan.dir), PutVec(o, k.tan.perp);
}
void Decode(AnimKeys::OrientKey& k, const float* i) {
  k.time = *i++;
  k.orn.dir = GetVec(i), k.orn.perp = GetVec(i), k.tan.dir = GetVec(i), k.tan.perp = GetVec(i);
}
// The comma operator fixes the order of evaluation, so the time is written before the cursor
// reaches the next field. This record has 1 + 4 + 4 = 9 floats.
void Encode(const AnimKeys::RotKey& k, float* o) { *o++ = k.time, PutVec4(o, k.rot), PutVec4(o, k.tan); }
void Decode(AnimKeys::RotKey& k, const float* i) { k.time = *i++, k.rot = GetVec4(i), k.tan = GetVec4(i); }
void Encode(const AnimKeys::PosKey& k, float* o) { *o++ = k.time, PutVec(o, k.pos), PutVec(o, k.tan); }
void Decode(AnimKeys::PosKey& k, const float* i) { k.time = *i++, k.pos = GetVec(i), k.tan = GetVec(i); }
void Encode(const AnimKeys::ScaleKey& k, float* o) { *o++ = k.time, PutVec(o, k.scale), PutVec(o, k.tan); }
void Decode(AnimKeys::ScaleKey& k, const float* i) { k.time = *i++, k.scale = GetVec(i), k.tan = GetVec(i); }
void Encode(const AnimKeys::FactorKey& k, float* o) { *o++ = k.time, PutVec4(o, k.factor), PutVec4(o, k.tan); }
void Decode(AnimKeys::FactorKey& k, const float* i) { k.time = *i++, k.factor = GetVec4(i), k.tan = GetVec4(i); }

template <typename K>
Bool PutKeys(File& f, const Mems<K>& keys, Int size) {
  for (Int i = 0; i < keys.count; i++) {
    // Sized for the largest record, an orientation key of 13 floats. A longer key type would need
    // larger buffers here and in GetKeys.
    float v[13];
    Byte r[52];
    Encode(keys[i], v);
    PutFloats(r, v, size / 4);
    if (!f.put(r, size)) return false;
  }
  return true;
}

// The caller has checked that the stream holds every record.
template <typename K>
Bool GetKeys(File& f, Mems<K>& keys, Int n, Int size) {
  // The count is set before the data is read, so a failed read leaves the remaining keys unfilled.
  // Callers must discard the array on false.
  keys.setCount(n);
  for (Int i = 0; i < n; i++) {
    float v[13];
    Byte r[52];
    if (!f.get(r, size)) return false;
    GetFloats(r, v, size / 4);
    Decode(keys[i], v);
  }
  return true;
}

template <typename K>
void RemoveKey(Mems<K>& keys, Int i) {
  if (i < 0 || i >= keys.count) return;
  // Later keys move down by one, which preserves the time order that sampling depends on. Removing
  // the last key moves 0 bytes.
  CopyMem(&keys[i], &keys[i + 1], (keys.count - i - 1) * Int(sizeof(K)));
  keys.setCount(keys.count - 1);
}

// Tangents from the neighbouring keys; a missing neighbour gives a zero tangent.
template <typename K, typename Tan>
void SetTangents(Mems<K>& keys, Bool loop, Tan tan) {
  Int n = keys.count;
  for (Int i = 0; i < n; i++) {
    Int prev = i - 1, next = i + 1;
    if (prev < 0) prev = loop ? n - 1 : -1;
    if (next >= n) next = loop ? 0 : -1;
    // The previous key is passed only when both neighbours exist, so the callbacks need to test
    // just that pointer. Without loop, the first and last keys get zero tangents. With loop and
    // three keys, key 0 lies between keys 2 and 1.
    tan(keys[i], prev >= 0 && next >= 0 ? &keys[prev] : nullptr, next >= 0 ? &keys[next] : nullptr);
  }
}

float MaxAbsDiff(const Vec& a, const Vec& b) {
  Vec d = a - b;
  return d.abs().max();
}
float MaxAbsDiff(const Vec4& a, const Vec4& b) {
  return Max(Max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)), Max(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
}

// The interior pass, then the three- and two-key cases.
template <typename K, typename Dist>
void Thin(Mems<K>& keys, Dist d, float tol, float smallLimit) {
  // An interior key goes only if up to two neighbours on each side are all within tol of it, so
  // keys beside a change survive and keep the curve's shape. After a removal i stays put, because
  // the next key has moved into its place. Five equal keys shrink to the two end keys here, and
  // the case below reduces them to one.
  for (Int i = 1; i < keys.count - 1;) {
    float m = Max(d(keys[i - 1], keys[i]), d(keys[i + 1], keys[i]));
    if (i >= 2) m = Max(m, d(keys[i - 2], keys[i]));
    if (i + 2 < keys.count) m = Max(m, d(keys[i + 2], keys[i]));
    if (m <= tol)
      RemoveKey(keys, i);
    else
      i++;
  }
  // The interior pass cannot reduce these short tracks to a single key, so they are tested against
  // a limit of their own. The else means that a track cut from three keys to two here does not
  // lose another key in the same call.
  if (keys.count == 3) {
    if (Max(d(keys[0], keys[1]), d(keys[1], keys[2])) <= smallLimit) RemoveKey(keys, 1);
  } else if (keys.count == 2) {
    if (d(keys[0], keys[1]) <= smallLimit) RemoveKey(keys, 1);
  }
}

Bool GetCounts(File& f, UShort* counts, Int n) { return f.get(counts, n * 2); }

// True when the stream still holds the records of these counts.
Bool Holds(File& f, const UShort* counts, const Int* sizes, Int n) {
  // Rejects counts larger than the rest of the stream can hold, so a damaged count does not lead
  // to a large allocation.
  ULong need = 0;
  for (Int i = 0; i < n; i++) need += ULong(counts[i]) * ULong(sizes[i]);
  return f.left() >= need;
}

void GetName(const Byte* r, Int size, Char8 (&name)[32]) {
  // The target is cleared and at most 31 characters are copied, so the name ends in a zero even
  // when the stored field has none.
  ZeroMem(name, 32);
  Int n = 0;
  while (n < size && n < 31 && r[n]) n++;
  CopyMem(name, r, n);
}

// Bones of versions 0 to 2: counts, a 16-character name, then the arrays.
Bool LoadOldBone(File& f, UInt version, AnimBone& b) {
  UShort c[3] = {0, 0, 0};
  // Version 0 stores orientations only, version 1 adds positions and version 2 puts rotations
  // between them.
  Int arrays = version == 2 ? 3 : version == 1 ? 2 : 1;
  if (!GetCounts(f, c, arrays)) return false;
  Byte name[16];
  if (!f.get(name, 16)) return false;
  GetName(name, 16, b.name);
  // The second count therefore means positions in version 1 but rotations in version 2. Arrays
  // that a version lacks get count 0 and read nothing.
  UShort orns = c[0], rots = version == 2 ? c[1] : 0, poss = version == 2 ? c[2] : version == 1 ? c[1] : 0;
  UShort all[3] = {orns, rots, poss};
  const Int sizes[3] = {ANIM_ORN_KEY_SIZE, ANIM_ROT_KEY_SIZE, ANIM_POS_KEY_SIZE};
  if (!Holds(f, all, sizes, 3)) return false;
  return GetKeys(f, b.keys.orns, orns, ANIM_ORN_KEY_SIZE) &&
         GetKeys(f, b.keys.rots, rots, ANIM_ROT_KEY_SIZE) &&
         GetKeys(f, b.keys.poss, poss, ANIM_POS_KEY_SIZE);
}

}  // namespace

OE_REGISTRY(2) Cache<Animation> AnimationCache(64, LoadAnimation);

void ClearAnimCaches() {
  AnimationCache.del();
  ClearSkeletonCache();
}

// ---------------------------------------------------------------------------------------------
// Keys

Int AnimKeys::compareTime(const void* a, const void* b) {
  // Reads the first float of either record, so time must remain the first member of every key
  // struct sorted with this.
  return Compare(*static_cast<const float*>(a), *static_cast<const float*>(b));
}

AnimKeys& AnimKeys::del() {
  orns.del(), rots.del(), poss.del(), scales.del(), factors.del();
  return *this;
}

Bool AnimKeys::is() const {
  return orns.count || rots.count || poss.count || scales.count || factors.count;
}

AnimKeys& AnimKeys::sort() {
  Sort(orns.data, orns.count, Int(sizeof(OrientKey)), compareTime);
  Sort(rots.data, rots.count, Int(sizeof(RotKey)), compareTime);
  Sort(poss.data, poss.count, Int(sizeof(PosKey)), compareTime);
  Sort(scales.data, scales.count, Int(sizeof(ScaleKey)), compareTime);
  Sort(factors.data, factors.count, Int(sizeof(FactorKey)), compareTime);
  return *this;
}

// Call this after keys are sorted or their values edited. The tangents depend only on the
// neighbouring values and the loop setting, not on the spacing in time.
AnimKeys& AnimKeys::setTangents(Bool loop) {
  SetTangents(orns, loop, [](OrientKey& k, const OrientKey* p, const OrientKey* n) {
    if (p) {
      // Directions use the angular form of the tangent, calculated separately for the two axes.
      k.tan.dir = GetTangentAngle(p->orn.dir, n->orn.dir);
      k.tan.perp = GetTangentAngle(p->orn.perp, n->orn.perp);
    } else {
      k.tan.zero();
    }
  });
  SetTangents(rots, loop, [](RotKey& k, const RotKey* p, const RotKey* n) {
    k.tan = p ? GetTangent(p->rot, n->rot) : Vec4(0, 0, 0, 0);
  });
  SetTangents(poss, loop, [](PosKey& k, const PosKey* p, const PosKey* n) {
    k.tan = p ? GetTangent(p->pos, n->pos) : Vec(0, 0, 0);
  });
  SetTangents(scales, loop, [](ScaleKey& k, const ScaleKey* p, const ScaleKey* n) {
    k.tan = p ? GetTangent(p->scale, n->scale) : Vec(0, 0, 0);
  });
  SetTangents(factors, loop, [](FactorKey& k, const FactorKey* p, const FactorKey* n) {
    k.tan = p ? GetTangent(p->factor, n->factor) : Vec4(0, 0, 0, 0);
  });
  return *this;
}

// Tangents can stay as they are because they are derived without key times. A factor of 0 puts all
// keys at time 0, and a negative one reverses their order.
AnimKeys& AnimKeys::scaleTime(float f) {
  for (Int i = 0; i < orns.count; i++) orns[i].time *= f;
  for (Int i = 0; i < rots.count; i++) rots[i].time *= f;
  for (Int i = 0; i < poss.count; i++) poss[i].time *= f;
  for (Int i = 0; i < scales.count; i++) scales[i].time *= f;
  for (Int i = 0; i < factors.count; i++) factors[i].time *= f;
  return *this;
}

// Only positions are lengths; the other channels hold directions, angles or ratios. The tangents
// scale with the positions and need no recalculation.
AnimKeys& AnimKeys::scale(float s) {
  for (Int i = 0; i < poss.count; i++) {
    poss[i].pos *= s;
    poss[i].tan *= s;
  }
  return *this;
}

AnimKeys& AnimKeys::mirrorX() {
  for (Int i = 0; i < orns.count; i++) {
    orns[i].orn.mirrorX();
    orns[i].tan.mirrorX();
  }
  for (Int i = 0; i < rots.count; i++) {
    for (Vec4* v : {&rots[i].rot, &rots[i].tan}) {
      // Mirroring along X reverses the sense of a rotation. For a rotation vector this keeps the x
      // part and flips y and z, and the twist angle changes sign as well.
      v->y = -v->y;
      v->z = -v->z;
      v->w = -v->w;
    }
  }
  for (Int i = 0; i < poss.count; i++) {
    poss[i].pos.x = -poss[i].pos.x;
    poss[i].tan.x = -poss[i].tan.x;
  }
  return *this;
}

AnimKeys& AnimKeys::optimize(float ornTol, float posTol, float scaleTol, float factorTol) {
  // Positions are compared by squared distance, so the tolerance is squared too. The rotation
  // channel is not thinned.
  Thin(poss, [](const PosKey& a, const PosKey& b) { return Dist2(a.pos, b.pos); }, posTol * posTol,
       POS_LIMIT2);
  Thin(orns,
       [](const OrientKey& a, const OrientKey& b) {
         return Max(AngleBetween(a.orn.dir, b.orn.dir), AngleBetween(a.orn.perp, b.orn.perp));
       },
       ornTol, ornTol);
  Thin(scales, [](const ScaleKey& a, const ScaleKey& b) { return MaxAbsDiff(a.scale, b.scale); },
       scaleTol, scaleTol);
  Thin(factors,
       [](const FactorKey& a, const FactorKey& b) { return MaxAbsDiff(a.factor, b.factor); },
       factorTol, factorTol);
  // A single key holding the neutral value has no effect and is dropped. Neutral is 0 for position
  // and scale but 1 for factors. A single orientation key stays, since it sets a pose.
  if (poss.count == 1 && Dot(poss[0].pos, poss[0].pos) <= POS_LIMIT2) poss.del();
  if (scales.count == 1 && MaxAbsDiff(scales[0].scale, Vec(0, 0, 0)) <= scaleTol) scales.del();
  if (factors.count == 1 && MaxAbsDiff(factors[0].factor, Vec4(1, 1, 1, 1)) <= factorTol)
    factors.del();
  return *this;
}

// Bone -1 stands for the root, which has no bind orientation and twists about Z. A key set without
// rotations, or a bone index past the skeleton, is returned unchanged; otherwise the new keys
// replace existing orientations.
AnimKeys& AnimKeys::rotationsToOrientations(const Skeleton& skel, Int bone, Bool loop) {
  if (!rots.count) return *this;
  const SkelBone* b = nullptr;
  Matrix3 parent;
  Bool hasParent = false;
  if (bone >= 0) {
    if (bone >= skel.bones.count) return *this;
    b = &skel.bones[bone];
    if (b->parent != BONE_NONE && b->parent < skel.bones.count) {
      skel.bones[b->parent].asMatrix3(parent);
      hasParent = true;
    }
  }
  orns.setCount(rots.count);
  for (Int i = 0; i < rots.count; i++) {
    const RotKey& k = rots[i];
    OrientKey& o = orns[i];
    o.time = k.time;
    Vec axis(k.rot.x, k.rot.y, k.rot.z);
    // The vector's length is the angle, so normalising yields both parts, as in the posing code.
    float angle = axis.normalize();
    if (hasParent) axis *= parent;
    Matrix3 m;
    if (b)
      m.setRotate(b->dir, k.rot.w);
    else
      m.setRotateZ(k.rot.w);
    // A zero vector has no direction to rotate about, so that step is skipped and just the twist
    // remains.
    if (angle > 0) m.rotate(axis, angle);
    if (b) {
      // Starts from the bind orientation, turns it in model space and then divides by the
      // parent's. The result is in the parent's frame, which updateBone multiplies back in.
      o.orn = *b;
      o.orn.mul(m, true);
      o.orn.dir.normalize();
      o.orn.perp.normalize();
      if (hasParent) o.orn.div(parent);
    } else {
      o.orn = Orientation(m);
    }
    o.tan.zero();
  }
  // The rotations must go, because the posing code combines both channels and would otherwise
  // apply the same turn twice.
  rots.del();
  return setTangents(loop);
}

Bool AnimKeys::save(File& f) const {
  // Counts are stored in 16 bits, so 65536 keys would be written as 0. Such a set is refused
  // before a byte is written.
  if (orns.count > 0xFFFF || rots.count > 0xFFFF || poss.count > 0xFFFF ||
      scales.count > 0xFFFF || factors.count > 0xFFFF)
    return false;
  UShort c[5] = {UShort(orns.count), UShort(rots.count), UShort(poss.count),
                 UShort(scales.count), UShort(factors.count)};
  // All five counts come first, 10 bytes in total, so that load can check the full size before
  // reading a key. The arrays follow in the order of the counts.
  return f.put(c, 10) && PutKeys(f, orns, ANIM_ORN_KEY_SIZE) &&
         PutKeys(f, rots, ANIM_ROT_KEY_SIZE) && PutKeys(f, poss, ANIM_POS_KEY_SIZE) &&
         PutKeys(f, scales, ANIM_SCALE_KEY_SIZE) && PutKeys(f, factors, ANIM_FACTOR_KEY_SIZE);
}

Bool AnimKeys::load(File& f) {
  UShort c[5];
  static const Int sizes[5] = {ANIM_ORN_KEY_SIZE, ANIM_ROT_KEY_SIZE, ANIM_POS_KEY_SIZE,
                               ANIM_SCALE_KEY_SIZE, ANIM_FACTOR_KEY_SIZE};
  // A short count block or too few remaining bytes fails here, before the arrays are touched.
  if (!GetCounts(f, c, 5) || !Holds(f, c, sizes, 5)) return false;
  return GetKeys(f, orns, c[0], sizes[0]) && GetKeys(f, rots, c[1], sizes[1]) &&
         GetKeys(f, poss, c[2], sizes[2]) && GetKeys(f, scales, c[3], sizes[3]) &&
         GetKeys(f, factors, c[4], sizes[4]);
}

Bool AnimKeys::loadV4(File& f) {
  UShort c[4];
  // The last size is an old scale record of three floats: time, amount and tangent.
  static const Int sizes[4] = {ANIM_ORN_KEY_SIZE, ANIM_ROT_KEY_SIZE, ANIM_POS_KEY_SIZE, 12};
  if (!GetCounts(f, c, 4) || !Holds(f, c, sizes, 4)) return false;
  if (!GetKeys(f, orns, c[0], sizes[0]) || !GetKeys(f, rots, c[1], sizes[1]) ||
      !GetKeys(f, poss, c[2], sizes[2]))
    return false;
  // Old scale keys hold one amount for all three axes.
  scales.setCount(c[3]);
  for (Int i = 0; i < scales.count; i++) {
    Byte r[12];
    float v[3];
    if (!f.get(r, 12)) return false;
    GetFloats(r, v, 3);
    scales[i].time = v[0];
    scales[i].scale = Vec(v[1], v[1], v[1]);
    scales[i].tan = Vec(v[2], v[2], v[2]);
  }
  // This version stores no factors, so keys left from earlier use are cleared.
  factors.del();
  return true;
}

Bool AnimKeys::loadV3(File& f) {
  UShort c[3];
  static const Int sizes[3] = {ANIM_ORN_KEY_SIZE, ANIM_ROT_KEY_SIZE, ANIM_POS_KEY_SIZE};
  if (!GetCounts(f, c, 3) || !Holds(f, c, sizes, 3)) return false;
  scales.del();
  factors.del();
  return GetKeys(f, orns, c[0], sizes[0]) && GetKeys(f, rots, c[1], sizes[1]) &&
         GetKeys(f, poss, c[2], sizes[2]);
}

// ---------------------------------------------------------------------------------------------
// Bones

void AnimBone::setName(const Char8* n) {
  // Clears the whole field, because save writes all 32 bytes. A null name results in an empty one,
  // and longer names are cut at 31 characters.
  ZeroMem(name, 32);
  Int i = 0;
  while (n && i < 31 && n[i]) {
    name[i] = n[i];
    i++;
  }
}

// ---------------------------------------------------------------------------------------------
// Animation

Animation::~Animation() { del(); }

Animation& Animation::operator=(const Animation& other) {
  // Without this test, self-assignment would destroy the bones before copying them.
  if (this == &other) return *this;
  // Emptied first, so the bones copied into are newly constructed and hold no old keys.
  setBones(0);
  setBones(other.bones.count);
  for (Int i = 0; i < bones.count; i++) {
    bones[i].keys.orns = other.bones[i].keys.orns;
    bones[i].keys.rots = other.bones[i].keys.rots;
    bones[i].keys.poss = other.bones[i].keys.poss;
    bones[i].keys.scales = other.bones[i].keys.scales;
    bones[i].keys.factors = other.bones[i].keys.factors;
    CopyMem(bones[i].name, other.bones[i].name, 32);
  }
  events = other.events;
  keys.orns = other.keys.orns;
  keys.rots = other.keys.rots;
  keys.poss = other.keys.poss;
  keys.scales = other.keys.scales;
  keys.factors = other.keys.factors;
  flags = other.flags;
  length = other.length;
  return *this;
}

Animation& Animation::del() {
  delBones();
  events.del();
  keys.del();
  flags = 0;
  length = 0;
  return *this;
}

// Counts content only: an animation with just a length or flags is still empty.
Bool Animation::is() const { return bones.count || events.count || keys.is(); }

void Animation::setBones(Int n) {
  if (n < 0) n = 0;
  // The array does not run constructors or destructors, so dropped bones are destroyed before the
  // count shrinks and added ones are constructed in place after it grows. Changing bones.count
  // elsewhere without these steps would leak keys or expose unconstructed bones.
  for (Int i = n; i < bones.count; i++) bones[i].~AnimBone();
  Int old = bones.count;
  bones.setCount(n);
  for (Int i = old; i < n; i++) {
    new (&bones[i]) AnimBone();
    ZeroMem(bones[i].name, 32);
  }
}

void Animation::setEvents(Int n) {
  Int old = events.count;
  events.setCount(n < 0 ? 0 : n);
  for (Int i = old; i < events.count; i++) ZeroMem(&events[i], Int(sizeof(AnimEvent)));
}

// Searches from the end, so among bones with the same name the last one is found. The result is -1
// when there is none.
Int Animation::findBoneI(const Char8* name) const {
  for (Int i = bones.count - 1; i >= 0; i--)
    if (Compare(bones[i].name, name) == 0) return i;
  return -1;
}

// Adds an empty bone when the name is missing. Adding may move the array, so do not hold the
// returned reference across another call that adds bones.
AnimBone& Animation::getBone(const Char8* name) {
  Int i = findBoneI(name);
  if (i >= 0) return bones[i];
  setBones(bones.count + 1);
  AnimBone& b = bones[bones.count - 1];
  b.setName(name);
  return b;
}

void Animation::removeBone(Int i) {
  if (i < 0 || i >= bones.count) return;
  bones[i].~AnimBone();
  // Ownership of the keys moves with the bytes. The stale copy in the last place must therefore
  // not be destroyed, and the count is lowered directly instead of through setBones.
  CopyMem(&bones[i], &bones[i + 1], (bones.count - i - 1) * Int(sizeof(AnimBone)));
  bones.setCount(bones.count - 1);
}

void Animation::delBones() {
  setBones(0);
  bones.del();
}

Animation& Animation::removeUnusedBones() {
  // Runs backwards, so a removal shifts only bones that were already visited.
  for (Int i = bones.count - 1; i >= 0; i--)
    if (!bones[i].keys.is()) removeBone(i);
  return *this;
}

Animation& Animation::removeDuplicateBones() {
  for (Int i = bones.count - 1; i >= 0; i--)
    for (Int j = 0; j < i; j++)
      if (Compare(bones[i].name, bones[j].name) == 0) {
        // The bone with the lowest index of a name is kept. The inner loop must stop here, because
        // bone i no longer exists.
        removeBone(i);
        break;
      }
  return *this;
}

Animation& Animation::sortKeys() {
  keys.sort();
  for (Int i = 0; i < bones.count; i++) bones[i].keys.sort();
  return *this;
}

Animation& Animation::setTangents() {
  keys.setTangents(loop());
  for (Int i = 0; i < bones.count; i++) bones[i].keys.setTangents(loop());
  return *this;
}

Animation& Animation::setLoop(Bool on) {
  if (on != loop()) {
    // Toggling is correct because the current state is known to differ. The end keys gain or lose
    // a neighbour, so the tangents are derived again.
    flags ^= ANIM_LOOP;
    setTangents();
  }
  return *this;
}

Animation& Animation::setLength(float newLength, Bool rescale) {
  if (rescale) {
    // Going from length 2 to 3 gives a factor of 1.5, which moves a key at 1 to 1.5. An old length
    // close to 0 has no usable ratio, so all key and event times become 0.
    float f = length > ANIM_EPS ? newLength / length : 0;
    keys.scaleTime(f);
    for (Int i = 0; i < bones.count; i++) bones[i].keys.scaleTime(f);
    for (Int i = 0; i < events.count; i++) events[i].time *= f;
  }
  length = newLength;
  return *this;
}

Animation& Animation::scale(float s) {
  keys.scale(s);
  for (Int i = 0; i < bones.count; i++) bones[i].keys.scale(s);
  return *this;
}

Animation& Animation::mirrorX() {
  keys.mirrorX();
  for (Int i = 0; i < bones.count; i++) bones[i].keys.mirrorX();
  return *this;
}

namespace {

void MulOrientations(AnimKeys& k, const Matrix3& r) {
  // Leaves the tangents outdated; transform derives them again at its end.
  for (Int i = 0; i < k.orns.count; i++) k.orns[i].orn.mul(r, true);
}

}  // namespace

Animation& Animation::transform(const Matrix& m, const Skeleton& skel, Bool root) {
  // Child bone positions are relative to their parents and need just the size change, so they use
  // the average scale. Orientations must stay unit length, so they use the matrix with its scale
  // removed.
  float s = m.avgScale();
  Matrix3 r = m;
  r.normalize();
  if (!keys.orns.count && root) {
    Int roots = 0, animated = 0;
    for (Int i = 0; i < skel.bones.count; i++)
      if (skel.bones[i].parent == BONE_NONE) {
        roots++;
        Int b = findBoneI(skel.bones[i].name);
        if (b >= 0 && bones[b].keys.orns.count) animated++;
      }
    // If the single root bone has orientation keys of its own, it can carry the rotation and the
    // animation's root track is left alone. With several root bones, or one without such keys, a
    // root track is needed.
    if (roots == 0 || (roots == 1 && animated == 1)) root = false;
  }
  const Matrix3& m3 = m;
  for (Int i = 0; i < keys.poss.count; i++) keys.poss[i].pos *= m3;
  if (keys.orns.count || root) {
    if (!keys.orns.count) {
      // Creates an identity key at time 0, which MulOrientations then turns into the rotation
      // itself.
      AnimKeys::OrientKey& k = keys.orns(0);
      k.time = 0;
      k.orn.identity();
      k.tan.zero();
    }
    MulOrientations(keys, r);
    // The root track now carries the rotation, so rotating the bones too would apply it twice.
    for (Int i = 0; i < bones.count; i++) bones[i].keys.scale(s);
  } else {
    for (Int i = 0; i < bones.count; i++) {
      AnimKeys& k = bones[i].keys;
      Int sb = skel.findBoneI(bones[i].name);
      // A bone that is not a root in the skeleton, or is unknown to it, follows its parent and is
      // only resized.
      if (sb < 0 || skel.bones[sb].parent != BONE_NONE) {
        k.scale(s);
      } else {
        MulOrientations(k, r);
        for (Int j = 0; j < k.rots.count; j++) {
          Vec v(k.rots[j].rot.x, k.rots[j].rot.y, k.rots[j].rot.z);
          // The vector's length is the rotation angle, so the axis is turned while the length is
          // kept. The twist in w is about the bone itself and does not change.
          v.mulKeepLength(r);
          k.rots[j].rot.x = v.x, k.rots[j].rot.y = v.y, k.rots[j].rot.z = v.z;
        }
        for (Int j = 0; j < k.poss.count; j++) k.poss[j].pos *= m3;
      }
    }
  }
  // Orientations and positions were changed without their tangents, so these are rebuilt from the
  // new values.
  return setTangents();
}

Animation& Animation::zUpToYUp(const Skeleton& skel, Bool root) {
  Matrix m;
  m.identity();
  m.setRotateX(-PI / 2);
  // A rotation cannot change handedness, so the quarter turn about X is followed by a mirror along
  // X. Reversing the two steps would give the turn the opposite sense.
  transform(m, skel, root);
  return mirrorX();
}

Animation& Animation::adjustToSkeleton(const Skeleton& skel) {
  // Index -1 selects the root track, which has no skeleton bone behind it.
  keys.rotationsToOrientations(skel, -1, loop());
  // Each animation bone goes with the highest skeleton bone of its name.
  for (Int i = 0; i < bones.count; i++) {
    Int b = skel.findBoneI(bones[i].name);
    if (b >= 0) bones[i].keys.rotationsToOrientations(skel, b, loop());
  }
  return *this;
}

Animation& Animation::optimize(float ornTol, float posTol, float scaleTol, float factorTol,
                               Bool removeUnused) {
  keys.optimize(ornTol, posTol, scaleTol, factorTol);
  for (Int i = 0; i < bones.count; i++) bones[i].keys.optimize(ornTol, posTol, scaleTol, factorTol);
  // Comes last, because thinning can remove a bone's final keys and leave it empty.
  if (removeUnused) removeUnusedBones();
  return *this;
}

Bool Animation::save(File& f) const {
  // Counts are 16 bits wide: a larger animation could not be read back.
  if (bones.count > 0xFFFF || events.count > 0xFFFF) return false;
  UInt tag = ANIM_TAG;
  Bool ok = f.put(&tag, 4);
  f.putVarUInt(ANIM_VERSION);
  UShort head[3] = {UShort(bones.count), UShort(events.count), UShort(flags)};
  ok = ok && f.put(head, 6) && f.put(&length, 4) && keys.save(f);
  // Stops at the first failed write, and ok carries that failure to the caller.
  for (Int i = 0; i < bones.count && ok; i++) ok = f.put(bones[i].name, 32) && bones[i].keys.save(f);
  for (Int i = 0; i < events.count && ok; i++) {
    Byte r[36];
    CopyMem(r, events[i].name, 32);
    CopyMem(r + 32, &events[i].time, 4);
    ok = f.put(r, 36);
  }
  return ok;
}

Bool Animation::save(Str name) const {
  FileReplace out;
  if (!out.open(name)) return false;
  // The result of writing goes to commit, which finishes the replacement and reports the overall
  // outcome.
  return out.commit(save(out.file));
}

Bool Animation::load(File& f) {
  del();
  // The starting version is larger than ANIM_VERSION, so it fails the check below if the read does
  // not set it.
  UInt tag = 0, version = ~0u;
  Bool ok = f.get(&tag, 4) && tag == ANIM_TAG && f.left() > 0;
  if (ok) {
    f.getVarUInt(version);
    ok = version <= ANIM_VERSION;
  }
  // Versions 0 and 1 have one extra byte ahead of the header; it is skipped so that the counts
  // line up.
  if (ok && version <= 1) ok = f.skip(1);
  UShort head[3] = {0, 0, 0};
  float len = 0;
  ok = ok && f.get(head, 6) && f.get(&len, 4);
  if (ok) {
    flags = Byte(head[2]);
    length = len;
    Bool old = version <= 2;
    // The smallest bone and event records must all fit before anything is allocated.
    ULong minBone = old ? 2 + 16 : 32 + 6;
    // An event is a name followed by a 4-byte time: 16 + 4 = 20 bytes in old files and 32 + 4 = 36
    // in newer ones.
    ULong eventSize = old ? 20 : 36;
    ok = f.left() >= ULong(head[0]) * minBone + ULong(head[1]) * eventSize;
    // Versions 0 to 2 have no root key set, so nothing is read for them here.
    if (ok && !old) ok = version == 5 ? keys.load(f) : version == 4 ? keys.loadV4(f) : keys.loadV3(f);
    if (ok) setBones(head[0]);
    for (Int i = 0; i < bones.count && ok; i++) {
      AnimBone& b = bones[i];
      if (old) {
        ok = LoadOldBone(f, version, b);
      } else {
        Byte name[32];
        ok = f.get(name, 32);
        if (ok) GetName(name, 32, b.name);
        ok = ok && (version == 5 ? b.keys.load(f) : version == 4 ? b.keys.loadV4(f) : b.keys.loadV3(f));
      }
    }
    if (ok) {
      // Checked again, because the bones have used up a variable amount of the stream since the
      // first estimate.
      ok = f.left() >= ULong(head[1]) * eventSize;
      if (ok) setEvents(head[1]);
    }
    for (Int i = 0; i < events.count && ok; i++) {
      Byte r[36];
      ok = f.get(r, Int(eventSize));
      if (ok) {
        // The time fills the last 4 bytes and the name everything before it, so one expression
        // serves both record sizes.
        GetName(r, Int(eventSize) - 4, events[i].name);
        CopyMem(&events[i].time, r + eventSize - 4, 4);
      }
    }
  }
  // Removes what was read so far, so a failed load does not leave a half-filled animation behind.
  if (!ok) del();
  return ok;
}

Bool Animation::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    // A file that cannot be opened also empties the animation, the same outcome as a failed read.
    del();
    return false;
  }
  return load(f);
}

}  // namespace OE
