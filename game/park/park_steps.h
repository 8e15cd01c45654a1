#pragma once

// Small steps the park's creatures share: model heights, playing a clip with its loop flag,
// the game sounds, the mouse, and what the game screen tells them (the focused area, the task).

#include "engine/core/types.h"
#include "engine/math/box.h"
#include "engine/math/scalar.h"
#include "engine/math/vec.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

class Boat;
class Tutorial;

// The height of the bounding box of the model's mesh; 0 without a mesh.
float ModelHeight(const ObjStatic* model);
float ModelHeight(const ObjAnim& model);
// Clip i played with its loop flag; speed 0 takes the clip's own speed.
void PlayClip(ObjAnim& body, OE::Int clip, float speed, OE::Bool loop);
// The clip's own speed; 0 without the clip.
float ClipSpeed(const ObjAnim& body, OE::Int clip);
// The clip that was playing has come to its end.
OE::Bool ClipEnded(const ObjAnim& body);
// Heading (rotation about y) that looks along the direction.
float Heading(const OE::Vec& direction);
// Game sound `slot` played once at full volume.
void PlayParkSound(OE::Int slot);
// The game screen's GPS panel: the stop pointer at a stop, and hidden.
void GpsPlaceEntry(OE::Int stop);
void GpsHideBoatIcon();
// The first mouse button was released in this frame.
OE::Bool MouseClicked();
// The engine's mouse position, screen units.
OE::Vec2 MousePosition();
// This frame's click was used by the player's hands (a fruit picked up or dropped, water
// fetched or poured on a plant): what lies under it takes it no further.
OE::Bool PlayerTookClick();

// The screen rectangle round a box's eight corners, each placed on the screen by `project`
// (corner, screen point); false when one cannot be.
template <class Project>
OE::Bool BoxScreenRect(const OE::Box& b, Project project, OE::Vec2& topLeft, OE::Vec2& bottomRight) {
  OE::Vec2 lo(0, 0), hi(0, 0);
  for (OE::Int c = 0; c < 8; c++) {
    const OE::Vec corner(c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y, c & 4 ? b.max.z : b.min.z);
    OE::Vec2 s;
    if (!project(corner, s)) return false;
    if (c == 0) lo = hi = s;
    lo.x = OE::Min(lo.x, s.x), lo.y = OE::Min(lo.y, s.y);
    hi.x = OE::Max(hi.x, s.x), hi.y = OE::Max(hi.y, s.y);
  }
  topLeft = OE::Vec2(lo.x, hi.y);
  bottomRight = OE::Vec2(hi.x, lo.y);
  return true;
}
// The screen rectangle of an object's mesh box placed by its matrix; false without a mesh or
// when a corner lies behind the camera.
OE::Bool ModelScreenRect(const ObjStatic& o, OE::Vec2& topLeft, OE::Vec2& bottomRight);
// The boat's click rectangle: its mesh box at the boat's position; false without a mesh or when
// a corner lies behind the camera (seen from an area the harbour is behind it, and its mirrored
// projection would take clicks meant for the area).
OE::Bool BoatScreenRect(const Boat& boat, OE::Vec2& topLeft, OE::Vec2& bottomRight);
// The area the game screen shows close up, 5 when none.
OE::Int FocusedArea();
// The player's current task index.
OE::Int CurrentTaskIndex();
// The player holds the watering can.
OE::Bool PlayerCarriesWater();
// The game screen's tutorial.
Tutorial& ParkTutorial();

}  // namespace SVGame::Gplay
