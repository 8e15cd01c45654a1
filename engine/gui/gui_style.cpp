/*
 * Loads panel styles from versioned files and draws them around a given rectangle. A loaded record
 * starts from the reset defaults, takes its fixed block in the layout of its file version, and
 * then gets its images by name from the image cache. Drawing runs from back to front: shadow,
 * background or blurred back buffer, border, decorations. Corner placement is worked out both in
 * the rectangle query and in the drawing, so the two must change together. The vertical axis
 * points up, which makes max.y the top edge.
 */
#include "engine/gui/gui_style.h"

#include <cmath>

#include "engine/app/display.h"
#include "engine/app/draw_immediate.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/gui/gui.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

// Adapter for the cache's untyped callback; resource must point to a GuiStyle.
Bool LoadStyle(void* resource, Str name) { return static_cast<GuiStyle*>(resource)->load(name); }

// A colour stored b, g, r, a.
Color SwapRB(Color c) { return Color(c.b, c.g, c.r, c.a); }

}  // namespace

OE_REGISTRY(3) Cache<GuiStyle> GuiStyles(32, LoadStyle);

// Clears the whole record first, then sets the visible defaults. Image pointers are dropped
// without a release, because the style holds no count on them.
GuiStyle& GuiStyle::reset() {
  ZeroMem(this, Int(sizeof(GuiStyle)));
  imageMode = 0;
  alpha = 170;
  color = Color(255, 255, 255, 255);
  borderColor = Color(0, 0, 0, 255);
  blurColor = Color(0, 0, 0, 0);
  shadowOffset = 0.1f;
  shadowSize = 0.035f;
  borderWidth = 0;
  imageScale = 1;
  cornerSize = 1;
  topSize = 1;
  cornerOffset = Vec2(0, 0);
  topOffset = Vec2(0, 0);
  image = borderImage = cornerImage = topImage = nullptr;
  return *this;
}

Bool GuiStyle::load(Str name) {
  File f;
  UInt ver = 0;
  char magic[4] = {};
  Bool ok = f.openRead(name) && f.get(magic, 4) && magic[0] == 'G' && magic[1] == 'S' && magic[2] == 'T' &&
            magic[3] == 'L';
  if (ok) {
    f.getVarUInt(ver);
    ok = ver <= 3;
  }
  // Bytes of the fixed block. Version 2 and up: 2 single bytes, 3 colours of 4 and 10 floats, so 2
  // + 12 + 40 = 54. Version 1: 4 bytes, 3 colours and 4 floats, 32; version 0 lacks the blur
  // colour, 28.
  const Int block = ver >= 2 ? 54 : ver == 1 ? 32 : 28;
  // The fixed block and at least the four name lengths must be there.
  ok = ok && f.left() >= ULong(block + 16);
  if (!ok) {
    ZeroMem(this, Int(sizeof(GuiStyle)));
    return false;
  }
  reset();
  if (ver >= 2) {
    Byte mode = 0;
    f >> mode >> alpha >> color >> borderColor >> blurColor >> shadowOffset >> shadowSize >> borderWidth >>
        imageScale >> cornerSize >> topSize >> cornerOffset.x >> cornerOffset.y >> topOffset.x >> topOffset.y;
    imageMode = mode ? 1 : 0;
    // Version 2 shares the layout of version 3 but stores its colours with red and blue exchanged.
    if (ver == 2) {
      color = SwapRB(color);
      borderColor = SwapRB(borderColor);
      blurColor = SwapRB(blurColor);
    }
  } else {
    // The older layout puts alpha before the mode and follows them with two bytes that are read
    // just to keep the position.
    Byte mode = 0, unused[2];
    f >> alpha >> mode >> unused >> color >> borderColor;
    if (ver == 1) f >> blurColor;
    f >> imageScale >> borderWidth >> shadowSize >> shadowOffset;
    imageMode = mode ? 1 : 0;
    color = SwapRB(color);
    borderColor = SwapRB(borderColor);
    blurColor = ver == 1 ? SwapRB(blurColor) : Color(0, 0, 0, 0);
    // These versions store no decoration sizes or offsets, so both sizes follow the border width.
    cornerSize = topSize = borderWidth;
    cornerOffset = topOffset = Vec2(0, 0);
  }
  // The style's own folder is handed to the image cache along with each image name. A name of 260
  // characters or more does not fit the buffer and leaves the path empty, which passes null
  // instead.
  Char folder[260];
  Str path;
  if (name.length < 260) path = GetPath(name.data, folder);
  // The order of the names in the file, which differs from the order of the fields.
  Image** slots[4] = {&topImage, &image, &borderImage, &cornerImage};
  for (Image** slot : slots) {
    Str img = ver >= 2 ? f.getString() : Str(f.getStringOldNarrow());
    // The string has been read by now, so skipping an empty name keeps the stream in step and
    // leaves the slot null.
    if (!img.length) continue;
    *slot = static_cast<Image*>(Images.require(img, path.length ? path.data : nullptr));
  }
  return true;
}

// Centres the decoration on the middle of the top edge, moved by topOffset. The width follows the
// image's aspect: topSize 0.2 with a 64 by 32 image gives 0.4. A missing image or one of zero
// height gives zero width.
Rect GuiStyle::topRect(const Rect& r) const {
  const float w = topImage && topImage->h ? topSize * float(topImage->w) / float(topImage->h) : 0;
  const Vec2 c((r.min.x + r.max.x) / 2 + topOffset.x, r.max.y + topOffset.y);
  return Rect(c.x - w / 2, c.y - topSize / 2, c.x + w / 2, c.y + topSize / 2);
}

// Corners run clockwise from the top right: 0 top right, 1 bottom right, 2 bottom left, anything
// else top left. A positive offset moves each one away from the rectangle.
Rect GuiStyle::cornerRect(const Rect& r, Int corner) const {
  const float w = cornerImage && cornerImage->h ? cornerSize * float(cornerImage->w) / float(cornerImage->h) : 0;
  Vec2 c;
  switch (corner) {
    case 0: c = Vec2(r.max.x + cornerOffset.x, r.max.y + cornerOffset.y); break;
    case 1: c = Vec2(r.max.x + cornerOffset.x, r.min.y - cornerOffset.y); break;
    case 2: c = Vec2(r.min.x - cornerOffset.x, r.min.y - cornerOffset.y); break;
    default: c = Vec2(r.min.x - cornerOffset.x, r.max.y + cornerOffset.y); break;
  }
  return Rect(c.x - w / 2, c.y - cornerSize / 2, c.x + w / 2, c.y + cornerSize / 2);
}

Rect GuiStyle::extendRect(const Rect& r) const {
  Rect out = r;
  if (alpha) {
    // The shadow shifts right and down by offset times size, then grows on all sides. With the
    // defaults the shift is 0.1 * 0.035 = 0.0035, so it reaches 0.0385 to the right and 0.0315 to
    // the left.
    Rect s = r + Vec2(shadowOffset * shadowSize, -shadowOffset * shadowSize);
    s.extend(shadowSize);
    out.include(s);
  }
  if (borderColor.a) {
    if (borderWidth < 0) out.extend(-borderWidth);
    if (topImage) out.include(topRect(r));
    if (cornerImage)
      for (Int i = 0; i < 4; i++) out.include(cornerRect(r, i));
  }
  return out;
}

void GuiStyle::draw(const Rect& r) const {
  if (blurColor.a) {
    Renderer& R = TheRenderer;
    Image* col = R.boundCol[0];
    Image* ds = R.boundDepth;
    const Bool offscreen = col != &R.backBuffer;
    // Blurring needs both half-size targets and all three shaders; without them neither shadow nor
    // background is drawn here.
    if (R.half[0].texture && R.half[1].texture && MainShader.BlurX && MainShader.BlurY && MainShader.DrawC) {
      const RectI p = D.screenToPixelI(r);
      RectI half(p.min.x >> 1, p.min.y >> 1, p.max.x >> 1, p.max.y >> 1);
      // The margin gives the blur pixels from beyond the panel's edge. Pixels 101 to 201 become 50
      // to 100 at half size, 47 to 103 with the margin, and 94 to 206 as the source.
      half.extend(3);
      const RectI src(half.min.x * 2, half.min.y * 2, half.max.x * 2, half.max.y * 2);
      R.backBuffer.copyHw(R.half[0], false, &src, &half);
      if (offscreen && col) R.backBuffer.copyHw(*col, false, &p, &p);
      const Byte before = D.alpha(ALPHA_NONE);
      // Two passes bounce between the half-size targets, so the result ends in half[0], which is
      // drawn below. The caller's colour and depth targets are bound again before anything is
      // drawn on the panel.
      R.setRT(&R.half[1], nullptr, nullptr, nullptr, nullptr, false);
      MainShader.BlurX->draw(&R.half[0]);
      R.setRT(&R.half[0], nullptr, nullptr, nullptr, nullptr, false);
      MainShader.BlurY->draw(&R.half[1]);
      R.setRT(col, nullptr, nullptr, nullptr, ds, false);
      if (alpha) {
        D.alpha(before);
        DrawDropShadow(alpha, r, shadowSize, shadowOffset);
      }
      D.alpha(ALPHA_BLEND);
      MainShader.Color[0]->set(Color(color.r, color.g, color.b, 0));
      MainShader.Color[1]->set(blurColor);
      MainShader.DrawC->draw(&R.half[0], &r);
      if (offscreen) {
        // Adding black leaves the colours as they are, so this can affect the alpha channel alone.
        D.alpha(ALPHA_ADD);
        r.draw(Color(0, 0, 0, 255), true);
      }
      D.alpha(before);
    }
  } else {
    if (alpha) {
      // The centred shadow is used when the offset is practically zero and the background nearly
      // opaque; other cases take the drop shadow.
      if (std::fabs(shadowOffset) <= 0.0002f && color.a >= 252)
        DrawShadow(alpha, r, shadowSize);
      else
        DrawDropShadow(alpha, r, shadowSize, shadowOffset);
    }
    if (color.a) {
      if (!image)
        r.draw(color, true);
      else if (imageMode == 0)
        image->drawTiled(color, Color(0, 0, 0, 0), r, imageScale);
      else
        image->drawTinted(color, Color(0, 0, 0, 0), r);
    }
  }
  // A transparent border also leaves out the decorations, which are tinted with its colour.
  if (!borderColor.a) return;
  if (!borderImage) {
    if (borderWidth != 0)
      r.drawBorder(borderColor, borderWidth);
    else
      r.draw(borderColor, false);
    return;
  }
  const Color none(0, 0, 0, 0);
  borderImage->drawFrame(borderColor, none, r, borderWidth, 0.25f);
  if (topImage) topImage->drawTinted(borderColor, none, topRect(r));
  if (cornerImage) {
    const float w = cornerSize * float(cornerImage->w) / float(cornerImage->h ? cornerImage->h : 1);
    const Vec2 c0(r.max.x + cornerOffset.x, r.max.y + cornerOffset.y);
    const Vec2 c1(r.max.x + cornerOffset.x, r.min.y - cornerOffset.y);
    const Vec2 c2(r.min.x - cornerOffset.x, r.min.y - cornerOffset.y);
    const Vec2 c3(r.min.x - cornerOffset.x, r.max.y + cornerOffset.y);
    DrawTintedCentered(cornerImage, borderColor, none, c0.x, c0.y, w, cornerSize);
    // A negative width or height swaps the rectangle's edges, so one image, oriented for the top
    // right, serves the four corners mirrored.
    DrawTintedCentered(cornerImage, borderColor, none, c1.x, c1.y, w, -cornerSize);
    DrawTintedCentered(cornerImage, borderColor, none, c2.x, c2.y, -w, -cornerSize);
    DrawTintedCentered(cornerImage, borderColor, none, c3.x, c3.y, -w, cornerSize);
  }
}

// Sizes may be negative: x 1 with w -0.1 gives a left edge of 1.05 and a right edge of 0.95. A
// null image draws nothing.
void DrawTintedCentered(const Image* image, Color color, Color add, float x, float y, float w, float h) {
  if (!image) return;
  image->drawTinted(color, add, Rect(x - w / 2, y - h / 2, x + w / 2, y + h / 2));
}

}  // namespace OE
