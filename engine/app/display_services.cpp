#include "engine/app/display_services.h"

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/mesh/area_res.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/world.h"
#include "engine/mesh/physics.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/mesh/mesh_base.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace OE {

void ImageCacheDel() { Images.del(); }

void DrawBatchCreate() { TheDrawBatch.create(); }
void DrawBatchDel() { TheDrawBatch.del(); }
void DrawViewUpdate() { D.setCoords(); }

void PhysicsPrecision(Int stepsPerSecond) { Physics.precision(stepsPerSecond); }
Bool PhysicsAutomatic() { return Physics.requestedSteps == 0; }

// Every cached mesh, then every area resource of the two area caches, each from the last
// cache element to the first.
void MeshShadersReselect() {
  {
    CacheLocker lock(MeshCache);
    for (Int i = MeshCache.elms() - 1; i >= 0; i--) MeshCache[i].setShader();
  }
  {
    CacheLocker lock(AreaMeshResCache);
    for (Int i = AreaMeshResCache.elms() - 1; i >= 0; i--) AreaMeshResCache[i].setShader();
  }
  CacheLocker lock(SfbdResCache);
  for (Int i = SfbdResCache.elms() - 1; i >= 0; i--) SfbdResCache[i].setShader();
}
void WorldResetAreaRender() { Game::TheWorld.resetAreaRender(); }

// Stand-in: OE::Renderer::create and OE::Renderer::del, until the frame renderer is built.
// Of the renderer's resources only the render targets, the default techniques, the active
// camera and the material defaults exist so far.
void RendererCreate() {
  Renderer& r = TheRenderer;
  const Material* none[4] = {nullptr, nullptr, nullptr, nullptr};
  r.techEarlyZ = GetDefaultShader(MESH_MODE_EARLY_Z, none, MESH_VTX_POSITION, 0, 0);
  r.techShadow = GetDefaultShader(MESH_MODE_POSITION, none, MESH_VTX_POSITION, 0, 0);
  r.techShadowSkin = GetDefaultShader(MESH_MODE_POSITION, none, 0xC1, 0, 0);
  UpdateActiveCamera();
  LoadMaterialEnums();
}
void RendererDel() {
  ClearMeshCache();
  ClearMaterialCache();
  TheRenderer.techEarlyZ = TheRenderer.techShadow = TheRenderer.techShadowSkin = nullptr;
  TheRenderer.rtDel();
}


}  // namespace OE
