#pragma once

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/math/orientation.h"

namespace OE {

struct File;
struct Skeleton;

constexpr UInt ANIM_VERSION = 5;

// Animation flags.
constexpr Byte ANIM_LINEAR = 1;  // keys interpolated linearly instead of by the spline
constexpr Byte ANIM_LOOP = 2;    // the animation repeats and its keys wrap around

// Key record sizes in ANIM files.
constexpr Int ANIM_ORN_KEY_SIZE = 52;
constexpr Int ANIM_ROT_KEY_SIZE = 36;
constexpr Int ANIM_POS_KEY_SIZE = 28;
constexpr Int ANIM_SCALE_KEY_SIZE = 28;
constexpr Int ANIM_FACTOR_KEY_SIZE = 36;

// Time-keyed tracks of the root or of one bone. Each array is kept in ascending time.
struct AnimKeys {
  struct OrientKey {
    float time;
    Orientation orn, tan;
  };
  struct RotKey {
    float time;
    Vec4 rot, tan;  // x, y, z: axis scaled by the angle; w: twist about the bone's direction
  };
  struct PosKey {
    float time;
    Vec pos, tan;
  };
  struct ScaleKey {
    float time;
    Vec scale, tan;  // signed amounts, 0 is no change
  };
  struct FactorKey {
    float time;
    Vec4 factor, tan;  // neutral (1, 1, 1, 1)
  };

  Mems<OrientKey> orns;
  Mems<RotKey> rots;
  Mems<PosKey> poss;
  Mems<ScaleKey> scales;
  Mems<FactorKey> factors;

  static Int compareTime(const void* a, const void* b);

  AnimKeys& del();
  Bool is() const;
  AnimKeys& sort();
  AnimKeys& setTangents(Bool loop);
  AnimKeys& scaleTime(float factor);
  AnimKeys& scale(float s);
  AnimKeys& mirrorX();
  AnimKeys& optimize(float ornTol, float posTol, float scaleTol, float factorTol);
  // Turns the rotation keys into orientation keys; bone -1 is the root.
  AnimKeys& rotationsToOrientations(const Skeleton& skel, Int bone, Bool loop);

  // Key blocks. The readers check every count against what the stream still holds.
  Bool save(File& f) const;
  Bool load(File& f);
  Bool loadV4(File& f);
  Bool loadV3(File& f);
};

struct AnimBone {
  AnimKeys keys;
  Char8 name[32];

  void setName(const Char8* name);
};

struct AnimEvent {
  Char8 name[32];
  float time;
};

struct Animation {
  Mems<AnimBone> bones;  // elements constructed and destroyed through setBones / removeBone
  Mems<AnimEvent> events;
  AnimKeys keys;  // the root's tracks
  Byte flags = 0;
  float length = 0;

  Animation() = default;
  ~Animation();
  Animation(const Animation& other) { *this = other; }
  Animation& operator=(const Animation& other);

  Animation& del();
  Bool is() const;

  Bool loop() const { return (flags & ANIM_LOOP) != 0; }
  Bool linear() const { return (flags & ANIM_LINEAR) != 0; }

  // Resizing keeps the existing bones and gives new ones empty keys and names.
  void setBones(Int n);
  void setEvents(Int n);  // new events: empty name, time 0
  Int findBoneI(const Char8* name) const;
  AnimBone& getBone(const Char8* name);
  void removeBone(Int i);
  void delBones();
  Animation& removeUnusedBones();
  Animation& removeDuplicateBones();

  Animation& sortKeys();
  Animation& setTangents();
  Animation& setLoop(Bool loop);
  Animation& setLength(float length, Bool rescale);
  Animation& scale(float s);
  Animation& mirrorX();
  Animation& transform(const Matrix& m, const Skeleton& skel, Bool root);
  Animation& zUpToYUp(const Skeleton& skel, Bool root);
  Animation& adjustToSkeleton(const Skeleton& skel);
  Animation& optimize(float ornTol, float posTol, float scaleTol, float factorTol,
                      Bool removeUnused);

  // ANIM files: versions 0 to 5 read, 5 written. save: false when a count does not fit the
  // file's 16 bits or the file cannot be written whole (by name the old file is then kept).
  // load: false (and an empty animation) on a missing, unknown, truncated or damaged file.
  Bool save(File& f) const;
  Bool save(Str name) const;
  Bool load(File& f);
  Bool load(Str name);
};

// The global animation cache (64 elements per block), loading ANIM files by name.
extern Cache<Animation> AnimationCache;
// Empties the animation cache, then the skeleton cache.
void ClearAnimCaches();

}  // namespace OE
