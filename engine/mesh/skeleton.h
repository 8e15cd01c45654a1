#pragma once

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/math/orientation.h"
#include "engine/mesh/skel_anim.h"

namespace OE {

struct File;

constexpr Byte BONE_NONE = 255;  // no parent / no bone
constexpr Int SKEL_BONE_FILE_SIZE = 84;
constexpr Int SKEL_SLOT_FILE_SIZE = 72;
constexpr Int SKEL_OLD_BONE_FILE_SIZE = 68;
constexpr Int SKEL_OLD_SLOT_FILE_SIZE = 56;
constexpr UInt SKEL_VERSION = 2;

// Bone flag: the bone's own velocity is tracked.
constexpr Byte BONE_VELOCITY = 1;

// One bone of the bind pose, in model space: dir, perp and pos, then the rest.
struct SkelBone : PosOrientation {
  Char8 name[32];
  Byte parent;
  Byte flags;
  float length;
  float extra1, extra2;  // kept and stored, read by nothing

  SkelBone() { reset(); }
  SkelBone& reset();  // the defaults of a new bone
  SkelBone& transform(const Matrix& m);
};

// A named attachment frame hanging on a bone.
struct SkelSlot : PosOrientation {
  Char8 name[32];
  Byte bone;  // BONE_NONE: the root

  SkelSlot() { reset(); }
  SkelSlot& reset();
};

// The bind pose of a skinned model. Bones are kept parents before children.
struct Skeleton {
  Mems<SkelBone> bones;
  Mems<SkelSlot> slots;
  Cache<SkelAnim> skelAnims;  // bindings by animation file name

  Skeleton();
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton& other);

  Skeleton& del();
  // Resizing keeps the existing elements and gives new ones their defaults.
  void setBones(Int n);
  void setSlots(Int n);

  // Index of the bone with that name regardless of case, from the last bone; -1 for none.
  Int findBoneI(const Char8* name) const;
  // Reorders the bones parents first; map receives the old-to-new index map of
  // max(count, 256) bytes. Bones not linked to a root are dropped.
  Skeleton& sortBones(_Memc<Byte>* map = nullptr);
  Skeleton& setBoneLengths();
  Skeleton& scale(const Vec& s);
  Skeleton& transform(const Matrix& m);
  Skeleton& mirrorX();
  Skeleton& zUpToYUp();

  SkelAnim* findSkelAnim(Str animation);

  // SKEL files. save: false when the file cannot be written whole (the old file is kept).
  // load: false (and an empty skeleton) on a missing file, wrong signature, unknown
  // version or a damaged record.
  Bool save(File& f) const;
  Bool save(Str name) const;
  Bool load(File& f);
  Bool load(Str name);
};

// The global skeleton cache (64 elements per block), loading SKEL files by name.
extern Cache<Skeleton> SkeletonCache;
void ClearSkeletonCache();

}  // namespace OE
