/*
 * Lays out, fades and draws the map's information panel, and draws a separate message panel.
 * show() and hide() start a fade on one of the two, chosen by the message mode. update() places
 * the panel and its buttons, reads the mouse and passes the panel's alpha on; draw() then builds
 * the title and text rows from that position, so update() has to come first in a frame.
 */
#include "game/frame/map_panel.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "game/frame/localization.h"
#include "game/park/area_sector.h"

namespace SVGame {

using namespace OE;

namespace {

Byte Min(Byte a, Byte b) { return a < b ? a : b; }

void DrawAt(const TextStyle& style, float x, float y, const Str& text) {
  if (text.data) style.draw(x, y, text.data);
}

// Left column: the text begins at x; right column: it ends at x.
void DrawLeft(const TextStyle& style, float x, float y, const Str& text) {
  // The style is taken to centre a text on x, hence the shift by half a width: a text 0.4 wide
  // with its left end at 1.0 is drawn at 1.2.
  DrawAt(style, x + style.textWidth(text) / 2, y, text);
}

void DrawRight(const TextStyle& style, float x, float y, const Str& text) {
  DrawAt(style, x - style.textWidth(text) / 2, y, text);
}

}  // namespace

Bool MouseOver(const Sprite& s) { return Gplay::InScreenRect(TheMouse.pos, s.screenTopLeft(), s.screenBottomRight()); }

void MapPanel::show() {
  // A repeated call must not start the fade again from 0. A full fade lasts 255 / 500, about half
  // a second.
  if (visible) return;
  faded().fadeIn(FADE_SPEED, 0, 255);
  visible = 1;
}

void MapPanel::hide() {
  if (!visible) return;
  faded().fadeOut(FADE_SPEED, 255, 0);
  visible = 0;
}

Bool MapPanel::button(Sprite& b) {
  // While the panel fades, a button neither lights up nor takes a click. A click counts when the
  // mouse button is released.
  if (MouseOver(b) && panel.alphaDone) {
    b.color.a = 255;
    return (TheMouse.buttons[0] & KEY_RELEASED) != 0;
  }
  // Away from the mouse the button follows the panel's alpha up to 200: at 120 it has 120, at 255
  // it has 200.
  b.color.a = Min(panel.color.a, 200);
  return false;
}

void MapPanel::update() {
  // A click is reported for one frame only.
  clicked = 0;
  panel.update();
  // The centre lies 0.6 panel widths inside the right border, which leaves a gap of a tenth of the
  // width.
  panel.x = D.w - 0.6f * panel.screenWidth();
  panel.y = 0;
  const float bottom = -0.5f * panel.screenHeight();
  actionButton.x = panel.x - 0.7f * actionButton.screenWidth();
  actionButton.y = 1.2f * actionButton.screenHeight() + bottom;
  closeButton.x = panel.x + 0.7f * closeButton.screenWidth();
  closeButton.y = 1.2f * closeButton.screenHeight() + bottom;
  if (button(actionButton)) clicked = 1;
  if (button(closeButton)) hide();
  // The title and texts take the panel's alpha each frame, so they fade with it.
  const Byte a = panel.color.a;
  titlePicture.color.a = a;
  dotFull.color.a = a;
  for (Int i = 0; i < 4; i++) styles[i].color.a = a;
}

void MapPanel::draw() {
  const float pw = panel.screenWidth(), ph = panel.screenHeight();
  const float left = panel.x - 0.35f * pw, right = panel.x + 0.35f * pw;
  const float h1 = styles[1].size.y, h2 = styles[2].size.y;
  panel.draw();
  if (showAction) actionButton.draw();
  closeButton.draw();

  titlePicture.x = panel.x;
  titlePicture.y = panel.y + 0.3f * ph;
  if (titleAsPicture)
    titlePicture.draw();
  else
    DrawAt(styles[0], titlePicture.x, titlePicture.y, title);

  float y = panel.y + 0.12f * ph;
  DrawLeft(styles[1], left, y, Localization::text(61));
  // The level dots stand at the right of the upgrade label's row: at the end of the last line
  // they would meet a long line.
  if (showLevel) {
    // The dots' centres lie three, two and one dot widths left of the line at 0.38 panel widths.
    float x = panel.x + 0.38f * pw - LEVEL_DOTS * dotFull.screenWidth();
    for (Int i = 0; i < LEVEL_DOTS; i++) {
      // Level 0 fills one dot and level 2 fills three.
      Sprite& dot = i <= level ? dotFull : dotEmpty;
      dot.x = x;
      dot.y = y;
      dot.draw();
      x += dot.screenWidth();
    }
  }
  // The lines one line height apart, so that the price and upkeep rows stay clear of the buttons.
  for (const Str& line : lines) {
    // The address tells the first line, which needs the larger step below its label.
    y -= &line == lines ? 1.1f * h1 : h2;
    DrawLeft(styles[2], left, y, line);
  }
  y -= 1.1f * h1;
  DrawLeft(styles[1], left, y, Localization::text(62));
  DrawRight(styles[3], right, y, values[0]);
  y -= h1;
  DrawLeft(styles[1], left, y, Localization::text(63));
  y -= h1;
  DrawLeft(styles[1], left, y, Localization::text(64));
  DrawRight(styles[3], right, y, values[2]);
  y -= h1;
  DrawLeft(styles[1], left, y, Localization::text(65));
  DrawRight(styles[3], right, y, values[1]);
}

void MapPanel::drawTexts() {
  messagePanel.draw();
  // update() lays out only the other panel, so the texts go by the position the message panel
  // already has.
  const float x = messagePanel.x, y = messagePanel.y, h = messagePanel.screenHeight();
  DrawAt(styles[4], x, y + 0.12f * h, lines[0]);
  DrawAt(styles[4], x, y + 0.04f * h, lines[1]);
  DrawAt(styles[4], x, y - 0.04f * h, lines[2]);
  DrawAt(styles[4], x, y - 0.2f * h, Localization::text(5));
}

}  // namespace SVGame
