#pragma once

// The colour picker: a window with a saturation and brightness square, a hue bar, the new and
// the opening colour side by side and seven value rows (red, green, blue, alpha, hue,
// saturation, brightness) bound to the picker, shown as 0..255 or as 0..1.

#include "engine/core/data_member.h"
#include "engine/gui/button.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/property.h"
#include "engine/gui/text.h"
#include "engine/gui/window.h"

namespace OE {

struct ColorPicker : Window {
  struct SatLum : GuiCustom {
    void update(const GuiCtx& ctx) override;
    void draw(const GuiCtx& ctx) override;
  };
  struct Hue : GuiCustom {
    void update(const GuiCtx& ctx) override;
    void draw(const GuiCtx& ctx) override;
  };
  struct Colors : GuiCustom {
    void update(const GuiCtx& ctx) override;
    void draw(const GuiCtx& ctx) override;
  };

  DataMember member;
  Byte unitModeReal = 0;
  Vec hsb{0, 1, 1};
  Vec4 color{1, 0, 0, 1};
  Vec4 oldColor{0, 0, 0, 0};
  Memb<Property> rows{8};
  SatLum square;
  Hue bar;
  Colors swatches;
  Text newLabel, oldLabel;
  Button modeButton;
  void (*func)(void* user) = nullptr;

  ColorPicker() = default;
  ~ColorPicker() override;

  ColorPicker& create(Str name);
  ColorPicker& setFunc(void (*f)(void* user), void* user = nullptr);
  ColorPicker& set(const Vec4& rgba, Bool quiet = false);
  ColorPicker& setRgb(const Vec& rgb, Bool quiet = false);
  ColorPicker& setHsb(const Vec& hsb, Bool quiet = false);
  ColorPicker& keepOriginal() {
    oldColor = color;
    return *this;
  }
  ColorPicker& unitMode(Bool real);
  ColorPicker& toggleUnitMode() { return unitMode(!unitModeReal); }
  // The alpha channel's field: stored when it differs, the fields refreshed, func queued.
  void setAlpha(float a);
  void refresh();

  void show() override;

 private:
  void changed(Bool quiet);
};

}  // namespace OE
