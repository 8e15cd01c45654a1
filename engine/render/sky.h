#pragma once

// The scene's backdrop: the sky dome (an atmospheric gradient or skybox images, with stars),
// the sky bodies (the sun and further bodies as billboards that may light the scene, the sun
// with its rays) and the distance fog.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

struct Image;
struct MeshPart;
struct ShaderTech;

// The sky: a dome around the camera. Setters clamp and write their constants only on a change.
struct SkyClass {
  Byte enabled = 0;
  Byte plain = 1;  // 0: the atmospheric techniques with the letter V
  float frac_ = 0.8f;
  float density_ = 1.0f;
  float horExp_ = 4.0f;
  float boxBlend_ = 0.5f;
  Vec4 horizonColor_{0.4f, 0.48f, 0.64f, 1.0f};
  Vec4 skyColor_{0.27f, 0.34f, 0.49f, 0.9f};
  Matrix3 starOrn;
  MeshPart* mesh = nullptr;  // the dome, radius 1
  ImagePtr skyboxImage[2];
  ImagePtr starsImage;

  float frac() const { return frac_; }
  float density() const { return density_; }
  const Vec4& horizonColor() const { return horizonColor_; }
  const Vec4& skyColor() const { return skyColor_; }

  SkyClass& horizonColor(const Vec4& c);
  SkyClass& skyColor(const Vec4& c);
  SkyClass& colors(const Vec4& horizon, const Vec4& sky);
  SkyClass& frac(float f);     // clamped to [0.0002, 1]
  SkyClass& density(float d);  // clamped to [smallest normal float, 1]
  SkyClass& horExp(float e);
  SkyClass& boxBlend(float b);
  // "SkyFracMad" for the passes that fade geometry into the sky.
  void setFracParams() const;
  SkyClass& atmospheric();
  SkyClass& skybox(const ImagePtr& image);
  SkyClass& skybox(const ImagePtr& image1, const ImagePtr& image2);
  SkyClass& stars(const ImagePtr& image);
  // The defaults and the dome mesh (the renderer's create step).
  void reset();
  void del();
  void draw();

  // The technique the sky draws with for the flags of its draw (null when the shader has none).
  static ShaderTech* technique(Int boxes, Bool flat, Bool plain, Bool stars, Bool clouds, Bool dens, Int ms);
};

// One sky body: a billboard near the far plane that may light the scene as a directional light.
struct Astro {
  Byte draw_ = 1;  // the body is drawn and lights the scene
  Byte blend = 1;  // 1: billboard alpha mode 7, 0: mode 8
  Byte glow = 0;
  float size = 0.15f;  // of the view range
  Vec dir{-0.57735026f, 0.57735026f, -0.57735026f};  // from the camera towards the body
  Color color{255, 255, 255, 255};
  ImagePtr image;
  Vec lightColor{0, 0, 0};
  float lightVol = 0, lightVol2 = 1.0f, lightVol3 = 0.5f;

  void addLight() const;
  void draw() const;
};

// The sun: a sky body with a highlight in the sky and light rays.
struct SunClass : Astro {
  float highlight[2] = {0.1f, 0.07f};
  UInt raysMode = 2;  // 0 none, 1 rays, 2 high-quality rays when the display allows
  Byte raysSoft = 0;
  Byte raysRes = 0;  // 0 quarter, 1 half, 2 full resolution
  Vec raysColor{0.1f, 0.1f, 0.1f};
  UInt visible = 0;  // this frame: 0 hidden, 1 rays, 2 high-quality rays
  Vec2 screenPos{0, 0};

  SunClass();
  void updateVisibility();
  Bool drawRaysPass(Image* source);
  void drawRays(Image* output, Image* raysMask);
};

// The distance fog.
struct FogClass {
  Byte enabled = 0;
  Byte affectSky = 0;  // 1: drawn after the sky and over it
  float density = 0.02f;
  Vec color{0.5f, 0.5f, 0.5f};

  // Does something only when order equals affectSky.
  void draw(Bool order) const;
};

extern SkyClass Sky;
extern SunClass Sun;
extern FogClass Fog;
extern Bool AstrosDraw;     // the sky bodies switch
extern _Memc<Astro> Astros;  // the further sky bodies

void AddAstroLights();
void DrawAstros();

}  // namespace OE
