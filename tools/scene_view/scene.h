#pragma once

// The test scene as the scene viewer draws it (the picture tests and the frame benchmark draw
// it the same way): the meshes of Data/TestScene.pak placed on the ground, a fixed camera, the
// chosen lights, and the render callback that adds them in the collecting mode.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/random.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/world.h"
#include "engine/render/camera.h"
#include "engine/render/clouds.h"
#include "engine/render/lights.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"
#include "engine/render/shadows.h"
#include "engine/render/view.h"
#include "engine/render/water.h"
#include "platform/d3d9/d3d9.h"

namespace SceneView {

using namespace OE;

// What a picture of the scene is drawn with.
struct Settings {
  Int type = RT_FORWARD;  // render type
  Int lights = 3;         // 0 none, 1 the sun, 3 the sun and two point lights
  Int edge = 0;           // the display's edge-detection mode
  Int shadows = 0;        // the sun's shadow: 0 none, 1 shadow maps, 2 shadow volumes
  Int splits = 4;         // of the sun's shadow maps
  Bool empty = false;     // no geometry (the same targets and passes)
  float time = 1.0f;      // seconds of game time
  Bool particles = false;  // the two emitters, drawn in the blend pass
  UInt seed = 1;
  // SKY_* flags; with any the camera looks towards the horizon.
  Int sky = 0;
  Bool fur = false;  // the fur ball stands beside the boxes
  Int water = 0;     // SCENE_* flags
  Bool areas = false;  // the engine world of 2 x 2 areas, a marker mesh in each
  Byte multiSample = 0;  // the display's multisampling level (off in the deferred type)
};

enum : Int {
  SCENE_OCEAN = 1,  // the ocean, its surface a little above the ground
  SCENE_UNDER = 2,  // the ocean's surface high above the camera: the view under water
  SCENE_LAKE = 4,   // the lake surface of the scene pack
  SCENE_WATER_DEFERRED = 8,  // the water into its own images, lit by the deferred light pass
};

// The heights of the ocean's surface above the ground and under water.
constexpr float OCEAN_LEVEL = 0.4f, UNDER_LEVEL = 9.0f;

// The engine world of the scene: 2 x 2 areas of AREA_SIZE, columns and rows -2 and -1. Row -1
// holds the camera and the ground before it, row -2 lies behind the camera; the point lights
// reach only column -1 of row -1. Each area holds a marker mesh at AreaMarkers[row-major].
constexpr float AREA_SIZE = 20;
constexpr Int AREA_MIN = -2, AREA_MAX = -1;
inline const Vec AreaMarkers[4] = {Vec(-21, 0, -22), Vec(-5, 0, -22), Vec(-21, 0, -2), Vec(-1.2f, 0, -3.4f)};

enum : Int {
  SKY_DOME = 1,     // the atmospheric sky
  SKY_SUN = 2,      // the sun
  SKY_RAYS = 4,     // its rays
  SKY_LAYER = 8,    // a cloud layer
  SKY_VOLUME = 16,  // the volumetric clouds
  SKY_FOG = 32,     // fog over the scene and the sky
  SKY_ALL = 63,
};

struct Placed {
  MeshPtr mesh;
  Matrix matrix;
  // The shadow volumes of its parts (first level of detail).
  std::shared_ptr<std::vector<ShadowVolume>> volumes;
};

// The scene: meshes with their placement, and the lights of the frame.
struct Scene {
  std::vector<Placed> meshes;
  Placed furBall;
  Placed lakeBed;  // drawn with the lake
  Placed areaMarker;  // its matrix unused: each area's marker stands at AreaMarkers
  Particles emitters[2];
  WaterMesh lake;
  Settings settings;

  // Loads the meshes from the mounted packs (a missing one ends the program).
  void load() {
    const struct {
      const char* name;
      Vec pos;
      float turn;
    } placed[] = {{"Mesh/Ground.mesh", Vec(0, 0, 0), 0},     {"Mesh/Boxes.mesh", Vec(0, 0, 0), 0},
                  {"Mesh/RingSphere.mesh", Vec(-4, 0, 3), 0}, {"Mesh/CubeSphere.mesh", Vec(4, 0, 3), 0.5f},
                  {"Mesh/Lod.mesh", Vec(0, 0, 4), 0}};
    meshes.clear();
    for (const auto& p : placed) {
      Placed m;
      m.mesh.require(Str(p.name));
      m.matrix.setRotateY(p.turn);
      m.matrix.pos = p.pos;
      m.volumes = std::make_shared<std::vector<ShadowVolume>>(size_t(m.mesh.mesh->parts.count));
      for (Int i = 0; i < m.mesh.mesh->parts.count; i++) (*m.volumes)[size_t(i)].create(m.mesh.mesh->parts[i].base);
      meshes.push_back(m);
    }
    areaMarker.mesh.require(u"Mesh/CubeSphere.mesh");
    furBall.mesh.require(u"Mesh/FurBall.mesh");
    lakeBed.mesh.require(u"Mesh/LakeBed.mesh");
    lakeBed.matrix.identity();
    furBall.matrix.identity();
    furBall.matrix.pos = Vec(-0.6f, 0, -2.6f);
    emitters[0].load(Str(u"Particle/Plain.particle"));
    emitters[1].load(Str(u"Particle/Atlas.particle"));
    File f;
    if (!f.openRead(u"Water/Lake.water") || !lake.load(f)) lake.del();
  }

  // The emitters spawned and run for one second of 60 frames from the picture's seed.
  void runEmitters() {
    for (Particles& e : emitters) {
      e.prevMatrix = Matrix{};
      e.reset();
      for (Int i = 0; i < 60; i++) e.update();
    }
  }

  // The frame time, seed, view, camera and ambient light of every picture; the view is the
  // whole screen unless ownView is false (a GUI viewport has set its own).
  void prepare(Bool ownView = true) const {
    Clock.delta = Clock.gameDelta = 1.0f / 60;
    Clock.gameTime = Clock.appTime = settings.time;
    SharedRandom.s0 = settings.seed, SharedRandom.s1 = settings.seed * 7 + 1, SharedRandom.s2 = settings.seed * 13 + 5;
    D.edgeDetectMode = Byte(settings.edge);
    D.shadowMode(settings.shadows);
    D.shadowSplits = Byte(settings.splits);
    D.bloomScale(0);
    D.ambientColor(Vec(0.22f, 0.22f, 0.25f));
    if (ownView) D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 60, Vec2(0, 0.9f), VIEW_FOV_Y);
    Camera cam;
    cam.setSpherical(Vec(0, 0.8f, 1), 0.45f, settings.sky ? -0.12f : -0.5f, 0, 13).set();
    prepareSky();
    const Int w = settings.water;
    TheWater.ocean = (w & (SCENE_OCEAN | SCENE_UNDER)) ? 1 : 0;
    TheWater.planePos = Vec(0, w & SCENE_UNDER ? UNDER_LEVEL : OCEAN_LEVEL, 0);
    TheWater.planeNrm = Vec(0, 1, 0);
    TheWater.offset = Vec2(0, 0);
    TheWater.forwardOnly = (w & SCENE_WATER_DEFERRED) ? 0 : 1;
  }

  // The sky, sun, clouds and fog of the setting.
  void prepareSky() const {
    const Int f = settings.sky;
    Sky.enabled = (f & SKY_DOME) != 0;
    Sky.colors(Vec4(0.78f, 0.8f, 0.82f, 1), Vec4(0.2f, 0.38f, 0.75f, 1));
    Sun.image = f & SKY_SUN ? ImagePtr(u"gfx/sky/sun.gfx") : ImagePtr();
    Vec toSun = ActiveCamera.matrix.z + ActiveCamera.matrix.x * 0.25f + Vec(0, 0.12f, 0);
    toSun.normalize();
    Sun.dir = toSun;
    Sun.raysMode = f & SKY_RAYS ? 1 : 0;
    Sun.raysColor = Vec(0.35f, 0.3f, 0.2f);
    Clouds.set(f & SKY_LAYER ? 1 : 0, f & SKY_LAYER ? ImagePtr(u"Sky/Clouds.gfx") : ImagePtr());
    if (f & SKY_VOLUME)
      Clouds.vol.set(ImagePtr(u"Sky/CloudVolume.gfx"), ImagePtr(u"Sky/CloudDetail.gfx"));
    else
      Clouds.vol.set(ImagePtr(), ImagePtr());
    Fog.enabled = (f & SKY_FOG) != 0;
    Fog.affectSky = 1;
    Fog.density = 0.012f;
    Fog.color = Vec(0.78f, 0.8f, 0.82f);
  }

  // Releases the images the sky setting took (before the display goes), and the world's areas.
  static void releaseSky() {
    Game::TheWorld.del();
    Sun.image.clear();
    Clouds.set(0, ImagePtr());
    Clouds.layers[0].image.clear();
    Clouds.vol.set(ImagePtr(), ImagePtr());
    Sky.enabled = 0;
    Fog.enabled = 0;
    TheWater.ocean = 0;
    TheWater.forwardOnly = 1;
  }

  // The engine world's areas when the setting asks for them, else an empty world.
  void buildAreas() const {
    Game::World& w = Game::TheWorld;
    w.del();
    if (!settings.areas) return;
    w.name = u"Areas";
    w.settings.areaSize = AREA_SIZE;
    w.areaRect = RectI(AREA_MIN, AREA_MIN, AREA_MAX, AREA_MAX);
    for (Int z = AREA_MIN; z <= AREA_MAX; z++)
      for (Int x = AREA_MIN; x <= AREA_MAX; x++) w.areaTable.add(w.grid.get(VecI2(x, z)));
    w.rowSpans.setCountZero(AREA_MAX - AREA_MIN + 2);
  }

  // The marker of an area of the world (row-major from the first area).
  static Matrix AreaMarkerMatrix(const Game::Area& a) {
    Matrix m;
    m.identity();
    m.pos = AreaMarkers[(a.xy.y - AREA_MIN) * (AREA_MAX - AREA_MIN + 1) + (a.xy.x - AREA_MIN)];
    return m;
  }

  // The lights added in the collecting mode.
  void addLights() const {
    if (settings.lights >= 1) {
      LightDir sun;
      sun.vol = 0;
      sun.volParams[0] = 1, sun.volParams[1] = 0.5f;
      sun.dir = Vec(-0.45f, -1, -0.6f);
      sun.dir.normalize();
      sun.color = Vec(0.8f, 0.78f, 0.7f);
      sun.add(settings.shadows != 0, 0);
    }
    if (settings.lights >= 3) {
      const struct {
        Vec pos, color;
      } points[2] = {{Vec(-2.2f, 1.2f, 2.2f), Vec(1, 0.55f, 0.2f)}, {Vec(3.2f, 0.9f, -2.4f), Vec(0.3f, 0.55f, 1)}};
      for (const auto& p : points) {
        LightPoint l;
        l.power = 0.6f;
        l.vol = 0, l.volParam = 0;
        l.pos = p.pos;
        l.color = p.color;
        l.add(false, 0);
      }
    }
  }

  // The collecting mode: the lights (the forward type's later lights collect again, then
  // adding none), and the meshes inside the frustum, with early depth when it is begun.
  void collect() const {
    addLights();
    if (settings.empty) return;
    const Bool early = !TheRenderer.additiveLight;
    for (const Placed& p : meshes)
      if (FrustumMain.intersects(p.mesh.mesh->box, p.matrix))
        p.mesh.mesh->draw(p.matrix, Vec(0, 0, 0), Vec(0, 0, 0), early);
    if (settings.fur && furBall.mesh.mesh) furBall.mesh.mesh->draw(furBall.matrix, Vec(0, 0, 0), Vec(0, 0, 0), early);
    if ((settings.water & SCENE_LAKE) && lakeBed.mesh.mesh && FrustumMain.intersects(lakeBed.mesh.mesh->box, lakeBed.matrix))
      lakeBed.mesh.mesh->draw(lakeBed.matrix, Vec(0, 0, 0), Vec(0, 0, 0), early);
    // The world's visible areas, as the renderer last narrowed them.
    const _Memc<Game::Area*>& visible = Game::TheWorld.lists[Game::World::LIST_VISIBLE];
    if (settings.areas && areaMarker.mesh.mesh)
      for (Int i = 0; i < visible.count; i++)
        if (visible[i]) areaMarker.mesh.mesh->draw(AreaMarkerMatrix(*visible[i]), Vec(0, 0, 0), Vec(0, 0, 0), early);
  }

  // The water-surface mode: the lake's under-water test, reflection request and drawing.
  void waterSurfaces() {
    if (settings.water & SCENE_LAKE) lake.draw();
  }

  // The shadow-map mode: the meshes inside the shadow view's frustum cast shadows.
  void casters() const {
    if (settings.empty) return;
    for (const Placed& p : meshes)
      if (FrustumMain.intersects(p.mesh.mesh->box, p.matrix)) p.mesh.mesh->drawShadow(p.matrix);
  }

  // The shadow-volume mode: every mesh's volumes (their shadows may fall into the view from
  // outside it).
  void volumes() const {
    if (settings.empty) return;
    for (const Placed& p : meshes)
      for (ShadowVolume& v : *p.volumes) v.draw(p.matrix);
  }
};

// The scene the render callback draws.
inline Scene* Current = nullptr;

inline void Render() {
  if (!Current) return;
  if (TheRenderer.pass == RENDER_COLLECT) Current->collect();
  if (TheRenderer.pass == RENDER_SHADOW) Current->casters();
  if (TheRenderer.pass == RENDER_SHADOW_VOLUME) Current->volumes();
  if (TheRenderer.pass == RENDER_WATER_SURFACES) Current->waterSurfaces();
  if (Current->settings.particles)
    for (const Particles& e : Current->emitters) e.draw(1);
}

// Draws one frame of the scene in its render type into the back buffer: the whole screen, or
// the view already set when ownView is false.
inline void DrawFrame(Scene& scene, Bool ownView = true) {
  TheRenderer.type(scene.settings.type);
  D.multiSample(scene.settings.multiSample);
  for (Placed& p : scene.meshes) p.mesh.mesh->setShader();
  if (scene.furBall.mesh.mesh) scene.furBall.mesh.mesh->setShader();
  if (scene.lakeBed.mesh.mesh) scene.lakeBed.mesh.mesh->setShader();
  if (scene.areaMarker.mesh.mesh) scene.areaMarker.mesh.mesh->setShader();
  scene.buildAreas();
  scene.prepare(ownView);
  if (scene.settings.particles) scene.runEmitters();
  Current = &scene;
  TheRenderer(Render);
  Current = nullptr;
}

// The back buffer as RGBA rows, top first; empty when it cannot be read.
inline std::vector<uint8_t> ReadBackBuffer(Int& w, Int& h) {
  std::vector<uint8_t> rgba;
  IDirect3DSurface9* back = nullptr;
  if (!D3DDevice || FAILED(D3DDevice->GetBackBuffer(0, 0, 0, &back)) || !back) return rgba;
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  std::vector<uint8_t> bgra(size_t(desc.Width) * desc.Height * 4);
  if (D3D9GlReadSurface(back, bgra.data(), bgra.size()) == bgra.size()) {
    w = Int(desc.Width), h = Int(desc.Height);
    rgba.resize(bgra.size());
    for (size_t i = 0; i < bgra.size(); i += 4) {
      rgba[i] = bgra[i + 2], rgba[i + 1] = bgra[i + 1], rgba[i + 2] = bgra[i];
      rgba[i + 3] = 255;
    }
  }
  back->Release();
  return rgba;
}

}  // namespace SceneView
