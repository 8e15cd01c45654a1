/*
 * Draws the localised loading text on a dark plate, centred across the screen and low down. Plate
 * and text are worked out anew on each call from the same style and height, so they stay together
 * when the text or the screen height changes.
 */
#include "game/frame/loading_note.h"

#include "engine/app/display.h"
#include "engine/graphics/text_style.h"
#include "game/frame/localization.h"
#include "game/frame/menu_windows.h"

namespace SVGame {

using namespace OE;

namespace {

const Color NotePlate(20, 12, 4, 220);
constexpr float NOTE_SIZE = 0.08f;  // the text's height: 4 % of the screen's
constexpr float NOTE_Y = -0.55f;    // times the screen's half height: clear of the frames

TextStyle NoteStyle() {
  TextStyle s = GameTextStyle;
  s.size = Vec2(NOTE_SIZE, NOTE_SIZE);
  s.color = CaptionColor;
  s.align = Vec2(0, 0);
  return s;
}

}  // namespace

Rect LoadingNoteRect() {
  const TextStyle s = NoteStyle();
  // The margin beside the text is half a text height, 0.04 on each side; a text 0.5 wide gets a
  // plate from -0.29 to 0.29.
  const float hw = 0.5f * s.textWidth(Localization::text(TEXT_LOADING)) + 0.5f * NOTE_SIZE;
  const float hh = 0.75f * NOTE_SIZE, y = NOTE_Y * D.h;
  return Rect(-hw, y - hh, hw, y + hh);
}

void DrawLoadingNote() {
  const Str text = Localization::text(TEXT_LOADING);
  // Without a text the plate would stand there empty.
  if (!text.length) return;
  LoadingNoteRect().draw(NotePlate, true);
  NoteStyle().draw(Vec2(0, NOTE_Y * D.h), text.data);
}

}  // namespace SVGame
