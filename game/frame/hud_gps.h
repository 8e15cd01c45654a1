#pragma once

// The GPS strip at the top of the park screen: the boat's route as a line with the boat icon
// sliding along it, a button per area at its boat stop (with the count of its animals that are
// out and one of four status icons) and the pointer at the stop where the boat waits.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "engine/math/rect.h"
#include "game/frame/sprite.h"

namespace SVGame::Gplay {

// The status icon kinds of showAreaIcon and hideAreaIcon.
enum : OE::Int {
  GPS_ICON_BUSY = 1,
  GPS_ICON_FOOD = 2,
  GPS_ICON_CARE = 3,
  GPS_ICON_VET = 4,
};

// Played when a status icon appears.
constexpr OE::Int GPS_ICON_SOUND = 16;

// The HUD's sprite moves, started only when the sprite is not already on its way there, so
// that calling them every frame lets a fade or an ease run its course. The alpha moves at
// speed units per second towards `to` from the alpha shown, up or down.
void FadeTowards(Sprite& s, float speed, float to);
// Eased to the scale `to` over ms from the current scale (ease-out or ease-in tween).
void ScaleTowards(Sprite& s, float to, float ms, OE::Bool easeOut);
// The sprite without fades or scale changes, at scale 1, opaque white.
void ResetSprite(Sprite& s);
// A fresh sprite without image (drawn as nothing), standing for one a list lacks.
Sprite& BlankSprite();
// The mouse lies within the sprite's screen rectangle.
OE::Bool MouseOver(const Sprite& s);

class HudGps {
 public:
  OE::_Memc<OE::Str> texts;     // per button: its area's animals that are out
  OE::_Memc<Sprite> sprites;    // "Desc/GpsSprites.dat": 0 the route panel, 1 the boat, 2 the stop pointer
  float trackLength = 0;        // of the boat's path
  float boatPos = 0;            // the boat's distance along it
  OE::_Memc<float> entryOffsets;  // per button: x offset from the panel's left end
  OE::_Memc<Sprite> entries;      // the area buttons, index = area
  OE::_Memc<Sprite> busyIcons, foodIcons, careIcons, vetIcons;  // element i for area i
  OE::_Memc<OE::Byte> entryActive;  // the area is bought: drawn and clickable
  OE::TextStyle textStyle{nullptr};
  OE::Int hovered = -1;   // button under the mouse
  OE::Int selected = -1;  // button last picked

  HudGps() = default;
  virtual ~HudGps() = default;

  // "Desc/GpsSprites.dat" and the text style; false when the list does not open.
  OE::Bool load();
  void clear();
  // The level's layout: panel, boat icon, a hidden stop pointer, no buttons.
  void init();
  // The level-start fade-in.
  void show();
  // A button at the distance along the route, active or not, drawn with a copy of the icon.
  void addEntry(float distance, OE::Byte active, const Sprite& icon);
  // The stop pointer shown at button `stop` (the panel's left end past the last button).
  void placeEntry(OE::Int stop);
  void hideBoatIcon();
  void update();
  // The highest-numbered active button under the mouse now (-1 none); hovered holds the one of
  // the last update.
  OE::Int entryUnderMouse() const;
  void draw();
  // The dark plate under button i's count, as drawn (from the button's place and size now).
  OE::Rect countRect(OE::Int i) const;
  // The hovered button becomes the selected one and grows; the one before shrinks back.
  void selectEntry();
  void deselectAll();
  // Status icon `kind` (GPS_ICON_*) of the area.
  void showAreaIcon(OE::Int kind, OE::Int area);
  void hideAreaIcon(OE::Int kind, OE::Int area);

  // Sprite i of the list (0 panel, 1 boat, 2 pointer); a blank one when the list lacks it.
  Sprite& sprite(OE::Int i);
  // The status icon list of a kind; null for another kind.
  OE::_Memc<Sprite>* iconList(OE::Int kind);
  // The panel's left end.
  float leftEnd();
};

}  // namespace SVGame::Gplay
