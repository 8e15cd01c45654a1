#pragma once

// What the display calls of the subsystems built on it: fonts, the image cache, the batcher,
// meshes and physics, the renderer and the GUI. Each call is one function here, so that a
// subsystem that is not built yet is stood in for in one place (display_services.cpp) and its
// owner replaces the body, or the declaration, with the real one.

#include "engine/core/types.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

// Fonts (engine/graphics/font.cpp).
void CreateDefaultFont();
void DeleteFonts();

// The image cache's delete (display delete).
void ImageCacheDel();

// The batcher (create after the device exists, delete after the declaration cache is
// emptied) and the immediate drawing's view.
void DrawBatchCreate();
void DrawBatchDel();
void DrawViewUpdate();

// Meshes, world and physics.
void PhysicsPrecision(Int stepsPerSecond);
Bool PhysicsAutomatic();  // the stored physics step rate is 0
void MeshShadersReselect();  // the mesh and both area-resource caches, last element first
void WorldResetAreaRender();

}  // namespace OE
