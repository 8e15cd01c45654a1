#pragma once

// The park: the static scenery, the five areas, the tourists, the boat, the bar, the souvenir
// stall, the vet, the main harbour and the ducks and fish; it fixes the order in which they
// are updated and drawn.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/park/area.h"
#include "game/park/boat.h"
#include "game/park/facilities.h"
#include "game/park/path.h"
#include "game/park/tourist.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

constexpr OE::Int WORLD_TOURISTS = 6;
constexpr OE::Int WORLD_DUCKS = 4;
constexpr OE::Int WORLD_FISH = 10;
constexpr float QUEUE_ORIGIN_X = -4, QUEUE_ORIGIN_Y = 0, QUEUE_ORIGIN_Z = -348;
constexpr float HARBOUR_X = -30, HARBOUR_Y = 7.4f, HARBOUR_Z = -347, HARBOUR_YAW = 1.42f;
// Texture units per second the water flows by.
constexpr float WATER_FLOW = 0.01f;

class World {
 public:
  OE::_Memc<ObjStatic> scenery;
  OE::_Memc<Area> areas;
  OE::_Memc<Tourist> tourists;
  Boat boat;
  Bar bar;
  OE::Byte souvenirsBuilt = 0;
  ObjStatic souvenirs;
  Vet vet;
  ObjStatic ducks[WORLD_DUCKS];
  Path duckPaths[WORLD_DUCKS];
  float duckSpeeds[WORLD_DUCKS] = {};
  ObjStatic fish[WORLD_FISH];
  Path fishPaths[WORLD_FISH];
  float fishSpeeds[WORLD_FISH] = {};
  OE::Vec queueOrigin{0, 0, 0};
  ObjStatic harbour;

  World() { vet.world = this; }
  virtual ~World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // After the loader: six tourists with random looks at the gate, the boat on its route, the
  // duck and fish paths, the queue origin and the main harbour.
  void init();
  // Areas, tourists, boat, bar and vet back to their level-start state.
  void nextLevel();
  // Everything the loader filled released with the memory its lists held, so that a later
  // load starts empty and the game's delete leaves nothing behind.
  void clear();
  void update();
  void draw();
  void drawShadows();
  void drawIcons();

  // The ducks' and fish' closed rounds on the water with their speeds (and the fish' sizes and
  // depths), drawn anew from the shared generator.
  void buildDuckPaths();
  void buildFishPaths();
  // One step along the rounds, looping at the end; nothing at the lowest graphics profile.
  void updateDucks();
  void updateFish();
  // Culled; nothing at the lowest graphics profile.
  void drawDucks();
  void drawFish();
};

}  // namespace SVGame::Gplay
