#pragma once

// Parts of several colours drawn as one: each part's colour goes into its vertices, and one
// material (white, with the texture of at most one pattern) serves them all, so that a model
// costs one draw however many colours it has. The pattern's texture holds its two colours
// divided by their brighter channels; the patterned part's vertices carry those brighter
// channels, so that the product is the pattern as it was. The plain parts read the texture's
// white corner and show their own colour.

#include <string>

#include "engine/math/vec.h"
#include "tools/model_gen/geometry.h"
#include "tools/model_gen/model_kit.h"

namespace ModelGen {

using namespace OE;

struct PaintPattern {
  ModelKit::Pattern pattern = ModelKit::Pattern::Plain;
  Vec colour{1, 1, 1}, second{0, 0, 0};
  Int cell = 16;
};

// The material file (white, the given specular) with the pattern's texture beside it (same
// name, ".gfx"), or without a texture for a plain pattern.
bool WritePaintMaterial(const std::string& file, const PaintPattern& pattern, float specular);

// The vertices of g from `first` on coloured: with `patterned` in the pattern's brighter
// channels (their texture coordinates kept), else in `colour` reading the white corner.
void Paint(Geometry& g, Int first, const Vec& colour, const PaintPattern* patterned);

}  // namespace ModelGen
