/*
 * Moves one park visitor through a numbered state machine, one handler per frame. The usual round
 * is gate (0), walk to the queue (1), wait (4), walk to the boat (2), step in and settle (5, 6),
 * ride (7), look (8), leave (9), perhaps the shop (10, 11) and walk out (12), after which the same
 * object starts again. Waiting too long leads back to the gate through 3. The player starts
 * boarding with arrive and later collects the paidTicket and boughtSouvenir flags. Tourists affect
 * one another through their queue places, the boat's seat flags and otherInState.
 */
#include "game/park/tourist.h"

#include "engine/math/random.h"
#include "engine/math/scalar.h"
#include "game/frame/frame_time.h"
#include "game/park/boat.h"
#include "game/park/park_steps.h"
#include "game/park/player.h"
#include "game/park/world.h"

namespace SVGame::Gplay {

namespace {

constexpr float WALK_SPEED = 10;  // world units per second
constexpr float WALK_CLIP_SPEED = 1.5f;
// These are indices into the body's clip list, so they must match the order of the clips in the
// model.
constexpr OE::Int CLIP_WALK = 0, CLIP_STAND = 1, CLIP_STEP_IN = 2, CLIP_SETTLE = 3, CLIP_RISE_SIDE = 4,
                  CLIP_RISE_MIDDLE = 5, CLIP_SEATED = 6, CLIP_LOOK = 7;
// The order in which the seats empty at the harbour.
constexpr OE::Int LEAVE_ORDER[BOAT_SEATS] = {1, 0, 3, 2};

}  // namespace

Tourist::Tourist() {
  queueBar.visible = 1;  // drawn with the wish bubble's alpha
  queueBar.size = OE::Vec2(0.06f, 0.01f);
  queueBar.border = 0.001f;
}

void Tourist::release() {
  world = nullptr;
  boat = nullptr;
  for (Sprite* s : {&wishBubble, &wishIcon, &moodBubble, &moodFace}) s->image = nullptr;
}

// Also ends a visit: walkOut calls it, so everything a new round relies on has to be put back
// here.
void Tourist::placeAtStart() {
  boat = nullptr;
  seat = 0;
  goAhead = 1;
  frozen = 0;
  mood = 2;
  queueHold = 0;
  state = 0;
  leaveStep = 3;
  // A place behind the whole queue, so that takeQueuePlace counts everybody standing there as
  // ahead.
  if (world) queuePlace = 6;
  wish = firstWish = -1;
  pauseLimit = pauseTimer = queueTimer = 0;
  highlighted = leaving = paidTicket = boughtSouvenir = wishBubbleUp = 0;
  body.setPosition(OE::Vec(TOURIST_START_X, TOURIST_START_Y, TOURIST_START_Z));
  setMoodBubble(0);
}

// ---- helpers

void Tourist::startWalking() { PlayClip(body, CLIP_WALK, WALK_CLIP_SPEED, true); }

// A clip that cannot play (no model, or the look lacks it) counts as ended at once, so that a
// tourist without its model still goes through its states.
void Tourist::playOnce(OE::Int clip, float speed) {
  PlayClip(body, clip, speed, false);
  if (!body.skeleton || clip >= body.clips.count) body.finished = 1;
}

// With turn 0 the body keeps its rotation, as when it slides onto the seat.
void Tourist::walk(OE::Byte turn) {
  OE::Vec rot;
  body.setPosition(path.advance(WALK_SPEED, &rot));
  if (turn) body.setRotation(rot);
}

// The tourist itself is left out, so handlers can ask about the others without regard to their own
// state.
OE::Bool Tourist::otherInState(OE::Int a, OE::Int b) const {
  if (!world) return false;
  for (OE::Int i = 0; i < world->tourists.count; i++) {
    const Tourist& t = world->tourists[i];
    if (&t != this && (t.state == a || t.state == b)) return true;
  }
  return false;
}

// Closes the gap a tourist leaves. The caller must already have left states 1 and 4, so that it is
// not counted, and must still hold its old place, which decides who stands behind. If place 2
// leaves a queue of 1 to 4, then 3 becomes 2 and 4 becomes 3, whatever the list order.
void Tourist::moveUpBehind() {
  if (!world) return;
  for (OE::Int i = 0; i < world->tourists.count; i++) {
    Tourist& t = world->tourists[i];
    if (&t != this && t.queuePlace > queuePlace) t.joinQueue();
  }
}

// ---- queue

void Tourist::takeQueuePlace() {
  OE::UInt place = 1;
  if (world)
    for (OE::Int i = 0; i < world->tourists.count; i++) {
      const Tourist& t = world->tourists[i];
      if (&t != this && (t.state == 1 || t.state == 4) && t.queuePlace < queuePlace) place++;
    }
  // Stored after the loop, which compares against the old place.
  queuePlace = place;
}

void Tourist::joinQueue() {
  // Tourists who are not queueing also get this call and must stay as they are. queueTimer is not
  // reset, so moving up does not renew anyone's patience.
  if (state != 1 && state != 4) return;
  takeQueuePlace();
  buildPathToQueue(0);
  state = 1;
  startWalking();
}

// Packs the active areas together before drawing: with 0, 2 and 4 open, one of three entries is
// picked. The result 5 means no area.
OE::Int Tourist::pickRandomArea() {
  if (!world) return 5;
  OE::Int active[5];
  OE::Int n = 0;
  for (OE::Int i = 0; i < world->areas.count && i < 5; i++)
    if (world->areas[i].active) active[n++] = i;
  if (n == 0) return 5;
  return active[OE::SharedRandom(OE::UInt(n))];
}

void Tourist::arrive(Boat* b, OE::Int s) {
  setWishBubble(1);
  setMoodBubble(0);
  boat = b;
  seat = s;
  state = 2;
  goAhead = 1;
  // Must stand between the change of state and the clearing of queuePlace, for the reasons given
  // at moveUpBehind.
  moveUpBehind();
  buildPathToBoat();
  queuePlace = 0;
  startWalking();
}

// ---- frame

void Tourist::update() {
  if (state >= 1 && state <= 11) {
    updateWishBubble();
    updateMoodBubble();
  }
  // A pause holds the state and the animation while the bubbles above go on. With a limit of 1000
  // and frames of 16 ms, 63 frames are held back and the 64th runs.
  if (pauseTimer < pauseLimit) {
    pauseTimer += FrameMs;
    return;
  }
  pauseLimit = pauseTimer = 0;
  if (frozen) return;
  switch (state) {
    case 0: atGate(); break;
    case 1: walkToQueue(); break;
    case 2: walkToBoat(); break;
    case 3: walkToGate(); break;
    case 4: waitInQueue(); break;
    case 5: stepIntoBoat(); break;
    case 6: settleOnSeat(); break;
    case 7: sitInBoat(); break;
    case 8: lookAtAnimals(); break;
    case 9: leaveBoat(); break;
    case 10: walkToShop(); break;
    case 11: atShop(); break;
    case 12: walkOut(); break;
    default: break;
  }
  body.update();
}

void Tourist::atGate() {
  // Lets one tourist at a time walk up to the queue; the others ask again after the pause.
  if (otherInState(1)) {
    pauseLimit = OE::UInt(Level.TouristNextTime);
    pauseTimer = 0;
    return;
  }
  takeQueuePlace();
  buildPathToQueue(1);
  state = 1;
  mood = 2;
  startWalking();
  // wish changes to 5 once the animals have been seen, while firstWish keeps the area for working
  // out the ticket.
  wish = firstWish = pickRandomArea();
}

void Tourist::walkToQueue() {
  walk(1);
  if (!path.atEnd) return;
  state = 4;
  setMoodBubble(0);
  setWishBubble(0);
  PlayClip(body, CLIP_STAND, 1, true);
}

void Tourist::walkToBoat() {
  walk(1);
  if (!path.atEnd) return;
  state = 5;
  playOnce(CLIP_STEP_IN, 1.2f);
  buildPathIntoBoat();
}

void Tourist::walkToGate() {
  walk(1);
  if (!path.atEnd) return;
  state = 0;
  // Someone who gave up waiting stays away for twice the usual pause.
  pauseLimit = 2 * OE::UInt(Level.TouristNextTime);
  pauseTimer = 0;
}

void Tourist::waitInQueue() {
  const OE::UInt limit = OE::UInt(Level.TouristQueueTime);
  if (!queueHold) queueTimer += FrameMs;
  // Patience fades in the last eighth: with a limit of 40000 the mood drops from 2 to 1 at 35000,
  // and the tourist goes at 40000. The mood test lets this happen once.
  if (queueTimer >= limit - (limit >> 3) && mood > 1) {
    mood--;
    setMoodBubble(0);
  }
  if (queueTimer < limit) return;
  setWishBubble(1);
  setMoodBubble(1);
  state = 3;
  moveUpBehind();
  buildPathToGate();
  queuePlace = 6;
  startWalking();
  // Counted as unhappy whatever the mood still says, because this tourist does not pass through
  // leaveBoat.
  MoodCount[0]++;
}

void Tourist::stepIntoBoat() {
  walk(1);
  // The clip and the path may end on different frames, so both are waited for.
  if (!ClipEnded(body) || !path.atEnd) return;
  state = 6;
  playOnce(CLIP_SETTLE, 1.2f);
  buildPathOntoSeat();
}

void Tourist::settleOnSeat() {
  walk(0);
  if (!ClipEnded(body) || !path.atEnd) return;
  state = 7;
  PlayClip(body, CLIP_SEATED, 1, true);
}

void Tourist::sitInBoat() {
  followSeat();
  if (!boat || !boat->docked) return;
  // A wish of 5 means the visit is over and the tourist gets off at the unloading stop; a wish of
  // 0 to 4 waits for the boat to stop at that area.
  if (boat->unloading && wish == 5) {
    state = 9;
    leaveStep = 0;
    buildPathToMirrorSeat();
  } else if (wish >= 0 && wish < 5 && boat->stop == wish) {
    state = 8;
    playOnce(CLIP_LOOK, 0.6f);
  }
}

// Runs in two parts. The first frame at the stop judges the visit and sets wish to 5; the
// following frames take the upper branch and wait for the clip to end.
void Tourist::lookAtAnimals() {
  if (wish == 5) {
    if (!ClipEnded(body)) return;
    state = 7;
    queueTimer = 0;
    if (boat && seat >= 0 && seat < BOAT_SEATS) boat->seatStop[seat] = -1;
    PlayClip(body, CLIP_SEATED, 1, true);
    // The last one still looking sends the boat on, so it does not leave while others are in state
    // 8.
    if (!otherInState(8) && boat) boat->depart();
    return;
  }
  if (boat && boat->stop == wish) {
    OE::Bool out = false;
    if (world && wish >= 0 && wish < world->areas.count)
      if (const AreaSector* s = world->areas[wish].animalSector())
        for (OE::Int i = 0; i < s->animals.count; i++)
          if (s->animals[i].state == 1 || s->animals[i].state == 2) out = true;
    // An animal in state 1 or 2 counts as seen: the mood rises by one, up to 2, and the ticket is
    // paid. Otherwise the mood falls, down to 0, and nothing is paid.
    if (out) {
      if (mood < 2) mood++;
      paidTicket = 1;
    } else {
      if (mood > 0) mood--;
      paidTicket = 0;
    }
    pauseTimer = 0;
    wish = 5;
    return;
  }
  state = 7;
}

void Tourist::leaveBoat() {
  if (!goAhead) return;
  if (leaveStep == 0) {
    if (!boat) return;
    OE::Int first = -1;
    // The first taken seat in this order may empty next. With seats 0 and 3 taken, 0 goes first;
    // seat 3 has to wait until the flag of 0 is cleared on the landing below.
    for (OE::Int s : LEAVE_ORDER)
      if (boat->seatTaken[s]) {
        first = s;
        break;
      }
    if (first != seat) return;
    if (seat == 1 || seat == 3)
      playOnce(CLIP_RISE_SIDE, 1.6f);
    else
      playOnce(CLIP_RISE_MIDDLE, 2.2f);
    leaveStep = 2;
    buildPathOffBoat();
    return;
  }
  if (leaveStep == 2) {
    OE::Vec rot;
    body.setPosition(path.advance(WALK_SPEED, &rot));
    body.setRotation(OE::Vec(-rot.x, -rot.y, -rot.z));
    if (!path.atEnd || !ClipEnded(body)) return;
    leaveStep = 3;
  }
  // Step 3: on the landing.
  const OE::Vec landing = world ? world->harbour.position : OE::Vec(0, 0, 0);
  body.setPosition(OE::Vec(landing.x + 8, 1, body.position.z));
  // Draws of 6 to 9 out of 0 to 9 send a happy tourist to the shop, so 4 in 10, and not while
  // another is on the way there or inside.
  if (mood == 2 && world && world->souvenirsBuilt && OE::SharedRandom(10u) > 5 && !otherInState(10, 11)) {
    state = 10;
    buildPathToShop();
  } else {
    exitTarget = body.position + OE::Vec(-120, 0, -5);
    exitTarget.y = 1;
    state = 12;
    leaving = 1;
  }
  if (mood <= 2) MoodCount[mood]++;
  if (boat && seat >= 0 && seat < BOAT_SEATS) {
    boat->seatTaken[seat] = 0;
    boat->seatStop[seat] = -1;
  }
}

void Tourist::walkToShop() {
  // leaveBoat switches the state without starting the walking clip, so it is started here on the
  // first frame.
  if (body.current != CLIP_WALK) startWalking();
  walk(1);
  if (!path.atEnd) return;
  playOnce(CLIP_STAND, 1);
  state = 11;
}

void Tourist::atShop() {
  if (!ClipEnded(body)) return;
  exitTarget = body.position + OE::Vec(-120, 0, -20);
  exitTarget.y = 1;
  state = 12;
  leaving = 1;
  startWalking();
  boughtSouvenir = 1;
}

void Tourist::walkOut() {
  if (body.current != CLIP_WALK) startWalking();
  const float dx = exitTarget.x - body.position.x, dz = exitTarget.z - body.position.z;
  const float left = OE::Sqrt(dx * dx + dz * dz);
  const float step = WALK_SPEED * FrameDelta;
  OE::Vec at = body.position;
  // Covers the last stretch without overshooting, and keeps the division below away from a
  // distance of 0. At 10 units a second the 120 units from the landing take about 12 seconds.
  if (left <= step) {
    at.x = exitTarget.x;
    at.z = exitTarget.z;
  } else {
    at.x += dx / left * step;
    at.z += dz / left * step;
  }
  body.setPosition(at);
  // An angle of 0 faces along +z; heading towards -x gives about -pi/2.
  body.setRotation(OE::Vec(0, OE::Atan2(dx, dz), 0));
  const float ex = exitTarget.x - at.x, ez = exitTarget.z - at.z;
  if (ex * ex + ez * ez <= 0.1f * 0.1f) placeAtStart();
}

// ---- saved games

void Tourist::restoreState(OE::Int saved) {
  // Rebuilds paths, bubbles and clips for a saved state number; position, seat and queue place
  // must already be loaded. State 0 needs nothing and falls to the default.
  switch (saved) {
    case 1:
      takeQueuePlace();
      buildPathToQueue(1);
      state = 1;
      mood = 2;
      startWalking();
      break;
    case 2:
    case 5:
    case 6:
    case 7:
    // Every stage from boarding to getting off resumes as seated. A tourist who was leaving gets
    // back to state 9 through sitInBoat once the boat is docked and unloading.
    case 9:
      setWishBubble(1);
      setMoodBubble(1);
      buildPathOntoSeat();
      followSeat();
      state = 7;
      PlayClip(body, CLIP_SEATED, 1, true);
      break;
    case 3:
      state = 3;
      setWishBubble(1);
      setMoodBubble(1);
      buildPathToGate();
      startWalking();
      break;
    case 4: {
      buildPathToQueue(1);
      state = 4;
      setWishBubble(0);
      setMoodBubble(0);
      PlayClip(body, CLIP_STAND, 1, true);
      if (body.current == CLIP_STAND && CLIP_STAND < body.clips.count) {
        const AnimClip& c = body.clips[CLIP_STAND];
        // A random point in the clip keeps restored tourists from moving in step. A clip without
        // length gives an offset of 0.
        body.time = c.start + OE::SharedRandom(c.end > c.start ? c.end - c.start : 0.0f);
      }
      break;
    }
    case 8:
      setWishBubble(1);
      setMoodBubble(1);
      buildPathOntoSeat();
      state = 8;
      playOnce(CLIP_LOOK, 0.6f);
      break;
    case 10:
      setWishBubble(1);
      setMoodBubble(1);
      buildPathToShop();
      state = 10;
      startWalking();
      break;
    case 11:
      setWishBubble(1);
      setMoodBubble(1);
      state = 11;
      playOnce(CLIP_STAND, 1);
      if (body.current == CLIP_STAND && CLIP_STAND < body.clips.count) {
        const AnimClip& c = body.clips[CLIP_STAND];
        // Resumes halfway through the stop at the shop: a clip from 10 to 50 continues at 30.
        body.time = c.start + (c.end - c.start) / 2;
      }
      break;
    case 12:
      state = 12;
      startWalking();
      // Measured from the loaded position, so a restored tourist has the full 120 units ahead
      // again.
      exitTarget = body.position - OE::Vec(120, 0, 0);
      break;
    default: break;
  }
}

}  // namespace SVGame::Gplay
