#pragma once

// Fur: a furry mesh part drawn as stacked shells, each with the next of 48 fur noise images
// and a growing step that pushes the shell outwards and thins the fur. Fewer shells far away.

#include "engine/core/types.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/matrix.h"

namespace OE {

struct MeshRender;
struct ShaderTech;

constexpr Int FUR_IMAGES = 48;

struct FurClass {
  ImagePtr images[FUR_IMAGES];  // "gfx/fx/fur/<i>.gfx"
  Byte loaded = 0;              // all 48 were requested

  // Image 0 into slot 0 (the renderer's create step).
  void init();
  // Slot 0 as "Fur" (the start of every frame).
  void frame();
  void loadAll();
  // Releases the images (the renderer's delete step: the image cache goes with the display).
  void del();
  // The shells of the bound render data with the begun technique, placed by the object matrix.
  void draw(MeshRender& render, ShaderTech& tech, const Matrix& m);

  // The shell density for an object matrix in the current view: 1 near, falling with distance.
  static float density(const Matrix& m);
  // The shells of a density: their count, and the first index and spacing of their images.
  static Int shells(float density, float* step = nullptr);
};

extern FurClass Fur;

}  // namespace OE
