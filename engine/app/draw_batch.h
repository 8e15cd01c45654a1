#pragma once

// The immediate-mode batcher: everything that is not a mesh is drawn through it. A batch of
// one vertex kind and primitive is opened, vertices (and 16-bit indexes) are written straight
// into the locked system-memory buffers, and the pending primitives are drawn with a technique
// of the main shader when the batch closes, the buffer is full, or the texture or the
// multiplying colour changes. Main thread only, inside the frame's draw, display lock held.

#include "engine/app/gpu_buffer.h"
#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

struct Image;
struct ShaderTech;
struct Quad;

// Vertex kinds of the batcher.
enum : Byte {
  VTX2D_FLAT = 1,        // Vec2
  VTX2D_COL = 2,         // Vec2, Color
  VTX2D_TEX = 3,         // Vec2, Vec2 texture
  VTX2D_TEX_COL = 4,     // the same, drawn with the colours
  VTX2D_MASK = 5,        // Vec2, two Vec2 textures
  VTX2D_FONT = 6,        // Vec2, Vec2 texture, float shade
  VTX3D_FLAT = 7,        // Vec
  VTX3D_COL = 8,         // Vec, Color
  VTX3D_BILB = 9,        // Vec, Vec, two Vec2 textures, Color
  VTX3D_PARTICLE = 10,   // as 9 with a float size before the Color
  VTX3D_NRM = 11,        // Vec, Vec normal
  VTX3D_SIMPLE = 12,     // Vec, Vec normal, Vec2 texture, Color
  VTX3D_STANDARD = 13,   // Vec, Vec normal, Vec4 tangent, two Vec2 textures, Color
  VTX3D_FULL = 14,       // the 96-byte vertex of declaration slot 15
};

// Primitive flags of begin: bit 0 lines, bit 1 strip.
enum : Byte {
  PRIM_TRIANGLES = 0,
  PRIM_LINES = 1,
  PRIM_TRIANGLE_STRIP = 2,
  PRIM_LINE_STRIP = 3,
};

constexpr Int DRAW_BATCH_BYTES = 4096;

struct DrawBatch {
  Byte cullOn = 0;         // culling of kinds 7 and 8, applied when such a batch opens
  Byte kind = 0;           // 0 while no batch is open
  Int vtxBytes = 0;        // byte size of the vertex buffer
  Int vtxNum = 0;          // vertices reserved in the open batch
  Int indNum = 0;          // indexes reserved in the open batch
  Int vtxPerPrim = 0;      // vertices (or indexes) per primitive
  Int primSub = 0;         // primitives subtracted from a non-indexed count (strips)
  const Image* img = nullptr;  // texture of the open batch; not owned
  ShaderTech* tech = nullptr;  // null: nothing is drawn
  Byte* vtxData = nullptr;     // the locked vertex buffer
  UShort* indData = nullptr;   // the locked index buffer
  IDirect3DVertexDeclaration9* decl[16] = {};  // owned; slot 14 stays null
  VtxBuf vb;  // while a batch is open: vtxSize the kind's stride, vtxCount what fits
  IndBuf ib;  // 2048 16-bit indexes
  UInt primType = 0;

  DrawBatch() = default;
  ~DrawBatch();
  DrawBatch(const DrawBatch&) = delete;
  DrawBatch& operator=(const DrawBatch&) = delete;

  // After the device exists; ends the program when a buffer cannot be made.
  void create();
  void del();

  // ---- opening, filling and closing
  void begin(Byte kind, Byte prim);
  void ensure(Byte kind, Byte prim) {
    if (!isOpen()) begin(kind, prim);
  }
  // Room for n vertices (drawing what is pending when they do not fit); null when n never fits.
  Byte* addVtx(Int n);
  // Room for n indexes; null when they do not fit. Never draws.
  UShort* addInd(Int n);
  // Vertices and indexes together: the number of the first new vertex, -1 on failure.
  Int addVtxInd(Int nv, Byte*& vtx, Int ni, UShort*& ind);
  void flush();  // draws what is pending, keeps the batch open
  void end();    // draws what is pending and resets the batch
  void clear();  // resets without drawing

  // ---- settings (the batch stays open)
  // The multiplying and added colours; kinds 2 and 8 draw their vertex colours without them.
  void color(Color c);     // draws what is pending first
  void colorAdd(Color c);  // also changes what is pending
  void image(const Image* image);  // draws what is pending when the image changes
  void shader(ShaderTech* t) { tech = t; }
  void cull(Bool on) { cullOn = on; }
  void texWrap();   // "Col" repeats in u and v
  void texWrapX();  // "Col" repeats in u only

  // ---- primitives (each opens its kind when no batch is open)
  void line(const Vec2& a, const Vec2& b);
  void line(const Vec& a, const Vec& b);
  void tri(const Vec2& a, const Vec2& b, const Vec2& c);
  void tri(const Vec& a, const Vec& b, const Vec& c);
  void tri(Color ca, Color cb, Color cc, const Vec2& a, const Vec2& b, const Vec2& c);
  void quad(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d);
  void quad(const Vec& a, const Vec& b, const Vec& c, const Vec& d);
  void quad(const Quad& q);
  // A text glyph (y upwards) as two indexed triangles: kind 4, or kind 6 with the shade.
  void glyph(float x, float y, float w, float h, float tx0, float ty0, float tx1, float ty1);
  void glyphShaded(float x, float y, float w, float h, float tx0, float ty0, float tx1, float ty1);

 private:
  Bool isOpen() const { return kind != 0; }
  void flushPlain();
  void flushIndexed();
  Bool lockVtx();
  Bool lockInd();
  void glyphAt(Bool shaded, float x, float y, float w, float h, float tx0, float ty0, float tx1, float ty1);
};

extern DrawBatch TheDrawBatch;

// Byte stride of a vertex kind; 0 for a number outside 1 to 14.
Int DrawBatchStride(Byte kind);

}  // namespace OE
