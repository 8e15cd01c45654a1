#pragma once

// The skeletons importers build from file data: parent links are only kept where they
// make a tree.

#include "engine/mesh/skeleton.h"

namespace OE {

// Cuts (sets to none) every parent link that names no existing bone or that would make a
// bone its own ancestor, so that walking up from any bone reaches a root and sortBones keeps
// every bone. Links are taken in bone order: of a cycle, the first bone whose link closes
// it loses its parent. Returns the number of links cut.
Int ImportCutParents(Skeleton& skeleton);

}  // namespace OE
