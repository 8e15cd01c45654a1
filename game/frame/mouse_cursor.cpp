/*
 * Loads the cursor sprites and the hint's font, then keeps the pointer values of the frame. load
 * fills the sprite list that reset, hideAll and update work on, and these three also cope with an
 * empty list.
 */
#include "game/frame/mouse_cursor.h"

#include "engine/app/mouse.h"
#include "engine/gui/gui.h"
#include "game/frame/messages.h"

namespace SVGame {

using namespace OE;

MouseCursor::MouseCursor() = default;

Bool MouseCursor::load() {
  if (!LoadSpriteList(u"Desc/Cursors.dat", cursors)) {
    DropMessage(Str("<MouseCursor: load()> Can't load file: ") + "Desc/Cursors.dat");
    return false;
  }
  const Str fontName(u"Fonts/Aklatanic.font");
  if (!font.load(fontName)) {
    DropMessage(Str("<MouseCursor::load()> Can't load: ") + fontName);
    return false;
  }
  // The GUI's style is copied first, since the copy would overwrite the lines below. The style
  // then points at this object's own font, which must outlive its use.
  style = TheGui.textStyles[GUI_TS_TEXT];
  style.shadow = 255;
  style.color = Color(255, 255, 255, 255);
  style.font = &font;
  return true;
}

void MouseCursor::reset() {
  current = second = 0;
  flag = 0;
  for (Int i = 1; i < cursors.count; i++) {
    cursors[i].scaleX = cursors[i].scaleY = 0;
    cursors[i].alpha = 0;
  }
}

void MouseCursor::hideAll() {
  current = second = 0;
  flag = 0;
  hintRequested = 0;
  hint = nullptr;
  for (Int i = 0; i < cursors.count; i++) {
    cursors[i].color = Color(255, 255, 255, 0);
    cursors[i].scaleX = cursors[i].scaleY = 0;
  }
}

void MouseCursor::update() {
  mousePos = TheMouse.pos;
  mouseDelta = TheMouse.delta;
  // A failed or empty sprite list does not stop the start: no sprite, no offset.
  float half = 0;
  // A current sprite 0.1 high puts the hint 0.05 above the pointer.
  if (current >= 0 && current < cursors.count && cursors[current].image)
    half = cursors[current].screenHeight() / 2;
  hintPos = Vec2(mousePos.x, mousePos.y + half);
}

}  // namespace SVGame
