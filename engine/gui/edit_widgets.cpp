/*
 * Each override runs its base class first and then adds one thing: closing on Escape or mouse
 * button 2, or images drawn over the finished control. PropWin passes one object pointer to its
 * rows and returns itself for chaining.
 */
#include "engine/gui/edit_widgets.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/graphics/image.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

void ClosableWindow::update(const GuiCtx& ctx) {
  Window::update(ctx);
  // A window whose buttons[2] is hidden can't be closed by key or mouse either.
  if (TheGui.activeWindow != this || buttons[2].hidden) return;
  if (TheKeyboard.key == OS::VK_ESCAPE || (TheMouse.buttons[2] & KEY_PUSHED)) {
    TheKeyboard.eat(OS::DIK_ESCAPE);
    hide();
  }
}

PropWin& PropWin::toGui(const void* object) {
  for (Int i = props.count - 1; i >= 0; i--) props[i].toGui(object);
  return *this;
}

PropWin& PropWin::autoData(void* object) {
  for (Int i = props.count - 1; i >= 0; i--) props[i].autoData(object);
  return *this;
}

void ButtonImage::draw(const GuiCtx& ctx) {
  Button::draw(ctx);
  if (hidden || ctx.hidden || !image.image) return;
  image.image->drawFit(rect + ctx.offset);
}

void TabsImage::draw(const GuiCtx& ctx) {
  Tabs::draw(ctx);
  if (hidden || ctx.hidden) return;
  // The shorter array sets the limit: 5 tabs with 3 images get pictures on tabs 0 to 2.
  for (Int i = Min(tabs.count, images.count) - 1; i >= 0; i--)
    if (const Image* image = images[i].image) image->drawFit(tabs[i].rect + ctx.offset);
}

}  // namespace Edit
}  // namespace OE
