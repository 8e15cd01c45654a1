#include "game/frame/hud.h"

#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/app/keyboard.h"
#include "engine/gui/gui.h"
#include "engine/math/edge.h"
#include "engine/math/rect.h"
#include "engine/math/scalar.h"
#include "game/frame/frame_time.h"
#include "game/frame/localization.h"
#include "game/frame/messages.h"
#include "game/park/park_steps.h"

namespace SVGame::Gplay {

using namespace OE;

namespace {

const Color DarkGrey(50, 50, 50, 255);
const Color ClockRed(255, 0, 0, 255);
// The earned and goal lines: one size, large enough to read in the brush font, one line apart.
constexpr float MONEY_SIZE = 0.065f;
constexpr float MONEY_LINES = 0.07f;

Bool Released() { return (TheMouse.buttons[0] & KEY_RELEASED) != 0; }

// Two digits, a leading "0" below 10.
Str TwoDigits(UInt v) {
  Str s;
  if (v < 10) s += "0";
  s += v;
  return s;
}

}  // namespace

Sprite& Hud::gfx(Int i) { return i >= 0 && i < graphics.count ? graphics[i] : BlankSprite(); }

Sprite& Hud::moodIcon() {
  const Int r = rating < 0 ? 0 : rating > 2 ? 2 : rating;
  return r < moodIcons.count ? moodIcons[r] : BlankSprite();
}

void Hud::send(Int code, Int arg) {
  event.code = code;
  event.arg = arg;
  if (eventCallback) eventCallback(&event);
}

// ---------------------------------------------------------------- loading and layout

Bool Hud::load() {
  if (!LoadSpriteList(u"Desc/HudGfx.dat", graphics)) {
    DropMessage(Str("<Hud: load()> Can't find ") + "Desc/HudGfx.dat");
    return false;
  }
  if (!font.load(u"Fonts/WetPaint.font")) {
    DropMessage(Str("<Hud: load()> Can't load: ") + "Fonts/WetPaint.font");
    return false;
  }
  earnedStyle = TheGui.textStyles[GUI_TS_BUTTON];
  earnedStyle.font = &font;
  earnedStyle.shadow = 255;
  earnedStyle.color = DarkGrey;
  earnedStyle.size = Vec2(MONEY_SIZE, MONEY_SIZE);
  goalStyle = earnedStyle;
  deltaStyle = GameTextStyle;
  deltaStyle.color = Color(66, 158, 0, 255);
  deltaStyle.shade = 128;
  deltaStyle.shadow = 200;
  deltaStyle.size = Vec2(0.08f, 0.08f);
  // The amount is drawn in the brush font, light and unshaded on a dark plate of its own: the
  // cash-change style's green, shaded to half at the letters' feet, read at 3 : 1 over the grass.
  amountStyle = deltaStyle;
  amountStyle.font = &font;
  amountStyle.color = Color(150, 225, 80, 255);
  amountStyle.shade = 255;
  clockStyle = earnedStyle;
  clockStyle.size = Vec2(0.06f, 0.06f);
  if (!LoadSpriteList(u"Desc/MoodIcons.dat", moodIcons)) {
    DropMessage(Str("<Hud: load()> Can't find ") + "Desc/MoodIcons.dat");
    return false;
  }
  if (!gps.load()) return false;
  // The counts in a bold plain font, unshaded: the game font's digits are sketched hollow, a
  // pixel wide at this size, and the brush font's as thin.
  // Without it (a data set of its own) the counts take the brush font.
  gps.textStyle.font = countFont.load(u"Fonts/Counts.font") ? &countFont : &font;
  gps.textStyle.shade = 255;
  return true;
}

void Hud::init() {
  gps.init();
  const Int templates[4] = {HUD_GFX_BUSY, HUD_GFX_FOOD, HUD_GFX_CARE, HUD_GFX_VET};
  for (Int area = 0; area < 5; area++)
    for (Int k = 0; k < 4; k++) gps.iconList(GPS_ICON_BUSY + k)->add(gfx(templates[k]));

  const float W = D.w, H = D.h;
  Sprite& panel = gfx(HUD_GFX_PANEL);
  panel.x = W - 0.48f * panel.screenWidth();
  panel.y = 0.5f * panel.screenHeight() - 1.0f;
  // The panel's texts keep to the panel: on a screen narrower than the layout's aspect the
  // pictures shrink with its width, and these texts shrink with them.
  const float k = PictureScale();
  earnedStyle.size = Vec2(MONEY_SIZE, MONEY_SIZE) * k;
  goalStyle.size = Vec2(MONEY_SIZE, MONEY_SIZE) * k;
  clockStyle.size = Vec2(0.06f, 0.06f) * k;
  Sprite& note = gfx(HUD_GFX_NOTE);
  note.x = W - 0.7f * note.screenWidth();
  note.y = 2 * H;
  // The menu button beside the route bar's right end, clear of it even when grown under the
  // mouse (1.5 times), and inside the screen.
  Sprite& menu = gfx(HUD_GFX_MENU);
  Sprite& bar = gps.sprite(0);
  menu.y = bar.y;
  menu.x = Min(bar.x + 0.5f * bar.screenWidth() + 0.8f * menu.screenWidth(), W - 0.55f * menu.screenWidth());

  levelStart = 0;
  warned = warningDismissed = 0;
  deltas.clear();
  cashKnown = 0;
  deltaStage = 0;
  timeLimit = timeElapsed = 0;
  for (Str& t : clockText) t = "00";

  rating = 0;
  Sprite& route = gps.sprite(0);
  for (Int i = 0; i < moodIcons.count; i++) {
    moodIcons[i].x = route.x - 0.5f * route.screenWidth();
    moodIcons[i].y = route.y - 2 * route.screenHeight();
  }
  updateTimeText();
}

void Hud::showLevelStart() {
  levelStart = 1;
  gfx(HUD_GFX_PANEL).fadeIn(300, 0, 255);
  gfx(HUD_GFX_MENU).fadeIn(300, 0, 180);
  for (Int i = 0; i < moodIcons.count; i++) {
    Sprite& m = moodIcons[i];
    m.fadeIn(300, 0, 255);
    m.growing = m.shrinking = false;
    m.scaleDone = true;
    m.scaleX = m.scaleY = 1;
  }
  gps.show();
}

void Hud::addMessage(Int newEarned, Int newCash, Int newGoal) {
  Sprite& panel = gfx(HUD_GFX_PANEL);
  earnedPos = Vec2(panel.x - 0.15f * panel.screenWidth(), panel.y - 0.2f * panel.screenHeight());
  goalPos = Vec2(earnedPos.x, earnedPos.y - MONEY_LINES * PictureScale());
  if (cashKnown && newCash != cash) deltas.add(newCash - cash);
  cashKnown = 1;
  earned = newEarned;
  cash = newCash;
  goal = newGoal;
}

void Hud::addEarningsChange(Int change) {
  if (change != 0) deltas.add(change);
}

// ---------------------------------------------------------------- per frame

void Hud::update() {
  if (TheMouse.buttons[0] & KEY_PUSHED) PlayParkSound(HUD_CLICK_SOUND);
  Sprite& panel = gfx(HUD_GFX_PANEL);
  Sprite& menu = gfx(HUD_GFX_MENU);
  panel.update();
  menu.update();
  if (levelStart) {
    if (panel.alphaDone) levelStart = 0;
    return;
  }

  const Bool released = Released();
  if (MouseOver(menu) && !tutorialMenuLock) {
    FadeTowards(menu, 800, 255);
    ScaleTowards(menu, 1.5f, 500, true);
    if (released) send(HUD_MENU);
  } else {
    FadeTowards(menu, 800, 180);
    ScaleTowards(menu, 1.0f, 500, false);
  }

  Sprite& mood = moodIcon();
  if (!MouseOver(mood) || tutorialMenuLock) {
    if (!moodPressed) {
      FadeTowards(mood, 800, 180);
      ScaleTowards(mood, 0.7f, 500, false);
    }
  } else if (tutorialArea < 0 || tutorialArea > 99) {
    FadeTowards(mood, 800, 255);
    ScaleTowards(mood, 1.0f, 500, true);
    if (released) {
      gps.deselectAll();
      send(HUD_OVERVIEW);
      moodPressed = 1;
    }
  }

  // The button under the pointer now: a click whose pointer arrived in this very frame counts.
  const Int over = gps.entryUnderMouse();
  gps.hovered = over;
  if (over >= 0 && !tutorialMenuLock && !tutorialGpsLock) {
    send(HUD_OVER_AREA);
    if (released && (tutorialArea < 0 || tutorialArea > 4 || tutorialArea == over)) {
      moodPressed = 0;
      gps.selectEntry();
      send(HUD_AREA_PICKED, over);
    }
  }

  mood.update();
  gps.update();
  updateTimeText();
  updateWarning();
  updateInfoPanel();
}

void Hud::updateTimeText() {
  const UInt left = timeLimit > timeElapsed ? timeLimit - timeElapsed : 0;
  const UInt s = left / 1000;
  clockText[0] = TwoDigits(s / 3600) + ":";
  clockText[1] = TwoDigits((s / 60) % 60) + ":";
  clockText[2] = TwoDigits(s % 60);
  Sprite& panel = gfx(HUD_GFX_PANEL);
  const float xc = panel.x + 0.2f * panel.screenWidth();
  clockX[0] = xc - 0.08f;
  clockX[1] = xc;
  clockX[2] = xc + 0.08f;
  // No limit yet (before the task starts) is no last minute.
  const Bool lastMinute = timeLimit > 0 && timeElapsed <= timeLimit && left < 60000;
  clockStyle.color = lastMinute ? ClockRed : DarkGrey;
}

void Hud::showTimeWarning() {
  if (warned || warningDismissed) return;
  PlayParkSound(HUD_WARNING_SOUND);
  gfx(HUD_GFX_WARNING).fadeIn(1000, 0, 255);
  gfx(HUD_GFX_CLOSE).fadeIn(1000, 0, 255);
  warned = 1;
}

void Hud::updateWarning() {
  Sprite& sign = gfx(HUD_GFX_WARNING);
  Sprite& close = gfx(HUD_GFX_CLOSE);
  sign.update();
  close.update();
  if (!warned) return;
  sign.x = D.w - 0.75f * sign.screenWidth();
  sign.y = -0.6f * D.h;
  close.x = sign.x - 0.75f * sign.screenWidth() - 0.5f * close.screenWidth();
  close.y = sign.y + 0.5f * close.screenHeight();
  if (Released() && MouseOver(close)) {
    sign.fadeOut(1000, 255, 0);
    close.fadeOut(1000, 255, 0);
    warned = 0;
    warningDismissed = 1;
  }
}

void Hud::updateInfoPanel() {
  if (!deltas.count) return;
  const Int d = deltas[0];
  Sprite& note = gfx(HUD_GFX_NOTE);
  note.update();
  switch (deltaStage) {
    case 0:
      // It drops from under the route bar (from the screen's top it crossed the bar, and its
      // amount was drawn over the bar and the strip above it) to just under the route bar's row
      // of buttons and the mood button, clear of both, with its text under it.
      note.x = 0;
      note.y = noteDropY();
      note.scaleEaseOut(0, 1.0f, 500);
      note.fadeIn(500, 0, 255);
      deltaTween = Tween{0, 0, 0, (noteDropY() - noteRestY()) * 100, 500};
      PlayParkSound(HUD_NOTE_SOUND);
      deltaText.clear();
      if (d >= 1) deltaText += "+";
      deltaText += d;
      deltaText += Localization::text(4);
      deltaStage = 1;
      break;
    case 1: {
      const Bool running = deltaTween.stepEaseOut(float(FrameMs));
      note.y = noteDropY() - deltaTween.value * 0.01f;
      if (!running) {
        deltaStage = 2;
        deltaTimer = 0;
      }
      break;
    }
    case 2:
      deltaTimer += FrameMs;
      if (deltaTimer > 999) {
        note.fadeOut(300, 255, 0);
        deltaStage = 3;
      }
      break;
    default: {
      // Towards the goal line, six times the remaining distance per second; the amount stays
      // behind (it would cross the money panel's lines).
      const Vec2 v(goalPos.x - note.x, goalPos.y - note.y);
      const float l = v.length();
      note.x += v.x * 6.0f * FrameDelta;
      note.y += v.y * 6.0f * FrameDelta;
      note.scaleX = note.scaleY = l < 0 ? 0 : l > 1 ? 1 : l;
      if (l < 0.01f) {
        deltaStage = 0;
        deltas.remove(0, true);
      }
      break;
    }
  }
  // The amount where the note is now: placed before the stage's step, a new note's amount was
  // drawn for a frame where the last note had ended, on the money panel.
  deltaPos = Vec2(note.x, note.y - 0.7f * note.screenHeight());
  deltaStyle.color.a = deltaStage == 1 || deltaStage == 2 ? note.color.a : 0;
}

// ---------------------------------------------------------------- drawing

float Hud::noteRestY() {
  Sprite& mood = moodIcon();
  return mood.y - 0.5f * mood.fullHeight() - 0.6f * gfx(HUD_GFX_NOTE).fullHeight();
}

float Hud::noteDropY() {
  Sprite& bar = gps.sprite(0);
  const float below = bar.y - 0.5f * bar.fullHeight() - 0.5f * gfx(HUD_GFX_NOTE).fullHeight();
  return Max(below, noteRestY());
}

Rect Hud::deltaRect() const {
  const float hw = 0.5f * amountStyle.textWidth(deltaText) + 0.3f * amountStyle.size.y, hh = 0.6f * amountStyle.size.y;
  return Rect(deltaPos.x - hw, deltaPos.y - hh, deltaPos.x + hw, deltaPos.y + hh);
}

float Hud::lineY() const { return earnedPos.y - (earnedPos.y - goalPos.y) * 0.55f; }

void Hud::draw() {
  gfx(HUD_GFX_PANEL).draw();
  gfx(HUD_GFX_MENU).draw();
  gps.draw();
  if (!levelStart) {
    if (deltas.count) {
      if (deltaText.length) {
        amountStyle.color.a = deltaStyle.color.a;
        deltaRect().draw(Color(20, 12, 4, Byte(Int(deltaStyle.color.a) * 200 / 255)), true);
        amountStyle.draw(deltaPos, deltaText.data);
      }
      gfx(HUD_GFX_NOTE).draw();
    }
    const Str earnedLine = Localization::text(22) + ": " + earned + Localization::text(4);
    const Str goalText = Localization::text(23) + ": " + goal + Localization::text(4);
    earnedStyle.draw(earnedPos, earnedLine.data);
    goalStyle.draw(goalPos, goalText.data);
    const float m = lineY();
    Edge2(Vec2(earnedPos.x - 0.2f, m), Vec2(earnedPos.x + 0.2f, m)).draw(earnedStyle.color);
  }
  drawTouristIcons();
  drawClock();
  Sprite& sign = gfx(HUD_GFX_WARNING);
  Sprite& close = gfx(HUD_GFX_CLOSE);
  if (warned || !sign.alphaDone || !close.alphaDone) {
    sign.draw();
    close.draw();
  }
  moodIcon().draw();
}

Vec2 Hud::touristIconPos(Int i) {
  Sprite& route = gps.sprite(0);
  Sprite& icon = gfx(HUD_GFX_TOURIST);
  const float w = icon.screenWidth(), h = icon.screenHeight(), step = 1.5f * w;
  const float first = route.x - 0.48f * route.screenWidth() + step, y = route.y - 2 * route.screenHeight();
  // The places along the route bar's row of area buttons, in rows below once the row reaches a
  // button; a place under a button (at its full size) or under its status icons (left of it)
  // is left out.
  _Memc<Rect> keep;
  const float iconHalf = 0.5f * gfx(HUD_GFX_BUSY).fullWidth(), iconHalfH = 0.5f * gfx(HUD_GFX_BUSY).fullHeight();
  float end = D.w - 0.5f * w;
  for (Int a = 0; a < gps.entries.count; a++) {
    if (a >= gps.entryActive.count || !gps.entryActive[a]) continue;
    Sprite& b = gps.entries[a];
    const float bw = b.fullWidth(), bh = b.fullHeight();
    keep.add(Rect(b.x - 0.5f * bw, b.y - 0.5f * bh, b.x + 0.5f * bw, b.y + 0.5f * bh));
    const float sx = b.x - 0.8f * bw, sy = b.y + 0.3f * bh;
    keep.add(Rect(sx - iconHalf, sy - iconHalfH, sx + iconHalf, sy + iconHalfH));
    const float reach = Min(b.x - 0.5f * bw, sx - iconHalf);
    if (reach > first) end = Min(end, reach - 0.5f * w);
  }
  const Int perRow = Max(1, Int((end - first) / step) + 1);
  Vec2 p(first, y);
  for (Int place = 0, found = 0; place < 100 * perRow; place++) {
    p = Vec2(first + float(place % perRow) * step, y - float(place / perRow) * 1.2f * h);
    const Rect r(p.x - 0.5f * w, p.y - 0.5f * h, p.x + 0.5f * w, p.y + 0.5f * h);
    Bool free = true;
    for (Int k = 0; k < keep.count && free; k++)
      free = !(r.min.x < keep[k].max.x && keep[k].min.x < r.max.x && r.min.y < keep[k].max.y && keep[k].min.y < r.max.y);
    if (free && ++found == i) break;
  }
  return p;
}

void Hud::drawTouristIcons() {
  Sprite& icon = gfx(HUD_GFX_TOURIST);
  for (Int i = 1; i <= waitingTourists; i++) {
    const Vec2 p = touristIconPos(i);
    icon.x = p.x;
    icon.y = p.y;
    icon.draw();
  }
}

void Hud::drawClock() {
  Sprite& panel = gfx(HUD_GFX_PANEL);
  const float xc = panel.x + 0.2f * panel.screenWidth();
  const float m = lineY(), ch = clockStyle.size.y;
  const Str title = Localization::text(24) + ":";
  clockStyle.draw(xc, m + 0.5f * ch, title.data);
  Edge2(Vec2(clockX[0] - 0.04f, m), Vec2(clockX[2] + 0.04f, m)).draw(earnedStyle.color);
  for (Int k = 0; k < 3; k++)
    if (clockText[k].length) clockStyle.draw(clockX[k], m - 0.5f * ch, clockText[k].data);
}

// ---------------------------------------------------------------- clearing

void Hud::clear() {
  rating = waitingTourists = 0;
  earned = cash = goal = 0;
  cashKnown = 0;
  timeLimit = timeElapsed = 0;
  deltas.clear();
  deltaStage = 0;
  deltaTimer = 0;
  deltaText.clear();
  for (Str& t : clockText) t.clear();
  goalLine.clear();
  tutorialArea = -1;
  tutorialMenuLock = tutorialGpsLock = 0;
  levelStart = warned = warningDismissed = 0;
  moodPressed = 1;
}

void Hud::shut() {
  clear();
  gps.clear();
}

}  // namespace SVGame::Gplay
