// Stand-in: see mesh_records.h.

#include "engine/math/mesh_records.h"

namespace OE {

const BoneState& AnimatedSkeleton::bone(Byte index) const {
  return index < boneCount ? bones[index] : root;
}

}  // namespace OE
