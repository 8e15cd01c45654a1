/*
 * Forwards calls of the display to the image cache, the batcher, physics, the world and the mesh
 * caches, mostly as one-line functions, so that the caller needs none of their headers.
 */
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
    // The braces end this lock before the next cache is locked, so this function holds one cache
    // lock at a time. Each lock lasts for the whole walk over its cache.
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

}  // namespace OE
