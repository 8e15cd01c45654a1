/*
 * Splits a two-colour pattern into texture ratios and a vertex tint. Both entry points derive the
 * tint from the same channel maxima, so the material and the vertices must be given the same
 * pattern values, or their product drifts from the wanted colours.
 */
#include "tools/model_gen/paint.h"

#include <cmath>

namespace ModelGen {

namespace {

Vec Brighter(const PaintPattern& p) {
  return Vec(std::fmax(p.colour.x, p.second.x), std::fmax(p.colour.y, p.second.y), std::fmax(p.colour.z, p.second.z));
}

// With channels 0.4 and 0.8 the top is 0.8, and the shares are 128 and 255. A top of zero would
// divide by zero, so it gives 255.
Color Share(const Vec& c, const Vec& top) {
  auto b = [](float f, float t) { return Byte(std::lround(t > 0 ? std::fmin(std::fmax(f / t, 0.0f), 1.0f) * 255 : 255)); };
  return Color(b(c.x, top.x), b(c.y, top.y), b(c.z, top.z), 255);
}

}  // namespace

bool WritePaintMaterial(const std::string& file, const PaintPattern& p, float specular) {
  if (p.pattern == ModelKit::Pattern::Plain) return ModelKit::WriteMaterial(file, Vec4(1, 1, 1, 1), specular);
  const std::string texture = file.substr(0, file.rfind('.')) + ".gfx";
  const Vec top = Brighter(p);
  return ModelKit::WritePatternTexture(texture, p.pattern, Share(p.colour, top), Share(p.second, top), p.cell, true) &&
         ModelKit::WriteMaterial(file, Vec4(1, 1, 1, 1), specular, texture);
}

void Paint(Geometry& g, Int first, const Vec& colour, const PaintPattern* patterned) {
  if (patterned) {
    g.paint(first, Brighter(*patterned));
    return;
  }
  g.paint(first, colour);
  for (size_t i = size_t(first); i < g.uv.size(); i++) g.uv[i] = Vec2(ModelKit::CORNER_UV, ModelKit::CORNER_UV);
}

}  // namespace ModelGen
