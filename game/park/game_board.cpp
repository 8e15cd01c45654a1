#include "game/park/game_board.h"

#include "engine/app/display.h"
#include "engine/app/sound.h"
#include "engine/math/rect.h"
#include "game/frame/frame_time.h"
#include "game/frame/localization.h"
#include "game/frame/sound_mgr.h"
#include "game/frame/startup.h"
#include "game/park/boat.h"
#include "game/park/player.h"

namespace SVGame {

using namespace OE;

GameBoard::~GameBoard() {
  for (Str& l : lines) l.del();
  icon.image = nullptr;
  font.del();
  sprites.del();
}

void GameBoard::clear() {
  sprites.clear();
  font.del();
}

void GameBoard::show(Int i) {
  showing = 1;
  hiding = 0;
  current = i;
  shade = 0;
  if (Sprite* s = currentSprite()) {
    s->x = 0;
    s->y = 0.5f;
    s->scaleX = s->scaleY = 1;
    s->fadeIn(1000, 0, 255);
  }
  icon.fadeIn(1000, 0, 255);
  icon.scaleX = icon.scaleY = 1;
  titleStyle.color.a = 0;
  textStyle.color.a = 0;
  slide = Tween{0, 0, 0, 30, BOARD_SLIDE_MS};
  active = 1;
  if (i == 2) {
    Sound& s = Sounds.sounds[BOARD_TIME_UP_SOUND];
    s.volume(1.0f);
    s.play();
    Sounds.fadingOut = true;
    Sounds.fadingIn = false;
    Sounds.musicVolume = 1.0f;
    Sounds.fadeSpeed = 0.5f;
  }
  if (boat) boat->volume = 0;
}

void GameBoard::hide() {
  showing = 0;
  hiding = 1;
  if (Sprite* s = currentSprite()) {
    s->fadeOut(1000, 255, 0);
    s->scaleEaseOut(1.0f, 0.8f, BOARD_SLIDE_MS);
  }
  icon.fadeOut(1000, 255, 0);
  shade = BOARD_VEIL;
  Sounds.fadingIn = true;
  Sounds.fadingOut = false;
  Sounds.musicVolume = 1.0f;
  Sounds.fadeSpeed = 0.1f;
  StartMusic(Sounds, 2);
}

void GameBoard::update() {
  if (!active) return;
  Sprite* s = currentSprite();
  if (s) s->update();
  const float alpha = s ? s->alpha : 0;
  if (showing) {
    const Bool running = slide.stepEaseOut(float(FrameMs));
    if (!running && (!s || s->alphaDone)) showing = 0;
    if (s) s->y = 0.3f - slide.value * 0.01f;
    shade = alpha < BOARD_VEIL ? alpha : BOARD_VEIL;
  } else if (hiding) {
    if (!s || (s->alphaDone && s->scaleDone)) {
      hiding = 0;
      active = 0;
    }
    shade = alpha < 0 ? 0 : alpha > BOARD_VEIL ? BOARD_VEIL : alpha;
  }
  titleStyle.color.a = Byte(alpha);
  textStyle.color.a = Byte(alpha);
  icon.update();
}

namespace {

void Centred(const TextStyle& style, float x, float y, const Str& text) {
  if (text.length) style.draw(x, y, text.data);
}

// The picture scaled to a screen height, its aspect kept.
void HeightTo(Sprite& s, float height) {
  if (s.scaleY == 0) s.scaleX = s.scaleY = 1;
  const float unit = s.screenHeight() / s.scaleY;
  if (unit <= 0) return;
  const float k = height / unit;
  s.scaleX *= k / s.scaleY;
  s.scaleY = k;
}

}  // namespace

void GameBoard::draw() {
  if (!active) return;
  Rect(-D.w, -D.h, D.w, D.h).draw(Color(0, 0, 0, Byte(shade)), true);
  Sprite* s = currentSprite();
  if (!s) return;
  s->draw();
  const float x = s->x, y = s->y, H = s->screenHeight(), W = s->screenWidth();
  const Byte a = Byte(s->alpha);
  // The texts keep to the board: on a screen narrower than the layout's aspect the board
  // shrinks with its width, and its texts with it. Every line is drawn large enough to read in
  // the brush font, whose letters fill less than half of their cell; the rows are spaced for
  // that size.
  const float k = PictureScale();
  const Vec2 title = Vec2(BOARD_TITLE_SIZE, BOARD_TITLE_SIZE) * k, text = Vec2(BOARD_TEXT_SIZE, BOARD_TEXT_SIZE) * k;
  titleStyle.size = title;
  titleStyle.color = Color(80, 80, 80, a);
  textStyle.size = text;
  textStyle.color = Color(80, 80, 80, a);
  if (current == 0) {
    Centred(titleStyle, x, y + 0.3f * H, Localization::text(6));
    titleStyle.size = text;
    titleStyle.color = Color(115, 30, 115, a);
    if (const Gplay::Task* t = player ? player->task() : nullptr)
      for (Int n = 0; n < t->texts.count; n++)
        Centred(titleStyle, x, y + 0.12f * H - BOARD_LINE_STEP * k * float(n), t->texts[n]);
  } else if (current == 1) {
    Centred(titleStyle, x, y + 0.3f * H, Localization::text(7));
    Centred(textStyle, x, y + 0.19f * H, Localization::text(13));
    HeightTo(icon, BOARD_ROW_PICTURE * H);
    const float iw = icon.screenWidth(), ih = icon.screenHeight();
    icon.x = x - 0.035f * W - iw / 2;
    icon.y = y + 0.06f * H;
    Centred(titleStyle, icon.x + iw / 2 + titleStyle.textWidth(lines[0]) / 2, icon.y, lines[0]);
    Centred(textStyle, x, icon.y - 1.2f * ih, lines[1]);
    Centred(textStyle, x, icon.y - 2.1f * ih, lines[3]);
    icon.draw();
    if (sprites.count > 3 && lines[2].length) {
      // Sprite 3 and line 2 are one row centred on the board, the line starting 1.1 picture
      // widths from the picture's left edge: the line is far wider than the picture, and
      // started from the board's middle it would run off the board. Sprite 3's own scale is set
      // again when it is shown as a board.
      Sprite& pic = sprites[3];
      HeightTo(pic, BOARD_ROW_PICTURE * H);
      const float pw = pic.screenWidth(), tw = textStyle.textWidth(lines[2]);
      const float left = x - (1.1f * pw + tw) / 2;
      pic.x = left + pw / 2;
      pic.y = y - 0.25f * H;
      pic.draw();
      Centred(textStyle, left + 1.1f * pw + tw / 2, pic.y, lines[2]);
    }
  } else if (current == 2) {
    Centred(titleStyle, x, y + 0.06f * H, Localization::text(14));
    Centred(textStyle, x, y - 0.05f * H, Localization::text(15));
    HeightTo(icon, 1.6f * BOARD_ROW_PICTURE * H);
    icon.x = x;
    icon.y = y - 0.22f * H;
    icon.draw();
  }
  // The closing line as large as the board's other lines.
  const Vec2 size = titleStyle.size;
  titleStyle.size = text;
  titleStyle.color = Color(80, 80, 80, titleStyle.color.a);
  Centred(titleStyle, x, y - 0.35f * H, Localization::text(5));
  titleStyle.size = size;
}

}  // namespace SVGame
