// The main shader's effect techniques drawn on the display's device into render targets of
// their own, each against a reference picture, with probes of what each must do: the laser
// beam (its core, glow, edge and ends, and its normals), the screen ripple and its fade, the
// titles' fade at the screen's edges, and the projected decal (its volume, its normal and its
// parameters).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/app/display.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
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

}  // namespace
