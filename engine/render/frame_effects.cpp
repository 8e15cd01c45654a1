/*
 * Forwards the frame renderer's visible-area calls to the global Game::TheWorld object.
 */
#include "engine/render/frame_effects.h"

#include "engine/mesh/world.h"

namespace OE {

void WorldUpdateVisibleAreas() { Game::TheWorld.updateVisibleAreas(); }
void WorldSwapVisibleAreas() { Game::TheWorld.swapVisibleLists(); }

}  // namespace OE
