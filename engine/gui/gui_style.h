#pragma once

// Panel styles: drop shadow, background (colour, tiled or stretched image, or a blurred copy
// of the screen behind), border and decorations; "GSTL" files and their cache.

#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

struct Image;

struct GuiStyle {
  Byte imageMode;  // 0 tiled back image, else stretched
  Byte alpha;      // shadow opacity; 0 no shadow
  Color color;
  Color borderColor;
  Color blurColor;
  float shadowOffset;
  float shadowSize;
  float borderWidth;  // positive inside, negative outside
  float imageScale;
  float cornerSize;
  float topSize;
  Vec2 cornerOffset;
  Vec2 topOffset;
  Image* image;  // the images are uncounted pointers into the image cache
  Image* borderImage;
  Image* cornerImage;
  Image* topImage;

  GuiStyle() { reset(); }

  GuiStyle& reset();
  // Reads a "GSTL" file; a failure leaves the all-zero record.
  Bool load(Str name);
  void draw(const Rect& r) const;
  Rect extendRect(const Rect& r) const;
  // The width of the border drawn outside the rectangle (0 when the border lies inside or is not drawn).
  float outerBorder() const { return borderColor.a && borderWidth < 0 ? -borderWidth : 0.0f; }
  // The decorations' screen rectangles as draw places them.
  Rect topRect(const Rect& r) const;
  Rect cornerRect(const Rect& r, Int corner) const;
};

// Panel styles shared by file name; a name that cannot be loaded ends the program.
extern Cache<GuiStyle> GuiStyles;

}  // namespace OE
