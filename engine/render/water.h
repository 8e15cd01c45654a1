#pragma once

// Water: the water material (its file and cache), the global water with the infinite ocean
// plane around the camera, its reflection request, waves and under-water test, and the water
// surfaces of lakes and rivers.

#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/box.h"
#include "engine/math/plane.h"
#include "engine/math/triangle.h"
#include "engine/math/vec.h"
#include "engine/mesh/mesh_part.h"

namespace OE {

struct File;
struct ShaderTech;

// The look of water. The field order is also the order of the material file.
struct WaterMaterial {
  float density, densityAdd, underDensity, underDensityAdd, scaleDif, scaleNrm, scaleBump, rough, reflFake, refl,
      refr, refrRefl, underRefr, specular, wave, fresnelPow, fresnelRough;
  Vec fresnelColor, color, underSurfaceColor, underDepthsColor;
  ImagePtr colorImage, normalImage, reflImage;
  ImagePtr bumpImage;  // the wave height the ocean's vertex stage reads (the water's own only)

  WaterMaterial();
  ~WaterMaterial() { del(); }
  WaterMaterial(const WaterMaterial&) = delete;
  // Every parameter, and references to the source's images.
  WaterMaterial& operator=(const WaterMaterial& src);

  // The defaults; the image references become null without being released.
  void reset();
  // Releases the images.
  void del();

  // Takes each image that differs from the stored one; for the water's own material also the
  // wave-height image of the normal image (see water.cpp).
  void setImages(Image* color, Image* normal, Image* reflection);
  // Binds the images; makes this the current water material and writes its constants when
  // it was not; forgets the current ordinary material.
  void set();

  Image* colorImg() const { return colorImage.image; }
  Image* normalImg() const { return normalImage.image; }
  Image* reflImg() const { return reflImage.image; }

  Bool save(File& f) const;
  // False when the file cannot be created.
  Bool save(Str name) const;
  // False (and the material as it was) for another version, a short file, or a name that
  // cannot be opened.
  Bool load(File& f);
  Bool load(Str name);
};

// The water material whose constants are set; reset at the start of every frame.
extern WaterMaterial* CurrentWaterMaterial;
// Water materials loaded from files, by name.
extern Cache<WaterMaterial> WaterMaterials;

// The global water: the ocean plane, the default water material, the per-frame state.
struct Water : WaterMaterial {
  Byte ocean = 0;
  Byte reflect = 1;
  Byte reflectShadows = 0;
  Byte reflectShift = 2;
  Vec planePos{0, 0, 0};
  Vec planeNrm{0, 1, 0};
  Byte visible = 0, begun = 0, deferred = 0, deferredDrawn = 0;
  Byte forwardOnly = 1;
  Byte callbackPhase = 0;  // 2 in the under-water test call, 1 in the reflection call
  Byte shadowSplits = 0, depthOk = 0;
  float under = 0;  // how far the camera is under the deepest surface (1 and more: fully)
  Vec2 offset{0, 0};
  Vec2 screenY{0, 0};  // the water's screen rows: size, 1 - top
  Quad oceanQuad;
  Plane underPlane{Vec(0, 0, 0), Vec(0, 1, 0)};
  MeshPart grid;
  Image bumpStore;
  WaterMaterial* underMaterial = nullptr;
  UInt reflectType = 2;

  Water();
  ~Water();

  // Default images and the projected grid (the renderer's create step).
  void create();
  // The grid and the wave-height storage released (the renderer's delete step).
  void del();
  // The texture offset moved by the velocity over the game frame.
  void scroll(const Vec2& velocity);

  // The frame's steps: preparation at its start, drawing, the drawing state around it.
  void prepare();
  void draw();
  void begin();
  void end();
  // Records the surface when the camera is deeper under it than under any before.
  void testUnder(const Plane& plane, WaterMaterial& material);
  // The technique the ocean draws with (null when there is none).
  ShaderTech* tech() const;
  // The water light image filled with the ambient colour and alpha 0.
  void clearLightImage();
  // "Col1" (the reflection result) and "Col2" (the scene behind) for the water composite.
  void setApplyImages(Image* sceneCopy);
  void clearApplyImages();

  // The camera is fully under water.
  Bool fullyUnder() const { return underMaterial && under >= 1; }
};

extern Water TheWater;
// The default water material is the water's own (with its scroll and ocean flag).
inline Water& WaterMtrlDefault = TheWater;

// Kinds of water surfaces.
enum : Byte { WATER_RIVER = 0, WATER_LAKE = 1 };

// One lake or river.
struct WaterMesh {
  float depth = 0;
  Byte kind = 0;
  Box box{Vec(0, 0, 0), Vec(0, 0, 0)};
  MeshBase base;
  MeshPart render;  // its render data
  WaterMaterial* material = &TheWater;

  WaterMesh() = default;
  ~WaterMesh() { del(); }
  WaterMesh(const WaterMesh&) = delete;
  WaterMesh& operator=(const WaterMesh&) = delete;

  void del();
  // Stores kind and depth, takes the material (the water's own when null), copies the
  // geometry's positions, normals, texture coordinates and faces, computes the box, builds the
  // render data and loads the water shader. False when the render data cannot be built.
  Bool create(const MeshBase& geometry, Byte kind, float depth, WaterMaterial* material);
  Bool save(File& f) const;
  // False for another version or a damaged record (the surface is then empty).
  Bool load(File& f);

  // Called from the render callback in the water mode, by the water's callback phase: the
  // under-water test against the surface under the camera (2), a lake's reflection request
  // (1), or the surface drawn with the water shader in the frame's water pass (0). Positions
  // are in world space; a surface out of view or without render data does nothing.
  void draw() const;
  // The water shader's technique a surface of that kind draws with in this frame: "Lake" or
  // "River" into the water's images on the deferred path, else the lit "LakeL" or "RiverL"
  // entry of the shadow's split count and the readable depth.
  static ShaderTech* Tech(Byte kind);
};

}  // namespace OE
