// The test scene drawn by the renderer as the scene viewer draws it: the three render types
// under the sun and two point lights, the sun's shadow as maps and as volumes, the sky with the sun, clouds
// and fog, and the water (the ocean, the view under it, the lake) against
// reference pictures, and what needs no reference: a box's lit side, its shadow, a point light's reach,
// forward against deferred, edge detection, the sky's gradient, the fog's pull, the sun's
// rays, the clouds and the fur's shells; the viewer program writes the same picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/world.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/sky.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/tool_run.h"
#include "tools/scene_view/scene.h"

using namespace OE;

const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

struct Shot {
  Int w = 0, h = 0;
  std::vector<uint8_t> rgba;

  const uint8_t* at(Int x, Int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
  float luma(Int x, Int y) const {
    const uint8_t* p = at(x, y);
    return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
  }
  // The mean luma of the 3 x 3 pixels around p.
  float luma3(const VecI2& p) const {
    float s = 0;
    for (Int y = -1; y <= 1; y++)
      for (Int x = -1; x <= 1; x++) s += luma(p.x + x, p.y + y);
    return s / 9;
  }
  TestSupport::Picture picture() const {
    TestSupport::Picture p;
    p.w = w, p.h = h, p.rgba = rgba;
    return p;
  }
};

class SceneShot : public DisplayTest {
 protected:
  SceneView::Scene scene;

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    if (!LoadedPaks.find(u"Mesh/Ground.mesh")) { ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/TestScene.pak"))); }
    scene.load();
  }
  void TearDown() override {
    scene.meshes.clear();
    scene.furBall.mesh.clear();
    scene.lakeBed.mesh.clear();
    scene.areaMarker.mesh.clear();
    for (Particles& e : scene.emitters) e.del();
    scene.lake.del();
    SceneView::Scene::releaseSky();
    DisplayTest::TearDown();
  }

  Shot Draw(Int type, Int lights, Int edge = 0, Int sky = 0, Bool fur = false, Bool particles = false,
            Int shadows = 0, Int water = 0) {
    scene.settings.water = water;
    scene.settings.fur = fur;
    scene.settings.particles = particles;
    scene.settings.shadows = shadows;
    scene.settings.type = type;
    scene.settings.lights = lights;
    scene.settings.edge = edge;
    scene.settings.sky = sky;
    SceneView::DrawFrame(scene);
    EXPECT_EQ(TheRenderer.mainType, type);
    Shot s;
    s.rgba = SceneView::ReadBackBuffer(s.w, s.h);
    EXPECT_EQ(s.w, D.resW);
    return s;
  }

  // The pixel of a world position in the scene's view; false when it is off the picture.
  bool Pixel(const Vec& pos, VecI2& p) {
    scene.prepare();
    Vec2 s;
    if (!PosToScreen(pos, s)) return false;
    p = VecI2(Int(std::floor((s.x + D.w) / (2 * D.w) * float(D.resW))),
              Int(std::floor((D.h - s.y) / (2 * D.h) * float(D.resH))));
    return p.x >= 2 && p.y >= 2 && p.x < D.resW - 2 && p.y < D.resH - 2;
  }
};

TEST_F(SceneShot, RenderTypesMatchTheirReferences) {
  const struct {
    Int type;
    const char* reference;
  } cases[] = {{RT_FORWARD, OE_TEST_DIR "/scene_forward.png"},
               {RT_DEFERRED, OE_TEST_DIR "/scene_deferred.png"},
               {RT_SIMPLE, OE_TEST_DIR "/scene_simple.png"}};
  for (const auto& c : cases) {
    const Shot s = Draw(c.type, 3);
    EXPECT_TRUE(TestSupport::MatchesReference(s.picture(), c.reference)) << c.reference;
  }
}

TEST_F(SceneShot, LitSideOfABoxIsBrighter) {
  // The tall box (x 2..3, y 0..3, z -1.5..-0.5): the centres of its faces that face the
  // camera, lit by the sun or turned away from it.
  const Vec lo(2, 0, -1.5f), hi(3, 3, -0.5f), c = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  const Vec toSun = -Vec(-0.45f, -1, -0.6f);
  const Vec normals[5] = {Vec(1, 0, 0), Vec(-1, 0, 0), Vec(0, 0, 1), Vec(0, 0, -1), Vec(0, 1, 0)};
  for (Int type : {RT_FORWARD, RT_DEFERRED, RT_SIMPLE}) {
    const Shot s = Draw(type, 1);
    float lit = -1, dark = -1;
    for (const Vec& n : normals) {
      const Vec face = c + Vec(n.x * half.x, n.y * half.y, n.z * half.z);
      VecI2 p;
      if (Dot(n, ActiveCamera.matrix.pos - face) <= 0 || !Pixel(face, p)) continue;
      const float l = s.luma3(p);
      if (Dot(n, toSun) > 0.3f) lit = std::max(lit, l);
      if (Dot(n, toSun) <= 0) dark = dark < 0 ? l : std::min(dark, l);
    }
    ASSERT_GE(lit, 0) << "a lit face in view";
    ASSERT_GE(dark, 0) << "a face turned from the sun in view";
    EXPECT_GT(lit, dark + 20) << "type " << type;
  }
}

TEST_F(SceneShot, ShadowsMatchTheirReferences) {
  const struct {
    Int type, shadows;
    const char* reference;
  } cases[] = {{RT_FORWARD, 1, OE_TEST_DIR "/scene_shadow_maps.png"},
               {RT_DEFERRED, 2, OE_TEST_DIR "/scene_shadow_volumes.png"}};
  for (const auto& c : cases) {
    const Shot s = Draw(c.type, 1, 0, 0, false, false, c.shadows);
    EXPECT_TRUE(TestSupport::MatchesReference(s.picture(), c.reference)) << c.reference;
  }
}

// The ground behind the tall box, seen from the sun, darkens when the sun casts shadows (as
// maps or as volumes); ground in the open keeps its light.
TEST_F(SceneShot, BoxShadowDarkensTheGroundBehindIt) {
  const Vec sun = Vec(-0.45f, -1, -0.6f) / Vec(-0.45f, -1, -0.6f).length();
  // Along the sun's rays from the middle of the tall box (x 2..3, y 0..3, z -1.5..-0.5) down
  // to the ground.
  const Vec mid(2.5f, 1.5f, -1), shade = mid + sun * (1.5f / -sun.y);
  for (Int shadows : {1, 2})
    for (Int type : {RT_FORWARD, RT_DEFERRED}) {
      const Shot off = Draw(type, 1, 0, 0, false, false, 0), on = Draw(type, 1, 0, 0, false, false, shadows);
      VecI2 p, open;
      ASSERT_TRUE(Pixel(shade, p));
      ASSERT_TRUE(Pixel(Vec(-3, 0, -4), open));
      EXPECT_LT(on.luma3(p), off.luma3(p) - 20) << "type " << type << ", shadows " << shadows;
      EXPECT_NEAR(on.luma3(open), off.luma3(open), 3.0f) << "type " << type << ", shadows " << shadows;
    }
}

TEST_F(SceneShot, PointLightReachesOnlyItsNeighbourhood) {
  for (Int type : {RT_FORWARD, RT_DEFERRED}) {
    const Shot sun = Draw(type, 1), all = Draw(type, 3);
    // The ground under the blue light (the orange one stands behind the large box), and ground
    // far from both lights.
    VecI2 near, far;
    ASSERT_TRUE(Pixel(Vec(3.2f, 0, -2.4f), near));
    ASSERT_TRUE(Pixel(Vec(6.5f, 0, 6.5f), far));
    EXPECT_GT(all.luma3(near), sun.luma3(near) + 15) << "type " << type;
    EXPECT_NEAR(all.luma3(far), sun.luma3(far), 2.0f) << "type " << type;
  }
}

// Multisampling level 4 in the forward type: the device draws on a multisampled back buffer,
// and only pixels on the level-0 picture's hard edges change, each to a value between its
// neighbours'. The deferred type keeps it off and draws the same picture as without it.
TEST_F(SceneShot, MultisamplingSmoothsTheForwardEdges) {
  TheWater.reflectType = RT_SIMPLE;  // as in the viewer: a deferred reflection keeps it off too
  const Shot plain = Draw(RT_FORWARD, 3);
  scene.settings.multiSample = 4;
  const Shot ms = Draw(RT_FORWARD, 3);
  EXPECT_EQ(D.multiSample(), 4);
  EXPECT_EQ(D3DPresent.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
  EXPECT_EQ(D3DPresent.MultiSampleQuality, 3u);
  EXPECT_EQ(TheRenderer.depth.mode, IMAGE_MODE_DS_MS);
  EXPECT_TRUE(TestSupport::MatchesReference(ms.picture(), OE_TEST_DIR "/scene_forward_ms.png"));
  ASSERT_EQ(plain.rgba.size(), ms.rgba.size());
  size_t changed = 0, onEdges = 0, between = 0;
  for (Int y = 1; y < plain.h - 1; y++)
    for (Int x = 1; x < plain.w - 1; x++) {
      if (std::abs(ms.luma(x, y) - plain.luma(x, y)) <= 8) continue;
      changed++;
      float lo = 255, hi = 0;
      for (Int v = -1; v <= 1; v++)
        for (Int u = -1; u <= 1; u++) lo = std::min(lo, plain.luma(x + u, y + v)), hi = std::max(hi, plain.luma(x + u, y + v));
      onEdges += hi - lo > 24;
      between += ms.luma(x, y) > lo + 1 && ms.luma(x, y) < hi - 1;
    }
  EXPECT_GE(changed, 150u);
  EXPECT_GE(onEdges * 100, changed * 95) << onEdges << " of " << changed;
  EXPECT_GE(between * 100, changed * 90) << between << " of " << changed;

  // Switching to the deferred type turns it off, and asking for it again is refused.
  const Shot deferredMs = Draw(RT_DEFERRED, 3);
  EXPECT_EQ(D.multiSample(), 0);
  scene.settings.multiSample = 0;
  const Shot deferredPlain = Draw(RT_DEFERRED, 3);
  EXPECT_EQ(D3DPresent.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_TRUE(deferredMs.rgba == deferredPlain.rgba);
  scene.settings.multiSample = 0;
}

// The forward and deferred pictures of one scene differ by at most 16 / 255 per channel on
// 95 % of the pixels (the deferred type stores colour and normals in 8 bits).
TEST_F(SceneShot, ForwardAndDeferredAgree) {
  const Shot f = Draw(RT_FORWARD, 3), d = Draw(RT_DEFERRED, 3);
  ASSERT_EQ(f.rgba.size(), d.rgba.size());
  size_t far = 0;
  for (size_t i = 0; i < f.rgba.size(); i += 4)
    for (size_t k = 0; k < 3; k++)
      if (std::abs(int(f.rgba[i + k]) - int(d.rgba[i + k])) > 16) {
        far++;
        break;
      }
  EXPECT_LT(far, f.rgba.size() / 4 / 20);
}

// Edge detection darkens pixels only where the linear depth jumps.
TEST_F(SceneShot, EdgeDetectionDarkensOnlySilhouettes) {
  const Shot plain = Draw(RT_FORWARD, 1, 0), edged = Draw(RT_FORWARD, 1, 1);
  // The linear depth of the frame, read back.
  Image& depth = TheRenderer.linearDepth();
  ASSERT_NE(depth.surface, nullptr);
  std::vector<float> z(size_t(depth.w) * depth.h);
  ASSERT_EQ(D3D9GlReadSurface(depth.surface, z.data(), z.size() * 4), z.size() * 4);
  ASSERT_EQ(depth.w, plain.w);
  auto jump = [&](Int x, Int y) {
    const float d = z[size_t(y) * depth.w + x];
    for (Int dy = -2; dy <= 2; dy++)
      for (Int dx = -2; dx <= 2; dx++) {
        const Int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= depth.w || ny >= depth.h) continue;
        const float e = z[size_t(ny) * depth.w + nx];
        if (std::abs(e - d) > 0.08f * std::min(d, e)) return true;
      }
    return false;
  };
  Int darkened = 0, stray = 0;
  for (Int y = 1; y < plain.h - 1; y++)
    for (Int x = 1; x < plain.w - 1; x++)
      if (edged.luma(x, y) < plain.luma(x, y) - 8) {
        darkened++;
        if (!jump(x, y)) stray++;
      }
  EXPECT_GT(darkened, 100);
  EXPECT_LE(stray, darkened / 50) << "of " << darkened << " darkened pixels";
}

// The sky, sun, clouds and fog seen towards the horizon: against a reference, and probes: the
// sky runs from the horizon colour up to the zenith colour; fog pulls far ground towards its
// colour and near ground hardly; the rays brighten the sky around the sun; a cloud layer and
// the volumetric clouds change the sky.
class SkyShot : public SceneShot {
 protected:
  static float Distance(const Shot& s, const VecI2& p, const Vec& colour) {
    const uint8_t* c = s.at(p.x, p.y);
    return std::abs(c[0] - colour.x * 255) + std::abs(c[1] - colour.y * 255) + std::abs(c[2] - colour.z * 255);
  }
  // The pixel of the sky straight ahead at an elevation (radians) above the horizon.
  VecI2 SkyPixel(float elevation, float side = 0) {
    scene.prepare();
    Vec ahead = ActiveCamera.matrix.z;
    ahead.y = 0;
    ahead.normalize();
    Vec d = ahead * std::cos(elevation) + Vec(0, std::sin(elevation), 0) + ActiveCamera.matrix.x * side;
    VecI2 p;
    EXPECT_TRUE(Pixel(ActiveCamera.matrix.pos + d * 200, p)) << elevation;
    return p;
  }
  // How many pixels of the upper half differ by more than `by` in some channel.
  static Int Changed(const Shot& a, const Shot& b, int by) {
    Int n = 0;
    for (Int y = 0; y < a.h / 2; y++)
      for (Int x = 0; x < a.w; x++)
        for (Int k = 0; k < 3; k++)
          if (std::abs(int(a.at(x, y)[k]) - int(b.at(x, y)[k])) > by) {
            n++;
            break;
          }
    return n;
  }
};

TEST_F(SkyShot, SkyMatchesItsReference) {
  const Shot s = Draw(RT_DEFERRED, 1, 0, SceneView::SKY_ALL);
  EXPECT_TRUE(TestSupport::MatchesReference(s.picture(), OE_TEST_DIR "/scene_sky.png"));
}

// The sky in a view that is only a part of the target (the right half, as split views and
// the reflection's reduced view have): it covers the view's open sky whole, where the depth of
// the target's own pixels says nothing was drawn, and nothing of the scene.
TEST_F(SkyShot, SkyFillsAViewThatIsPartOfTheTarget) {
  scene.settings.type = RT_FORWARD;
  scene.settings.lights = 1;
  scene.settings.sky = SceneView::SKY_DOME;
  const Int x0 = D.resW / 2;
  for (Int type : {RT_FORWARD, RT_DEFERRED}) {
    scene.settings.type = type;
    D.view(RectI(x0, 0, D.resW, D.resH), 0.1f, 60, Vec2(0, 0.9f), VIEW_FOV_Y);
    SceneView::DrawFrame(scene, false);
    Shot s;
    s.rgba = SceneView::ReadBackBuffer(s.w, s.h);
    ASSERT_EQ(s.w, D.resW);
    if (type == RT_FORWARD) {
      EXPECT_TRUE(TestSupport::MatchesReference(s.picture(), OE_TEST_DIR "/scene_sky_half.png"));
    }
    // Above the horizon (the top quarter) every pixel of the view is sky: bluish, not the clear
    // colour; below it (the bottom sixth) the ground, never sky.
    Int open = 0, covered = 0;
    for (Int y = 0; y < s.h; y++)
      for (Int x = x0 + 1; x < s.w - 1; x++) {
        const uint8_t* p = s.at(x, y);
        const bool sky = p[2] > 90 && p[2] >= p[0];
        if (y < s.h / 4) open += !sky;
        if (y > s.h * 5 / 6) covered += sky;
      }
    EXPECT_EQ(open, 0) << "type " << type;
    EXPECT_EQ(covered, 0) << "type " << type;
  }
}

TEST_F(SkyShot, SkyRunsFromTheHorizonToTheZenithColour) {
  const Vec horizon(0.78f, 0.8f, 0.82f), zenith(0.2f, 0.38f, 0.75f);
  const Shot none = Draw(RT_DEFERRED, 1), s = Draw(RT_DEFERRED, 1, 0, SceneView::SKY_DOME);
  const VecI2 low = SkyPixel(0.02f), high = SkyPixel(0.3f);
  EXPECT_LT(Distance(s, low, horizon), Distance(s, low, zenith));
  EXPECT_LT(Distance(s, high, zenith), Distance(s, high, horizon));
  EXPECT_LT(Distance(s, high, zenith), Distance(none, high, zenith)) << "not the clear colour";
}

TEST_F(SkyShot, FogPullsFarGroundTowardsItsColour) {
  const Vec fog(0.78f, 0.8f, 0.82f);
  const Shot clear = Draw(RT_DEFERRED, 1, 0, SceneView::SKY_DOME),
             fogged = Draw(RT_DEFERRED, 1, 0, SceneView::SKY_DOME | SceneView::SKY_FOG);
  scene.prepare();
  // Ground along the view: near the camera and far from it.
  Vec ahead = ActiveCamera.matrix.z;
  ahead.y = 0;
  ahead.normalize();
  Vec eye = ActiveCamera.matrix.pos;
  eye.y = 0;
  VecI2 near, far;
  ASSERT_TRUE(Pixel(eye + ahead * 4.5f, near));
  ASSERT_TRUE(Pixel(eye + ahead * 19, far));
  const float nearPull = Distance(clear, near, fog) - Distance(fogged, near, fog);
  const float farPull = Distance(clear, far, fog) - Distance(fogged, far, fog);
  EXPECT_GT(farPull, 25);
  EXPECT_LT(nearPull, farPull / 2);
}

TEST_F(SkyShot, SunRaysAndCloudsShow) {
  const Int base = SceneView::SKY_DOME | SceneView::SKY_SUN;
  const Shot sun = Draw(RT_DEFERRED, 1, 0, base), rays = Draw(RT_DEFERRED, 1, 0, base | SceneView::SKY_RAYS);
  scene.prepare();
  VecI2 at;
  ASSERT_TRUE(Pixel(ActiveCamera.matrix.pos + Sun.dir * 50, at));
  // Around the sun, off its disk.
  float gain = 0;
  for (Int dx : {-30, 30})
    gain += rays.luma3(VecI2(at.x + dx, at.y)) - sun.luma3(VecI2(at.x + dx, at.y));
  EXPECT_GT(gain, 10);

  const Shot sky = Draw(RT_DEFERRED, 1, 0, SceneView::SKY_DOME);
  EXPECT_GT(Changed(sky, Draw(RT_DEFERRED, 1, 0, SceneView::SKY_DOME | SceneView::SKY_LAYER), 12), 500) << "layer";
  EXPECT_GT(Changed(sky, Draw(RT_DEFERRED, 1, 0, SceneView::SKY_DOME | SceneView::SKY_VOLUME), 12), 500)
      << "volumetric";
}

// The fur ball's shells stand out of its skin: pixels just outside the ball's outline change
// with the fur, pixels well outside do not.
TEST_F(SkyShot, FurBallShowsItsShells) {
  const Shot bare = Draw(RT_DEFERRED, 1), fur = Draw(RT_DEFERRED, 1, 0, 0, true);
  scene.prepare();
  const Vec centre = scene.furBall.matrix.pos + Vec(0, 0.6f, 0);
  const Vec side = ActiveCamera.matrix.x;
  Int inFur = 0, outside = 0;
  for (float up : {-0.2f, 0.0f, 0.2f})
    for (float dir : {-1.0f, 1.0f}) {
      VecI2 edge, far;
      ASSERT_TRUE(Pixel(centre + side * (dir * 0.65f) + Vec(0, up, 0), edge));
      ASSERT_TRUE(Pixel(centre + side * (dir * 1.1f) + Vec(0, up, 0), far));
      for (Int k = 0; k < 3; k++) {
        inFur += std::abs(int(fur.at(edge.x, edge.y)[k]) - int(bare.at(edge.x, edge.y)[k])) > 12;
        outside += std::abs(int(fur.at(far.x, far.y)[k]) - int(bare.at(far.x, far.y)[k])) > 12;
      }
    }
  EXPECT_GE(inFur, 3);
  EXPECT_EQ(outside, 0);
}

// The fur ball's shells stand out of its skin in both lit types: along the row through the
// ball's middle its silhouette (the pixels that differ from the scene without the ball) is
// wider than that of the same ball drawn without its shell technique, and the pixels well
// outside stay as they were.
TEST_F(SceneShot, FurShellsWidenTheBall) {
  MeshPart& part = scene.furBall.mesh.mesh->parts[0];
  for (Int type : {RT_FORWARD, RT_DEFERRED}) {
    const Shot none = Draw(type, 1), fur = Draw(type, 1, 0, 0, true);
    ShaderTech* shells = part.tech[MESH_MODE_FUR];
    ASSERT_NE(shells, nullptr) << "type " << type;
    part.tech[MESH_MODE_FUR] = nullptr;
    scene.prepare();
    SceneView::Current = &scene;
    TheRenderer(SceneView::Render);
    SceneView::Current = nullptr;
    part.tech[MESH_MODE_FUR] = shells;
    Shot bare;
    bare.rgba = SceneView::ReadBackBuffer(bare.w, bare.h);
    VecI2 mid;
    ASSERT_TRUE(Pixel(scene.furBall.matrix.pos + Vec(0, 0.6f, 0), mid));
    auto width = [&](const Shot& s) {
      Int n = 0;
      for (Int x = std::max(0, mid.x - 40); x < std::min(s.w, mid.x + 40); x++)
        for (Int k = 0; k < 3; k++)
          if (std::abs(int(s.at(x, mid.y)[k]) - int(none.at(x, mid.y)[k])) > 12) {
            n++;
            break;
          }
      return n;
    };
    const Int withShells = width(fur), without = width(bare);
    EXPECT_GT(without, 10) << "type " << type;
    EXPECT_GE(withShells, without + 3) << "type " << type;
    for (Int dx : {-40, 40})
      EXPECT_EQ(fur.luma(mid.x + dx, mid.y), none.luma(mid.x + dx, mid.y)) << "type " << type;
  }
  EXPECT_TRUE(TestSupport::MatchesReference(Draw(RT_FORWARD, 1, 0, 0, true).picture(), OE_TEST_DIR "/scene_fur.png"));
}

// The two emitters (a plain one left, one with an atlas and a palette right) brighten the
// pixels around them and leave the far ground as it was.
TEST_F(SceneShot, EmittersBrightenTheirArea) {
  ASSERT_TRUE(scene.emitters[0].image) << "the plain emitter and its image are in the pack";
  ASSERT_TRUE(scene.emitters[1].image);
  EXPECT_EQ(scene.emitters[1].framesX, 4);
  EXPECT_EQ(scene.emitters[1].framesY, 2);
  EXPECT_EQ(scene.emitters[1].paletteCount, 2u);
  for (Int type : {RT_FORWARD, RT_DEFERRED, RT_SIMPLE}) {
    const Shot plain = Draw(type, 3), with = Draw(type, 3, 0, 0, false, true);
    if (type == RT_FORWARD) {
      EXPECT_TRUE(TestSupport::MatchesReference(with.picture(), OE_TEST_DIR "/scene_particles.png"));
    }
    for (const Particles& e : scene.emitters) {
      VecI2 p;
      ASSERT_TRUE(Pixel(e.matrix.pos + Vec(0, 0.3f, 0), p));
      EXPECT_GT(with.luma3(p), plain.luma3(p) + 20) << "type " << type << " at " << e.matrix.pos.x;
    }
    VecI2 far;
    ASSERT_TRUE(Pixel(Vec(6.5f, 0, 6.5f), far));
    EXPECT_NEAR(with.luma3(far), plain.luma3(far), 1.0f) << "type " << type;
  }
}

TEST_F(SceneShot, WaterMatchesItsReferences) {
  // The ocean and the lake under the sky, so that their pictures show what they mirror (the lake
  // from its second frame, when its reflection pass runs).
  const struct {
    Int water, sky;
    const char* reference;
  } cases[] = {{SceneView::SCENE_OCEAN, SceneView::SKY_DOME, OE_TEST_DIR "/scene_ocean.png"},
               {SceneView::SCENE_UNDER, 0, OE_TEST_DIR "/scene_under_water.png"},
               {SceneView::SCENE_LAKE, SceneView::SKY_DOME, OE_TEST_DIR "/scene_lake.png"}};
  for (const auto& c : cases) {
    if (c.water == SceneView::SCENE_LAKE) Draw(RT_DEFERRED, 1, 0, c.sky, false, false, 0, c.water);
    const Shot s = Draw(RT_DEFERRED, 1, 0, c.sky, false, false, 0, c.water);
    EXPECT_TRUE(TestSupport::MatchesReference(s.picture(), c.reference)) << c.reference;
  }
}

// The ocean a little above the ground covers the open ground and mirrors the tall box below
// its foot (against the same ocean without the reflection pass); seen from under water the
// ground takes the water's blue.
TEST_F(SceneShot, OceanReflectsTheBoxAndTintsTheViewUnderWater) {
  using SceneView::OCEAN_LEVEL;
  for (Int type : {RT_FORWARD, RT_DEFERRED}) {
    const Shot dry = Draw(type, 1), wet = Draw(type, 1, 0, 0, false, false, 0, SceneView::SCENE_OCEAN);
    EXPECT_TRUE(TheRenderer.reflectionDrawn);
    VecI2 open;
    ASSERT_TRUE(Pixel(Vec(-3, OCEAN_LEVEL, -4), open));
    float moved = 0;
    for (Int k = 0; k < 3; k++) moved += std::abs(float(wet.at(open.x, open.y)[k]) - float(dry.at(open.x, open.y)[k]));
    EXPECT_GT(moved, 40) << "type " << type;

    // The tall box (x 2..3, y 0..3, z -1.5..-0.5) mirrored in a strongly reflecting surface.
    const float refl = TheWater.refl;
    TheWater.refl = 1;
    const Shot mirror = Draw(type, 1, 0, 0, false, false, 0, SceneView::SCENE_OCEAN);
    TheWater.reflect = 0;
    const Shot plain = Draw(type, 1, 0, 0, false, false, 0, SceneView::SCENE_OCEAN);
    TheWater.reflect = 1;
    TheWater.refl = refl;
    EXPECT_FALSE(TheRenderer.reflectionDrawn);
    float most = 0;
    for (float y : {0.5f, 1.0f, 1.5f, 2.0f, 2.5f})
      for (float z : {-1.5f, -0.5f})
        for (float x : {2.0f, 2.5f, 3.0f}) {
          VecI2 p;
          if (Pixel(Vec(x, 2 * OCEAN_LEVEL - y, z), p)) most = std::max(most, std::abs(mirror.luma3(p) - plain.luma3(p)));
        }
    EXPECT_GT(most, 8.0f) << "type " << type;

    const Shot under = Draw(type, 1, 0, 0, false, false, 0, SceneView::SCENE_UNDER);
    ASSERT_GE(TheWater.under, 1.0f);
    VecI2 ground;
    ASSERT_TRUE(Pixel(Vec(-3, 0, -4), ground));
    const uint8_t *a = dry.at(ground.x, ground.y), *b = under.at(ground.x, ground.y);
    EXPECT_GT(int(b[2]) - int(b[0]), int(a[2]) - int(a[0]) + 20) << "type " << type;
  }
}

// Under the sky, seen at a low angle, the lake mirrors the sky: its middle turns from the sand of
// its bed to the sky's light blue, brighter than the bed, in both render types.
TEST_F(SceneShot, LakeMirrorsTheSky) {
  ASSERT_GT(scene.lake.base.vtxs, 0) << "the lake is in the pack";
  const float level = scene.lake.box.max.y;
  // Mean red, green, blue over the 7 x 7 pixels around p (the ripples vary pixel by pixel).
  auto mean = [](const Shot& s, const VecI2& p) {
    Vec m(0, 0, 0);
    for (Int y = -3; y <= 3; y++)
      for (Int x = -3; x <= 3; x++) {
        const uint8_t* c = s.at(p.x + x, p.y + y);
        m += Vec(c[0], c[1], c[2]) / 49.0f;
      }
    return m;
  };
  for (Int type : {RT_FORWARD, RT_DEFERRED}) {
    const Shot dry = Draw(type, 1, 0, SceneView::SKY_DOME);
    // A lake asks for the reflection pass while it is drawn: the pass runs from the next frame.
    Draw(type, 1, 0, SceneView::SKY_DOME, false, false, 0, SceneView::SCENE_LAKE);
    const Shot wet = Draw(type, 1, 0, SceneView::SKY_DOME, false, false, 0, SceneView::SCENE_LAKE);
    VecI2 in;
    ASSERT_TRUE(Pixel(Vec(-4, level, -3.5f), in));
    const Vec w = mean(wet, in), d = mean(dry, in);
    EXPECT_GT(w.z, w.x + 20) << "bluish, type " << type << ": " << w.x << " " << w.y << " " << w.z;
    EXPECT_GT(w.x + w.y + w.z, d.x + d.y + d.z + 30) << "brighter than the bed, type " << type;
  }
}

// The lake lies in its sand bed: its water covers the middle (the colour changes there), the
// bank around it shows dry sand, the ground away from it stays as it was.
TEST_F(SceneShot, LakeLiesInItsBedWithAShore) {
  ASSERT_GT(scene.lake.base.vtxs, 0) << "the lake is in the pack";
  const float level = scene.lake.box.max.y;
  for (Int type : {RT_FORWARD, RT_DEFERRED}) {
    const Shot dry = Draw(type, 1), wet = Draw(type, 1, 0, 0, false, false, 0, SceneView::SCENE_LAKE);
    VecI2 in, bank, out;
    ASSERT_TRUE(Pixel(Vec(-4, level, -3.5f), in));
    ASSERT_TRUE(Pixel(Vec(-4, level + 0.05f, -1.9f), bank));
    ASSERT_TRUE(Pixel(Vec(6.5f, 0, 6.5f), out));
    const uint8_t *w = wet.at(in.x, in.y), *d = dry.at(in.x, in.y), *b = wet.at(bank.x, bank.y);
    EXPECT_GT(std::abs(w[0] - d[0]) + std::abs(w[1] - d[1]) + std::abs(w[2] - d[2]), 40) << "type " << type;
    EXPECT_TRUE(b[0] > 150 && b[1] > 130 && b[0] > b[2] + 30) << "sand on the bank, type " << type << ": "
                                                               << int(b[0]) << " " << int(b[1]) << " " << int(b[2]);
    if (type == RT_DEFERRED) { EXPECT_NEAR(wet.luma3(out), dry.luma3(out), 1.0f); }
  }
}

// The post effects on the scene: depth of field (focus at the camera) changes far ground much
// more than near ground; bloom brightens the picture's bright parts more than its mid-tones.
TEST_F(SceneShot, PostEffectsWorkWhereTheyShould) {
  // Summed channel change over the 5 x 5 pixels around p.
  auto change = [](const Shot& a, const Shot& b, const VecI2& p) {
    float d = 0;
    for (Int y = -2; y <= 2; y++)
      for (Int x = -2; x <= 2; x++)
        for (Int k = 0; k < 3; k++) d += std::abs(float(a.at(p.x + x, p.y + y)[k]) - float(b.at(p.x + x, p.y + y)[k]));
    return d;
  };
  VecI2 near, far;
  ASSERT_TRUE(Pixel(Vec(-3, 0, -4), near));
  ASSERT_TRUE(Pixel(Vec(6.5f, 0, 6.5f), far));

  const Shot sharp = Draw(RT_DEFERRED, 1);
  D.dofMode(1);
  const Shot dof = Draw(RT_DEFERRED, 1);
  D.dofMode(0);
  EXPECT_GT(change(dof, sharp, far), 2 * change(dof, sharp, near) + 50);

  D.bloomOriginal(1).bloomCut(0.3f).bloomContrast(1);
  const Shot unbloomed = Draw(RT_DEFERRED, 3);
  float brightGain = 0, midGain = 0;
  Int bright = 0, mid = 0;
  {
    // The scene's frame sets the bloom's scale to 0: this one is drawn with it on.
    scene.prepare();
    D.bloomScale(1.5f);
    SceneView::Current = &scene;
    TheRenderer(SceneView::Render);
    SceneView::Current = nullptr;
    Shot bloomed;
    bloomed.rgba = SceneView::ReadBackBuffer(bloomed.w, bloomed.h);
    D.bloomScale(0);
    ASSERT_EQ(bloomed.rgba.size(), unbloomed.rgba.size());
    for (Int y = 0; y < bloomed.h; y++)
      for (Int x = 0; x < bloomed.w; x++) {
        const float l = unbloomed.luma(x, y), g = bloomed.luma(x, y) - l;
        if (l > 150 && l < 230) brightGain += g, bright++;
        if (l > 40 && l < 90) midGain += g, mid++;
      }
  }
  ASSERT_GT(bright, 0);
  ASSERT_GT(mid, 0);
  EXPECT_GT(brightGain / float(bright), midGain / float(mid) + 5);
}

// The colour's alpha is the glow: the ocean raises the glow flag, and the bloom then
// brightens only what glows, so the boxes standing out of the water keep their colour. The
// third type's colours carry the materials' alpha instead (meshes drawn outside a frame blend
// with it), so its bloom takes no glow from them.
TEST_F(SceneShot, OnlyGlowingSurfacesBloom) {
  for (Int type : {RT_FORWARD, RT_DEFERRED, RT_SIMPLE}) {
    const Shot dry = Draw(type, 1), wet = Draw(type, 1, 0, 0, false, false, 0, SceneView::SCENE_OCEAN);
    EXPECT_EQ(TheRenderer.glow, type != RT_SIMPLE) << "type " << type;
    // The tall box (x 2..3, y 0..3, z -1.5..-0.5), well above the water.
    for (const Vec& at : {Vec(2.5f, 2.99f, -1), Vec(2.5f, 2.2f, -0.5f), Vec(2, 2.2f, -1)}) {
      VecI2 p;
      ASSERT_TRUE(Pixel(at, p));
      EXPECT_NEAR(wet.luma3(p), dry.luma3(p), 4.0f) << "type " << type << " at " << at.y;
    }
  }
}

// The water drawn into its own images and lit by the deferred light pass, then laid over the
// scene ("Apply"): it covers the open ground, mirrors the tall box and leaves the box tops.
TEST_F(SceneShot, DeferredWaterCoversTheGroundAndReflects) {
  using SceneView::OCEAN_LEVEL;
  const Int water = SceneView::SCENE_OCEAN | SceneView::SCENE_WATER_DEFERRED;
  const Shot dry = Draw(RT_DEFERRED, 1), wet = Draw(RT_DEFERRED, 1, 0, 0, false, false, 0, water);
  EXPECT_TRUE(TheWater.deferred);
  EXPECT_TRUE(TheWater.deferredDrawn);
  VecI2 open, top;
  ASSERT_TRUE(Pixel(Vec(-3, OCEAN_LEVEL, -4), open));
  ASSERT_TRUE(Pixel(Vec(2.5f, 2.99f, -1), top));
  float moved = 0;
  for (Int k = 0; k < 3; k++) moved += std::abs(float(wet.at(open.x, open.y)[k]) - float(dry.at(open.x, open.y)[k]));
  EXPECT_GT(moved, 40);
  EXPECT_NEAR(wet.luma3(top), dry.luma3(top), 2.0f);

  const float refl = TheWater.refl;
  TheWater.refl = 1;
  const Shot mirror = Draw(RT_DEFERRED, 1, 0, 0, false, false, 0, water);
  TheWater.reflect = 0;
  const Shot plain = Draw(RT_DEFERRED, 1, 0, 0, false, false, 0, water);
  TheWater.reflect = 1;
  TheWater.refl = refl;
  float most = 0;
  for (float y : {0.5f, 1.0f, 1.5f, 2.0f, 2.5f})
    for (float z : {-1.5f, -0.5f})
      for (float x : {2.0f, 2.5f, 3.0f}) {
        VecI2 p;
        if (Pixel(Vec(x, 2 * OCEAN_LEVEL - y, z), p)) most = std::max(most, std::abs(mirror.luma3(p) - plain.luma3(p)));
      }
  EXPECT_GT(most, 12.0f);
}

// The lights' highlights on the water (its specular against none), forward and deferred (the
// deferred light pass leaves them in the water light image's alpha for the composite).
TEST_F(SceneShot, LightsShowHighlightsOnTheWater) {
  const struct {
    Int type, water;
  } cases[] = {{RT_FORWARD, SceneView::SCENE_OCEAN}, {RT_DEFERRED, SceneView::SCENE_OCEAN | SceneView::SCENE_WATER_DEFERRED}};
  const float specular = TheWater.specular;
  for (const auto& c : cases) {
    TheWater.specular = 0;
    const Shot matt = Draw(c.type, 3, 0, 0, false, false, 0, c.water);
    TheWater.specular = specular;
    const Shot shiny = Draw(c.type, 3, 0, 0, false, false, 0, c.water);
    float most = 0;
    Int brighter = 0, darker = 0;
    for (Int y = 0; y < matt.h; y++)
      for (Int x = 0; x < matt.w; x++) {
        const float d = shiny.luma(x, y) - matt.luma(x, y);
        most = std::max(most, d);
        brighter += d > 8;
        darker += d < -1;
      }
    EXPECT_GT(most, 40) << "type " << c.type;
    EXPECT_GT(brighter, 20) << "type " << c.type;
    EXPECT_EQ(darker, 0) << "type " << c.type;
  }
}

// Ambient occlusion (deferred type, lit by the ambient light alone) darkens the ground where
// it meets the tall box by a clear margin and leaves open ground as it was, at half and full
// resolution.
TEST_F(SceneShot, AmbientOcclusionDarkensCreases) {
  Draw(RT_DEFERRED, 0);
  auto frame = [&](Int mode) {
    D.ambientMode(mode);
    scene.prepare();
    D.ambientColor(Vec(0.9f, 0.9f, 0.9f));
    SceneView::Current = &scene;
    TheRenderer(SceneView::Render);
    SceneView::Current = nullptr;
    Shot s;
    s.rgba = SceneView::ReadBackBuffer(s.w, s.h);
    return s;
  };
  const Shot plain = frame(0);
  VecI2 open;
  ASSERT_TRUE(Pixel(Vec(-3, 0, -4), open));
  for (Bool half : {true, false}) {
    D.ambientHalfRes(half);
    const Shot ao = frame(2);
    // The ground along the box's two visible faces (z = -1.5 and x = 3).
    float crease = 0;
    for (const Vec& at : {Vec(2.25f, 0, -1.53f), Vec(2.5f, 0, -1.53f), Vec(2.75f, 0, -1.53f), Vec(3.03f, 0, -1.25f)}) {
      VecI2 p;
      ASSERT_TRUE(Pixel(at, p));
      crease = std::max(crease, plain.luma3(p) - ao.luma3(p));
    }
    EXPECT_GT(crease, 12.0f) << "half resolution " << half;
    EXPECT_NEAR(ao.luma3(open), plain.luma3(open), 2.0f) << "half resolution " << half;
  }
  D.ambientMode(0);
  D.ambientHalfRes(true);
}

// The sky's sun adds its own light (a shadow asked for, none drawn with shadows off), which
// fades in like every light with a user: for a third of a second of frames each forward frame
// is brighter than the one before, then the frames repeat exactly (nothing else carries over).
TEST_F(SceneShot, SunLightFadesInThenFramesRepeat) {
  scene.settings.type = RT_FORWARD;
  scene.settings.lights = 1;
  scene.settings.shadows = 0;
  auto frame = [&](Int sky) {
    scene.settings.sky = sky;
    TheRenderer.type(RT_FORWARD);
    scene.prepare();
    Sun.dir = Vec(0.3f, 1, 0.4f);  // high above the ground
    Sun.dir.normalize();
    SceneView::Current = &scene;
    TheRenderer(SceneView::Render);
    SceneView::Current = nullptr;
    Shot s;
    s.rgba = SceneView::ReadBackBuffer(s.w, s.h);
    return s;
  };
  frame(0);  // a frame without the sun: its fade starts again from 0
  std::vector<Shot> shots;
  for (Int i = 0; i < 24; i++) shots.push_back(frame(SceneView::SKY_SUN));
  VecI2 ground;
  ASSERT_TRUE(Pixel(Vec(-3, 0, -4), ground));
  for (Int i = 1; i < 20; i++)
    EXPECT_GT(shots[i].luma3(ground), shots[i - 1].luma3(ground) + 1) << "frame " << i;
  for (Int i = 21; i < 24; i++) EXPECT_EQ(shots[i].rgba, shots[20].rgba) << "frame " << i;
}

// The area markers in the solid instance lists (indexes into SceneView::AreaMarkers, one entry
// per instance).
std::vector<Int> ListedMarkers() {
  std::vector<Int> out;
  for (Int g = 0; g < SolidInstances.count; g++)
    for (Int t = 0; t < SolidInstances[g].elms.count; t++) {
      const auto& techs = SolidInstances[g].elms[t].elms;
      for (Int i = 0; i < techs.count; i++)
        for (Int m = 0; m < 4; m++)
          if (Equal(techs[i].matrix.pos, SceneView::AreaMarkers[m])) out.push_back(m);
    }
  std::sort(out.begin(), out.end());
  return out;
}

// Per collecting call of the frame: the markers that call added to the solid lists.
std::vector<std::vector<Int>> AreaCollects;

void CountingRender() {
  const Bool collect = TheRenderer.pass == RENDER_COLLECT;
  const std::vector<Int> before = ListedMarkers();
  SceneView::Render();
  if (!collect) return;
  const std::vector<Int> after = ListedMarkers();
  std::vector<Int> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  AreaCollects.push_back(added);
}

// The engine world of 2 x 2 areas (row -1 holds the camera and the ground before it, row -2
// lies behind the camera): the frame draws the markers of the areas the world finds in view and
// none of the row behind; in the forward type each point light's additive pass (the second and
// third collecting calls) draws only the area its range reaches, and the frame's visible list
// is whole again after it. Marker 3 stands in view; marker 2's area is in the camera's row but
// its marker off the picture.
TEST_F(SceneShot, WorldDrawsTheAreasInView) {
  scene.settings.areas = true;
  const std::vector<Int> inView{2, 3}, lit{3};
  const struct {
    Int type;
    std::vector<std::vector<Int>> collects;
  } cases[] = {{RT_FORWARD, {inView, lit, lit}}, {RT_DEFERRED, {inView}}};
  for (const auto& c : cases) {
    scene.settings.type = c.type;
    scene.settings.lights = 3;
    AreaCollects.clear();
    TheRenderer.type(c.type);
    scene.buildAreas();
    scene.prepare();
    SceneView::Current = &scene;
    TheRenderer(CountingRender);
    SceneView::Current = nullptr;
    EXPECT_EQ(AreaCollects, c.collects) << "type " << c.type;
    const _Memc<Game::Area*>& visible = Game::TheWorld.lists[Game::World::LIST_VISIBLE];
    ASSERT_EQ(visible.count, 2) << "type " << c.type;
    for (Int i = 0; i < visible.count; i++) EXPECT_EQ(visible[i]->xy.y, -1) << "type " << c.type;
  }
  // Without areas the world stays empty and draws nothing.
  scene.settings.areas = false;
  AreaCollects.clear();
  scene.buildAreas();
  scene.prepare();
  SceneView::Current = &scene;
  TheRenderer(CountingRender);
  SceneView::Current = nullptr;
  for (const std::vector<Int>& a : AreaCollects) EXPECT_TRUE(a.empty());

  scene.settings.areas = true;
  const Shot s = Draw(RT_FORWARD, 3);
  EXPECT_TRUE(TestSupport::MatchesReference(s.picture(), OE_TEST_DIR "/scene_areas.png"));
  VecI2 marker;
  ASSERT_TRUE(Pixel(SceneView::AreaMarkers[3] + Vec(0, 0.5f, 0), marker));
  scene.settings.areas = false;
  const Shot bare = Draw(RT_FORWARD, 3);
  EXPECT_GT(std::abs(s.luma3(marker) - bare.luma3(marker)), 10.0f);
}

TEST_F(SceneShot, ViewerWritesTheSamePicture) {
  const Shot s = Draw(RT_FORWARD, 3);
  const std::string out = OE_BINARY_DIR "/scene_view_test.png";
  const TestSupport::ToolRun run = TestSupport::RunTool(OE_BINARY_DIR "/scene_view",
                                                        "'" + out + "' --type forward --size 320x240 --lights 3");
  ASSERT_EQ(run.code, 0) << run.out;
  int w = 0, h = 0;
  const std::vector<uint8_t> png = TestSupport::LoadPng(out, &w, &h);
  ASSERT_EQ(w, s.w);
  ASSERT_EQ(h, s.h);
  const TestSupport::PictureDifference d = TestSupport::ComparePictures(png, s.rgba, s.w, s.h);
  EXPECT_TRUE(d.matches()) << d.describe();
  EXPECT_EQ(TestSupport::RunTool(OE_BINARY_DIR "/scene_view", "x.png --lights 2").code, 2);
}

}  // namespace

namespace {

// HDR on high-precision colour images: the eye adapts to the scene's brightness.
class HdrShot : public SceneShot {
 protected:
  void prepare() override { D.hdr_ = true, D.highPrecision = true; }

  // n frames of the scene's settings with the ambient colour a; the last one read back.
  Shot Frames(Int n, float a) {
    Shot s;
    for (Int i = 0; i < n; i++) {
      scene.prepare();
      D.ambientColor(Vec(a, a, a));
      SceneView::Current = &scene;
      TheRenderer(SceneView::Render);
      SceneView::Current = nullptr;
    }
    s.rgba = SceneView::ReadBackBuffer(s.w, s.h);
    return s;
  }
  // How much brighter b is than a over the mid-tones of a.
  static float MidGain(const Shot& a, const Shot& b) {
    double sa = 0, sb = 0;
    for (Int y = 0; y < a.h; y++)
      for (Int x = 0; x < a.w; x++)
        if (const float l = a.luma(x, y); l > 60 && l < 180) sa += l, sb += b.luma(x, y);
    return float(sb / std::max(sa, 1.0));
  }
};

// Against the same frame without HDR: an ordinary scene keeps its mid-tones, on the first
// frame and once the eye has adapted, while light beyond white rolls off below it instead of
// clipping; a scene a third black is brightened, but by a bounded scale.
TEST_F(HdrShot, MidTonesStayWhileHighlightsRollOff) {
  const Int sky = SceneView::SKY_DOME | SceneView::SKY_SUN;
  scene.settings.type = RT_DEFERRED;
  scene.settings.lights = 3;
  const struct {
    Int sky;
    float ambient, lo, hi;
  } cases[] = {{sky, 0.22f, 0.9f, 1.12f}, {sky, 1.0f, 0.9f, 1.12f}, {0, 0.22f, 1.2f, 1.6f}};
  for (const auto& c : cases) {
    scene.settings.sky = c.sky;
    D.hdr_ = false;
    const Shot plain = Frames(1, c.ambient);
    D.hdr_ = true;
    D.hdrSpeed(6.5f);
    TheRenderer.resetLuminance();
    const Shot first = Frames(1, c.ambient);
    D.hdrSpeed(1e6f);  // adapts within a few frames
    const Shot adapted = Frames(30, c.ambient);
    D.hdrSpeed(6.5f);
    EXPECT_NEAR(MidGain(plain, first), 1.0f, 0.1f) << "sky " << c.sky << " ambient " << c.ambient;
    const float gain = MidGain(plain, adapted);
    EXPECT_GT(gain, c.lo) << "sky " << c.sky << " ambient " << c.ambient;
    EXPECT_LT(gain, c.hi) << "sky " << c.sky << " ambient " << c.ambient;
    if (c.ambient < 1) continue;
    // The over-bright scene: most of what clipped shows below white.
    Int clipped = 0, below = 0;
    for (Int y = 0; y < plain.h; y++)
      for (Int x = 0; x < plain.w; x++) {
        const uint8_t *a = plain.at(x, y), *b = adapted.at(x, y);
        if (std::max({a[0], a[1], a[2]}) < 254) continue;
        clipped++;
        below += std::max({b[0], b[1], b[2]}) < 250;
      }
    EXPECT_GT(clipped, 1000);
    EXPECT_GT(below, clipped / 3) << "of " << clipped;
  }
}

}  // namespace
