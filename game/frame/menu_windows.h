#pragma once

// The menu screen's four windows: the profile name asked for a new profile, the profiles list,
// the options that edit "Config.dat" and the credits. Each is built from engine widgets and
// takes its images from the menu's sprite list by index.

#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/window.h"
#include "engine/math/color.h"

namespace SVGame {

// Colours of the menu's captions and of the text in its windows and text lines.
inline constexpr OE::Color CaptionColor{255, 195, 44, 255};
inline constexpr OE::Color CaptionHoverColor{251, 245, 194, 255};
inline constexpr OE::Color MenuTextColor{58, 61, 58, 255};
// Height of every captioned button of the menu windows.
inline constexpr float MENU_BUTTON_HEIGHT = 0.1f;

// Indexes into the menu's sprite list.
enum : OE::Int {
  MENU_PANEL = 0,
  MENU_BUTTON = 1,
  MENU_ARROW_LEFT = 2,
  MENU_ARROW_RIGHT = 3,
  MENU_SWITCH_OFF = 4,
  MENU_SWITCH_ON = 5,
  MENU_SELECT = 6,
  MENU_SELECT_ACTIVE = 7,
  MENU_DELETE = 8,
  MENU_CREATE = 9,
  MENU_SEGMENT = 10,
};

// The image of a menu sprite; null when the list lacks it.
OE::Image* MenuImage(OE::Int index);
// The shared window style of every menu window: the panel image, no shadow, no border.
void SetMenuWindowStyle();

class ProfileNameWindow : public OE::Window {
 public:
  OE::Text title;
  OE::Button okButton;
  OE::TextLine nameLine;
  OE::Byte created = 0;
  OE::Byte visible = 0;

  ProfileNameWindow();
  ~ProfileNameWindow() override;

  // Builds the widgets the first time (the style then gets size 0.09 and the menu's text
  // colour, and the title keeps drawing with it); opens the window with a cleared line.
  void create(OE::TextStyle& style);

  // Enter in the name line presses OK.
  void update(const OE::GuiCtx& ctx) override;

  static OE::Bool hasInvalidChar(const OE::Str& name);
  // Removes the characters a profile name may not hold; true when one was removed.
  static OE::Bool stripInvalidChars(OE::Str& name);
  static void onOk(void* user);
};

class ProfilesWindow {
 public:
  static constexpr OE::Int ROWS = 6;

  OE::TextStyle titleStyle{nullptr};
  OE::TextStyle rowStyle{nullptr};
  OE::Window window;
  OE::Text title;
  OE::Text rowLabels[ROWS];
  OE::TextLine nameLines[ROWS];
  OE::Button selectButtons[ROWS];
  OE::Button deleteButtons[ROWS];
  OE::Button createButtons[ROWS];
  OE::Button closeButton;
  OE::Byte created = 0;
  OE::Byte visible = 0;

  ProfilesWindow();
  virtual ~ProfilesWindow();

  void create(const OE::TextStyle& style);
  // Lays the rows out from the profile list.
  void refresh();
  // Shows the first free row's create button only for a non-empty, clean and new name.
  void updateNewName();
  void select(OE::Int index);

  static void onSelect(void* user, OE::Int row);
  static void onDelete(void* user, OE::Int row);
  static void onCreate(void* user, OE::Int row);
  static void onClose(void* user);
};

class OptionsWindow : public OE::Window {
 public:
  enum : OE::Int { SW_SHADOWS, SW_BLUR, SW_WINDOWED, SW_SMOOTH_CAM, SW_HWD_CURSOR, SWITCHES };
  enum : OE::Int {
    B_OK,
    B_CANCEL,
    B_RES_LEFT,
    B_RES_RIGHT,
    B_PROFILE_LEFT,
    B_PROFILE_RIGHT,
    B_MUSIC_DOWN,
    B_MUSIC_UP,
    B_SOUND_DOWN,
    B_SOUND_UP,
    BUTTONS
  };
  enum : OE::Int { T_TITLE = 0, T_RES_VALUE = 10, T_PROFILE_VALUE = 11, TEXTS = 12 };
  static constexpr OE::Int SEGMENTS = 10;

  OE::Text texts[TEXTS];
  OE::Button switches[SWITCHES];
  OE::Button buttons[BUTTONS];
  OE::Button musicBar[SEGMENTS], soundBar[SEGMENTS];
  OE::TextStyle titleStyle{nullptr}, textStyle{nullptr};
  OE::Byte created = 0;
  OE::Byte visible = 0;

  // The values being edited.
  struct Pending {
    OE::UInt screenWidth = 0, screenHeight = 0;
    OE::Byte fullScreen = 0;
    OE::Byte windowed = 0;
    OE::Byte shadows = 0, blur = 0, smoothCam = 0;
    OE::Int gfxProfile = 0;
    float musicVolume = 0, soundVolume = 0;  // as at the copy, for cancel
    OE::Byte hwdCursor = 0;
  } pending;

  OptionsWindow();
  ~OptionsWindow() override;

  // Builds the widgets once; every call copies the current settings into the pending ones.
  void create(OE::TextStyle style);
  void updateVolumeBars();
  static OE::Str profileText(OE::Int profile);

  static void apply(void* user);
  static void cancel(void* user);
  static void onSwitch(void* user, OE::Int which);
  static void resolutionLeft(void* user);
  static void resolutionRight(void* user);
  static void profileLeft(void* user);
  static void profileRight(void* user);
  static void musicDown(void* user);
  static void musicUp(void* user);
  static void soundDown(void* user);
  static void soundUp(void* user);

  // A volume stepped by 0.1 with the window's clamping rules; unchanged at its end.
  static float StepDown(float v);
  static float StepUp(float v);

 private:
  void copySettings();
  void showValues();
  OE::Byte& switchValue(OE::Int which);
};

class CreditsWindow : public OE::Window {
 public:
  static constexpr OE::Int NAMES = 7;
  static constexpr OE::Int HEADINGS = 5;

  OE::Button closeButton;
  OE::Text title;
  OE::TextStyle nameStyle{nullptr};
  OE::Text headings[HEADINGS];
  OE::Text names[NAMES];
  OE::Byte visible = 0;

  CreditsWindow();
  ~CreditsWindow() override;

  // Rebuilds the window; the style gets size 0.08 and the menu's text colour in place.
  void create(OE::TextStyle& style);
  static void close(void* user);
};

extern ProfileNameWindow* TheNameWindow;
extern ProfilesWindow* TheProfilesWindow;
extern OptionsWindow* TheOptionsWindow;
extern CreditsWindow* TheCreditsWindow;

}  // namespace SVGame
