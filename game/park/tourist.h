#pragma once

// One visitor of the park: its walk to the harbour queue, its wish and mood bubbles, its seat
// in the boat and its way out.

#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/frame/progress_bar.h"
#include "game/frame/sprite.h"
#include "game/park/path.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class Boat;
class World;

// Where a tourist stands at the gate.
constexpr float TOURIST_START_X = 100, TOURIST_START_Y = 0, TOURIST_START_Z = -345;

class Tourist {
 public:
  OE::Byte goAhead = 1;
  OE::Int index = 0;
  ObjAnim body;
  World* world = nullptr;
  OE::Byte frozen = 0;
  OE::Int state = 0;  // 0 at the gate .. 12 walking out
  OE::Int leaveStep = 3;
  OE::UInt queuePlace = 6;
  OE::Vec exitTarget{0, 0, 0};
  Boat* boat = nullptr;
  OE::Int seat = 0;
  OE::UInt pauseLimit = 0, pauseTimer = 0;
  OE::UInt queueTimer = 0;
  OE::Int wish = -1;
  OE::Int firstWish = -1;
  Sprite wishBubble, wishIcon;
  OE::Byte wishBubbleUp = 0;
  OE::UInt mood = 2;
  OE::Byte queueHold = 0;
  Sprite moodBubble, moodFace;
  Path path;
  ProgressBar queueBar;
  OE::Byte highlighted = 0;
  OE::Byte leaving = 0;
  OE::Byte paidTicket = 0;
  OE::Byte boughtSouvenir = 0;

  Tourist();
  virtual ~Tourist() = default;
  Tourist(const Tourist& other) : Tourist() { *this = other; }
  // Every field; the body through its own copy, the sprites through theirs.
  Tourist& operator=(const Tourist& other) = default;

  // The world and boat links dropped, the bubble images released.
  void release();
  // Back at the gate: seatless, happy, no wish, nothing pending, the mood bubble shown.
  void placeAtStart();
  // Stand-in: the mood bubble with its face comes with the tourists' bubbles.
  void setMoodBubble(OE::Byte hide);
  // Stand-in: the per-frame state handlers come with the tourists' own behaviour.
  void update();
};

}  // namespace SVGame::Gplay
