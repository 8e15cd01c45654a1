/*
 * Thin free functions between the park's creatures and the globals GameScreen, Sounds and
 * TheMouse, so callers need only forward declarations. Nothing is cached here: queries read the
 * current state at each call. Model helpers work on the object passed in and treat a missing mesh
 * as an ordinary case.
 */
#include "game/park/park_steps.h"

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/math/box.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "game/frame/state_game.h"
#include "game/frame/sound_mgr.h"

namespace SVGame::Gplay {

float ModelHeight(const ObjStatic* model) {
  if (!model || !model->mesh) return 0;
  return model->mesh->box.size().y;
}

// A null object is fine here, since the pointer overload turns it into 0.
float ModelHeight(const ObjAnim& model) { return ModelHeight(model.object); }

void PlayClip(ObjAnim& body, OE::Int clip, float speed, OE::Bool loop) {
  body.loop = loop ? 1 : 0;
  body.play(clip, speed);
}

float ClipSpeed(const ObjAnim& body, OE::Int clip) {
  // The range check comes before the indexing, so clip -1 yields 0.
  return clip >= 0 && clip < body.clips.count ? body.clips[clip].speed : 0;
}

OE::Bool ClipEnded(const ObjAnim& body) { return body.finished != 0; }

// x goes first, so +z gives 0 and +x a quarter turn.
float Heading(const OE::Vec& d) { return OE::Atan2(d.x, d.z); }

void PlayParkSound(OE::Int slot) {
  // Slots outside 0 to SOUNDS - 1 are silently ignored.
  if (slot < 0 || slot >= SoundMgr::SOUNDS) return;
  OE::Sound& s = Sounds.sounds[slot];
  s.volume(1.0f);
  s.play();
}

void GpsPlaceEntry(OE::Int stop) { GameScreen.hud.gps.placeEntry(stop); }

void GpsHideBoatIcon() { GameScreen.hud.gps.hideBoatIcon(); }

OE::Bool MouseClicked() { return (OE::TheMouse.buttons[0] & OE::KEY_RELEASED) != 0; }

OE::Vec2 MousePosition() { return OE::TheMouse.pos; }

OE::Bool PlayerTookClick() { return GameScreen.player.tookClick != 0; }

OE::Bool ModelScreenRect(const ObjStatic& o, OE::Vec2& topLeft, OE::Vec2& bottomRight) {
  if (!o.mesh) return false;
  // The matrix is applied to each corner before projection; on failure both outputs stay
  // unchanged.
  return BoxScreenRect(
      o.mesh->box, [&](const OE::Vec& corner, OE::Vec2& s) { return OE::PosToScreen(corner * o.matrix, s); }, topLeft,
      bottomRight);
}

OE::Int FocusedArea() { return GameScreen.focusedArea; }

OE::Int CurrentTaskIndex() { return GameScreen.player.currentTask; }

OE::Bool PlayerCarriesWater() { return GameScreen.player.carryingWater != 0; }

Tutorial& ParkTutorial() { return GameScreen.tutorial; }

}  // namespace SVGame::Gplay
