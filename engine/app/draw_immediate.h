#pragma once

// Immediate drawing of lines, quads and GUI shadows: each call opens a batch, writes its
// vertices and closes the batch, so it is drawn at once. The image forms are operations of
// OE::Image (image.h).

#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

struct Image;

void DrawLineH(Color c, float y, float x0, float x1);
void DrawLineV(Color c, float x, float y0, float y1);
// Depth-tested 3D quad: filled as a strip p0, p1, p3, p2, else the outline p0 .. p3, p0.
void DrawQuad(Color c, const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, Bool fill);

// The GUI skin's shadow image ("Gui/shadow.gfx"; nothing while it is not loaded) as a frame
// around r grown by size; the drop shadow as a full nine-slice moved right and down by offset
// times size.
void DrawShadow(Byte alpha, const Rect& r, float size);
void DrawDropShadow(Byte alpha, const Rect& r, float size, float offset);

}  // namespace OE
