#pragma once

// The pause pop-up over the dimmed park: it slides in, offers resume, leave without saving and
// save and leave, and fades out again on resume (or Escape).

#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "engine/math/vec.h"
#include "game/frame/sprite.h"

namespace SVGame {

// What update reports.
enum : OE::Int {
  POPUP_SAVE_AND_LEAVE = 0,
  POPUP_RESUME = 1,
  POPUP_LEAVE = 2,
  POPUP_NOTHING = 3,
};

// The pop-up's click sound.
constexpr OE::Int POPUP_CLICK_SOUND = 10;

// Its own sprite is the background picture.
class MessagePopup : public Sprite {
 public:
  OE::TextStyle resumeStyle{nullptr}, quitStyle{nullptr}, saveStyle{nullptr};
  OE::Byte visible = 0;
  Tween slide;
  OE::Byte dim = 100;  // alpha of the black cover
  OE::Byte opening = 0, closing = 0;
  OE::Vec2 resumePos{0, 0}, savePos{0, 0}, quitPos{0, 0};

  void open();
  // While visible, once per frame: POPUP_* (POPUP_NOTHING while no choice was made).
  OE::Int update();
  void draw();

 private:
  void startClosing();
};

}  // namespace SVGame
