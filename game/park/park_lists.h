#pragma once

// The lists the description loader keeps beside the park world: one human model per tourist
// look, and the icon sprite lists of plants, animals, fruits, player actions and tourists.
// Defined with the game's other globals (game/frame/define_globals.h).

#include "engine/core/array.h"
#include "game/frame/sprite.h"
#include "game/park/world_object.h"

namespace SVGame {

extern OE::_Memc<ObjAnim> HumanModels;
extern OE::_Memc<Sprite> PlantIcons;
extern OE::_Memc<Sprite> AnimalIcons;
extern OE::_Memc<Sprite> GfxFruits;
extern OE::_Memc<Sprite> ActionIcons;
extern OE::_Memc<Sprite> TouristIcons;

}  // namespace SVGame
