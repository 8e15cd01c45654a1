// The main shader's effect techniques drawn on the display's device into render targets of
// their own, each against a reference picture, with probes of what each must do: the laser
// beam (its core, glow, edge and ends, and its normals), the screen ripple and its fade, the
// titles' fade at the screen's edges, and the projected decal (its volume, its normal and its
// parameters); and the multisampled path's variants of the combine and of the water composite
// against their plain forms along a slanted silhouette and shore line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/app/display.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/render/frame_effects.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/render/water.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

constexpr Int W = 128, H = 96;

class EffectShot : public DisplayTest {
 protected:
  Image col, nrm, source, normalMap, depth;

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    ASSERT_TRUE(col.create(W, H, 1, IMAGE_B8G8R8A8, IMAGE_MODE_RT, 1));
    ASSERT_TRUE(nrm.create(W, H, 1, IMAGE_B8G8R8A8, IMAGE_MODE_RT, 1));
    // A checker of red and white squares, 8 x 8 pixels each, its alpha 1.
    ASSERT_TRUE(source.create(64, 64, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
    ASSERT_TRUE(source.lock(LOCK_WRITE));
    for (UInt y = 0; y < 64; y++)
      for (UInt x = 0; x < 64; x++)
        source.setColor(x, y, ((x / 8 + y / 8) & 1) ? Color(255, 255, 255, 255) : Color(220, 40, 30, 255));
    source.unlock();
    // A normal texture bending the normal to +x on its left half.
    ASSERT_TRUE(normalMap.create(64, 64, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
    ASSERT_TRUE(normalMap.lock(LOCK_WRITE));
    for (UInt y = 0; y < 64; y++)
      for (UInt x = 0; x < 64; x++) normalMap.setColor(x, y, x < 32 ? Color(218, 128, 218, 255) : Color(128, 128, 255, 255));
    normalMap.unlock();
  }
  void TearDown() override {
    for (ShaderImage* s : {MainShader.Col, MainShader.Nrm, MainShader.Pos})
      if (s) s->image = nullptr;
    col.del(), nrm.del(), source.del(), normalMap.del(), depth.del();
    DisplayTest::TearDown();
  }

  // Both targets cleared to a dark blue (the normal target to black), no depth; the quads
  // cover the whole target.
  void Begin(Bool two) {
    TheRenderer.setRT(&col, two ? &nrm : nullptr, nullptr, nullptr, nullptr, false);
    col.clearHw(Vec4(0.1f, 0.1f, 0.3f, 1));
    if (two) nrm.clearHw(Vec4(0, 0, 0, 0));
    TheRenderer.setRT(&col, two ? &nrm : nullptr, nullptr, nullptr, nullptr, false);
  }
  TestSupport::Picture Read(Image& img) { return TestSupport::ReadPicture(img.surface); }
  static std::string Ref(const char* name) { return std::string(OE_TEST_DIR "/") + name + ".png"; }
  static VecI2 At(float u, float v) { return VecI2(Int(u * W), Int(v * H)); }
  static const uint8_t* Px(const TestSupport::Picture& p, float u, float v) {
    const VecI2 q = At(u, v);
    return p.at(q.x, q.y);
  }
};

// The background the targets are cleared to.
bool Background(const uint8_t* p) { return std::abs(p[0] - 26) <= 2 && std::abs(p[1] - 26) <= 2 && std::abs(p[2] - 77) <= 2; }

TEST_F(EffectShot, LaserBeamHasACoreAGlowAndRoundNormals) {
  ASSERT_TRUE(MainShader.Laser && MainShader.LaserN);
  for (Bool normals : {false, true}) {
    Begin(normals);
    D.alpha(ALPHA_BLEND);
    MainShader.Color[0]->set(Vec4(1, 1, 1, 1));
    MainShader.Color[1]->set(Vec4(1, 0.2f, 0.1f, 1));
    MainShader.Color[2]->set(Vec4(0.15f, 0.5f, 0.85f, 0.5f));  // horizontal, across the middle
    MainShader.Step->set(0.1f);
    (normals ? MainShader.LaserN : MainShader.Laser)->draw(&source, nullptr);
    D.alpha(ALPHA_NONE);
    const TestSupport::Picture c = Read(col);
    ASSERT_EQ(c.w, W);
    EXPECT_TRUE(TestSupport::MatchesReference(c, Ref(normals ? "effect_laser_n" : "effect_laser")));
    const uint8_t *core = Px(c, 0.5f, 0.5f), *glow = Px(c, 0.5f, 0.57f), *out = Px(c, 0.5f, 0.65f),
                  *beyond = Px(c, 0.97f, 0.5f);
    EXPECT_GT(core[1], 230) << "white core";
    EXPECT_GT(glow[0], glow[1] + 60) << "red glow";
    EXPECT_TRUE(Background(out)) << "outside the half-width";
    EXPECT_TRUE(Background(beyond)) << "past the rounded end";
    if (!normals) continue;
    const TestSupport::Picture n = Read(nrm);
    EXPECT_TRUE(TestSupport::MatchesReference(n, Ref("effect_laser_normals")));
    // Facing the camera on the axis; tilted up above it and down below it (blended with the
    // beam's alpha over black).
    const uint8_t *mid = Px(n, 0.5f, 0.5f), *above = Px(n, 0.5f, 0.45f), *below = Px(n, 0.5f, 0.55f);
    EXPECT_LT(mid[2], 10);
    EXPECT_NEAR(mid[1], 128, 10);
    EXPECT_GT(above[1], below[1] + 60);
    EXPECT_EQ(Px(n, 0.5f, 0.65f)[3], 0) << "nothing outside";
  }
}

TEST_F(EffectShot, RippleRingMovesTheImageAndFades) {
  ASSERT_TRUE(MainShader.Ripple && MainShader.RippleF);
  MainShader.Col->image = &source;
  // The plain image for comparison.
  Begin(false);
  MainShader.Draw->draw(&source, nullptr);
  const TestSupport::Picture plain = Read(col);
  MainShader.Color[2]->set(Vec4(0.5f, 0.5f, 0.8f, 0.08f));
  for (Bool fade : {false, true}) {
    Begin(false);
    D.alpha(ALPHA_BLEND);
    MainShader.Step->set(0.4f);  // the ring at 0.32 from the centre
    (fade ? MainShader.RippleF : MainShader.Ripple)->draw(&source, nullptr);
    D.alpha(ALPHA_NONE);
    const TestSupport::Picture c = Read(col);
    EXPECT_TRUE(TestSupport::MatchesReference(c, Ref(fade ? "effect_ripple_fade" : "effect_ripple")));
    Int moved = 0, movedOff = 0;
    for (Int y = 0; y < H; y++)
      for (Int x = 0; x < W; x++) {
        const float du = (x + 0.5f) / W - 0.5f, dv = (y + 0.5f) / H - 0.5f, r = std::sqrt(du * du + dv * dv);
        const bool differs = std::abs(c.at(x, y)[0] - plain.at(x, y)[0]) + std::abs(c.at(x, y)[1] - plain.at(x, y)[1]) > 40;
        if (r < 0.1f || (r > 0.42f && r < 0.5f)) movedOff += differs && !fade;
        if (r > 0.26f && r < 0.38f) moved += differs;
      }
    EXPECT_GT(moved, 100) << "fade " << fade;
    EXPECT_EQ(movedOff, 0) << "away from the ring";
    if (fade) {
      // 60 % of the image over the background in the middle.
      const uint8_t *p = Px(c, 0.5f, 0.5f), *q = Px(plain, 0.5f, 0.5f);
      EXPECT_NEAR(p[2], 0.6f * q[2] + 0.4f * 77, 4);
    }
  }
}

TEST_F(EffectShot, TitlesFadeAtTheTopAndBottom) {
  ASSERT_TRUE(MainShader.Titles);
  MainShader.Col->image = &source;
  Begin(false);
  D.alpha(ALPHA_BLEND);
  MainShader.Color[0]->set(Vec4(1, 1, 0.5f, 1));
  MainShader.Step->set(0.25f);
  MainShader.Titles->draw(&source, nullptr);
  D.alpha(ALPHA_NONE);
  const TestSupport::Picture c = Read(col);
  EXPECT_TRUE(TestSupport::MatchesReference(c, Ref("effect_titles")));
  // A white square of the checker in the middle takes the tint; towards the top and the bottom
  // the image fades to the background: nearly gone in the outer rows, half at an eighth of the
  // height.
  const uint8_t* mid = Px(c, 4.5f / 64, 28.5f / 64);
  EXPECT_GT(mid[0], 245);
  EXPECT_NEAR(mid[2], 128, 4);
  for (Int y : {0, H - 1}) EXPECT_NEAR(c.at(9, y)[0], 26, 8) << "row " << y;
  const float fade = (12.5f / H) / 0.25f;
  EXPECT_NEAR(c.at(9, 12)[0], 255 * fade + 26 * (1 - fade), 6);
}

// The decal's volume: the cube (-1..1) around camera-space (0, 0, 3) with its z along the view,
// or turned back (against the view).
void DecalVolume(Bool facing) {
  const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, facing ? 1.0f : -1.0f, facing ? -3.0f : 3.0f};
  FindShaderParam("OverlayMatrix")->setData(rows, Int(sizeof(rows)));
}

TEST_F(EffectShot, DecalsLandInTheirVolume) {
  ASSERT_TRUE(MainShader.Decal && MainShader.DecalN && MainShader.DecalP);
  // A wall 3 units before the camera: its linear depth, seen through the display's whole view.
  ASSERT_TRUE(depth.create(W, H, 1, IMAGE_F32, IMAGE_MODE_TEXTURE, 1));
  ASSERT_TRUE(depth.lock(LOCK_WRITE));
  for (UInt y = 0; y < UInt(H); y++)
    for (UInt x = 0; x < UInt(W); x++) depth.setColorF(x, y, Vec4(3, 0, 0, 0));
  depth.unlock();
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.2f), VIEW_FOV_Y);
  MainShader.Col->image = &source;
  MainShader.Nrm->image = &normalMap;
  MainShader.Pos->image = &depth;
  const float white[16] = {1, 1, 1, 1};
  MainShader.Material->setData(white, Int(sizeof(white)));
  const struct {
    const char* name;
    ShaderTech* tech;
    Vec4 params;
    Bool facing, normals;
  } cases[] = {{"effect_decal", MainShader.Decal, Vec4(0, 0, 0, 0), true, false},
               {"effect_decal_n", MainShader.DecalN, Vec4(0, 0, 0, 0), true, true},
               {"effect_decal_p", MainShader.DecalP, Vec4(0.5f, 4, 0.5f, 0), true, false}};
  for (const auto& c : cases) {
    Begin(c.normals);
    D.alpha(ALPHA_BLEND);
    DecalVolume(c.facing);
    MainShader.DecalParams->set(c.params);
    c.tech->draw(&source, nullptr);
    D.alpha(ALPHA_NONE);
    const TestSupport::Picture p = Read(col);
    EXPECT_TRUE(TestSupport::MatchesReference(p, Ref(c.name))) << c.name;
    // The wall's middle holds the checker (at half opacity with the parameters); the corners,
    // outside the volume, keep the background.
    EXPECT_FALSE(Background(Px(p, 0.5f, 0.5f))) << c.name;
    EXPECT_TRUE(Background(p.at(1, 1))) << c.name;
    EXPECT_TRUE(Background(p.at(W - 2, H - 2))) << c.name;
    if (c.params.x == 0.5f) {
      const uint8_t* m = Px(p, 0.5f, 0.5f);
      EXPECT_TRUE(std::abs(m[2] - (255 + 77) / 2) <= 4 || std::abs(m[2] - (30 + 77) / 2) <= 4) << int(m[2]);
    }
    if (c.normals) {
      const TestSupport::Picture n = Read(nrm);
      EXPECT_TRUE(TestSupport::MatchesReference(n, Ref("effect_decal_normals")));
      // The wall faces the camera (z -1); the normal texture bends its left half to +x.
      const uint8_t *left = Px(n, 0.45f, 0.5f), *right = Px(n, 0.55f, 0.5f);
      EXPECT_NEAR(right[0], 128, 6);
      EXPECT_LT(right[2], 10);
      EXPECT_GT(left[0], 160);
    }
  }
  // Turned against the view the wall faces away from the projection: the cut-off drops it.
  Begin(false);
  D.alpha(ALPHA_BLEND);
  DecalVolume(false);
  MainShader.DecalParams->set(Vec4(1, 4, 0.5f, 0));
  MainShader.DecalP->draw(&source, nullptr);
  D.alpha(ALPHA_NONE);
  EXPECT_TRUE(Background(Px(Read(col), 0.5f, 0.5f)));
}

// A W x H image: a slanted line from (0.3 W, 0) to (0.7 W, H) splits it; left of the line
// "near", right of it "far" (F32 values, or colours given as Vec4).
void Split(Image& img, ImageType type, const Vec4& nearValue, const Vec4& farValue) {
  ASSERT_TRUE(img.create(W, H, 1, type, IMAGE_MODE_TEXTURE, 1));
  ASSERT_TRUE(img.lock(LOCK_WRITE));
  for (UInt y = 0; y < UInt(H); y++)
    for (UInt x = 0; x < UInt(W); x++) {
      const float edge = 0.3f * W + 0.4f * W * (y + 0.5f) / H;
      img.setColorF(x, y, x + 0.5f < edge ? nearValue : farValue);
    }
  img.unlock();
}
void Solid(Image& img, const Vec4& c) { Split(img, IMAGE_R8G8B8A8, c, c); }

// Pixels of a channel that are neither (nearly) off nor full, and those not near a or b.
Int Between(const TestSupport::Picture& p, Int channel) {
  Int n = 0;
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++) n += p.at(x, y)[channel] > 6 && p.at(x, y)[channel] < 249;
  return n;
}

TEST_F(EffectShot, MultisampledCombineBlendsTheSilhouette) {
  ASSERT_TRUE(MainShader.Combine && MainShader.CombineMS);
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.2f), VIEW_FOV_Y);
  Image picture, scene;
  Solid(picture, Vec4(0.8f, 0.5f, 0.2f, 1));
  Split(scene, IMAGE_F32, Vec4(5, 0, 0, 0), Vec4(100, 0, 0, 0));  // the scene on the left, sky beyond
  MainShader.Pos->image = &scene;
  MainShader.PosMS->image = &scene;
  TestSupport::Picture got[2];
  for (Int ms = 0; ms < 2; ms++) {
    Begin(false);
    D.alpha(ALPHA_NONE);
    (ms ? MainShader.CombineMS : MainShader.Combine)->draw(&picture, nullptr);
    got[ms] = Read(col);
  }
  MainShader.PosMS->image = &TheRenderer.linearDepthMS();
  EXPECT_TRUE(TestSupport::MatchesReference(got[1], Ref("effect_combine_ms")));
  // The colour is the picture's; the alpha is the scene's cover: only full or empty in the
  // plain combine, shares of the pixel along the slanted silhouette in the multisampled one.
  EXPECT_EQ(Between(got[0], 3), 0);
  EXPECT_GE(Between(got[1], 3), H);
  EXPECT_LE(Between(got[1], 3), 3 * H);
  for (const TestSupport::Picture& g : got) {
    EXPECT_EQ(g.at(2, H / 2)[3], 255) << "inside the scene";
    EXPECT_EQ(g.at(W - 3, H / 2)[3], 0) << "the sky";
    EXPECT_NEAR(g.at(W - 3, H / 2)[0], 204, 2);
  }
  picture.del(), scene.del();
}

TEST_F(EffectShot, MultisampledWaterBlendsTheShoreLine) {
  ShaderTech *apply = WaterTech("Apply"), *applyR = WaterTech("ApplyR"), *applyM = WaterTech("ApplyM"),
             *applyRM = WaterTech("ApplyRM");
  ASSERT_TRUE(apply && applyR && applyM && applyRM);
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.2f), VIEW_FOV_Y);
  // The scene 6 units away; the water 4 away on the left of the shore line, none beyond it.
  Image scene, behind, sceneDepth, water, waterColor, flat, light, black;
  Solid(scene, Vec4(0.9f, 0.8f, 0.1f, 1));
  Solid(behind, Vec4(0.9f, 0.2f, 0.6f, 1));
  Split(sceneDepth, IMAGE_F32, Vec4(6, 0, 0, 0), Vec4(6, 0, 0, 0));
  Split(water, IMAGE_F32, Vec4(4, 0, 0, 0), Vec4(1000, 0, 0, 0));
  Solid(waterColor, Vec4(0.1f, 0.4f, 0.9f, 1));
  Solid(flat, Vec4(0.5f, 0.5f, 0, 1));  // facing the camera
  Solid(light, Vec4(1, 1, 1, 0));
  Solid(black, Vec4(0, 0, 0, 1));
  // The default water material's constants (its own images unbound below).
  WaterMaterial material;
  material.reset();
  material.set();
  MainShader.Pos->image = &sceneDepth;
  MainShader.Det->image = &water;
  MainShader.Col3->image = &waterColor;
  MainShader.Nrm->image = &flat;
  MainShader.Lum->image = &light;
  MainShader.Col1->image = &black;   // no reflection
  MainShader.Col2->image = &behind;  // the scene behind, for the refraction
  const struct {
    ShaderTech *plain, *ms;
    const char* reference;
  } cases[] = {{apply, applyM, "effect_water_apply_m"}, {applyR, applyRM, "effect_water_apply_rm"}};
  for (const auto& c : cases) {
    TestSupport::Picture got[2];
    for (Int ms = 0; ms < 2; ms++) {
      Begin(false);
      D.alpha(ALPHA_NONE);
      (ms ? c.ms : c.plain)->draw(&scene, nullptr);
      got[ms] = Read(col);
    }
    EXPECT_TRUE(TestSupport::MatchesReference(got[1], Ref(c.reference))) << c.reference;
    // Away from the shore both give the water (left) and the scene (right); the plain form has
    // only those two colours, the multisampled one blends them along the line.
    Int plainMixed = 0, msMixed = 0, farApart = 0;
    const uint8_t *wet = got[0].at(2, H / 2), *dry = got[0].at(W - 3, H / 2);
    EXPECT_NEAR(dry[0], 230, 2) << c.reference;
    EXPECT_GT(std::abs(wet[0] - dry[0]), 60) << c.reference;
    for (Int y = 0; y < H; y++)
      for (Int x = 0; x < W; x++) {
        const uint8_t *p = got[0].at(x, y), *m = got[1].at(x, y);
        const auto mixed = [&](const uint8_t* q) { return std::abs(q[0] - wet[0]) > 3 && std::abs(q[0] - dry[0]) > 3; };
        plainMixed += mixed(p);
        msMixed += mixed(m);
        const float edge = 0.3f * W + 0.4f * W * (y + 0.5f) / H;
        if (std::abs(x + 0.5f - edge) > 2) farApart += std::abs(p[0] - m[0]) > 2;
      }
    EXPECT_EQ(plainMixed, 0) << c.reference;
    EXPECT_GE(msMixed, H) << c.reference;
    EXPECT_EQ(farApart, 0) << c.reference;
  }
  for (ShaderImage* i : {MainShader.Det, MainShader.Col3, MainShader.Lum, MainShader.Col1, MainShader.Col2, MainShader.Rfl})
    i->image = nullptr;
  CurrentWaterMaterial = nullptr;
  for (Image* i : {&scene, &behind, &sceneDepth, &water, &waterColor, &flat, &light, &black}) i->del();
}

}  // namespace
