#pragma once

// The editors' small variants of the GUI classes: a window that closes on Escape, a window
// holding a form of property rows, a button showing an icon and a tab bar whose tabs show
// icons.

#include "engine/graphics/image_cache.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/property.h"
#include "engine/gui/tabs.h"
#include "engine/gui/window.h"

namespace OE {
namespace Edit {

struct ClosableWindow : Window {
  void update(const GuiCtx& ctx) override;
};

struct PropWin : ClosableWindow {
  TextStyle labelStyle;
  Memb<Property> props{32};

  PropWin& toGui(const void* object);
  PropWin& autoData(void* object);
};

struct ButtonImage : Button {
  ImagePtr image;

  void draw(const GuiCtx& ctx) override;
};

struct TabsImage : Tabs {
  _Memc<ImagePtr> images;  // one counted reference per tab

  void draw(const GuiCtx& ctx) override;
};

}  // namespace Edit
}  // namespace OE
