#include "game/frame/hud_gps.h"

#include "engine/app/mouse.h"
#include "engine/math/rect.h"
#include "engine/math/scalar.h"
#include "game/frame/localization.h"
#include "game/frame/messages.h"
#include "game/park/park_steps.h"

namespace SVGame::Gplay {

using namespace OE;

namespace {
constexpr float COUNT_SIZE = 0.06f;  // the animals-out count beside an area button
constexpr float ICON_GAP = 0.005f;   // between a status icon and its button
}  // namespace

void FadeTowards(Sprite& s, float speed, float to) {
  const Byte target = Byte(Int(to));
  if ((s.fadingIn || s.fadingOut) && s.target.a == target && s.alphaSpeed == speed) return;
  if (s.color.a < target)
    s.fadeIn(speed, -1, to);
  else if (s.color.a > target)
    s.fadeOut(speed, -1, to);
  else if (s.fadingIn || s.fadingOut) {
    s.fadingIn = s.fadingOut = false;
    s.alphaDone = true;
  }
}

void ScaleTowards(Sprite& s, float to, float ms, Bool easeOut) {
  if (s.growing || s.shrinking) {
    if (s.scaleTo == to) return;
  } else if (s.scaleY - to < 1e-4f && to - s.scaleY < 1e-4f) {
    return;
  }
  if (easeOut)
    s.scaleEaseOut(-1, to, ms);
  else
    s.scaleEaseIn(-1, to, ms);
}

void ResetSprite(Sprite& s) {
  s.fadingIn = s.fadingOut = false;
  s.alphaDone = true;
  s.growing = s.shrinking = false;
  s.scaleDone = true;
  s.scaleX = s.scaleY = 1;
  s.color = Color(255, 255, 255, 255);
  s.alpha = 255;
}

Bool MouseOver(const Sprite& s) {
  const Vec2 p = TheMouse.pos, tl = s.screenTopLeft(), br = s.screenBottomRight();
  return p.x >= tl.x && p.x <= br.x && p.y <= tl.y && p.y >= br.y;
}

namespace {

void Transparent(Sprite& s) {
  s.fadingIn = s.fadingOut = false;
  s.alphaDone = true;
  s.alpha = 0;
  s.color.a = 0;
}

}  // namespace

Sprite& BlankSprite() {
  static Sprite blank;
  blank = Sprite();
  return blank;
}

Sprite& HudGps::sprite(Int i) { return i >= 0 && i < sprites.count ? sprites[i] : BlankSprite(); }

_Memc<Sprite>* HudGps::iconList(Int kind) {
  switch (kind) {
    case GPS_ICON_BUSY: return &busyIcons;
    case GPS_ICON_FOOD: return &foodIcons;
    case GPS_ICON_CARE: return &careIcons;
    case GPS_ICON_VET: return &vetIcons;
    default: return nullptr;
  }
}

float HudGps::leftEnd() {
  Sprite& panel = sprite(0);
  return panel.x - 0.5f * panel.screenWidth();
}

Bool HudGps::load() {
  if (!LoadSpriteList(u"Desc/GpsSprites.dat", sprites)) {
    DropMessage(Str("HudGps: Can't load a file: ") + "Desc/GpsSprites.dat");
    return false;
  }
  textStyle = GameTextStyle;
  textStyle.color = Color(220, 220, 220, 255);
  textStyle.size = Vec2(COUNT_SIZE, COUNT_SIZE);
  return true;
}

void HudGps::clear() {
  trackLength = boatPos = 0;
  entryOffsets.clear();
  entries.clear();
  entryActive.clear();
  for (Int i = 0; i < sprites.count; i++) ResetSprite(sprites[i]);
}

void HudGps::init() {
  // The flags and texts go with the buttons, so that index i stays area i at every level.
  entryOffsets.clear();
  entries.clear();
  entryActive.clear();
  texts.clear();
  Sprite& panel = sprite(0);
  panel.x = 0;
  panel.y = 1.0f - 2 * panel.screenHeight();
  Sprite& boat = sprite(1);
  boat.x = leftEnd();
  boat.y = panel.y;
  Sprite& pointer = sprite(2);
  pointer.x = pointer.y = -100;
  Transparent(pointer);
  trackLength = boatPos = 0;
}

void HudGps::show() {
  sprite(0).fadeIn(800, 0, 255);
  Sprite& boat = sprite(1);
  boat.fadeIn(800, 0, 255);
  boat.scaleEaseOut(-1, 1.0f, 300);
  for (Int i = 0; i < entries.count; i++) {
    if (!entryActive[i]) continue;
    entries[i].fadeIn(800, 0, 255);
    entries[i].scaleEaseOut(0, 0.5f, 150);
  }
  textStyle.color.a = 0;
}

void HudGps::addEntry(float distance, Byte active, const Sprite& icon) {
  Sprite& panel = sprite(0);
  const float w = panel.screenWidth();
  // A route without length puts every button at the left end.
  const float offset = trackLength > 0 ? w * distance / trackLength : 0;
  const Int i = entries.count;
  Sprite& b = entries.add(icon);
  entryOffsets.add(offset);
  ResetSprite(b);
  b.x = panel.x - 0.5f * w + offset;
  b.y = panel.y - 2 * panel.screenHeight();
  entryActive.add(active);
  for (Int kind = GPS_ICON_BUSY; kind <= GPS_ICON_VET; kind++) {
    _Memc<Sprite>& list = *iconList(kind);
    if (i < list.count) Transparent(list[i]);
  }
  texts.addNew();
  if (!active) Transparent(b);
}

void HudGps::placeEntry(Int stop) {
  Sprite& panel = sprite(0);
  Sprite& pointer = sprite(2);
  pointer.x = stop >= 0 && stop < entries.count ? entries[stop].x : leftEnd();
  pointer.y = panel.y + panel.screenHeight();
  pointer.fadeIn(800, 0, 255);
  pointer.scaleEaseOut(-1, 1.0f, 300);
}

void HudGps::hideBoatIcon() {
  Sprite& pointer = sprite(2);
  pointer.fadeOut(800, 255, 0);
  pointer.scaleEaseIn(-1, 0, 300);
}

void HudGps::update() {
  for (Int i = 0; i < 3; i++) sprite(i).update();
  const float w = sprite(0).screenWidth();
  // The share of the route travelled; a route without length keeps the boat at the left end.
  sprite(1).x = leftEnd() + (trackLength > 0 ? w * boatPos / trackLength : 0);

  // Ends as the highest-numbered active button under the mouse.
  hovered = -1;
  for (Int i = 0; i < entries.count; i++) {
    if (!entryActive[i]) continue;
    Sprite& b = entries[i];
    if (!MouseOver(b)) {
      if (i != selected) {
        ScaleTowards(b, 0.6f, 500, false);
        FadeTowards(b, 800, 180);
      }
    } else {
      ScaleTowards(b, 0.8f, 500, true);
      FadeTowards(b, 800, 255);
      hovered = i;
    }
    b.update();
    textStyle.color.a = b.color.a;
    // The status icon stands beside the button's upper left, its right edge a little off the
    // button's left at whatever size the button has (0.8 of the button's width from its middle
    // put a full-size icon over the button and its count's plate).
    const float y = b.y + 0.3f * b.screenHeight();
    for (Int kind = GPS_ICON_BUSY; kind <= GPS_ICON_VET; kind++) {
      _Memc<Sprite>& list = *iconList(kind);
      if (i >= list.count) continue;
      Sprite& icon = list[i];
      icon.update();
      icon.x = b.x - 0.5f * b.screenWidth() - 0.5f * icon.fullWidth() - ICON_GAP;
      icon.y = y;
    }
  }
}

Int HudGps::entryUnderMouse() const {
  Int over = -1;
  for (Int i = 0; i < entries.count; i++)
    if (entryActive[i] && MouseOver(entries[i])) over = i;
  return over;
}

void HudGps::draw() {
  for (Int i = 0; i < 3; i++) sprite(i).draw();
  for (Int i = 0; i < entries.count; i++) {
    if (!entryActive[i]) continue;
    Sprite& b = entries[i];
    b.draw();
    if (i < texts.count && texts[i].length) {
      // The count stands on a dark plate, opaque from the button's resting alpha on: a light
      // text faded over the park's ground does not read.
      const Byte a = Byte(Min(255, Int(b.color.a) * 255 / 180));
      textStyle.color.a = a;
      const Rect r = countRect(i);
      r.draw(Color(20, 12, 4, Byte(Int(a) * 200 / 255)), true);
      textStyle.draw(Vec2(b.x + 0.5f * b.screenWidth(), b.y - 0.5f * b.screenHeight()), texts[i].data);
    }
    for (Int kind = GPS_ICON_BUSY; kind <= GPS_ICON_VET; kind++) {
      _Memc<Sprite>& list = *iconList(kind);
      if (i < list.count) list[i].draw();
    }
  }
}

Rect HudGps::countRect(Int i) const {
  if (i < 0 || i >= entries.count || i >= texts.count) return Rect(0, 0, 0, 0);
  const Sprite& b = entries[i];
  const Vec2 at(b.x + 0.5f * b.screenWidth(), b.y - 0.5f * b.screenHeight());
  const float hw = 0.5f * textStyle.textWidth(texts[i]) + 0.3f * textStyle.size.y, hh = 0.6f * textStyle.size.y;
  return Rect(at.x - hw, at.y - hh, at.x + hw, at.y + hh);
}

void HudGps::selectEntry() {
  if (selected >= 0 && selected < entries.count) entries[selected].scaleEaseIn(-1, 0.5f, 500);
  selected = hovered;
  if (selected >= 0 && selected < entries.count) entries[selected].scaleEaseOut(-1, 1.0f, 500);
}

void HudGps::deselectAll() {
  for (Int i = 0; i < entries.count; i++) entries[i].scaleEaseIn(-1, 0.5f, 500);
}

void HudGps::showAreaIcon(Int kind, Int area) {
  _Memc<Sprite>* list = iconList(kind);
  if (!list || area < 0 || area >= list->count) return;
  Sprite& s = (*list)[area];
  // Shown every frame while its reason lasts: the sound only as it leaves full transparency.
  const Bool appearing = s.fadingIn && s.target.a == 255;
  if (s.color.a == 0 && !appearing) PlayParkSound(GPS_ICON_SOUND);
  FadeTowards(s, 800, 255);
  ScaleTowards(s, 1.0f, 500, true);
}

void HudGps::hideAreaIcon(Int kind, Int area) {
  _Memc<Sprite>* list = iconList(kind);
  if (!list || area < 0 || area >= list->count) return;
  Sprite& s = (*list)[area];
  FadeTowards(s, 800, 0);
  ScaleTowards(s, 0, 500, false);
}

}  // namespace SVGame::Gplay
