#include "game/frame/hud.h"

#include "game/frame/messages.h"

namespace SVGame::Gplay {

using namespace OE;

Bool Hud::load() {
  if (!LoadSpriteList(u"Desc/HudGfx.dat", graphics)) {
    DropMessage(Str("<Hud: load()> Can't find ") + "Desc/HudGfx.dat");
    return false;
  }
  if (!font.load(u"Fonts/WetPaint.font")) {
    DropMessage(Str("<Hud: load()> Can't load: ") + "Fonts/WetPaint.font");
    return false;
  }
  if (!LoadSpriteList(u"Desc/MoodIcons.dat", moodIcons)) {
    DropMessage(Str("<Hud: load()> Can't find ") + "Desc/MoodIcons.dat");
    return false;
  }
  if (!LoadSpriteList(u"Desc/GpsSprites.dat", gpsSprites)) {
    DropMessage(Str("HudGps: Can't load a file: ") + "Desc/GpsSprites.dat");
    return false;
  }
  return true;
}

Bool Hud::init() { return true; }

void Hud::showTimeWarning() {
  if (!warned && !warningDismissed) warned = 1;
}

void Hud::clear() {
  graphics.clear();
  moodIcons.clear();
  gpsSprites.clear();
  font.del();
  rating = 0;
  timeLimit = timeElapsed = 0;
  goalLine.clear();
  warned = warningDismissed = 0;
}

}  // namespace SVGame::Gplay
