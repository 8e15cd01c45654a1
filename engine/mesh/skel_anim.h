#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

struct Skeleton;

// Stand-in: the binding of an animation to a skeleton, until animations and their
// bindings are built. It only keeps the names so that the skeleton's binding cache has a
// type to hold; the binding loader reports failure, so no binding is ever made.
struct SkelAnim {
  Skeleton* skeleton = nullptr;
  Str animation;
};

}  // namespace OE
