/*
 * Draws images by writing vertices straight into memory that TheDrawBatch hands out. A flat 2D
 * rectangle becomes a four-vertex strip, and the fitted, tinted, transposed, partial and tiled
 * forms differ in the rectangle or the texture coordinates they pass to Strip. Frames and
 * nine-cell borders use indexed triangles, while the billboard fills its own 3D strip. The order
 * is fixed: image and colours first, then begin, vertices, and end. Coloured 2D draws leave early
 * when blending would show nothing.
 */
#include <cstring>

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// Nothing is drawn for invisible colours while blending.
Bool Skip(Color c, Color a) { return !c.a && !a.a && D.alphaMode == ALPHA_BLEND; }

// The texture coordinate that reaches the used part of a padded texture.
Vec2 UsedUV(const Image& img) {
  // An image 100 wide in a texture 128 wide gives 100 / 128 = 0.78125. A texture size of zero
  // gives 1, so nothing is divided by zero.
  return Vec2(img.w != img.hw_w && img.hw_w > 0 ? float(img.w) / float(img.hw_w) : 1.0f,
              img.h != img.hw_h && img.hw_h > 0 ? float(img.h) / float(img.hw_h) : 1.0f);
}

// Writes vertex i as 16 bytes, position then texture coordinate. The colours are batch state set
// by SetColors, so plain and tinted vertices share this layout.
void Put(Byte* at, Int i, float x, float y, float u, float v) {
  const float f[4] = {x, y, u, v};
  std::memcpy(at + i * 16, f, 16);
}

void SetColors(DrawBatch& b, Color c, Color a, const Image* img) {
  b.color(c);
  b.colorAdd(a);
  b.image(img);
}

// A rectangle as a strip: top left, top right, bottom left, bottom right, with the texture
// coordinates of those corners.
void Strip(DrawBatch& b, Byte kind, const Rect& r, const Vec2 uv[4]) {
  b.begin(kind, PRIM_TRIANGLE_STRIP);
  // Without vertex memory the corners are skipped, but end still closes the begin above.
  if (Byte* v = b.addVtx(4)) {
    Put(v, 0, r.min.x, r.max.y, uv[0].x, uv[0].y);
    Put(v, 1, r.max.x, r.max.y, uv[1].x, uv[1].y);
    Put(v, 2, r.min.x, r.min.y, uv[2].x, uv[2].y);
    Put(v, 3, r.max.x, r.min.y, uv[3].x, uv[3].y);
  }
  b.end();
}

// The border limited to half the extent, taken from the other side for a negative extent.
float LimitBorder(float b, float extent) { return extent >= 0 ? Min(b, extent / 2) : Max(-b, extent / 2); }

// FRAME leaves the middle cell open, BORDER fills it, and BORDER_TRANSPOSED fills it with u and v
// exchanged.
enum NineSlice : Byte { FRAME, BORDER, BORDER_TRANSPOSED };

// Lays a 4 by 4 grid of shared vertices over r and joins them into cells, so that corners keep
// their size while edges and middle stretch.
void DrawNineSlice(const Image& img, NineSlice form, Color c, Color a, const Rect& r, float border,
                   float texBorder) {
  if (Skip(c, a)) return;
  DrawBatch& b = TheDrawBatch;
  SetColors(b, c, a, &img);
  b.begin(VTX2D_TEX_COL, PRIM_TRIANGLES);
  // Must agree with the cell skipped in the index loop: 8 cells take 48 indexes, 9 take 54.
  const Int cells = form == FRAME ? 8 : 9;
  Byte* v = nullptr;
  UShort* ind = nullptr;
  const Int base = b.addVtxInd(16, v, cells * 6, ind);
  if (base >= 0) {
    // A border of 10 on a width of 12 becomes 6, and on a width of -12 it becomes -6, so the inner
    // lines meet but do not cross.
    const float bx = LimitBorder(border, r.max.x - r.min.x), by = LimitBorder(border, r.max.y - r.min.y);
    const float xs[4] = {r.min.x, r.min.x + bx, r.max.x - bx, r.max.x};
    const float ys[4] = {r.max.y, r.max.y - by, r.min.y + by, r.min.y};
    const float t[4] = {0, texBorder, 1 - texBorder, 1};
    const Vec2 used = UsedUV(img);
    for (Int i = 0; i < 4; i++)
      for (Int j = 0; j < 4; j++) {
        // Transposed, the row picks u and the column picks v, which turns the image about its
        // diagonal.
        const float u = form == BORDER_TRANSPOSED ? t[i] : t[j], w = form == BORDER_TRANSPOSED ? t[j] : t[i];
        Put(v, i * 4 + j, xs[j], ys[i], u * used.x, w * used.y);
      }
    for (Int i = 0; i < 3; i++)
      for (Int j = 0; j < 3; j++) {
        if (form == FRAME && i == 1 && j == 1) continue;
        const Int k = base + i * 4 + j;
        // The two triangles share the diagonal from k + 1 to k + 4. With base 0 the middle cell
        // has k = 5 and gives 5, 6, 9 and 6, 10, 9.
        const Int tri[6] = {k, k + 1, k + 4, k + 1, k + 5, k + 4};
        for (Int n = 0; n < 6; n++) *ind++ = UShort(tri[n]);
      }
  }
  b.end();
}

// r with ordered corners and the image's aspect kept, centred; inverted axes stay inverted.
Rect FitRect(const Image& img, const Rect& r) {
  // Ordering the corners loses the direction of each axis, so it is noted here and put back at the
  // end.
  const Bool flipX = r.min.x > r.max.x, flipY = r.min.y > r.max.y;
  Rect f(Min(r.min.x, r.max.x), Min(r.min.y, r.max.y), Max(r.min.x, r.max.x), Max(r.min.y, r.max.y));
  const float W = f.max.x - f.min.x, H = f.max.y - f.min.y;
  const float k = img.h ? float(img.w) / float(img.h) : 1.0f;
  // A 200 by 100 image has k = 2. In a 300 by 100 box it needs 200 of the width, so 50 goes from
  // either side; in a 100 by 100 box it needs 50 of the height, so 25 goes from top and bottom.
  if (k * H <= W) {
    const float d = (W - k * H) / 2;
    f.min.x += d;
    f.max.x -= d;
  } else {
    const float d = (H - W / k) / 2;
    f.min.y += d;
    f.max.y -= d;
  }
  if (flipX) std::swap(f.min.x, f.max.x);
  if (flipY) std::swap(f.min.y, f.max.y);
  return f;
}

}  // namespace

void Image::draw(const Rect& r) const {
  DrawBatch& b = TheDrawBatch;
  b.image(this);
  const Vec2 u = UsedUV(*this);
  const Vec2 uv[4] = {Vec2(0, 0), Vec2(u.x, 0), Vec2(0, u.y), u};
  Strip(b, VTX2D_TEX, r, uv);
}

void Image::drawTinted(Color c, Color a, const Rect& r) const {
  if (Skip(c, a)) return;
  DrawBatch& b = TheDrawBatch;
  SetColors(b, c, a, this);
  const Vec2 u = UsedUV(*this);
  const Vec2 uv[4] = {Vec2(0, 0), Vec2(u.x, 0), Vec2(0, u.y), u};
  Strip(b, VTX2D_TEX_COL, r, uv);
}

void Image::drawTransposed(Color c, Color a, const Rect& r) const {
  if (Skip(c, a)) return;
  DrawBatch& b = TheDrawBatch;
  SetColors(b, c, a, this);
  const Vec2 u = UsedUV(*this);
  // The middle two corners are exchanged compared with drawTinted: the top right shows the bottom
  // left of the image.
  const Vec2 uv[4] = {Vec2(0, 0), Vec2(0, u.y), Vec2(u.x, 0), u};
  Strip(b, VTX2D_TEX_COL, r, uv);
}

void Image::drawFit(const Rect& r) const { draw(FitRect(*this, r)); }

void Image::drawFit(Color c, Color a, const Rect& r) const { drawTinted(c, a, FitRect(*this, r)); }

void Image::drawPart(Color c, Color a, float x, float y, float w, float h, float tx0, float ty0, float tx1,
                     float ty1) const {
  if (Skip(c, a)) return;
  DrawBatch& b = TheDrawBatch;
  SetColors(b, c, a, this);
  const Vec2 u = UsedUV(*this);
  // The caller gives fractions of the used image, so they are scaled down to skip the padding.
  tx0 *= u.x, tx1 *= u.x;
  ty0 *= u.y, ty1 *= u.y;
  const Vec2 uv[4] = {Vec2(tx0, ty0), Vec2(tx1, ty0), Vec2(tx0, ty1), Vec2(tx1, ty1)};
  // (x, y) is the top left corner and y grows upwards, so the box reaches down to y - h.
  Strip(b, VTX2D_TEX_COL, Rect(x, y - h, x + w, y), uv);
}

void Image::drawTiled(Color c, Color a, const Rect& r, float scale) const {
  if (Skip(c, a)) return;
  DrawBatch& b = TheDrawBatch;
  SetColors(b, c, a, this);
  b.texWrap();
  // Coordinates past 1 repeat the texture: a width of 4 at scale 0.5 gives U = 2, two repeats.
  // Wrapping acts on the whole texture, so UsedUV has no part here.
  const float U = (r.max.x - r.min.x) * scale, V = (r.max.y - r.min.y) * scale;
  const Vec2 uv[4] = {Vec2(0, 0), Vec2(U, 0), Vec2(0, V), Vec2(U, V)};
  Strip(b, VTX2D_TEX_COL, r, uv);
}

void Image::drawFrameStrip(Color c, Color a, const Rect& r, float width) const {
  if (Skip(c, a)) return;
  DrawBatch& b = TheDrawBatch;
  SetColors(b, c, a, this);
  b.texWrapX();
  b.begin(VTX2D_TEX_COL, PRIM_TRIANGLES);
  const float d = width, x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
  const float aspect = h ? float(w) / float(h) : 1.0f;
  // k is repeats per unit of length, one repeat being aspect * d long, so width must not be zero.
  // With aspect 4 and width 0.1, k is 2.5, and a side of 2 takes 5 repeats. The inner corners lie
  // d further along, which moves u by e = 0.25.
  const float k = 1 / (aspect * d), A = (x1 - x0) * k, B = (y1 - y0) * k, e = k * d;
  Byte* v = b.addVtx(10);
  UShort* ind = v ? b.addInd(24) : nullptr;
  if (v && ind) {
    Put(v, 0, x0, y1, 0, 0);
    Put(v, 1, x1, y1, A, 0);
    Put(v, 2, x1, y0, A - B, 0);
    Put(v, 3, x0, y0, B, 0);
    Put(v, 4, x0 + d, y1 - d, e, 1);
    Put(v, 5, x1 - d, y1 - d, A - e, 1);
    Put(v, 6, x1 - d, y0 + d, A - B + e, 1);
    Put(v, 7, x0 + d, y0 + d, B - e, 1);
    // The bottom right corner needs a second pair of vertices: the right side arrives there with A
    // - B, the bottom side with B - A. For A = 5 and B = 3 these are 2 and -2.
    Put(v, 8, x1, y0, B - A, 0);
    Put(v, 9, x1 - d, y0 + d, B - A + e, 1);
    // Two triangles a side, in the order top, right, left, bottom.
    const UShort tris[24] = {0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 3, 0, 7, 0, 4, 7, 8, 3, 9, 3, 7, 9};
    std::memcpy(ind, tris, sizeof(tris));
  } else if (v) {
    b.clear();  // vertices without their indexes are not drawn
    return;
  }
  b.end();
}

void Image::drawFrame(Color c, Color a, const Rect& r, float border, float texBorder) const {
  DrawNineSlice(*this, FRAME, c, a, r, border, texBorder);
}

void Image::drawBorder(Color c, Color a, const Rect& r, float border, float texBorder) const {
  DrawNineSlice(*this, BORDER, c, a, r, border, texBorder);
}

void Image::drawBorderTransposed(Color c, Color a, const Rect& r, float border, float texBorder) const {
  DrawNineSlice(*this, BORDER_TRANSPOSED, c, a, r, border, texBorder);
}

void Image::drawC() const { DrawImageColor(this, Color(255, 255, 255, 255)); }

void Image::drawBillboard(Color c, float sx, float sy, const Vec& pos, Byte alphaMode) const {
  // Set before the batch begins, and not restored here afterwards.
  D.alpha(alphaMode);
  DrawBatch& b = TheDrawBatch;
  b.image(this);
  b.begin(VTX3D_BILB, PRIM_TRIANGLE_STRIP);
  if (Byte* v = b.addVtx(4)) {
    const float tex[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (Int i = 0; i < 4; i++) {
      Byte* at = v + i * 44;
      // The 44 bytes are position, three zeros, texture coordinate, size and, in the last four,
      // the colour. All four vertices hold the same position and differ just in texture
      // coordinate.
      const float f[10] = {pos.x, pos.y, pos.z, 0, 0, 0, tex[i][0], tex[i][1], sx, sy};
      std::memcpy(at, f, 40);
      std::memcpy(at + 40, &c, 4);
    }
  }
  b.end();
}

}  // namespace OE
