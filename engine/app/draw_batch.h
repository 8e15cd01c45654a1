#pragma once

#include "engine/core/types.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

struct Image;
struct ShaderTech;

// Stand-in: the least of the immediate-mode batcher that the shaders' full-screen draws need:
// one textured 2D quad kind (3) drawn as a strip from memory with the batch's technique.
// The batcher with its buffers, kinds and flush rules replaces it.
struct DrawBatch {
  Byte kind = 0;
  Byte prim = 0;
  Int vtxNum = 0;
  const Image* img = nullptr;
  ShaderTech* tech = nullptr;
  IDirect3DVertexDeclaration9* decl = nullptr;  // FLOAT2 POSITION 0, FLOAT2 TEXCOORD 0
  float vtx[1024] = {};                         // 4096 bytes

  // Sets the texture of "Col" and "ColMS".
  void image(const Image* image);
  void shader(ShaderTech* t) { tech = t; }
  void begin(Byte kind, Byte prim);
  Byte* addVtx(Int n);
  void end();    // draws what is pending and resets
  void clear();  // resets without drawing
  void del();    // releases the declaration
};

extern DrawBatch TheDrawBatch;

}  // namespace OE
