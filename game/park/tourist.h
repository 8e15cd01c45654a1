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
  // Once per frame: bubbles, the pause, then the state handler and the animation.
  void update();
  // 1 + the queued tourists (walking to the queue or waiting in it) in front.
  void takeQueuePlace();
  // Moves up to its new queue place; only while walking to or waiting in the queue.
  void joinQueue();
  // A uniformly chosen active area, 5 when none is active.
  OE::Int pickRandomArea();
  // Boarded: walks to the seat it was given in the boat.
  void arrive(Boat* b, OE::Int s);
  // Brightens (flag set) or dims the four bubble sprites.
  void highlightBubbles(OE::Byte flag);
  // Called by the save reader once it has put the saved fields back.
  void restoreState(OE::Int saved);

  // The state handlers.
  void atGate();
  void walkToQueue();
  void walkToBoat();
  void walkToGate();
  void waitInQueue();
  void stepIntoBoat();
  void settleOnSeat();
  void sitInBoat();
  void lookAtAnimals();
  void leaveBoat();
  void walkToShop();
  void atShop();
  void walkOut();

  // Paths (tourist_paths.cpp).
  void buildPathToQueue(OE::Byte fromGate);
  void buildPathToBoat();
  void buildPathIntoBoat();
  void buildPathOntoSeat();
  void buildPathToMirrorSeat();
  void buildPathOffBoat();
  void buildPathToGate();
  void buildPathToShop();
  // Keeps a seated tourist on its seat as the boat moves.
  void followSeat();

  // Bubbles (tourist_paths.cpp).
  void setWishBubble(OE::Byte hide);
  void setMoodBubble(OE::Byte hide);
  void updateWishBubble();
  void updateMoodBubble();

 private:
  void walk(OE::Byte turn);
  void startWalking();
  void playOnce(OE::Int clip, float speed);
  OE::Bool otherInState(OE::Int a, OE::Int b = -1) const;
  void moveUpBehind();
  void placeWishBubble();
  void placeMoodBubble();
  OE::Vec bubbleAnchor() const;
};

}  // namespace SVGame::Gplay
