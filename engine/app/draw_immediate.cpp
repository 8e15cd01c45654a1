/*
 * Draws single lines, 3D quads and GUI shadows, and hands the main shader its screen-to-clip
 * transform. Lines and quads use the shared batcher in a fixed order: colour, begin, room for the
 * vertices, end. Shadows skip the batcher here and pass a computed rectangle to the skin's shadow
 * image.
 */
#include "engine/app/draw_immediate.h"

#include <cstring>

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/gui/gui.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

// One 2D line in one colour, drawn at once.
void DrawLine(Color c, float x0, float y0, float x1, float y1) {
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  b.begin(VTX2D_FLAT, PRIM_LINES);
  // Null means the two vertices never fit; the batch is still closed below, so it does not stay
  // open for the next caller.
  if (float* v = reinterpret_cast<float*>(b.addVtx(2))) {
    v[0] = x0, v[1] = y0;
    v[2] = x1, v[3] = y1;
  }
  b.end();
}

}  // namespace

void DrawLineH(Color c, float y, float x0, float x1) { DrawLine(c, x0, y, x1, y); }
void DrawLineV(Color c, float x, float y0, float y1) { DrawLine(c, x, y0, x, y1); }

void DrawQuad(Color c, const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, Bool fill) {
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  // The corners go round the quad, so the strip swaps the last two: triangles p0 p1 p3 and p1 p3
  // p2 tile it, where p0 p1 p2 p3 would overlap.
  const Vec* strip[4] = {&p0, &p1, &p3, &p2};
  const Vec* outline[5] = {&p0, &p1, &p2, &p3, &p0};
  const Int n = fill ? 4 : 5;
  const Vec* const* p = fill ? strip : outline;
  b.begin(VTX3D_FLAT, fill ? PRIM_TRIANGLE_STRIP : PRIM_LINE_STRIP);
  if (Byte* v = b.addVtx(n))
    for (Int i = 0; i < n; i++) std::memcpy(v + i * 12, p[i], 12);
  b.end();
}

void DrawShadow(Byte alpha, const Rect& r, float size) {
  const Image* shadow = TheGui.images[GUI_IMAGE_SHADOW];
  if (!shadow) return;
  Rect grown = r;
  grown.extend(size);
  shadow->drawFrame(Color(0, 0, 0, alpha), Color(0, 0, 0, 0), grown, size, 0.33f);
}

void DrawDropShadow(Byte alpha, const Rect& r, float size, float offset) {
  const Image* shadow = TheGui.images[GUI_IMAGE_SHADOW];
  if (!shadow) return;
  Rect s;
  // With y upwards, r from (100, 50) to (200, 80), size 10 and offset 1 give s from (100, 30) to
  // (220, 80): r grown by 10, then moved 10 right and 10 down.
  s.min.x = r.min.x + (offset - 1) * size;
  s.max.x = s.min.x + (r.max.x - r.min.x) + 2 * size;
  s.max.y = r.max.y + (1 - offset) * size;
  s.min.y = s.max.y - ((r.max.y - r.min.y) + 2 * size);
  shadow->drawBorder(Color(0, 0, 0, alpha), Color(0, 0, 0, 0), s, size, 0.33f);
}

// Screen units to clip space for the view in force. The half-pixel terms that Direct3D 9
// needs are left out: the GL rasteriser already samples at pixel centres.
void Display::setCoords() {
  ShaderParam* coords = MainShader.Coords;
  if (!coords) return;
  const View& v = DisplayView;
  const float hw = w, hh = h;
  const float W = float(v.rect.max.x - v.rect.min.x), H = float(v.rect.max.y - v.rect.min.y);
  if (!(hw > 0) || !(hh > 0)) return;
  if (!v.partial || !(W > 0) || !(H > 0)) {
    coords->set(Vec4(1 / hw, 1 / hh, 0, 0));
    return;
  }
  const float fx = float(resW) / W, fy = float(resH) / H;
  // Scale in x and y, offset in z and w: the view's centre lands on clip 0.
  coords->set(Vec4(fx / hw, fy / hh, -fx * v.center.x / hw, -fy * v.center.y / hh));
}

}  // namespace OE
