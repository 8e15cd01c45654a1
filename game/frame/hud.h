#pragma once

// The park screen's 2D layer: the money and clock panel, the flying cash-change note, the time
// warning, the menu and mood buttons, the waiting tourists and the GPS panel. Clicks on its
// buttons go to the game screen as events through a callback.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"
#include "game/frame/hud_gps.h"
#include "game/frame/sprite.h"

namespace SVGame::Gplay {

// Event codes of the HUD: 1 an area picked on the GPS panel (arg: the area), 2 the mood button
// (back to the overview), 3 the menu button (the pause pop-up), 8 the mouse over an area
// button (drop the element selection). The game screen also takes 4 to 7.
struct HudEvent {
  OE::Int code = 0;
  OE::Int arg = 0;
};

enum : OE::Int {
  HUD_AREA_PICKED = 1,
  HUD_OVERVIEW = 2,
  HUD_MENU = 3,
  HUD_OVER_AREA = 8,
};

// HUD graphics by number: 0 to 4 the areas' GPS buttons, 5 a waiting tourist, 7, 13, 14 and 15
// the GPS status icons (busy, food, care, vet), 8 the cash-change note, 9 the menu button,
// 10 the money and clock panel, 11 the time warning, 12 its close button.
enum : OE::Int {
  HUD_GFX_TOURIST = 5,
  HUD_GFX_BUSY = 7,
  HUD_GFX_NOTE = 8,
  HUD_GFX_MENU = 9,
  HUD_GFX_PANEL = 10,
  HUD_GFX_WARNING = 11,
  HUD_GFX_CLOSE = 12,
  HUD_GFX_FOOD = 13,
  HUD_GFX_CARE = 14,
  HUD_GFX_VET = 15,
};

// Sounds: the click, the cash-change note, the time warning.
constexpr OE::Int HUD_CLICK_SOUND = 10;
constexpr OE::Int HUD_NOTE_SOUND = 12;
constexpr OE::Int HUD_WARNING_SOUND = 16;

class Hud {
 public:
  OE::Int rating = 0;           // the park's rating 0 to 2: the mood button's icon
  OE::Int waitingTourists = 0;
  OE::Font font;                // "Fonts/WetPaint.font"
  OE::Font countFont;           // "Fonts/Counts.font": the area buttons' counts
  OE::TextStyle earnedStyle{nullptr};
  OE::TextStyle goalStyle{nullptr};
  OE::TextStyle deltaStyle{nullptr};  // its alpha follows the note
  OE::TextStyle amountStyle{nullptr};  // the amount as drawn: brush font, light, on a plate
  OE::Int earned = 0, cash = 0, goal = 0;
  OE::Byte cashKnown = 0;  // the level's opening cash taken (it is no change to show)
  OE::Str deltaText;
  OE::Vec2 deltaPos{0, 0};
  OE::Vec2 earnedPos{0, 0}, goalPos{0, 0};
  OE::_Memc<OE::Int> deltas;    // cash changes waiting for the note, first shown first
  OE::Int deltaStage = 0;       // the note: 0 start, 1 drop, 2 pause, 3 flight
  OE::UInt deltaTimer = 0;      // ms of the pause
  Tween deltaTween;             // the drop
  OE::Byte tutorialMenuLock = 0, tutorialGpsLock = 0;  // the tutorial's holds on the buttons
  OE::Int tutorialArea = -1;    // the only area the GPS panel offers (0 to 4); -1 or 100 any
  OE::Byte levelStart = 0;      // the level-start fade-in runs; the buttons wait
  OE::TextStyle clockStyle{nullptr};  // red in the last minute
  OE::Str clockText[3];         // hours, minutes, seconds
  OE::UInt timeLimit = 0, timeElapsed = 0;  // ms, written by the player every frame
  float clockX[3] = {0, 0, 0};
  OE::Byte warned = 0;            // the time warning is shown
  OE::Byte warningDismissed = 0;  // it was closed for this level
  OE::Byte moodPressed = 1;       // the mood button stays lit until an area is picked
  HudGps gps;
  void (*eventCallback)(HudEvent* event) = nullptr;
  HudEvent event;

  OE::_Memc<Sprite> graphics;   // "Desc/HudGfx.dat"
  OE::_Memc<Sprite> moodIcons;  // "Desc/MoodIcons.dat": 0 to 2 the mood button by rating
  OE::Str goalLine;             // the task's goal text, written by the player

  Hud() { clear(); }
  virtual ~Hud() = default;

  Hud(const Hud&) = delete;
  Hud& operator=(const Hud&) = delete;

  // The graphics, the font, the text styles, the mood icons and the GPS panel; false at the
  // first that fails.
  OE::Bool load();
  // The layout of a level.
  void init();
  void showLevelStart();
  // The values shown; a change of the cash is queued for the note (not the level's opening
  // amount, the first after init).
  void addMessage(OE::Int earned, OE::Int cash, OE::Int goal);
  // A change of the earnings that leaves the cash as it is (a bed's planting price): shown on
  // the note like a cash change, so that the notes add up to the earned amount.
  void addEarningsChange(OE::Int change);
  void update();
  void draw();
  // Once per level, unless closed: the sign with its sound.
  void showTimeWarning();
  void clear();
  void shut();

  void updateTimeText();
  void updateInfoPanel();
  void drawTouristIcons();
  // Where waiting tourist i (1 first) is drawn: in rows under the route bar, clear of its area
  // buttons.
  OE::Vec2 touristIconPos(OE::Int i);
  void drawClock();
  void updateWarning();

  // HUD graphic i; a blank sprite when the list lacks it.
  Sprite& gfx(OE::Int i);
  // The mood button of the current rating (0 to 2); a blank sprite when the list lacks it.
  Sprite& moodIcon();
  // Where the cash-change note comes to rest after its drop, and where the drop begins: its
  // top at the route bar's lower edge.
  float noteRestY();
  float noteDropY();
  // The dark plate under the cash change's amount.
  OE::Rect deltaRect() const;

 private:
  void send(OE::Int code, OE::Int arg = 0);
  // The y of the line under the earned amount, shared by the clock.
  float lineY() const;
};

}  // namespace SVGame::Gplay
