#include "engine/render/frame_effects.h"

namespace OE {


// Stand-in: the engine world's visible areas (OE::Game::World::updateVisibleAreas and its
// spare list), until the world is built.
void WorldUpdateVisibleAreas() {}
void WorldRestoreVisibleAreas() {}

// Stand-in: the water (OE::Water create, prepare, draw, the deferred images and the
// composite's material), never deferred and never drawn, until the water is built.
void WaterCreate() {}
void WaterDel() {}
void WaterPrepare() {}
void WaterDraw() {}
Bool WaterDeferred() { return false; }
Bool WaterDeferredDrawn() { return false; }
void WaterClearLightImage() {}
Bool WaterUnderSurface() { return false; }
void WaterApply(Image*) {}
void WaterClearApply() {}
Int WaterRefracts() { return 0; }
ShaderTech* WaterTech(const char*) { return nullptr; }

// Stand-in: ambient occlusion, edge softening and the under-water effect of the post-effect
// chain, which leave the frame as it is until they are built.
Bool AmbientOcclusion(Image*& ao) {
  ao = nullptr;
  return false;
}
Image* EdgeSoften(Image* t) { return t; }
Image* UnderWater(Image* t) { return t; }

}  // namespace OE
