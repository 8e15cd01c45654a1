// Bakes a FONT file from a TrueType font: every glyph rendered with FreeType into cells of GFX
// page textures (glyph coverage in alpha, a soft shadow in luminance), with advance widths and
// the eight kerning bands of each glyph.
//   font_bake OUT.font [--ttf FILE] [--height PIXELS] [--page SIZE]
// The page textures are made on the hidden device (SDL's off-screen driver works).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/bare_device.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/graphics/font.h"
#include "engine/graphics/image.h"

namespace {

using namespace OE;

constexpr Int PAD = 4;             // cell padding on every side: room for overhangs and the shadow
constexpr Int CELL_GAP = 1;        // empty pixels between cells
constexpr Int SHADOW_OFFSET = 1;   // the shadow lies this far right of and below the glyph
constexpr Int SHADOW_RADIUS = 2;   // box blur radius of the shadow
constexpr Int BAND_THRESHOLD = 64; // coverage from which a pixel counts for the kerning bands

struct Options {
  std::string out;
  std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  Int height = 32;
  Int page = 512;
};

// A rendered glyph cell: advance + pads wide, height + pads high.
struct Cell {
  Char chr = 0;
  Int advance = 0;
  Int w = 0, h = 0;
  std::vector<Byte> glyph, shadow;  // w * h coverage each
  Byte bands[GLYPH_BANDS][2] = {};
  Int page = 0, x = 0, y = 0;       // place on its page
};

Bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if ((a == "--ttf" || a == "--height" || a == "--page") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--ttf") o.ttf = v;
      else if (a == "--height") o.height = std::atoi(v.c_str());
      else o.page = std::atoi(v.c_str());
    } else if (!a.empty() && a[0] != '-' && o.out.empty()) {
      o.out = a;
    } else {
      return false;
    }
  }
  return !o.out.empty() && o.height >= 8 && o.height <= 200 && o.page >= 64 && o.page <= 4096;
}

// The characters baked: printable ASCII, the 8-bit code page, Latin-1, Latin Extended-A and
// common punctuation.
std::vector<Char> CharacterSet() {
  std::vector<Char> set;
  for (Char c = 0x20; c < 0x7F; c++) set.push_back(c);
  for (Int b = 0x80; b < 0x100; b++) set.push_back(NarrowToWideChar(Char8(b)));
  for (Char c = 0xA0; c < 0x180; c++) set.push_back(c);
  for (Char c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022,
                 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122})
    set.push_back(c);
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  set.erase(std::remove_if(set.begin(), set.end(), [](Char c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }),
            set.end());
  return set;
}

// Free pixels left of the first and right of the last glyph pixel in each of the eight bands of
// the nominal height; 255 for a band without pixels.
void MeasureBands(Cell& c, Int height) {
  for (Int k = 0; k < GLYPH_BANDS; k++) {
    Int y0 = PAD + k * height / GLYPH_BANDS, y1 = PAD + (k + 1) * height / GLYPH_BANDS;
    Int first = -1, last = -1;
    for (Int y = y0; y < y1; y++)
      for (Int x = 0; x < c.w; x++)
        if (c.glyph[y * c.w + x] >= BAND_THRESHOLD) {
          if (first < 0 || x < first) first = x;
          if (x > last) last = x;
        }
    if (first < 0) {
      c.bands[k][0] = c.bands[k][1] = BAND_EMPTY;
      continue;
    }
    Int left = first - PAD, right = PAD + c.advance - 1 - last;
    c.bands[k][0] = Byte(std::clamp(left, 0, 254));
    c.bands[k][1] = Byte(std::clamp(right, 0, 254));
  }
}

// A soft shadow: the glyph moved right and down, blurred with a box filter and strengthened.
void MakeShadow(Cell& c) {
  std::vector<Int> row(c.w * c.h, 0);
  c.shadow.assign(c.w * c.h, 0);
  for (Int y = 0; y < c.h; y++)
    for (Int x = 0; x < c.w; x++) {
      Int sum = 0;
      for (Int d = -SHADOW_RADIUS; d <= SHADOW_RADIUS; d++) {
        Int sx = x - SHADOW_OFFSET + d, sy = y - SHADOW_OFFSET;
        if (sx >= 0 && sx < c.w && sy >= 0 && sy < c.h) sum += c.glyph[sy * c.w + sx];
      }
      row[y * c.w + x] = sum;
    }
  Int taps = (2 * SHADOW_RADIUS + 1) * (2 * SHADOW_RADIUS + 1);
  for (Int y = 0; y < c.h; y++)
    for (Int x = 0; x < c.w; x++) {
      Int sum = 0;
      for (Int d = -SHADOW_RADIUS; d <= SHADOW_RADIUS; d++)
        if (y + d >= 0 && y + d < c.h) sum += row[(y + d) * c.w + x];
      c.shadow[y * c.w + x] = Byte(std::min(255, sum * 2 / taps));
    }
}

Bool RenderCells(const Options& o, std::vector<Cell>& cells) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return false;
  FT_Face face;
  if (FT_New_Face(lib, o.ttf.c_str(), 0, &face)) {
    std::fprintf(stderr, "font_bake: can't open %s\n", o.ttf.c_str());
    FT_Done_FreeType(lib);
    return false;
  }
  // The em size at which ascender to descender spans the nominal height.
  double span = double(face->ascender) - double(face->descender);
  FT_UInt em = FT_UInt(std::lround(o.height * double(face->units_per_EM) / span));
  FT_Set_Pixel_Sizes(face, 0, em);
  Int baseline = Int(std::lround(double(face->ascender) * em / face->units_per_EM));

  for (Char chr : CharacterSet()) {
    if (!FT_Get_Char_Index(face, chr)) continue;
    if (FT_Load_Char(face, chr, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
    FT_GlyphSlot g = face->glyph;
    Cell c;
    c.chr = chr;
    c.advance = std::clamp(Int(std::lround(g->advance.x / 64.0)), 0, 255 - 2 * PAD);
    c.w = c.advance + 2 * PAD;
    c.h = o.height + 2 * PAD;
    c.glyph.assign(c.w * c.h, 0);
    const FT_Bitmap& bm = g->bitmap;
    for (Int by = 0; by < Int(bm.rows); by++)
      for (Int bx = 0; bx < Int(bm.width); bx++) {
        Int x = PAD + g->bitmap_left + bx, y = PAD + baseline - g->bitmap_top + by;
        if (x < 0 || y < 0 || x >= c.w || y >= c.h) continue;
        c.glyph[y * c.w + x] = bm.buffer[by * bm.pitch + bx];
      }
    MeasureBands(c, o.height);
    MakeShadow(c);
    cells.push_back(std::move(c));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return !cells.empty();
}

// Shelf packing, row by row, page by page; the page count.
Int Pack(std::vector<Cell>& cells, Int size) {
  Int page = 0, x = CELL_GAP, y = CELL_GAP, rowH = 0;
  for (Cell& c : cells) {
    if (x + c.w + CELL_GAP > size) {
      x = CELL_GAP;
      y += rowH + CELL_GAP;
      rowH = 0;
    }
    if (y + c.h + CELL_GAP > size) {
      page++;
      x = y = CELL_GAP;
      rowH = 0;
    }
    c.page = page;
    c.x = x;
    c.y = y;
    x += c.w + CELL_GAP;
    rowH = std::max(rowH, c.h);
  }
  return page + 1;
}


// One page texture with its mip chain: alpha the glyphs, luminance their shadows.
Bool MakePage(Image& img, const std::vector<Cell>& cells, Int page, Int size) {
  if (!img.create(size, size, 1, IMAGE_L8A8, IMAGE_MODE_TEXTURE, 0)) return false;
  if (!img.lock(LOCK_WRITE)) return false;
  for (Int y = 0; y < size; y++) std::memset(img.data + y * img.pitch, 0, size * 2);
  for (const Cell& c : cells) {
    if (c.page != page) continue;
    for (Int y = 0; y < c.h; y++)
      for (Int x = 0; x < c.w; x++) {
        Byte* px = img.data + (c.y + y) * img.pitch + (c.x + x) * 2;
        px[0] = c.shadow[y * c.w + x];
        px[1] = c.glyph[y * c.w + x];
      }
  }
  img.unlock();
  img.updateMipMaps();
  return true;
}

Bool Write(const Options& o, const std::vector<Cell>& cells, Int pages) {
  File f;
  if (!f.openWrite(Str(o.out.c_str()))) return false;
  Byte header[6] = {0, Byte(o.height), PAD, PAD, PAD, PAD};
  f.putInt(Int(FONT_TAG));
  f.putVarUInt(2);
  f.put(header, 6);
  f.putInt(pages);
  f.putInt(Int(cells.size()));
  float scale = 1.0f / float(o.page);
  for (const Cell& c : cells) {
    f << UShort(c.chr) << Byte(c.page) << Byte(c.advance);
    f.put(c.bands, Int(sizeof(c.bands)));
    f << float(c.x * scale) << float(c.y * scale) << float((c.x + c.w) * scale) << float((c.y + c.h) * scale);
  }
  for (Int p = 0; p < pages; p++) {
    Image img;
    if (!MakePage(img, cells, p, o.page) || !img.save(f)) return false;
  }
  return f.close();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: font_bake OUT.font [--ttf FILE] [--height PIXELS] [--page SIZE]\n");
    return 2;
  }
  std::vector<Cell> cells;
  if (!RenderCells(o, cells)) {
    std::fprintf(stderr, "font_bake: no glyphs rendered from %s\n", o.ttf.c_str());
    return 1;
  }
  Int pages = Pack(cells, o.page);
  if (!AttachBareDevice()) {
    std::fprintf(stderr, "font_bake: no device for the page textures\n");
    return 1;
  }
  if (!Write(o, cells, pages)) {
    std::remove(o.out.c_str());
    std::fprintf(stderr, "font_bake: can't write %s\n", o.out.c_str());
    return 1;
  }
  std::printf("font_bake: %s: %d glyphs on %d pages\n", o.out.c_str(), Int(cells.size()), pages);
  return 0;
}
