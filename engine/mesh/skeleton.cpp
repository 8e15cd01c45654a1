/*
 * Keeps the bind pose of a skinned model as flat arrays of bones and slots linked by byte indices,
 * and edits, loads and saves it. SkeletonCache loads skeletons by name, while each skeleton has
 * its own cache of animation bindings, whose loader receives that skeleton as its user value.
 * sortBones brings parents before children, an order setBoneLengths depends on. Files hold
 * fixed-size records; load also accepts two older layouts, and after any failure the skeleton is
 * empty.
 */
#include "engine/mesh/skeleton.h"

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/math/box.h"
#include "engine/math/plane.h"
#include "engine/mesh/animation.h"

namespace OE {

namespace {

constexpr UInt SKEL_TAG = 0x4C454B53;  // "SKEL"
constexpr float MIN_BONE_LENGTH = 0.0002f;

Bool LoadSkeleton(void* resource, Str name) { return static_cast<Skeleton*>(resource)->load(name); }

// Binds the animation of that file name, required from the animation cache, to the skeleton.
Bool LoadSkelAnim(void* resource, Str name, void* user) {
  // user is the owning skeleton, handed to the cache by the Skeleton constructor.
  static_cast<SkelAnim*>(resource)->create(*static_cast<Skeleton*>(user), AnimationCache.require(name));
  return true;
}

void DefaultPosOrientation(PosOrientation& o) {
  o.dir = Vec(0, 0, 1);
  o.perp = Vec(0, 1, 0);
  o.pos = Vec(0, 0, 0);
}

// Record fields at byte offsets of a little-endian record.
void PutVecs(Byte* r, const PosOrientation& o) {
  CopyMem(r, &o.dir, 12);
  CopyMem(r + 12, &o.perp, 12);
  CopyMem(r + 24, &o.pos, 12);
}

void GetVecs(const Byte* r, PosOrientation& o) {
  CopyMem(&o.dir, r, 12);
  CopyMem(&o.perp, r + 12, 12);
  CopyMem(&o.pos, r + 24, 12);
}

float GetFloat(const Byte* r) {
  float f;
  CopyMem(&f, r, 4);
  return f;
}

// A name of nameSize bytes into a 32-byte name: it ends at its first zero or after
// nameSize characters (at most 31 are kept, the last place holds the terminator).
void GetName(const Byte* r, Int nameSize, Char8 (&name)[32]) {
  // Clearing all 32 bytes supplies the terminator and leaves no stale bytes for save, which writes
  // the whole array.
  ZeroMem(name, 32);
  Int n = 0;
  while (n < nameSize && n < 31 && r[n]) n++;
  CopyMem(name, r, n);
}

void ScaleBone(SkelBone& b, const Vec& s) {
  b.pos *= s;
  b.dir *= s;
  b.perp *= s;
  // The scaled dir is no longer a unit vector, and its length is the stretch along the bone.
  // Scaling by (1, 1, 2) with dir (0, 0, 1) turns a length of 0.3 into 0.6. This must come before
  // dir is normalized.
  b.length *= b.dir.length();
  b.dir.normalize();
  b.fixPerp();
}

}  // namespace

OE_REGISTRY(1) Cache<Skeleton> SkeletonCache(64, LoadSkeleton);

void ClearSkeletonCache() { SkeletonCache.del(); }

SkelBone& SkelBone::reset() {
  DefaultPosOrientation(*this);
  ZeroMem(name, Int(sizeof(name)));
  parent = BONE_NONE;
  flags = 0;
  length = 0.3f;
  extra1 = 0.2f;
  extra2 = 0.3f;
  return *this;
}

SkelBone& SkelBone::transform(const Matrix& m) {
  pos *= m;
  // Directions take only the 3x3 part of the matrix, so its translation moves pos alone.
  dir *= static_cast<const Matrix3&>(m);
  perp *= static_cast<const Matrix3&>(m);
  length *= dir.length();
  dir.normalize();
  fixPerp();
  return *this;
}

SkelSlot& SkelSlot::reset() {
  DefaultPosOrientation(*this);
  ZeroMem(name, Int(sizeof(name)));
  bone = BONE_NONE;
  return *this;
}

// The cache is given this object's address, so a Skeleton has to stay at one address while its
// bindings are in use.
Skeleton::Skeleton() : skelAnims(8, nullptr) { skelAnims.setLoadUser(LoadSkelAnim, this); }

Skeleton::~Skeleton() {
  skelAnims.del();
  slots.del();
  bones.del();
}

Skeleton& Skeleton::del() {
  skelAnims.del();
  bones.del();
  slots.del();
  return *this;
}

Skeleton& Skeleton::operator=(const Skeleton& other) {
  if (this == &other) return *this;
  // The bindings refer to bones by index in the old array, so they are dropped instead of kept
  // across the copy.
  skelAnims.del();
  bones = other.bones;
  slots = other.slots;
  return *this;
}

void Skeleton::setBones(Int n) {
  Int old = bones.count;
  bones.setCount(n);
  for (Int i = old; i < n; i++) bones[i].reset();
}

void Skeleton::setSlots(Int n) {
  Int old = slots.count;
  slots.setCount(n);
  for (Int i = old; i < n; i++) slots[i].reset();
}

Int Skeleton::findBoneI(const Char8* name) const {
  for (Int i = bones.count - 1; i >= 0; i--)
    if (Compare(bones[i].name, name) == 0) return i;
  return -1;
}

// Walks the tree with an explicit stack, then uses the resulting old-to-new map to rewrite the
// parent and slot links. With bone 1 as root and bones 0 and 2 as its children, the order is 1, 0,
// 2, so old index 0 becomes 1 and old index 1 becomes 0. Bones in a parent cycle are not reached
// from a root and drop out.
Skeleton& Skeleton::sortBones(_Memc<Byte>* mapOut) {
  Int n = bones.count;
  // Depth first from the roots; children in index order, each followed by its subtree.
  Mems<Int> order;
  order.setCount(n);
  Mems<Bool> taken;
  taken.setCount(n);
  for (Int i = 0; i < n; i++) taken[i] = false;
  Int ordered = 0;
  Mems<Int> stack;  // bones whose children are still being walked, with the next child index
  // Two entries per level; a bone is taken once, so the depth cannot exceed n levels.
  stack.setCount(2 * n + 2);
  for (Int root = 0; root < n; root++) {
    if (bones[root].parent != BONE_NONE || taken[root]) continue;
    taken[root] = true;
    order[ordered++] = root;
    Int depth = 0;
    stack[0] = root;
    stack[1] = 0;
    while (depth >= 0) {
      Int parent = stack[2 * depth];
      Int& next = stack[2 * depth + 1];
      Int child = -1;
      for (; next < n; next++)
        if (!taken[next] && bones[next].parent == parent) {
          // The stored index moves past the child, so the search resumes behind it when the walk
          // returns to this parent.
          child = next++;
          break;
        }
      if (child < 0) {
        depth--;
        continue;
      }
      taken[child] = true;
      order[ordered++] = child;
      depth++;
      stack[2 * depth] = child;
      stack[2 * depth + 1] = 0;
    }
  }

  // At least 256 entries let any byte link be looked up directly. With at most 255 bones, entry
  // 255 stays BONE_NONE, so roots and unattached slots map to themselves without a special case.
  // Slots of dropped bones become BONE_NONE too.
  Int mapSize = n > 256 ? n : 256;
  Mems<Byte> map;
  map.setCount(mapSize);
  SetMem(map.data, BONE_NONE, mapSize);
  for (Int i = 0; i < ordered; i++) map[order[i]] = Byte(i);

  Mems<SkelBone> sorted;
  sorted.setCount(ordered);
  for (Int i = 0; i < ordered; i++) sorted[i] = bones[order[i]];
  bones = static_cast<Mems<SkelBone>&&>(sorted);
  for (Int i = 0; i < bones.count; i++) bones[i].parent = map[bones[i].parent];
  for (Int i = 0; i < slots.count; i++) slots[i].bone = map[slots[i].bone];

  if (mapOut) {
    mapOut->setCount(mapSize);
    CopyMem(mapOut->data, map.data, mapSize);
  }
  return *this;
}

// Gives each bone the distance to its farthest child, measured along the bone's own dir; children
// beside or behind it add nothing. Parents must come first, because a bone's length is zeroed when
// the loop reaches it, which would erase what an earlier child had set. Bones left with almost no
// length, such as leaves, are filled in by the last loop.
Skeleton& Skeleton::setBoneLengths() {
  for (Int i = 0; i < bones.count; i++) {
    bones[i].length = 0;
    Byte p = bones[i].parent;
    if (p == BONE_NONE) continue;
    // A parent past the end grows the array with default bones.
    if (p >= bones.count) setBones(p + 1);
    // References are taken only after the possible growth, which may move the array.
    SkelBone& b = bones[i];
    SkelBone& parent = bones[p];
    float d = float(DistPointPlane(b.pos, parent.pos, parent.dir));
    if (d > parent.length) parent.length = d;
  }
  float sum = 0;
  Int nonZero = 0;
  for (Int i = 0; i < bones.count; i++)
    if (bones[i].length != 0) {
      sum += bones[i].length;
      nonZero++;
    }
  float avg;
  if (nonZero) {
    avg = sum / float(nonZero);
    if (avg < MIN_BONE_LENGTH) avg = MIN_BONE_LENGTH;
  } else if (bones.count) {
    // No bone has a length, for instance when all are roots, so the size is estimated from the
    // diagonal of the box around their positions.
    Box box(bones[0].pos, bones[0].pos);
    for (Int i = 1; i < bones.count; i++) box.include(bones[i].pos);
    avg = 0.08f * box.size().length();
    if (avg < MIN_BONE_LENGTH) avg = MIN_BONE_LENGTH;
  } else {
    avg = 0.3f;
  }
  // Lengths up to a twentieth of the average count as missing: with an average of 0.4 the limit is
  // 0.02. The replacement comes from the parent, already filled in when parents are first, so a
  // value passes down a chain of short bones.
  float shortest = 0.05f * avg;
  if (shortest < MIN_BONE_LENGTH) shortest = MIN_BONE_LENGTH;
  for (Int i = 0; i < bones.count; i++) {
    SkelBone& b = bones[i];
    if (b.length <= shortest) b.length = b.parent != BONE_NONE ? bones[b.parent].length : avg;
  }
  return *this;
}

Skeleton& Skeleton::scale(const Vec& s) {
  for (Int i = 0; i < bones.count; i++) ScaleBone(bones[i], s);
  for (Int i = 0; i < slots.count; i++) {
    SkelSlot& slot = slots[i];
    slot.pos *= s;
    // The cast picks the operator of the orientation part, as pos has been scaled just above.
    static_cast<Orientation&>(slot) *= s;
  }
  return *this;
}

Skeleton& Skeleton::transform(const Matrix& m) {
  for (Int i = 0; i < bones.count; i++) bones[i].transform(m);
  for (Int i = 0; i < slots.count; i++) slots[i].mul(m, false);
  return *this;
}

// Mirroring keeps distances, so lengths stay. Names and links stay as well, so a bone named for
// one side keeps that name on the other.
Skeleton& Skeleton::mirrorX() {
  for (Int i = 0; i < bones.count; i++) {
    bones[i].Orientation::mirrorX();
    bones[i].pos.x = -bones[i].pos.x;
  }
  for (Int i = 0; i < slots.count; i++) {
    slots[i].Orientation::mirrorX();
    slots[i].pos.x = -slots[i].pos.x;
  }
  return *this;
}

Skeleton& Skeleton::zUpToYUp() {
  for (Int i = 0; i < bones.count; i++) {
    ChangeAxes(bones[i].dir);
    ChangeAxes(bones[i].perp);
    ChangeAxes(bones[i].pos);
  }
  for (Int i = 0; i < slots.count; i++) {
    ChangeAxes(slots[i].dir);
    ChangeAxes(slots[i].perp);
    ChangeAxes(slots[i].pos);
  }
  return *this;
}

SkelAnim* Skeleton::findSkelAnim(Str animation) { return skelAnims.get(animation); }

Bool Skeleton::save(File& f) const {
  // The file stores both counts in 16 bits, so larger ones are refused before anything is written.
  if (bones.count > 0xFFFF || slots.count > 0xFFFF) return false;
  UInt tag = SKEL_TAG;
  Bool ok = f.put(&tag, 4);
  f.putVarUInt(SKEL_VERSION);
  UShort counts[2] = {UShort(bones.count), UShort(slots.count)};
  ok = f.put(counts, 4) && ok;
  for (Int i = 0; i < bones.count && ok; i++) {
    const SkelBone& b = bones[i];
    // The vectors take 36 bytes and the name 32, then come parent at 68, flags at 69 and the
    // floats from 72. Zeroing the record gives the unused bytes 70 and 71 a fixed value.
    Byte r[SKEL_BONE_FILE_SIZE] = {};
    PutVecs(r, b);
    CopyMem(r + 36, b.name, 32);
    r[68] = b.parent;
    r[69] = b.flags;
    CopyMem(r + 72, &b.length, 4);
    CopyMem(r + 76, &b.extra1, 4);
    CopyMem(r + 80, &b.extra2, 4);
    ok = f.put(r, SKEL_BONE_FILE_SIZE);
  }
  for (Int i = 0; i < slots.count && ok; i++) {
    const SkelSlot& s = slots[i];
    Byte r[SKEL_SLOT_FILE_SIZE] = {};
    PutVecs(r, s);
    CopyMem(r + 36, s.name, 32);
    r[68] = s.bone;
    ok = f.put(r, SKEL_SLOT_FILE_SIZE);
  }
  return ok;
}

Bool Skeleton::save(Str name) const {
  FileReplace out;
  if (!out.open(name)) return false;
  return out.commit(save(out.file));
}

Bool Skeleton::load(File& f) {
  // The old content and its bindings go first, so they are lost even when the file turns out to be
  // unusable.
  del();
  UInt tag = 0, version = ~0u;
  Bool ok = f.get(&tag, 4) && tag == SKEL_TAG && f.left() > 0;
  if (ok) f.getVarUInt(version);
  UShort bonesN = 0, slotsN = 0;
  Int boneSize = SKEL_BONE_FILE_SIZE, slotSize = SKEL_SLOT_FILE_SIZE;
  // Versions 0 and 1 share the shorter records but place their skipped bytes differently: one byte
  // before the counts, or two after them.
  if (ok) switch (version) {
      case 0:
        ok = f.skip(1) && f.get(&bonesN, 2) && f.get(&slotsN, 2);
        boneSize = SKEL_OLD_BONE_FILE_SIZE;
        slotSize = SKEL_OLD_SLOT_FILE_SIZE;
        break;
      case 1:
        ok = f.get(&bonesN, 2) && f.get(&slotsN, 2) && f.skip(2);
        boneSize = SKEL_OLD_BONE_FILE_SIZE;
        slotSize = SKEL_OLD_SLOT_FILE_SIZE;
        break;
      case 2:
        ok = f.get(&bonesN, 2) && f.get(&slotsN, 2);
        break;
      default:
        ok = false;
    }
  // The records must all be there before anything is allocated.
  ok = ok && f.left() >= ULong(bonesN) * ULong(boneSize) + ULong(slotsN) * ULong(slotSize);
  if (ok) {
    Bool old = boneSize != SKEL_BONE_FILE_SIZE;
    setBones(bonesN);
    setSlots(slotsN);
    // Sized for the largest of the four record kinds, so the others fit as well.
    Byte r[SKEL_BONE_FILE_SIZE];
    for (Int i = 0; i < bones.count && ok; i++) {
      ok = f.get(r, boneSize);
      SkelBone& b = bones[i];
      GetVecs(r, b);
      // Old records have 16-byte names, so the fields behind the name start at 36 + 16 = 52
      // instead of 68. The floats then begin at 56, and the bone record ends at 68 instead of 84.
      Int at = old ? 52 : 68;
      GetName(r + 36, at - 36, b.name);
      b.parent = r[at];
      b.flags = r[at + 1];
      b.length = GetFloat(r + at + 4);
      b.extra1 = GetFloat(r + at + 8);
      b.extra2 = GetFloat(r + at + 12);
      // A parent must be a bone of the file.
      if (b.parent != BONE_NONE && b.parent >= bones.count) ok = false;
    }
    for (Int i = 0; i < slots.count && ok; i++) {
      ok = f.get(r, slotSize);
      SkelSlot& s = slots[i];
      GetVecs(r, s);
      Int at = old ? 52 : 68;
      GetName(r + 36, at - 36, s.name);
      s.bone = r[at];
      if (s.bone != BONE_NONE && s.bone >= bones.count) ok = false;
    }
  }
  if (!ok) del();
  return ok;
}

Bool Skeleton::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    del();
    return false;
  }
  return load(f);
}

}  // namespace OE
