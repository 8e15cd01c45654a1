#pragma once

// Small steps the park's creatures share: model heights, playing a clip with its loop flag,
// the game sounds, the mouse, and what the game screen tells them (the focused area, the task).

#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "game/park/world_object.h"

namespace SVGame::Gplay {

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
// The area the game screen shows close up, 5 when none.
OE::Int FocusedArea();
// The player's current task index.
OE::Int CurrentTaskIndex();
// The player holds the watering can.
OE::Bool PlayerCarriesWater();
// The game screen's tutorial.
Tutorial& ParkTutorial();

}  // namespace SVGame::Gplay
