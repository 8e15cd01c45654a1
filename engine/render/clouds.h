#pragma once

// Clouds: up to four textured layers on a dome around the camera, and the volumetric clouds
// ray-marched into a low-resolution image, composited over the scene and casting shadows into
// the cloud-shadow tile of directional lights.

#include "engine/core/types.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace OE {

struct Image;
struct MeshPart;

struct CloudLayer {
  Color color{255, 255, 255, 255};
  float scale = 0;
  Vec2 offset{0, 0};
  Vec2 speed{0, 0};  // stored for the caller; the drawing does not read it
  ImagePtr image;
};

struct VolClouds {
  Byte halfRes = 0;  // 1: into the renderer's half pair, 0: its quarter pair
  ImagePtr image;        // the cloud volume ("Vol")
  ImagePtr detailImage;  // optional detail volume ("Vol1")
  // Scale, density, coverage, thickness (at least 0.0002 when sent), layer height (of the
  // view range, lowered by the camera's height when sent).
  float shape[5] = {3.0f, 0.5f, 0.25f, 0.03f, 0.77f};
  float offset[2] = {0, 0};  // x, z; sent negated
  Vec color{0.38f, 0.38f, 0.38f};
  Vec lightColor{0.7f, 0.7f, 0.7f};

  VolClouds& set(const ImagePtr& image, const ImagePtr& detail);
  // The volume image is set and exists on the device.
  Bool created() const;
  // "Cloud": the first 14 floats of its 72 bytes.
  void setConstant() const;
  void draw();
  // Into the current cloud-shadow tile of the shadow-map code.
  void drawShadow();
};

struct LayeredClouds {
  Byte withSky = 0;  // the sky's technique draws the layers
  CloudLayer layers[4];
  Byte depthTest = 1;
  Byte count = 0;  // layers in use
  float scaleY = 1.05f;
  float maskContrast = 4.0f;
  MeshPart* mesh = nullptr;  // the dome, radius 1
  VolClouds vol;

  LayeredClouds();
  ~LayeredClouds();
  LayeredClouds(const LayeredClouds&) = delete;
  LayeredClouds& operator=(const LayeredClouds&) = delete;

  void reset();
  void del();
  LayeredClouds& set(Int count, const ImagePtr& image);
  void setConstants();
  void draw();
  // The clouds' pass of the sky step: the image holding this frame's sun-ray mask, or null.
  Image* drawPass();
};

extern LayeredClouds Clouds;
// Set by the shadow-map code while its atlas holds a cloud-shadow tile.
extern Bool CloudShadowMap;

}  // namespace OE
