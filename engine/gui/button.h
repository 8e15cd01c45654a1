#pragma once

// Push, held and toggle buttons drawn with a skin image and a caption.

#include "engine/gui/gui_obj.h"
#include "engine/math/color.h"

namespace OE {

struct Image;

enum : Byte {
  BUTTON_PUSH = 0,
  BUTTON_HELD = 1,
  BUTTON_TOGGLE = 2,
};

struct Button : GuiObj {
  Byte kbFocus = 0;
  Byte mode = 0;
  Byte imageMode = 0;  // 0 nine-slice, 1 stretched, else no image
  Byte shadow = 0;
  Color color{0, 0, 0, 0};
  float textAlign = 0;
  float shadowSize = 0;
  Str text;
  Image* image = nullptr;  // uncounted, kept alive by the image cache
  Byte pushRequest = 0;
  Byte on = 0;
  Byte transposed = 0;
  float lit = 0;
  void (*func)(void* user) = nullptr;

  Button() = default;
  ~Button() override;

  Button& create(Str text);
  Button& create(const Rect& r, Str text);
  Button& setFunc(void (*f)(void* user), void* user = nullptr);
  Button& set(Bool on, Bool quiet = false);
  Button& push() {
    pushRequest = 1;
    return *this;
  }
  Vec2 textSize() const;
  void drawBody(const Rect& r) const;
  void drawText(const Rect& r) const;

  void del() override;
  void hide() override;
  void show() override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;
  Bool kbFocusFlag() const override { return kbFocus != 0; }

 private:
  void relayoutWindow();
};

}  // namespace OE
