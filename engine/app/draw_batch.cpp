#include "engine/app/draw_batch.h"

#include "engine/app/display.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"

namespace OE {

DrawBatch TheDrawBatch;

void DrawBatch::image(const Image* image) {
  img = image;
  GetShaderImage("Col")->image = image;
  GetShaderImage("ColMS")->image = image;
}

void DrawBatch::begin(Byte k, Byte p) {
  kind = k;
  prim = p;
  vtxNum = 0;
}

Byte* DrawBatch::addVtx(Int n) {
  if (kind != 3 && kind != 4) return nullptr;
  if (n < 0 || (vtxNum + n) * 4 > Int(sizeof(vtx) / sizeof(vtx[0]))) return nullptr;
  Byte* at = reinterpret_cast<Byte*>(vtx + vtxNum * 4);
  vtxNum += n;
  return at;
}

void DrawBatch::end() {
  if (D3DDevice && tech && vtxNum >= 3 && (kind == 3 || kind == 4)) {
    DisplayLocker locker;
    if (!decl) {
      const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                            {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                            D3DDECL_END()};
      D3DDevice->CreateVertexDeclaration(elements, &decl);
    }
    D.depth(false);
    D.cull(false);
    D.vtxDecl(decl);
    Bool strip = prim & 2;
    UInt prims = strip ? UInt(vtxNum - 2) : UInt(vtxNum / 3);
    tech->begin();
    D3DDevice->DrawPrimitiveUP(strip ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST, prims, vtx, 16);
    RestoreSamplerStates();
  }
  clear();
}

void DrawBatch::clear() {
  kind = prim = 0;
  vtxNum = 0;
  img = nullptr;
  tech = nullptr;
}

void DrawBatch::del() {
  if (decl) {
    DisplayLocker locker;
    if (D3DDevice) decl->Release();
    decl = nullptr;
  }
}

}  // namespace OE
