#include "game/frame/message_popup.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/math/rect.h"
#include "game/frame/frame_time.h"
#include "game/frame/localization.h"
#include "game/park/park_steps.h"
#include "platform/os/key_codes.h"

namespace SVGame {

using namespace OE;

namespace {

// A deeper violet than the board's: its light purple read at 4.7 : 1 on the pop-up's parchment.
const Color ChoiceColor(100, 0, 190, 255);
const Color ChoiceHoverColor(0, 30, 255, 255);
constexpr float CHOICE_SIZE = 0.065f;

// The localised text of a choice and whether the mouse lies within its box.
Bool Over(const TextStyle& style, const Vec2& centre, Int text) {
  const float hw = style.textWidth(Localization::text(text)) / 2, hh = style.size.y / 2;
  const Vec2 p = TheMouse.pos;
  return p.x >= centre.x - hw && p.x <= centre.x + hw && p.y >= centre.y - hh && p.y <= centre.y + hh;
}

}  // namespace

void MessagePopup::open() {
  opening = 1;
  closing = 0;
  dim = 0;
  visible = 1;
  slide = Tween{0, 0, 0, 30, 500};
  x = 0;
  y = 0.5f;
  fadeIn(1000, 0, 255);
  TextStyle* styles[3] = {&resumeStyle, &quitStyle, &saveStyle};
  // The three choices at one size: a smaller "leave" choice is hard to read.
  for (Int i = 0; i < 3; i++) {
    styles[i]->color = ChoiceColor;
    styles[i]->color.a = 0;
    styles[i]->size = Vec2(CHOICE_SIZE, CHOICE_SIZE);
  }
}

void MessagePopup::startClosing() {
  fadeOut(1000, 255, 0);
  opening = 0;
  closing = 1;
}

Int MessagePopup::update() {
  const Bool released = (TheMouse.buttons[0] & KEY_RELEASED) != 0;
  if (released) Gplay::PlayParkSound(POPUP_CLICK_SOUND);
  Sprite::update();
  const Byte shade = Byte(alpha < 150 ? Int(alpha) : 150);
  if (opening) {
    const Bool running = slide.stepEaseOut(float(FrameMs));
    if (!running && alphaDone) opening = 0;
    dim = shade;
    y = 0.3f - slide.value * 0.01f;
  } else if (closing) {
    dim = shade;
    if (alphaDone) {
      closing = 0;
      visible = 0;
      return POPUP_NOTHING;
    }
  } else {
    struct Choice {
      TextStyle& style;
      const Vec2& pos;
      Int text, result;
    };
    const Choice choices[3] = {{resumeStyle, resumePos, 55, POPUP_RESUME},
                               {quitStyle, quitPos, 56, POPUP_LEAVE},
                               {saveStyle, savePos, 57, POPUP_SAVE_AND_LEAVE}};
    for (const Choice& c : choices) {
      if (!Over(c.style, c.pos, c.text)) {
        c.style.color = ChoiceColor;
        continue;
      }
      c.style.color = ChoiceHoverColor;
      if (!released) continue;
      if (c.result == POPUP_RESUME) startClosing();
      return c.result;
    }
    if (TheKeyboard.states[OS::DIK_ESCAPE] & KEY_RELEASED) {
      startClosing();
      return POPUP_RESUME;
    }
  }
  // The choices show once they take clicks: while the pop-up slides in they are not drawn (a
  // click on one seen half faded in would be lost).
  const Byte a = opening ? 0 : color.a;
  resumeStyle.color.a = quitStyle.color.a = saveStyle.color.a = a;
  const float h = screenHeight();
  resumePos = Vec2(x, y + 0.2f * h);
  quitPos = Vec2(x, y + 0.1f * h);
  savePos = Vec2(x, y);
  return POPUP_NOTHING;
}

void MessagePopup::draw() {
  Rect(-D.w, -D.h, D.w, D.h).draw(Color(0, 0, 0, dim), true);
  Sprite::draw();
  const Str resume = Localization::text(55), quit = Localization::text(56), save = Localization::text(57);
  if (resume.length) resumeStyle.draw(resumePos, resume.data);
  if (quit.length) quitStyle.draw(quitPos, quit.data);
  if (save.length) saveStyle.draw(savePos, save.data);
}

}  // namespace SVGame
