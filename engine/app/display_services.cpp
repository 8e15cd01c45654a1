#include "engine/app/display_services.h"

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/physics.h"
#include "engine/render/renderer.h"

namespace OE {

void ImageCacheDel() { Images.del(); }

void DrawBatchCreate() { TheDrawBatch.create(); }
void DrawBatchDel() { TheDrawBatch.del(); }
void DrawViewUpdate() { D.setCoords(); }

void PhysicsPrecision(Int stepsPerSecond) { Physics.precision(stepsPerSecond); }
Bool PhysicsAutomatic() { return Physics.requestedSteps == 0; }

// Every cached mesh, from the last cache element to the first.
// Stand-in: OE::AreaMeshRes::setShader and OE::SfbdRes::setShader over the area-resource
// caches, and OE::Game::World::resetAreaRender, until the world is built.
void MeshShadersReselect() {
  CacheLocker lock(MeshCache);
  for (Int i = MeshCache.elms() - 1; i >= 0; i--) MeshCache[i].setShader();
}
void WorldResetAreaRender() {}

// Stand-in: OE::Renderer::create and OE::Renderer::del, OE::SetAngVel and
// OE::SetStaticMatrix, until the scene renderer is built. Of the renderer's resources only
// the render targets and the material defaults exist so far.
void RendererCreate() { LoadMaterialEnums(); }
void RendererDel() {
  ClearMeshCache();
  ClearMaterialCache();
  TheRenderer.rtDel();
}
void SetAngVel(const Vec&) {}
void SetStaticMatrix(const Matrix&) {}


}  // namespace OE
