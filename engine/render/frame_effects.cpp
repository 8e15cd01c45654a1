#include "engine/render/frame_effects.h"

namespace OE {


// Stand-in: the engine world's visible areas (OE::Game::World::updateVisibleAreas and its
// spare list), until the world is built.
void WorldUpdateVisibleAreas() {}
void WorldRestoreVisibleAreas() {}

}  // namespace OE
