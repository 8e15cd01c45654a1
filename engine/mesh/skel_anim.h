#pragma once

#include "engine/core/array.h"
#include "engine/core/types.h"

namespace OE {

struct Skeleton;
struct Animation;

// An animation bound to one skeleton: per animation bone, the index of the skeleton bone of
// the same name (the highest one when several match), 255 for none.
struct SkelAnim {
  Mems<Byte> boneMap;
  Animation* animation = nullptr;

  SkelAnim& create(const Skeleton& skel, Animation* animation);
  // The highest animation bone mapped to that skeleton bone; -1 for none.
  Int animBone(Int skelBone) const;
};

}  // namespace OE
