// ANIM animation files, then what a loaded animation goes through every frame: bound to a
// skeleton of bones named after its first bones, sampled at times around and outside its
// length, blended and turned into matrices.
#include <cstring>

#include "engine/core/file.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/skeleton.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::Animation anim;
  if (!anim.load(f)) return;

  OE::Skeleton skel;
  const OE::Int n = anim.bones.count < 4 ? anim.bones.count : 4;
  skel.setBones(n);
  for (OE::Int i = 0; i < n; i++) {
    std::memcpy(skel.bones[i].name, anim.bones[i].name, sizeof(skel.bones[i].name));
    skel.bones[i].name[31] = 0;
    skel.bones[i].parent = i ? OE::Byte(i - 1) : OE::BONE_NONE;
    skel.bones[i].length = 1;
  }
  OE::SkelAnim bound;
  bound.create(skel, &anim);
  OE::AnimatedSkeleton posed;
  posed.create(&skel, 1, OE::Matrix().identity());
  const float times[] = {0, anim.length * 0.37f, anim.length, anim.length * 1.5f + 0.25f, -0.3f};
  for (float t : times) {
    posed.clear();
    posed.animate(&bound, t, 0.6f, false);
    posed.animate(&bound, t * 0.5f, 0.5f, true);
    posed.updateMatrix(OE::Matrix().identity());
    posed.updateVelocities(false);
  }
}
