#include "game/park/tourist.h"

namespace SVGame::Gplay {

Tourist::Tourist() {
  queueBar.size = OE::Vec2(0.06f, 0.01f);
  queueBar.border = 0.001f;
}

void Tourist::release() {
  world = nullptr;
  boat = nullptr;
  for (Sprite* s : {&wishBubble, &wishIcon, &moodBubble, &moodFace}) s->image = nullptr;
}

void Tourist::placeAtStart() {
  boat = nullptr;
  seat = 0;
  goAhead = 1;
  frozen = 0;
  mood = 2;
  queueHold = 0;
  state = 0;
  leaveStep = 3;
  if (world) queuePlace = 6;
  wish = firstWish = -1;
  pauseLimit = pauseTimer = queueTimer = 0;
  highlighted = leaving = paidTicket = boughtSouvenir = wishBubbleUp = 0;
  body.setPosition(OE::Vec(TOURIST_START_X, TOURIST_START_Y, TOURIST_START_Z));
  setMoodBubble(0);
}

void Tourist::setMoodBubble(OE::Byte) {}

void Tourist::update() {}

}  // namespace SVGame::Gplay
