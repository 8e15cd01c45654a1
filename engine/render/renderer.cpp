/*
 * Creates and frees the renderer's shared resources, chooses the render type and pass mode, and
 * decides which effects can run. A type change sets both the configured and the current type,
 * while each mode change rebuilds the cull table from the current type and the mirror flag. The
 * effect predicates combine display settings with that state, and several rest on
 * depthAvailable(), so their answers can change when the current type does.
 */
#include "engine/render/renderer.h"
#include "engine/render/water.h"

#include <cmath>

#include "engine/app/display.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/math/ball.h"
#include "engine/math/box.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/frame_effects.h"
#include "engine/render/lights.h"
#include "engine/render/view.h"

namespace OE {

constinit Renderer TheRenderer;

// ---------------------------------------------------------------- create and delete

void Renderer::create() {
  palette[0].get(u"gfx/fx/color palette.gfx");
  const Material* none[4] = {nullptr, nullptr, nullptr, nullptr};
  techEarlyZ = GetDefaultShader(MESH_MODE_EARLY_Z, none, MESH_VTX_POSITION, 0, 0);
  techShadow = GetDefaultShader(MESH_MODE_POSITION, none, MESH_VTX_POSITION, 0, 0);
  techShadowSkin = GetDefaultShader(MESH_MODE_POSITION, none, 0xC1, 0, 0);
  UpdateActiveCamera();
  InitLights();
  LoadMaterialEnums();
  FurInit();
  CreateVolumeMeshes();
  SkyReset();
  CloudsReset();
  WaterCreate();
}

// Deleted volume meshes are set to null because CreateVolumeMeshes deletes whatever the array
// holds before refilling it. The three default techniques are just dropped here, not deleted.
void Renderer::del() {
  SkyDel();
  SunListDel();
  CloudsDel();
  FurDel();
  WaterDel();
  for (MeshPart*& m : volumeMesh) {
    delete m;
    m = nullptr;
  }
  ClearParticlesCache();
  ClearMeshCache();
  ClearMaterialCache();
  ClearLights();
  palette[0].clear();
  palette[1].clear();
  celShade.clear();
  techEarlyZ = techShadow = techShadowSkin = nullptr;
  rtDel();
}

// Can be called again: old meshes are deleted first, and deleting a null entry does nothing.
// Rendering is switched off on all three once their geometry exists.
void CreateVolumeMeshes() {
  Renderer& r = TheRenderer;
  for (MeshPart*& m : r.volumeMesh) {
    delete m;
    m = new MeshPart;
  }
  const Box box(Vec(-1, -1, -1), Vec(1, 1, 1));
  r.volumeMesh[0]->base.createBox(box);
  r.volumeMesh[1]->base.createBox(box).reverse();
  r.volumeMesh[2]->base.createBoxBall(Ball(1, Vec(0, 0, 0)), 0, 12);
  for (MeshPart* m : r.volumeMesh) m->setRender(false);
}

// ---------------------------------------------------------------- type and mode

Bool Renderer::usesDeferred() const { return mainType == RT_DEFERRED || TheWater.reflectType == RT_DEFERRED; }
Bool Renderer::usesForward() const { return mainType == RT_FORWARD || TheWater.reflectType == RT_FORWARD; }

// The unsigned comparison catches negative values too: -1 becomes 4294967295, which exceeds 2 and
// selects the simple type. A refused deferred request returns before anything is stored, so the
// previous type stays in force.
void Renderer::type(Int t) {
  const Byte v = Byte(UInt(t) > UInt(RT_SIMPLE) ? UInt(RT_SIMPLE) : UInt(t));
  if (v == RT_DEFERRED) {
    if (D3D && D.renderTargets < 4) return;
    if (D3DDevice && !linearDepth().texture) return;
  }
  if (v == mainType) return;
  mainType = curType = v;
  // The water reflection counts as well: a forward main type with a deferred reflection still
  // turns multisampling off on shader models 1 to 4.
  if ((v == RT_DEFERRED || TheWater.reflectType == RT_DEFERRED) && D.shaderModel >= 1 && D.shaderModel <= 4)
    D.multiSample(0);
  D.setShaders(0);
}

void Renderer::cullTable() {
  cullMode[0] = D3DCULL_NONE;
  // Mirroring reverses the winding of triangles on screen, so the reflection pass has to cull the
  // opposite direction to keep the same faces.
  cullMode[1] = mirror ? D3DCULL_CW : D3DCULL_CCW;
  // The simple type's reversed entry names no cull mode: no culling.
  cullMode[2] = curType == RT_SIMPLE ? UInt(D3DCULL_NONE) : mirror ? D3DCULL_CCW : D3DCULL_CW;
}

void Renderer::setMode(Int mode) {
  pass = Byte(mode);
  paletteMode = mode == RENDER_PALETTE || mode == RENDER_PALETTE1;
  cullTable();
  D.cull(false);
  D.lodSetCurrent();
  MaterialClear();
}

// ---------------------------------------------------------------- predicates

Bool MultiSampled() { return D3DPresent.MultiSampleType != D3DMULTISAMPLE_NONE; }

// Deferred passes without a texture test because type() turns that type down when a live device
// has no linear-depth image. The other types need both the flag and the texture.
Bool Renderer::depthAvailable() const { return curType == RT_DEFERRED || (depthIsTexture && depthFloat.texture); }

Bool BloomNeeded() {
  // The tolerance absorbs rounding in the settings: an original factor of 1.0001 still counts as
  // 1, while 1.001 asks for bloom.
  return std::abs(D.bloomOriginal() - 1) > 0.0002f || std::abs(D.bloomScale()) > 0.0002f ||
         std::abs(D.bloomContrast() - 1) > 0.0002f;
}

Bool Renderer::hdrOn() const { return D.hdr() && allowHdr && lumChain.count >= 1; }

Bool Renderer::motionBlurOn() const { return D.motionMode() != 0 && CurView.perspective() && depthAvailable(); }

Bool Renderer::dofOn() const { return D.dofMode() != 0 && D.dofPower > 0.0002f && depthAvailable(); }

Bool DitherOn() { return D.dither && D.highPrecision && D.shaderModel >= 3; }

Bool VolumetricLightsOn() { return D.volLight() && D.shaderModel != 2; }

Bool Renderer::velocityNeeded() const {
  return D.motionMode() == 2 && CurView.perspective() && depthAvailable() && curType == RT_DEFERRED;
}

Bool Renderer::edgeSoftenOn() const {
  if (D.edgeSoftenMode == 0 || MultiSampled()) return false;
  // Mode 3 ignores strength and depth; the other active modes need both.
  if (D.edgeSoftenMode == 3) return D.shaderModel != 2;
  return D.edgeSoftenStrength > 0.0002f && depthAvailable();
}

Bool SuperOrMultiSampled() { return D.renderScale != 0 || MultiSampled(); }

// ---------------------------------------------------------------- helpers

void SetSamplersMaxMipLevel(UInt level) {
  if (!D3DDevice) return;
  for (DWORD i = 0; i < 16; i++) D3DDevice->SetSamplerState(i, D3DSAMP_MAXMIPLEVEL, level);
}

RectI operator>>(const RectI& r, Int n) {
  // Keeps the shift count in 0 to 31, as a shift by 32 or more is undefined for a 32-bit integer.
  // A count of 33 therefore shifts by 1.
  n &= 31;
  return RectI(r.min.x >> n, r.min.y >> n, r.max.x >> n, r.max.y >> n);
}

}  // namespace OE
