// Stand-in: see mesh_records.h.

#include "engine/math/mesh_records.h"

namespace OE {

Int MeshRender::vtxOfs(UInt component) const {
  // Components in layout order with their uncompressed sizes.
  static const UInt order[][2] = {
      {0x00000001, 12}, {0x00000002, 12}, {0x00000004, 12}, {0x00000008, 12}, {0x10000000, 12},
      {0x00000010, 8},  {0x00000020, 8},  {0x80000000, 8},  {0x00000040, 4},  {0x00000080, 4},
      {0x00000100, 4},  {0x08000000, 4},  {0x20000000, 4},
  };
  if (!(flags & component)) return -1;
  Int ofs = 0;
  for (const auto& c : order) {
    if (c[0] == component) return ofs;
    if (flags & c[0]) ofs += Int(c[1]);
  }
  return -1;
}

const BoneState& AnimatedSkeleton::bone(Byte index) const {
  return index < boneCount ? bones[index] : root;
}

}  // namespace OE
