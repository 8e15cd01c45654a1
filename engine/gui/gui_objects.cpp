/*
 * Implements three leaf objects of the GUI tree: a custom object, a picture and a viewport that
 * runs a caller's scene code inside a rectangle. They share one life cycle, in which create and
 * load first delete the object, fill it in and set its type, while a failed load leaves it
 * deleted. Drawing shifts the rectangle by the context's offset and clips it to the context's
 * area.
 */
#include "engine/gui/gui_objects.h"

#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/file.h"
#include "engine/graphics/image.h"
#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace OE {

// ---------------------------------------------------------------- custom object

GuiCustom::~GuiCustom() { GuiCustom::del(); }

void GuiCustom::del() {
  kbFocus = 0;
  GuiObj::del();
}

GuiCustom& GuiCustom::create(void* u) {
  // Deleting first also takes a reused object out of its container, so it has to be added again
  // afterwards.
  del();
  user = u;
  type = GO_CUSTOM;
  return *this;
}

void GuiCustom::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(0);
  f << kbFocus;
}

Bool GuiCustom::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  if (ver != 0 || f.left() < 1) {
    del();
    return false;
  }
  type = GO_CUSTOM;
  f >> kbFocus;
  return true;
}

// ---------------------------------------------------------------- image object

GuiImage::~GuiImage() { GuiImage::del(); }

void GuiImage::del() {
  alphaMode = 0;
  outline = color = add = Color(0, 0, 0, 0);
  image.clear();
  GuiObj::del();
}

GuiImage& GuiImage::create(ImagePtr i) {
  del();
  type = GO_IMAGE;
  alphaMode = ALPHA_BLEND;
  outline = Color(0, 0, 0, 112);
  color = Color(255, 255, 255, 255);
  add = Color(0, 0, 0, 0);
  image = i;
  // The default is a 0.3 by 0.3 square hanging from the parent's origin, since y grows upward.
  rect = Rect(0, -0.3f, 0.3f, 0);
  return *this;
}

GuiImage& GuiImage::create(ImagePtr i, const Rect& r) {
  create(i);
  setRect(r);
  return *this;
}

GuiImage& GuiImage::set(ImagePtr i) {
  image = i;
  return *this;
}

void GuiImage::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  Rect r = rect + ctx.offset;
  if (!Overlap(r, ctx.clip)) return;
  // Works on the copy r, so rounding to pixels does not build up in the stored rectangle.
  D.alignToPixel(r);
  D.clip(&ctx.clip);
  if (image) {
    D.alpha(Byte(alphaMode));
    image->drawTinted(color, add, r);
    // Back to normal blending before the outline, which is drawn even without a picture and must
    // not use the picture's mode.
    D.alpha(ALPHA_BLEND);
  }
  if (outline.a) r.draw(outline, false);
}

void GuiImage::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(3);
  f << Byte(alphaMode) << outline << color << add;
  f.putString(image ? Images.name(image) : nullptr);
}

Bool GuiImage::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  // alpha mode and the colours: 13 bytes, version 0 only the outline: 5.
  if (ver > 3 || f.left() < (ver == 0 ? 5u : 13u)) {
    del();
    return false;
  }
  type = GO_IMAGE;
  Byte mode = 0;
  f >> mode >> outline;
  // Version 0 has no tints, so neutral ones are set: white to multiply by and zero to add.
  if (ver >= 1) {
    f >> color >> add;
  } else {
    color = Color(255, 255, 255, 255);
    add = Color(0, 0, 0, 0);
  }
  // Each version changed one thing: 1 added the tints, 2 the current string form, 3 the red-first
  // colours. A version 1 record thus has three colours to swap and an 8-bit name.
  if (ver < 3) {
    SwapRedBlue(outline);
    if (ver >= 1) {
      SwapRedBlue(color);
      SwapRedBlue(add);
    }
  }
  alphaMode = mode;
  Str name;
  if (!(ver >= 2 ? LoadStr(f, name) : LoadStrOld8(f, name))) {
    del();
    return false;
  }
  // A missing picture leaves the object empty rather than ending the program.
  if (name.length) image.get(name);
  return true;
}

// ---------------------------------------------------------------- viewport

Viewport::~Viewport() { Viewport::del(); }

void Viewport::del() {
  frameColor = Color(0, 0, 0, 0);
  fovMode = 0;
  fov = nearZ = farZ = 0;
  drawFunc = nullptr;
  GuiObj::del();
}

void Viewport::takeDisplayView() {
  fovMode = D.viewMode;
  nearZ = D.viewNear;
  farZ = D.viewFar;
  // A single angle is kept: the horizontal one in mode 1, otherwise the vertical one. draw passes
  // it as both components.
  fov = fovMode == 1 ? D.viewFov.x : D.viewFov.y;
}

Viewport& Viewport::create(void (*f)(Viewport&), void* u) {
  del();
  user = u;
  frameColor = Color(0, 0, 0, 112);
  rect = Rect(0, -0.3f, 0.3f, 0);
  type = GO_VIEWPORT;
  drawFunc = f;
  takeDisplayView();
  return *this;
}

void Viewport::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  const Rect r = rect + ctx.offset;
  // The resolution is checked because the pixel sizes below divide by it.
  if (drawFunc && D.resW > 0 && D.resH > 0) {
    Rect clip = ctx.clip;
    clip.extend(-3 * D.w / float(D.resW), -3 * D.h / float(D.resH));
    const Rect area = r & clip;
    // An empty visible area skips the scene code, but the frame below is still attempted.
    if (area.min.x < area.max.x && area.min.y < area.max.y) {
      // The active camera is saved and made active again after the scene's code.
      const Camera camera = ActiveCamera;
      // The display's view is copied before D.view replaces it, and put back once the scene code
      // returns.
      const RectI viewRect = D.viewRectI;
      const Int viewMode = D.viewMode;
      const Vec2 viewFov = D.viewFov;
      const float viewNear = D.viewNear, viewFar = D.viewFar;
      D.view(area, nearZ, farZ, Vec2(fov, fov), fovMode);
      D.clip(&ctx.clip);
      drawFunc(*this);
      D.view(viewRect, viewNear, viewFar, viewFov, viewMode);
      camera.set();
    }
  }
  if (frameColor.a) {
    // Set again because the scene code may have left another clip rectangle behind.
    D.clip(&ctx.clip);
    r.draw(frameColor, false);
  }
}

void Viewport::findMouseOver(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  if (!Inside(TheMouse.pos, (rect + ctx.offset) & ctx.clip)) return;
  TheGui.underMouse = this;
  // The base version writes just underMouse, so a plain object lying over the viewport leaves the
  // wheel with the viewport.
  TheGui.wheelTarget = this;
}

void Viewport::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(1);
  // Only the frame colour is stored. After a load the view settings come from the display as it is
  // then, and drawFunc is null until the caller sets it.
  f << frameColor;
}

Bool Viewport::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  if (ver > 1 || f.left() < 4) {
    del();
    return false;
  }
  type = GO_VIEWPORT;
  f >> frameColor;
  if (ver == 0) SwapRedBlue(frameColor);
  takeDisplayView();
  return true;
}

}  // namespace OE
