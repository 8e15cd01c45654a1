/*
 * Gathers lines, triangles, quads and glyphs in one vertex and one index buffer and draws them in
 * batches. A primitive calls ensure() with its vertex kind and primitive type, reserves room with
 * addVtx() or addVtxInd() and writes straight into the locked buffer; begin() sets the stride,
 * declaration and technique for a kind. flush() unlocks, draws what is pending and resets the
 * counts, which is why color() and image() flush before they change what pending vertices are
 * drawn with. create() comes first, and end() draws the rest and returns the batch to its empty
 * state.
 */
#include "engine/app/draw_batch.h"

#include <cstring>

#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/integer.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/scalar.h"
#include "engine/math/triangle.h"

namespace OE {

DrawBatch TheDrawBatch;

namespace {

constexpr Int INDEX_COUNT = DRAW_BATCH_BYTES / 2;

enum : Byte { CULL_OFF = 0, CULL_ON = 1, CULL_BATCH = 2 };

// slot picks the entry of Decls. tech is a pointer to member, so the technique is read from
// MainShader when begin() runs, not when the table is built.
struct KindInfo {
  Byte stride;
  Byte slot;
  Byte depth;
  Byte cull;
  ShaderTech* MainShaderClass::*tech;  // null member: no default technique
};

// Indexed by kind, with an unused row 0. The stride has to equal the size described by the
// declaration in slot: kind 9 uses Decl7, whose last element is 4 bytes at offset 40, hence 44.
// Kinds 3 and 4 share slot 2.
const KindInfo Kinds[15] = {
    {0, 0, 0, CULL_OFF, nullptr},
    {8, 0, 0, CULL_OFF, &MainShaderClass::Draw2DFlat},
    {12, 1, 0, CULL_OFF, &MainShaderClass::Draw2DCol},
    {16, 2, 0, CULL_OFF, &MainShaderClass::DrawTex},
    {16, 2, 0, CULL_OFF, &MainShaderClass::DrawTexC},
    {24, 3, 0, CULL_OFF, &MainShaderClass::DrawMask},
    {20, 4, 0, CULL_OFF, &MainShaderClass::FontH},
    {12, 5, 1, CULL_BATCH, &MainShaderClass::Draw3DFlat},
    {16, 6, 1, CULL_BATCH, &MainShaderClass::Draw3DCol},
    {44, 7, 1, CULL_OFF, &MainShaderClass::Bilb},
    {48, 8, 1, CULL_OFF, nullptr},
    {24, 9, 1, CULL_ON, nullptr},
    {36, 10, 1, CULL_OFF, &MainShaderClass::Simple},
    {60, 11, 1, CULL_OFF, &MainShaderClass::Simple},
    {96, 15, 1, CULL_ON, nullptr},
};

#define EL(stream, offset, type, usage, index) \
  { stream, offset, D3DDECLTYPE_##type, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_##usage, index }

const D3DVERTEXELEMENT9 Decl0[] = {EL(0, 0, FLOAT2, POSITION, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl1[] = {EL(0, 0, FLOAT2, POSITION, 0), EL(0, 8, UBYTE4N, COLOR, 1), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl2[] = {EL(0, 0, FLOAT2, POSITION, 0), EL(0, 8, FLOAT2, TEXCOORD, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl3[] = {EL(0, 0, FLOAT2, POSITION, 0), EL(0, 8, FLOAT2, TEXCOORD, 0),
                                   EL(0, 16, FLOAT2, TEXCOORD, 1), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl4[] = {EL(0, 0, FLOAT2, POSITION, 0), EL(0, 8, FLOAT2, TEXCOORD, 0),
                                   EL(0, 16, FLOAT1, PSIZE, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl5[] = {EL(0, 0, FLOAT3, POSITION, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl6[] = {EL(0, 0, FLOAT3, POSITION, 0), EL(0, 12, UBYTE4N, COLOR, 1), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl7[] = {EL(0, 0, FLOAT3, POSITION, 0), EL(0, 12, FLOAT3, POSITION, 1),
                                   EL(0, 24, FLOAT2, TEXCOORD, 0), EL(0, 32, FLOAT2, TEXCOORD, 1),
                                   EL(0, 40, UBYTE4N, COLOR, 1), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl8[] = {EL(0, 0, FLOAT3, POSITION, 0),  EL(0, 12, FLOAT3, POSITION, 1),
                                   EL(0, 24, FLOAT2, TEXCOORD, 0), EL(0, 32, FLOAT2, TEXCOORD, 1),
                                   EL(0, 40, FLOAT1, PSIZE, 0),    EL(0, 44, UBYTE4N, COLOR, 1),
                                   D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl9[] = {EL(0, 0, FLOAT3, POSITION, 0), EL(0, 12, FLOAT3, NORMAL, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl10[] = {EL(0, 0, FLOAT3, POSITION, 0), EL(0, 12, FLOAT3, NORMAL, 0),
                                    EL(0, 24, FLOAT2, TEXCOORD, 0), EL(0, 32, UBYTE4N, COLOR, 1),
                                    D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl11[] = {EL(0, 0, FLOAT3, POSITION, 0),  EL(0, 12, FLOAT3, NORMAL, 0),
                                    EL(0, 24, FLOAT4, TANGENT, 0),  EL(0, 40, FLOAT2, TEXCOORD, 0),
                                    EL(0, 48, FLOAT2, TEXCOORD, 1), EL(0, 56, UBYTE4N, COLOR, 1),
                                    D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl12[] = {EL(0, 0, FLOAT3, POSITION, 0), EL(0, 12, FLOAT3, NORMAL, 0),
                                    EL(0, 24, FLOAT2, TEXCOORD, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl13[] = {EL(1, 0, FLOAT3, POSITION, 0), EL(1, 12, FLOAT3, NORMAL, 0),
                                    EL(0, 0, FLOAT2, TEXCOORD, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 Decl15[] = {
    EL(0, 0, FLOAT3, POSITION, 0),  EL(0, 12, FLOAT3, POSITION, 1), EL(0, 24, FLOAT3, NORMAL, 0),
    EL(0, 36, FLOAT4, TANGENT, 0),  EL(0, 52, FLOAT2, TEXCOORD, 0), EL(0, 60, FLOAT2, TEXCOORD, 1),
    EL(0, 68, FLOAT2, TEXCOORD, 2), EL(0, 76, UBYTE4N, COLOR, 1),   EL(0, 80, UBYTE4N, COLOR, 0),
    EL(0, 84, UBYTE4, BLENDINDICES, 0), EL(0, 88, FLOAT1, BLENDWEIGHT, 0), EL(0, 92, FLOAT1, PSIZE, 0),
    D3DDECL_END()};

#undef EL

const D3DVERTEXELEMENT9* const Decls[16] = {Decl0, Decl1, Decl2,  Decl3,  Decl4,  Decl5,  Decl6,   Decl7,
                                            Decl8, Decl9, Decl10, Decl11, Decl12, Decl13, nullptr, Decl15};

// Falls back to a lookup by name while MainShader holds no pointer; create() already reaches this
// through clear().
ShaderImage* ColSlot() { return MainShader.Col ? MainShader.Col : GetShaderImage("Col"); }
ShaderImage* ColMSSlot() { return MainShader.ColMS ? MainShader.ColMS : GetShaderImage("ColMS"); }

// The next material set binds its textures again.
void ForgetCurrentMaterials() {
  MaterialCurrent = nullptr;
  MaterialCurrentMulti[0] = nullptr;
}

void WriteVec2(Byte* at, const Vec2& v) { std::memcpy(at, &v, 8); }
void WriteVec(Byte* at, const Vec& v) { std::memcpy(at, &v, 12); }

}  // namespace

Int DrawBatchStride(Byte kind) { return kind >= 1 && kind <= 14 ? Kinds[kind].stride : 0; }

DrawBatch::~DrawBatch() { del(); }

void DrawBatch::create() {
  DisplayLocker locker;
  for (Int i = 0; i < 16; i++)
    if (Decls[i]) CreateVtxDecl(decl[i], Decls[i]);
  GetVtxDecl(0x3, false);
  GetVtxDecl(0xC3, false);
  vtxBytes = DRAW_BATCH_BYTES;
  if (!vb.create(DRAW_BATCH_BYTES, true) || !ib.create(INDEX_COUNT, true, true))
    Exit(u"Can't create Vertex/Index Buffer");
  clear();
}

void DrawBatch::del() {
  Bool held = vb.buffer || ib.buffer;
  for (IDirect3DVertexDeclaration9* d : decl) held |= d != nullptr;
  if (!held) return;  // also keeps the global's destructor off the display lock
  DisplayLocker locker;
  vb.del();
  ib.del();
  vtxData = nullptr;
  indData = nullptr;
  for (IDirect3DVertexDeclaration9*& d : decl) {
    if (d && D3DDevice) d->Release();
    d = nullptr;
  }
  kind = 0;
  vtxNum = indNum = 0;
  img = nullptr;
  tech = nullptr;
}

// ---------------------------------------------------------------- opening and closing

void DrawBatch::begin(Byte k, Byte prim) {
  kind = k;
  if (k < 1 || k > 14) return;
  const KindInfo& info = Kinds[k];
  D.depth(info.depth != 0);
  vb.vtxSize = info.stride;
  D.cull(info.cull == CULL_BATCH ? cullOn != 0 : info.cull == CULL_ON);
  // A technique set beforehand wins over the kind's default. With neither, tech stays null and a
  // flush discards the vertices without drawing.
  if (!tech && info.tech) tech = MainShader.*info.tech;
  // Indexes are 16 bit, so a batch is capped at 65535 vertices however small the stride.
  vb.vtxCount = Min(vtxBytes / info.stride, 65535);
  // flushPlain() draws vtxNum / vtxPerPrim - primSub primitives: 9 vertices make 9 / 3 - 0 = 3
  // listed triangles, and 10 make 10 / 1 - 2 = 8 strip triangles or 10 / 1 - 1 = 9 strip lines.
  switch (prim & 3) {
    case PRIM_TRIANGLES: primType = D3DPT_TRIANGLELIST, vtxPerPrim = 3, primSub = 0; break;
    case PRIM_LINES: primType = D3DPT_LINELIST, vtxPerPrim = 2, primSub = 0; break;
    case PRIM_TRIANGLE_STRIP: primType = D3DPT_TRIANGLESTRIP, vtxPerPrim = 1, primSub = 2; break;
    default: primType = D3DPT_LINESTRIP, vtxPerPrim = 1, primSub = 1; break;
  }
  SetVtxNrmMulAdd(false);
  if (D3DDevice) {
    D3DDevice->SetStreamSource(0, vb.buffer, 0, UInt(info.stride));
    D3DDevice->SetIndices(ib.buffer);
  }
  D.vtxDecl(decl[info.slot]);
}

void DrawBatch::end() {
  // clear() drops pending vertices and the technique, so the flush has to come first.
  flush();
  clear();
}

void DrawBatch::clear() {
  vb.unlock();
  ib.unlock();
  vtxData = nullptr;
  indData = nullptr;
  kind = 0;
  cullOn = 0;
  img = nullptr;
  tech = nullptr;
  vtxNum = indNum = 0;
  ForgetCurrentMaterials();
  ColSlot()->sampler = nullptr;
  SetVtxNrmMulAdd(true);
}

// ---------------------------------------------------------------- reserving

Bool DrawBatch::lockVtx() {
  // The lock is kept across reservations until a flush or clear(), so that successive primitives
  // share it.
  if (!vtxData) vtxData = vb.lock(BUF_LOCK_WRITE);
  return vtxData != nullptr;
}

Bool DrawBatch::lockInd() {
  if (!indData) indData = static_cast<UShort*>(ib.lock(BUF_LOCK_WRITE));
  return indData != nullptr;
}

// The count advances before anything is written, so the caller must fill all n vertices. The
// pointer is good until the next flush. A request larger than the whole buffer returns null even
// after flushing.
Byte* DrawBatch::addVtx(Int n) {
  if (n < 0) return nullptr;
  // Pending indexes go with their vertices: drawing those as a plain list would garble them.
  if (vtxNum + n > vb.vtxCount) flush();
  if (vtxNum + n > vb.vtxCount) return nullptr;
  if (!lockVtx()) return nullptr;
  Byte* at = vtxData + vtxNum * vb.vtxSize;
  vtxNum += n;
  return at;
}

UShort* DrawBatch::addInd(Int n) {
  // A full buffer is refused and not flushed here, because a flush would draw and forget the
  // vertices that the new indexes refer to.
  if (n < 0 || indNum + n > ib.indCount) return nullptr;
  if (!lockInd()) return nullptr;
  UShort* at = indData + indNum;
  indNum += n;
  return at;
}

Int DrawBatch::addVtxInd(Int nv, Byte*& vtx, Int ni, UShort*& ind) {
  if (nv < 0 || ni < 0) return -1;
  // Both limits are tested before either count moves, so vertices and their indexes land in the
  // same batch.
  if (vtxNum + nv > vb.vtxCount || indNum + ni > ib.indCount) flush();
  if (vtxNum + nv > vb.vtxCount || indNum + ni > ib.indCount) return -1;
  if (!lockVtx() || !lockInd()) return -1;
  vtx = vtxData + vtxNum * vb.vtxSize;
  ind = indData + indNum;
  // Indexes count from the start of the batch, so callers add this number to their local ones.
  Int first = vtxNum;
  vtxNum += nv;
  indNum += ni;
  return first;
}

// ---------------------------------------------------------------- drawing

void DrawBatch::flushPlain() {
  if (!vtxNum) return;
  vb.unlock();
  vtxData = nullptr;
  Int prims = vtxNum / vtxPerPrim - primSub;
  if (prims > 0 && tech && D3DDevice) {
    tech->begin();
    D3DDevice->DrawPrimitive(D3DPRIMITIVETYPE(primType), 0, UInt(prims));
    RestoreSamplerStates();
  }
  // Reset even when nothing was drawn: with too few vertices for a primitive, or no technique, the
  // pending ones are dropped.
  vtxNum = 0;
}

void DrawBatch::flushIndexed() {
  if (!vtxNum || !indNum) return;
  vb.unlock();
  ib.unlock();
  vtxData = nullptr;
  indData = nullptr;
  // Indexes, not vertices, set the count here: two glyphs bring 12 indexes, so 12 / 3 = 4
  // triangles over 8 vertices.
  Int prims = indNum / vtxPerPrim;
  if (prims > 0 && tech && D3DDevice) {
    tech->begin();
    D3DDevice->DrawIndexedPrimitive(D3DPRIMITIVETYPE(primType), 0, 0, UInt(vtxNum), 0, UInt(prims));
    RestoreSamplerStates();
  }
  vtxNum = indNum = 0;
}

void DrawBatch::flush() {
  if (!vtxPerPrim) {  // no kind set: nothing can be drawn
    vb.unlock();
    ib.unlock();
    vtxData = nullptr;
    indData = nullptr;
    vtxNum = indNum = 0;
    return;
  }
  if (indNum)
    flushIndexed();
  else
    flushPlain();
}

// ---------------------------------------------------------------- settings

void DrawBatch::color(Color c) {
  // The colour is a shader parameter and not part of the batch, so pending vertices would
  // otherwise be drawn with the new one.
  flush();
  if (MainShader.Color[0]) MainShader.Color[0]->set(c);
}

void DrawBatch::colorAdd(Color c) {
  if (MainShader.Color[1]) MainShader.Color[1]->set(c);
}

void DrawBatch::image(const Image* image) {
  if (image == img) return;
  // Pending vertices were added for the old image and have to be drawn before both slots change.
  // The test above lets a run that keeps one image stay in one batch.
  flush();
  img = image;
  ColSlot()->image = image;
  ColMSSlot()->image = image;
}

void DrawBatch::texWrap() { ColSlot()->sampler = &ShaderSamplers[2]; }
void DrawBatch::texWrapX() { ColSlot()->sampler = &ShaderSamplers[4]; }

// ---------------------------------------------------------------- primitives

void DrawBatch::line(const Vec2& a, const Vec2& b) {
  ensure(VTX2D_FLAT, PRIM_LINES);
  if (Byte* v = addVtx(2)) {
    WriteVec2(v, a);
    WriteVec2(v + 8, b);
  }
}

void DrawBatch::line(const Vec& a, const Vec& b) {
  ensure(VTX3D_FLAT, PRIM_LINES);
  if (Byte* v = addVtx(2)) {
    WriteVec(v, a);
    WriteVec(v + 12, b);
  }
}

void DrawBatch::tri(const Vec2& a, const Vec2& b, const Vec2& c) {
  ensure(VTX2D_FLAT, PRIM_TRIANGLES);
  if (Byte* v = addVtx(3)) {
    WriteVec2(v, a);
    WriteVec2(v + 8, b);
    WriteVec2(v + 16, c);
  }
}

void DrawBatch::tri(const Vec& a, const Vec& b, const Vec& c) {
  ensure(VTX3D_FLAT, PRIM_TRIANGLES);
  if (Byte* v = addVtx(3)) {
    WriteVec(v, a);
    WriteVec(v + 12, b);
    WriteVec(v + 24, c);
  }
}

void DrawBatch::tri(Color ca, Color cb, Color cc, const Vec2& a, const Vec2& b, const Vec2& c) {
  ensure(VTX2D_COL, PRIM_TRIANGLES);
  if (Byte* v = addVtx(3)) {
    const Vec2* p[3] = {&a, &b, &c};
    const Color* col[3] = {&ca, &cb, &cc};
    for (Int i = 0; i < 3; i++) {
      WriteVec2(v + i * 12, *p[i]);
      std::memcpy(v + i * 12 + 8, col[i], 4);
    }
  }
}

void DrawBatch::quad(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
  ensure(VTX2D_FLAT, PRIM_TRIANGLES);
  if (Byte* v = addVtx(6)) {
    // Two triangles, a b d and d b c, share the diagonal from b to d and have the same winding.
    const Vec2* p[6] = {&a, &b, &d, &d, &b, &c};
    for (Int i = 0; i < 6; i++) WriteVec2(v + i * 8, *p[i]);
  }
}

void DrawBatch::quad(const Vec& a, const Vec& b, const Vec& c, const Vec& d) {
  ensure(VTX3D_FLAT, PRIM_TRIANGLES);
  if (Byte* v = addVtx(6)) {
    const Vec* p[6] = {&a, &b, &d, &d, &b, &c};
    for (Int i = 0; i < 6; i++) WriteVec(v + i * 12, *p[i]);
  }
}

void DrawBatch::quad(const Quad& q) { quad(q.p[0], q.p[1], q.p[2], q.p[3]); }

void DrawBatch::glyphAt(Bool shaded, float x, float y, float w, float h, float tx0, float ty0, float tx1,
                        float ty1) {
  ensure(shaded ? VTX2D_FONT : VTX2D_TEX_COL, PRIM_TRIANGLES);
  Byte* v = nullptr;
  UShort* ind = nullptr;
  Int b = addVtxInd(4, v, 6, ind);
  if (b < 0) return;
  if (D.texPow2 && img && img->mode == IMAGE_MODE_TEXTURE) {
    // The texture is padded up to a power of two, so the coordinates shrink to the used part: an
    // image 100 pixels wide in a 128 texture has sx 0.78125, and a tx1 of 1 becomes 0.78125.
    const float sx = float(img->w) / float(NextPowerOf2(UInt(Max(img->w, 0))));
    const float sy = float(img->h) / float(NextPowerOf2(UInt(Max(img->h, 0))));
    tx0 *= sx, tx1 *= sx;
    ty0 *= sy, ty1 *= sy;
  }
  // (x, y) is the top left corner and y falls by h, giving the order top left, top right, bottom
  // right, bottom left.
  const float vtx[4][4] = {{x, y, tx0, ty0}, {x + w, y, tx1, ty0}, {x + w, y - h, tx1, ty1}, {x, y - h, tx0, ty1}};
  const Int stride = shaded ? 20 : 16;
  for (Int i = 0; i < 4; i++) {
    std::memcpy(v + i * stride, vtx[i], 16);
    if (shaded) {
      // The upper corners get 1.2 and the lower ones -0.8, so halfway down the interpolated value
      // is 0.2. It fills the PSIZE element of Decl4 at offset 16.
      const float shade = i < 2 ? 1.2f : -0.8f;
      std::memcpy(v + i * stride + 16, &shade, 4);
    }
  }
  const Int order[6] = {0, 1, 3, 3, 1, 2};
  // With b 8 the indexes are 8, 9, 11, 11, 9 and 10. The sum fits a UShort because begin() caps
  // the vertex count.
  for (Int i = 0; i < 6; i++) ind[i] = UShort(b + order[i]);
}

void DrawBatch::glyph(float x, float y, float w, float h, float tx0, float ty0, float tx1, float ty1) {
  glyphAt(false, x, y, w, h, tx0, ty0, tx1, ty1);
}

void DrawBatch::glyphShaded(float x, float y, float w, float h, float tx0, float ty0, float tx1, float ty1) {
  glyphAt(true, x, y, w, h, tx0, ty0, tx1, ty1);
}

}  // namespace OE
