#pragma once

// Small value widgets: the check box (on, off or a mixed look), the progress bar (a fraction
// drawn as a bar with optional text) and the slider (a value 0..1 moved by pointer, wheel
// and keys).

#include "engine/gui/gui_obj.h"
#include "engine/math/color.h"

namespace OE {

struct Image;

struct CheckBox : GuiObj {
  Byte kbFocus = 0;
  Byte on = 0;
  Byte mixed = 0;  // shows the mixed look; every change of the state clears it
  float lit = 0;
  void (*func)(void* user) = nullptr;

  CheckBox() = default;
  ~CheckBox() override;

  CheckBox& create(Bool on = false);
  CheckBox& set(Bool on, Bool quiet = false);
  CheckBox& setMulti() {
    mixed = 1;
    return *this;
  }
  CheckBox& setFunc(void (*f)(void* user), void* user = nullptr);

  void del() override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;
  Bool kbFocusFlag() const override { return kbFocus != 0; }

 private:
  void toggle();
};

// Text modes of the progress bar.
enum : Int {
  PROGRESS_NO_TEXT = 0,
  PROGRESS_PERCENT = 1,  // any other value: the value with 3 decimals
};

struct Progress : GuiObj {
  Int textMode = 0;
  Int drawStyle = 0;  // 0 nine-slice panels, 1 back stretched and the bar image cut, else no images
  Color backColor{0, 0, 0, 0};
  Color barColor{0, 0, 0, 0};
  Color outlineColor{0, 0, 0, 0};
  Image* backImage = nullptr;  // uncounted, kept alive by the image cache
  Image* barImage = nullptr;
  float value = 0;

  Progress() = default;
  ~Progress() override;

  Progress& create(Int textMode = PROGRESS_NO_TEXT);
  Progress& set(float value);
  Progress& set(Int done, Int total);
  Progress& clear() { return set(0.0f); }
  // The text drawn for the value in the text mode (empty for none).
  Str valueText() const;

  void del() override;
  void draw(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;
};

struct Slider : GuiObj {
  Byte kbFocus = 0;
  Image* trackImage = nullptr;  // uncounted, kept alive by the image cache
  Image* knobImage = nullptr;
  float value = 0;
  float lit = 0;
  void (*func)(void* user) = nullptr;

  Slider() = default;
  ~Slider() override;

  Slider& create();
  Slider& setFunc(void (*f)(void* user), void* user = nullptr);
  // The knob's width for the slider's height (0 without a knob image).
  float knobWidth() const;

  void del() override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  void findMouseOver(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;
  Bool kbFocusFlag() const override { return kbFocus != 0; }
};

}  // namespace OE
