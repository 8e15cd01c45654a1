// A tourist's short walking paths around the harbour, the boat and the souvenir stall, its
// place on a moving boat's seat, and its wish and mood bubbles with the queue bar.

#include <initializer_list>

#include "engine/math/box.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "game/frame/state_game.h"
#include "game/park/boat.h"
#include "game/park/park_lists.h"
#include "game/park/park_steps.h"
#include "game/park/player.h"
#include "game/park/tourist.h"
#include "game/park/world.h"

namespace SVGame::Gplay {

namespace {

// Where the path builders put their points before the path takes them.
OE::_Memc<OE::Vec> Scratch;

// The first two are the opacities, out of 255, at which shown wish and mood sprites settle. The
// fade and the scaling both take 500, so a bubble reaches full size just as it reaches its full
// opacity.
constexpr float WISH_ALPHA = 180, MOOD_ALPHA = 150, BUBBLE_FADE = 500, BUBBLE_SCALE_MS = 500;
constexpr float WISH_BUBBLE_SCALE = 0.8f, WISH_ICON_SCALE = 0.4f;
constexpr float MOOD_BUBBLE_SCALE = 0.56f, MOOD_FACE_SCALE = 0.28f;
constexpr float HIGHLIGHT_FADE = 800, HIGHLIGHT_ALPHA = 255;
// The queue bar's colour (its alpha follows the wish bubble).
constexpr OE::Byte QUEUE_BAR_R = 142, QUEUE_BAR_G = 171, QUEUE_BAR_B = 57;
// The bubble sprite of the tourist icons (entries 0..2 are the mood faces).
constexpr OE::Int BUBBLE_ICON = 3;

// Fills the one shared list, so each Start needs its Take before another path is begun. Points
// read from the tourist's old path are copied in here, before Take rebuilds that path.
void Start(std::initializer_list<OE::Vec> points) {
  Scratch.clear();
  for (const OE::Vec& p : points) Scratch.add(p);
}

// The path takes the points; the scratch list gives its memory back.
void Take(Path& path) {
  path.rebuild(Scratch, 1);
  Scratch.del();
}

// Point i of the path, or the fallback when the path has no such point.
OE::Vec PointOr(const Path& path, OE::Int i, const OE::Vec& fallback) {
  return i >= 0 && i < path.points.count ? path.points[i] : fallback;
}

// Without a mesh the width is 0, which puts buildPathToBoat's target level with the boat's centre
// in x.
float ModelWidth(const ObjAnim& model) {
  const OE::Mesh* m = model.mesh();
  return m ? m->box.size().x : 0;
}

// An index outside the list clears only the image and leaves the sprite's other fields. The wish
// bubble's placing and updating test that image and do nothing without it.
void Assign(Sprite& to, const OE::_Memc<Sprite>& list, OE::Int i) {
  if (i >= 0 && i < list.count) {
    to = list[i];
  } else {
    to.image = nullptr;
  }
}

void ShowSprite(Sprite& s, float alpha, float scale) {
  s.fadeIn(BUBBLE_FADE, 0, alpha);
  s.scaleEaseOut(0, scale, BUBBLE_SCALE_MS);
}

void HideSprite(Sprite& s, float alpha, float scale) {
  s.fadeOut(BUBBLE_FADE, alpha, 0);
  s.scaleEaseIn(scale, 0, BUBBLE_SCALE_MS);
}

}  // namespace

// ---- paths

void Tourist::buildPathToQueue(OE::Byte fromGate) {
  // Places run along +x from the queue's origin, 8 apart and rising 0.2 each: place 1 stands at x
  // + 8, place 6 at x + 48 and y + 1.2.
  const OE::Vec o = world ? world->queueOrigin : OE::Vec(0, 0, 0);
  const float k = float(queuePlace);
  const OE::Vec q(o.x + 8 * k, o.y + 0.2f * k, o.z);
  if (fromGate) {
    const OE::Vec gate(70, 0.2f, q.z + 5);
    Start({gate, gate, q, q});
  } else {
    const OE::Vec own = body.position;
    Start({own, own, q, q});
  }
  Take(path);
}

void Tourist::buildPathToBoat() {
  const OE::Vec own = body.position;
  // The tourist's own boat comes first, then the world's. With neither, the target is worked out
  // from the origin, level 1 and no width.
  Boat* b = boat ? boat : world ? &world->boat : nullptr;
  OE::Vec at(0, 0, 0);
  OE::Int level = 1;
  float width = 0;
  if (b) {
    at = b->body.position;
    level = b->level;
    width = ModelWidth(b->body);
  }
  // The point beside the boat, 0.8 model widths towards +x, at the walker's height and at the z of
  // its seat. A boat 10 wide at x 20 gives x 28.
  const OE::Vec boatPoint(at.x + 0.8f * width, own.y, at.z + BoatSeatOffset(level, seat).z);
  // Read from the path just walked, before Take replaces it. After a queue path point 2 is the
  // queue place itself; a path with fewer than three points gives the tourist's own position.
  const OE::Vec guide = PointOr(path, 2, own);
  // The front tourist walks straight to the boat. The others first step 2.5 aside in z within 5
  // units, less than the 8 between places, so they pass beside those in front and turn in 3 units
  // before the boat point.
  if (queuePlace == 1)
    Start({guide, own, boatPoint, boatPoint});
  else
    Start({guide, own, OE::Vec(own.x - 5, own.y, own.z + 2.5f), OE::Vec(boatPoint.x + 3, own.y, own.z + 2.5f),
           boatPoint, boatPoint});
  Take(path);
}

namespace {

// The seat's point: boat position + seat offset, not turned.
OE::Vec SeatPoint(const Boat* b, OE::Int seat) {
  // With no boat at all the bare level 1 offset is used, as if the boat lay at the origin.
  if (!b) return BoatSeatOffset(1, seat);
  return b->body.position + BoatSeatOffset(b->level, seat);
}

}  // namespace

void Tourist::buildPathIntoBoat() {
  const OE::Vec own = body.position;
  const OE::Vec s = SeatPoint(boat ? boat : world ? &world->boat : nullptr, seat);
  // After the four-point path to the boat, point 3 is its end; after the six-point one it is the
  // turn 3 units before the end.
  Start({PointOr(path, 3, own), own, s, s});
  Take(path);
}

void Tourist::buildPathOntoSeat() {
  const OE::Vec own = body.position;
  // The same -1 in z that followSeat adds, so on an unturned boat the walk ends exactly where
  // followSeat then keeps the tourist.
  const OE::Vec s = SeatPoint(boat ? boat : world ? &world->boat : nullptr, seat) + OE::Vec(0, 0, -1);
  Start({own, own, s, s});
  Take(path);
}

void Tourist::buildPathToMirrorSeat() {
  const OE::Vec own = body.position;
  const Boat* b = boat ? boat : world ? &world->boat : nullptr;
  const OE::Vec at = b ? b->body.position : OE::Vec(0, 0, 0);
  const OE::Vec off = BoatSeatOffset(b ? b->level : 1, seat);
  // Negating x and z but not y is a half turn about the vertical axis: an offset of (2, 1, 3)
  // becomes (-2, 1, -3).
  const OE::Vec m(at.x - off.x, at.y + off.y, at.z - off.z);
  Start({own, own, m, m});
  Take(path);
}

void Tourist::buildPathOffBoat() {
  const OE::Vec own = body.position;
  const OE::Vec landing = world ? world->harbour.position : OE::Vec(0, 0, 0);
  const OE::Vec to(landing.x + 8, 1, own.z);
  Start({own, own, to, to});
  Take(path);
}

void Tourist::buildPathToGate() {
  const OE::Vec own = body.position;
  // Shares its x of 70 with the gate point of buildPathToQueue. The 2 units in z are covered
  // within the first 5 in x; the rest runs straight along x.
  const OE::Vec gate(70, own.y, own.z - 2);
  Start({own, own, OE::Vec(own.x + 5, own.y, own.z - 2), gate, gate});
  Take(path);
}

void Tourist::buildPathToShop() {
  const OE::Vec own = body.position;
  const OE::Vec shop = world ? world->souvenirs.position : OE::Vec(0, 0, 0);
  // The walk keeps its own z until level with the stall, then turns to a point 4 lower in x and 4
  // higher in z.
  const OE::Vec door(shop.x - 4, own.y, own.z + 4);
  Start({own, own, OE::Vec(shop.x, own.y, own.z), door, door});
  Take(path);
}

void Tourist::followSeat() {
  const Boat* b = boat ? boat : world ? &world->boat : nullptr;
  if (!b) return;
  const OE::Vec r = b->body.rotation;
  const OE::Vec offset = BoatSeatOffset(b->level, seat) + OE::Vec(0, 0, -1);
  // Only the boat's turn about y moves the seat point; its tilt reaches the tourist through the
  // rotation set below. The offset is turned about the boat's origin first and moved to the boat's
  // position afterwards.
  const OE::Vec turned = offset * ObjectMatrix(OE::Vec(0, 0, 0), OE::Vec(0, r.y, 0), OE::Vec(1, 1, 1));
  body.setPosition(b->body.position + turned);
  body.setRotation(r);  // facing the bow, as the visitor's model faces +z like the boat's
}

// ---- bubbles

void Tourist::setWishBubble(OE::Byte hide) {
  Assign(wishBubble, TouristIcons, BUBBLE_ICON);
  // The icon is looked up by the current wish on hiding too. Keep the wish until the fade out is
  // over: with a negative wish updateWishBubble returns before it updates the sprites.
  Assign(wishIcon, GameScreen.hud.graphics, wish);
  if (hide) {
    HideSprite(wishBubble, WISH_ALPHA, WISH_BUBBLE_SCALE);
    HideSprite(wishIcon, WISH_ALPHA, WISH_ICON_SCALE);
    wishBubbleUp = 0;
    return;
  }
  if (wish < 0 || wish >= 5) return;
  ShowSprite(wishBubble, WISH_ALPHA, WISH_BUBBLE_SCALE);
  ShowSprite(wishIcon, WISH_ALPHA, WISH_ICON_SCALE);
  // Only red, green and blue are set, as the alpha belongs to the fade started just above.
  for (Sprite* s : {&wishBubble, &wishIcon}) s->color.r = s->color.g = s->color.b = 255;
  wishBubbleUp = 1;
  placeWishBubble();
}

void Tourist::setMoodBubble(OE::Byte hide) {
  Assign(moodBubble, TouristIcons, BUBBLE_ICON);
  Assign(moodFace, TouristIcons, OE::Int(mood));
  if (hide) {
    HideSprite(moodBubble, MOOD_ALPHA, MOOD_BUBBLE_SCALE);
    HideSprite(moodFace, MOOD_ALPHA, MOOD_FACE_SCALE);
    return;
  }
  ShowSprite(moodBubble, MOOD_ALPHA, MOOD_BUBBLE_SCALE);
  ShowSprite(moodFace, MOOD_ALPHA, MOOD_FACE_SCALE);
  placeMoodBubble();
}

OE::Vec Tourist::bubbleAnchor() const {
  // Projects a point at the top of the model, 2 units towards +z, to the screen. Both bubbles hang
  // on it.
  const OE::Vec2 p = OE::PosToScreen(
      OE::Vec(body.position.x, body.position.y + ModelHeight(body), body.position.z + 2));
  return OE::Vec(p.x, p.y, 0);
}

void Tourist::placeWishBubble() {
  if (wish < 0 || wish > 5 || !wishBubble.image || !wishIcon.image) return;
  const OE::Vec a = bubbleAnchor();
  // Half a bubble height up, so that the bubble's lower edge rests on the anchor.
  const float y = a.y + 0.5f * wishBubble.screenHeight();
  for (Sprite* s : {&wishBubble, &wishIcon}) {
    s->x = a.x;
    s->y = y;
  }
  const OE::Byte alpha = wishBubble.color.a;
  // 0.6 heights below the bubble's centre is 0.1 below its lower edge, so the bar sits just under
  // it and takes its alpha to fade along with it.
  queueBar.center = OE::Vec2(wishBubble.x, wishBubble.y - 0.6f * wishBubble.screenHeight());
  queueBar.size.x = 0.9f * wishBubble.screenWidth();
  queueBar.borderColor = queueBar.fillColor = OE::Color(QUEUE_BAR_R, QUEUE_BAR_G, QUEUE_BAR_B, alpha);
  // A negative limit becomes 0 before the unsigned cast, which would otherwise make it huge. The
  // timer is capped too: 25000 against a limit of 20000 shows a full bar.
  const OE::UInt limit = Level.TouristQueueTime > 0 ? OE::UInt(Level.TouristQueueTime) : 0;
  queueBar.max = float(limit);
  queueBar.value = float(queueTimer < limit ? queueTimer : limit);
}

void Tourist::placeMoodBubble() {
  const OE::Vec a = bubbleAnchor();
  float x = a.x, y = a.y;
  // With a wish showing, the mood bubble moves 0.8 of its width to the right to leave the wish its
  // place above the head.
  if (wishBubbleUp) {
    x += 0.8f * moodBubble.screenWidth();
    y += 0.7f * moodBubble.screenHeight();
  } else {
    y += 0.5f * moodBubble.screenHeight();
  }
  for (Sprite* s : {&moodBubble, &moodFace}) {
    s->x = x;
    s->y = y;
  }
}

void Tourist::updateWishBubble() {
  if (wish < 0 || wish > 5 || !wishBubble.image || !wishIcon.image) return;
  wishBubble.update();
  wishIcon.update();
  placeWishBubble();
}

void Tourist::updateMoodBubble() {
  moodBubble.update();
  moodFace.update();
  placeMoodBubble();
}

void Tourist::highlightBubbles(OE::Byte flag) {
  // The stored flag lets a fade start only when the state changes, so repeated calls with the same
  // value don't restart it.
  if (flag && !highlighted) {
    for (Sprite* s : {&wishBubble, &wishIcon, &moodBubble, &moodFace}) s->fadeIn(HIGHLIGHT_FADE, -1, HIGHLIGHT_ALPHA);
    highlighted = 1;
  } else if (!flag && highlighted) {
    for (Sprite* s : {&wishBubble, &wishIcon, &moodBubble, &moodFace}) s->fadeOut(HIGHLIGHT_FADE, -1, WISH_ALPHA);
    highlighted = 0;
  }
}

}  // namespace SVGame::Gplay
