#pragma once

// Stand-in: the scene environment that the editors reset when an asset editor comes up (the
// sun's image, the layered and volumetric clouds, the fog and water switches and the sky),
// held here until the renderer's sky, sun and clouds exist; ResetEnvironment then sets those
// objects instead of these fields.

#include "engine/math/vec.h"

namespace OE {
namespace Edit {

struct EnvironmentStandIn {
  Bool sunImage = false;        // the sun has an image
  Int cloudLayers = 0;          // layers of the layered clouds
  Bool cloudImage = false;      // the layered clouds have an image
  Bool volCloudImages = false;  // the volumetric clouds have images
  Bool fogDraw = false;
  Bool waterDraw = false;
  Bool skyAtmospheric = false;  // the sky draws in its atmospheric mode
  Vec4 horizonColor{0, 0, 0, 0};
  Vec4 skyColor{0, 0, 0, 0};
  float skyDensity = 0;
};
extern EnvironmentStandIn Environment;

}  // namespace Edit
}  // namespace OE
