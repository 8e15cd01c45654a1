#pragma once

// GUI objects that hand their content to other code: the custom object (subclasses draw and
// update), the image object and the viewport into a 3D scene.

#include "engine/graphics/image_cache.h"
#include "engine/gui/gui_obj.h"
#include "engine/math/color.h"

namespace OE {

struct GuiCustom : GuiObj {
  Byte kbFocus = 0;

  GuiCustom() = default;
  ~GuiCustom() override;

  GuiCustom& create(void* user);

  void del() override;
  void save(File& f) override;
  Bool load(File& f) override;
  Bool kbFocusFlag() const override { return kbFocus != 0; }
};

struct GuiImage : GuiObj {
  Int alphaMode = 0;  // the display's blending mode for the image
  Color outline{0, 0, 0, 0};
  Color color{0, 0, 0, 0};
  Color add{0, 0, 0, 0};
  ImagePtr image;

  GuiImage() = default;
  ~GuiImage() override;

  GuiImage& create(ImagePtr image);
  GuiImage& create(ImagePtr image, const Rect& r);
  GuiImage& set(ImagePtr image);

  void del() override;
  void draw(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;
};

struct Viewport : GuiObj {
  Color frameColor{0, 0, 0, 0};
  Int fovMode = 0;
  float fov = 0;
  float nearZ = 0;
  float farZ = 0;
  void (*drawFunc)(Viewport& viewport) = nullptr;  // nothing is drawn without it

  Viewport() = default;
  ~Viewport() override;

  Viewport& create(void (*drawFunc)(Viewport& viewport), void* user = nullptr);

  void del() override;
  void draw(const GuiCtx& ctx) override;
  void findMouseOver(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;

 private:
  // Field of view, its mode and the range from the display's current view.
  void takeDisplayView();
};

}  // namespace OE
