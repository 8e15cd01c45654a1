/*
 * Raises low window title bars to a readable pixel height, converted to screen units for the
 * current display, and keeps the enlarged windows on the screen.
 */
#include "editor/frame/title_bar.h"

#include "engine/app/display.h"
#include "engine/gui/desktop.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {
constexpr float ENGINE_BAR = 0.055f;  // the bar Window::create gives
}  // namespace

void FitTitleBar(Window& w) {
  if (!w.barVisible || w.barHeight <= 0 || D.resH <= 0) return;
  const float readable = D.pixelToScreenSize(VecI2(0, READABLE_BAR_PIXELS)).y;
  if (w.barHeight >= readable) return;
  // On a 480 pixel high screen 18 pixels are 0.075 units, so a bar of 0.055 adds 0.02 to the
  // window's height.
  const float extra = readable - w.barHeight;
  Rect r = w.rect;
  r.min.y -= extra;
  // Positive when the bottom edge has passed the screen's lower edge at -D.h; the whole window
  // then moves up by that amount.
  const float below = -D.h - r.min.y;
  if (below > 0) r.min.y += below, r.max.y += below;
  if (r.max.y > D.h) r.max.y = D.h;  // taller than the screen: its top stays on it
  w.setBarHeight(readable);
  w.setRect(r);
}

void FitTitleBars() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  for (Int i = 0; i < desktop->children.count(); i++) {
    GuiObj* o = desktop->children[i];
    if (!IsType(o, GO_WINDOW)) continue;
    Window& w = *static_cast<Window*>(o);
    // An exact match picks out untouched engine bars; a raised bar no longer matches, so repeated
    // calls do not grow a window again.
    if (w.barHeight == ENGINE_BAR) FitTitleBar(w);
  }
}

}  // namespace Edit
}  // namespace OE
