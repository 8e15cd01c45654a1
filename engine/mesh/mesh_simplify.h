#pragma once

#include "engine/core/array.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

// Working records of the vertex merging simplification.
struct SimplifyVtx {
  Byte locked = 0;  // on a border edge: never removed
  Byte alive = 0;
  Int newIndex = 0;
  float area = 0;  // of the faces that used the vertex at the start
  Vec wnrm = Vec(0, 0, 0);  // normal times area, summed over merged vertices
  Vec boxMin = Vec(0, 0, 0), boxMax = Vec(0, 0, 0);  // bounds of the merged input positions
  _Memc<Int> faces;    // current faces (quads with the quad bit)
  _Memc<Int> cluster;  // input vertices merged into this one, itself first
};

struct SimplifyTri {
  Byte alive;
  VecI ind;
  Vec nrm;
};

struct SimplifyQuad {
  Byte alive;
  VecI4 ind;
  Vec nrm;
};

}  // namespace OE
