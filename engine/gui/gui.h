#pragma once

// The GUI manager: desktops, focus pointers, the per-frame update and draw, the call queues,
// descriptions, the input-method drawing, message boxes and the shared look.

#include "engine/core/array.h"
#include "engine/core/lock.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/desktop.h"
#include "engine/gui/gui_style.h"
#include "engine/gui/text.h"
#include "engine/gui/window.h"
#include "engine/math/color.h"

namespace OE {

struct Image;

// Skin images, in load order.
enum : Int {
  GUI_IMAGE_BUTTON = 0,
  GUI_IMAGE_CHECKBOX0 = 1,
  GUI_IMAGE_CHECKBOX1 = 2,
  GUI_IMAGE_CHECKBOX2 = 3,
  GUI_IMAGE_PROGRESS0 = 4,
  GUI_IMAGE_PROGRESS1 = 5,
  GUI_IMAGE_LIST_GROUP = 6,
  GUI_IMAGE_MENU = 7,
  GUI_IMAGE_CMENU = 8,
  GUI_IMAGE_DESC = 9,
  GUI_IMAGE_SLIDEBAR = 10,
  GUI_IMAGE_SLIDER0 = 11,
  GUI_IMAGE_SLIDER1 = 12,
  GUI_IMAGE_SHADOW = 13,
  GUI_IMAGE_WIN_BAR = 14,
  GUI_IMAGE_WIN_BACK = 15,
  GUI_IMAGE_WIN_MINIMIZE = 16,
  GUI_IMAGE_WIN_MAXIMIZE = 17,
  GUI_IMAGE_WIN_CLOSE = 18,
  GUI_IMAGE_SHAPE_CHECK = 19,
  GUI_IMAGE_ARROW_DOWN = 20,
  GUI_IMAGE_ARROW_LEFT = 21,
  GUI_IMAGE_ARROW_RIGHT = 22,
  GUI_IMAGE_ARROW_UP = 23,
  GUI_IMAGES = 24,
};
extern const char* const GuiImageFiles[GUI_IMAGES];

// Text styles.
enum : Int {
  GUI_TS_BUTTON = 0,
  GUI_TS_MENU = 1,
  GUI_TS_CMENU = 2,
  GUI_TS_DESC = 3,
  GUI_TS_IME = 4,
  GUI_TS_LIST = 5,
  GUI_TS_TEXTLINE = 6,
  GUI_TS_TEXT = 7,
  GUI_TS_TITLE = 8,
  GUI_TEXT_STYLES = 9,
};

// Shapes of drawShape.
enum : Int {
  GUI_SHAPE_CHECK = 1,
  GUI_SHAPE_ARROW_RIGHT = 2,
  GUI_SHAPE_ARROW_LEFT = 3,
  GUI_SHAPE_ARROW_UP = 4,
  GUI_SHAPE_ARROW_DOWN = 5,
};

// A message box: a window with the message and its "OK" button, owned by the manager.
struct GuiMsgBox : Window {
  Text message;
  Button ok;

  GuiMsgBox() = default;
  ~GuiMsgBox() override;
  GuiMsgBox& create(Str title, Str text);
};

struct Gui {
  Color kbHighlight{0x60, 0xA0, 0xE0, 0xFF};
  void (*imeDraw)(GuiObj* focus) = nullptr;
  Color menuColor{255, 255, 255, 255};
  Color descColor{255, 255, 255, 255};
  TextStyle textStyles[GUI_TEXT_STYLES];
  Image* images[GUI_IMAGES] = {};
  GuiStyle windowStyle;
  GuiStyle regionStyle;
  UShort passwordChar = '*';
  GuiObj* kbFocus = nullptr;
  GuiObj* mouseFocus = nullptr;
  GuiObj* underMouse = nullptr;
  GuiObj* wheelTarget = nullptr;
  Desktop* desktop = nullptr;
  Window* activeWindow = nullptr;
  Window* mouseFocusWindow = nullptr;
  Window* menuBarWindow = nullptr;
  GuiObj* openMenu = nullptr;            // a context menu
  GuiObj* mouseFocusViewport = nullptr;  // a viewport
  GuiObj* descObject = nullptr;
  float descTime = 0;
  Color textOutline{0, 0, 0, 0};
  Str passwordText;
  CriticalSection lock;
  Memb<Desktop> desktops{32};

  Gui();
  ~Gui();
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  void create();
  void del();
  void update();
  void draw();
  void screenResized(float oldW, float oldH);
  void addUpdateCall(void (*func)());
  void addFuncCall(void (*func)(void* user), void* user);
  void msgBox(Str title, Str text);
  Bool switchFocus();
  GuiObj* desktopAt(const Vec2& pos);
  void drawDescription(const TextStyle& style, const Char* text, const Vec2& pos, Bool below);
  static void drawIme(GuiObj* focus);
  void drawKbHighlight(const Rect& r) const;
  static void drawImageCentered(const Image* image, const Vec2& centre, float w, float h);
  void drawShape(Int shape, const Vec2& centre, float size) const;

  // The open message boxes (oldest first).
  Int msgBoxes() const;
  GuiMsgBox* msgBoxAt(Int i) const;
  // Removes a box from the list and destroys it (its "OK" button's call).
  void removeMsgBox(GuiMsgBox* box);
  // The queued calls (tests).
  Int queuedFuncCalls() const;
  Int queuedUpdateCalls() const;
};

extern Gui TheGui;

// The description box of a text of that size at pos (below: 32 pixels lower), kept on the
// screen; it flips above pos at the bottom edge.
Rect PlaceDescription(float width, float height, const Vec2& pos, Bool below);

// Draws image tinted over the rectangle of width w and height h centred at (x, y); a
// negative w or h mirrors it.
void DrawTintedCentered(const Image* image, Color color, Color add, float x, float y, float w, float h);

}  // namespace OE
