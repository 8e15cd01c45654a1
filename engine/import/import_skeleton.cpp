#include "engine/import/import_skeleton.h"

namespace OE {

Int ImportCutParents(Skeleton& skeleton) {
  Int n = skeleton.bones.count, cut = 0;
  for (Int i = 0; i < n; i++) {
    SkelBone& bone = skeleton.bones[i];
    if (bone.parent == BONE_NONE) continue;
    Bool closes = bone.parent >= n;
    // Up from the parent: reaching this bone closes a cycle. A walk longer than the bone
    // count is caught in a cycle further up, which its own first bone cuts.
    Int p = bone.parent;
    for (Int steps = 0; !closes && p != BONE_NONE && p < n && steps <= n; steps++) {
      if (p == i) closes = true;
      p = skeleton.bones[p].parent;
    }
    if (closes) {
      bone.parent = BONE_NONE;
      cut++;
    }
  }
  return cut;
}

}  // namespace OE
