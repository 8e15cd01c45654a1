// Small FONT files made in memory: glyph records with chosen advances and bands, and pages that
// are software images (so that no device is needed) or caller-made textures.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/graphics/font.h"
#include "engine/graphics/image.h"

namespace fonts {

using namespace OE;
using Bytes = std::vector<Byte>;

inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(Byte(v >> (8 * i)));
}

inline void PutFloat(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}

// A glyph of advance adv whose bands all have the free spaces left and right (255: empty).
inline Glyph MakeGlyph(Char c, Byte adv, Byte left = 0, Byte right = 0, Byte page = 0) {
  Glyph g{};
  g.chr = c;
  g.page = page;
  g.advance = adv;
  for (auto& band : g.bands) band[0] = left, band[1] = right;
  g.tx0 = g.ty0 = 0;
  g.tx1 = g.ty1 = 1;
  return g;
}

inline void PutGlyph(Bytes& b, const Glyph& g) {
  b.push_back(Byte(g.chr)), b.push_back(Byte(g.chr >> 8));
  b.push_back(g.page), b.push_back(g.advance);
  for (auto& band : g.bands) b.push_back(band[0]), b.push_back(band[1]);
  PutFloat(b, g.tx0), PutFloat(b, g.ty0), PutFloat(b, g.tx1), PutFloat(b, g.ty1);
}

// The bytes of a GFX file of the image.
inline Bytes GfxBytes(Image& img) {
  File f;
  f.openGrowingMemory(256);
  EXPECT_TRUE(img.save(f));
  Bytes b(f.size);
  f.seek(0);
  f.get(b.data(), Int(b.size()));
  return b;
}

// A FONT file: the header bytes of the version (3, 5 or 6), the glyphs and the page files.
inline Bytes FontBytes(Int version, const Bytes& header, const std::vector<Glyph>& glyphs,
                       const std::vector<Bytes>& pages = {}) {
  Bytes b = {'F', 'O', 'N', 'T', Byte(version)};
  b.insert(b.end(), header.begin(), header.end());
  Put32(b, uint32_t(pages.size()));
  Put32(b, uint32_t(glyphs.size()));
  for (const Glyph& g : glyphs) PutGlyph(b, g);
  for (const Bytes& p : pages) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// A 32-pixel version-2 font with padding 2 left and right and 1 above and below.
inline Bytes Font32(const std::vector<Glyph>& glyphs, const std::vector<Bytes>& pages = {}) {
  return FontBytes(2, {0, 32, 2, 2, 1, 1}, glyphs, pages);
}

inline Bool LoadFont(Font& font, const Bytes& b) {
  File f;
  f.openMemory(b.data(), Int(b.size()));
  return font.load(f);
}

inline void WriteFile(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);  // an empty list has no data pointer
  std::fclose(f);
}

}  // namespace fonts
