// The sky's setters and technique choice, the fraction cap of its draw, the sun's visibility
// and its rays under fog, the cloud layers' set and constants, the volumetric clouds'
// constant, and the fur's shell count and shells, on the display's device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/app/display.h"
#include "engine/core/cache.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/box.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/clouds.h"
#include "engine/render/fur.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"
#include "engine/render/view.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

// Fixture for the sky, sun, cloud and fur tests. Sky, Sun, Fog, Clouds and the renderer are
// globals that outlive a test, so SetUp gives each test the same view (depth 0.1 to 100) and
// camera, and TearDown puts the changed settings back. A test that changes other global state,
// such as a layer's colour, has to restore it itself.
class SkyTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so this check keeps the
    // lines below from using a display that was not set up.
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 100, Vec2(0, 1.0f), VIEW_FOV_Y);
    Camera cam;
    cam.setSpherical(Vec(0, 2, 0), 0, 0, 0, 0.01f).set();  // looks along +z
  }
  void TearDown() override {
    Sky.enabled = 0;
    Sky.frac(0.8f);
    Sky.density(1);
    // The sun's and the layers' images are released here, before the base class takes the display
    // down.
    Sun.image.clear();
    Sun.visible = 0;
    Fog = FogClass();
    Clouds.withSky = 0;
    Clouds.set(0, ImagePtr());
    for (CloudLayer& l : Clouds.layers) l.image.clear();
    DisplayTest::TearDown();
  }
};

// A missing parameter or flag counts as unchanged. An EXPECT_FALSE on this alone would therefore
// pass for a parameter that does not exist, which is why the colour test first expects a true.
Bool Changed(ShaderParam* p) { return p && p->changed && *p->changed; }
void Forget(ShaderParam* p) {
  if (p && p->changed) *p->changed = 0;
}

// Steps back from the image to the cache header that lies CACHE_DATA_OFFSET bytes before it. This
// holds only for an image that lives in the cache; for any other the bytes read are not a
// reference count.
Int Refs(Image* image) { return reinterpret_cast<CacheElm*>(reinterpret_cast<Byte*>(image) - CACHE_DATA_OFFSET)->refs; }

TEST_F(SkyTest, SettersClampAndWriteOnlyChanges) {
  Sky.frac(0);
  EXPECT_FLOAT_EQ(Sky.frac(), 0.0002f);
  Sky.frac(2);
  EXPECT_FLOAT_EQ(Sky.frac(), 1.0f);

  Sky.density(0.5f);
  EXPECT_FLOAT_EQ(ShaderValue("SkyDnsMad", 0), -2);
  EXPECT_FLOAT_EQ(ShaderValue("SkyDnsMad", 1), 2);
  EXPECT_FLOAT_EQ(ShaderValue("SkyDnsExp", 0), 0.5f);
  Sky.density(1);
  EXPECT_EQ(ShaderValue("SkyDnsMad", 0), 0.0f);
  // Zero and minus zero compare equal, so the line above cannot tell them apart and the sign bit
  // is tested separately.
  EXPECT_TRUE(std::signbit(ShaderValue("SkyDnsMad", 0))) << "-0";
  EXPECT_EQ(ShaderValue("SkyDnsMad", 1), 0.0f);
  Sky.density(-3);
  EXPECT_GT(Sky.density(), 0.0f) << "clamped to the smallest normal float";

  ShaderParam* hor = MainShader.SkyHorCol;
  const Vec4 c(0.1f, 0.2f, 0.3f, 1);
  Forget(hor);
  Sky.horizonColor(c);
  EXPECT_TRUE(Changed(hor));
  EXPECT_FLOAT_EQ(ShaderValue("SkyHorCol", 1), 0.2f);
  // The flag is cleared again so that a set flag after the second call could only come from that
  // call.
  Forget(hor);
  Sky.horizonColor(c);
  EXPECT_FALSE(Changed(hor)) << "the same colour writes once";
}

// Every flag combination picks the technique whose name spells the flags.
TEST_F(SkyTest, TechniqueTableNamesEveryCombination) {
  Int checked = 0;
  for (Int boxes = 0; boxes <= 2; boxes++)
    for (Int flat = 0; flat <= 1; flat++)
      for (Int plain = 0; plain <= 1; plain++)
        for (Int stars = 0; stars <= 1; stars++)
          for (Int clouds = 0; clouds <= 1; clouds++)
            for (Int dens = 0; dens <= 1; dens++)
              for (Int ms = 0; ms <= 2; ms++) {
                std::string name;
                // Flags that a branch leaves out of the name must not affect the choice, so the
                // 288 combinations share 42 names. With boxes and flat only the clouds count:
                // boxes 2 with clouds gives SkyTF2C whatever the stars are. In the last branch the
                // clouds are ignored: not plain, with stars, density and ms 2, it gives SkyAVSD2.
                if (boxes && flat)
                  name = "SkyTF" + std::to_string(boxes) + (clouds ? "C" : "");
                else if (boxes)
                  name = "SkyT" + std::to_string(boxes) + std::to_string(ms);
                else if (flat)
                  name = std::string("SkyAF") + (plain ? "" : "V") + (stars ? "S" : "") + (clouds ? "C" : "");
                else
                  name = std::string("SkyA") + (plain ? "" : "V") + (stars ? "S" : "") + (dens ? "D" : "") +
                         std::to_string(ms);
                ShaderTech* t = SkyClass::technique(boxes, flat, plain, stars, clouds, dens, ms);
                // Has to be an ASSERT, since the next line dereferences the technique.
                ASSERT_NE(t, nullptr) << name;
                EXPECT_EQ(std::string(t->name.data), name);
                checked++;
              }
  EXPECT_EQ(checked, 3 * 2 * 2 * 2 * 2 * 2 * 3);
  // The fog of the multisampled frame and the soft rays are there too.
  EXPECT_NE(MainShader.Fog1, nullptr);
  EXPECT_NE(MainShader.shader.findTech("SunRaysSoft"), nullptr);
}

// A fraction of 1 (the setter allows it) draws with a finite fade: the draw caps it as the
// fraction parameters do.
TEST_F(SkyTest, FractionOneDrawsAFiniteFade) {
  Sky.atmospheric().frac(1);
  Sky.draw();
  const float a = ShaderValue("SkyFracMad", 0), b = ShaderValue("SkyFracMad", 1);
  EXPECT_TRUE(std::isfinite(a) && std::isfinite(b));
  // The draw caps the fraction at 0.9998, so over the range of 100 the factor is 1 / 0.02 = 50 and
  // the addend about -4999: 50 x 99.98 - 4999 = 0 and 50 x 100 - 4999 = 1. The tolerance is wide
  // because 1 - 0.9998 in floats keeps few digits, which can shift the addend by about 0.75.
  EXPECT_NEAR(a, 1 / (0.0002f * 100), 1.0f);
  EXPECT_NEAR(b, -0.9998f / 0.0002f, 1.0f);
}

TEST_F(SkyTest, SunBehindTheCameraIsHiddenAndFogHidesItsRays) {
  Sun.image = ImagePtr(u"gfx/sky/sun.gfx");
  ASSERT_NE(Sun.image.image, nullptr);
  TheRenderer.curType = RT_DEFERRED;
  ASSERT_TRUE(TheRenderer.depthAvailable());
  Sun.dir = Vec(0, 0.3f, 1);
  Sun.dir.normalize();
  Sun.updateVisibility();
  EXPECT_EQ(Sun.visible, 1u) << "ahead of the camera";
  Sun.dir = Vec(0, 0.3f, -1);
  Sun.updateVisibility();
  EXPECT_EQ(Sun.visible, 0u) << "behind the camera";

  // (0.95)^100 is about 0.006: fog that covers the sky leaves nothing of the rays.
  Sun.visible = 1;
  Fog.enabled = Fog.affectSky = 1;
  Fog.density = 0.05f;
  // The counter keeps running across tests, so only its difference from this value means anything.
  const ULong begins = ShaderTechBegins;
  Image* before = TheRenderer.boundCol[0];
  Sun.drawRays(&TheRenderer.colA(), nullptr);
  EXPECT_EQ(ShaderTechBegins, begins);
  // The render target is compared as well, so the skipped draw must leave the binding as it found
  // it.
  EXPECT_EQ(TheRenderer.boundCol[0], before);
  // (0.99)^100 is about 0.37, enough of the rays left to be drawn.
  Fog.density = 0.01f;
  Sun.drawRays(&TheRenderer.colA(), nullptr);
  EXPECT_GT(ShaderTechBegins, begins) << "thin fog lets them through";
}

TEST_F(SkyTest, CloudLayersHoldTheirImagesAndGoWithTheSky) {
  ImagePtr image(u"gfx/sky/sun.gfx");
  ASSERT_NE(image.image, nullptr);
  // Taken while the local pointer already holds the image, so the four more expected below belong
  // to the layers alone.
  const Int refs = Refs(image.image);
  // Six layers are asked for and the count stops at four.
  Clouds.set(6, image);
  EXPECT_EQ(Clouds.count, 4);
  for (const CloudLayer& l : Clouds.layers) EXPECT_EQ(l.image.image, image.image);
  EXPECT_EQ(Refs(image.image), refs + 4);

  // The layers' own draw stays away while the sky's technique draws them.
  Clouds.withSky = 1;
  ULong begins = ShaderTechBegins;
  Clouds.draw();
  EXPECT_EQ(ShaderTechBegins, begins);
  Clouds.withSky = 0;
  Clouds.draw();
  EXPECT_GT(ShaderTechBegins, begins);
  EXPECT_FLOAT_EQ(ShaderValue("CL[3]", 4), 0.625f) << "the last layer's scale";

  // The sky's flat technique draws them (no depth image).
  Clouds.withSky = 1;
  Sky.atmospheric();
  TheRenderer.curType = RT_SIMPLE;
  TheRenderer.depthIsTexture = false;
  ASSERT_FALSE(TheRenderer.depthAvailable());
  // 51 / 255 = 0.2, a value that the white of the other layers could not produce in the constant
  // checked below.
  Clouds.layers[0].color = Color(51, 255, 255, 255);
  begins = ShaderTechBegins;
  Sky.draw();
  // Exactly one technique begins, so the sky and its clouds are drawn together and not in a second
  // pass.
  EXPECT_EQ(ShaderTechBegins, begins + 1);
  EXPECT_FLOAT_EQ(ShaderValue("CL[0]", 0), 0.2f) << "the layer constants went with the sky";
  // TearDown clears the layers' images but does not set their colours, so the white is put back
  // here.
  Clouds.layers[0].color = Color(255, 255, 255, 255);
  EXPECT_EQ(CurrentShaderTech, MainShader.SkyAF[6]) << "SkyAFC";
  TheRenderer.depthIsTexture = true;
}

TEST_F(SkyTest, CloudConstantLowersTheLayerByTheCameraHeight) {
  VolCloudsShader.load();
  Matrix m;
  m.setPos(Vec(3, 50, -2));
  SetViewMatrix(m, false);
  CamMatrix = m;
  D.viewFar = 100;
  VolClouds v;
  v.offset[0] = 2;
  v.offset[1] = 5;
  v.shape[3] = 0;
  v.setConstant();
  EXPECT_FLOAT_EQ(ShaderValue("Cloud", 4), 0.27f);
  EXPECT_FLOAT_EQ(ShaderValue("Cloud", 3), 0.0002f) << "the fourth raised";
  // The offsets 2 and 5 arrive negated, in the second and fourth components of the constant's
  // second vector.
  EXPECT_FLOAT_EQ(ShaderValue("Cloud", 5), -2);
  EXPECT_FLOAT_EQ(ShaderValue("Cloud", 7), -5);
}

// Shells by scaled distance: 47 to 5, 24 at 10, 2 at 230; always 47 behind the camera plane
// and in an orthographic view.
TEST_F(SkyTest, FurShellsFallWithDistance) {
  D.viewFovMode = 1;
  Camera cam;
  cam.setSpherical(Vec(0, 0, 0), 0, 0, 0, 0.01f).set();
  struct Case {
    float z, scale;
    Int shells;
  } cases[] = {{2, 1, 47}, {5, 1, 47}, {10, 1, 24}, {20, 2, 24}, {230, 1, 2}, {-10, 1, 47}};
  // The expected counts fit 47 x 5 / distance rounded up and held to 47: 23.5 gives 24 at 10, and
  // 1.02 gives 2 at 230. A scale of 2 at 20 counts as a distance of 10.
  for (const Case& c : cases) {
    Matrix m;
    // Placed along the camera's own z axis from its position, so z is the depth in the view and a
    // negative one lies behind the camera.
    m.setScalePos(c.scale, CamMatrix.pos + CamMatrix.z * c.z);
    EXPECT_EQ(FurClass::shells(FurClass::density(m)), c.shells) << c.z;
  }
  D.viewMode = VIEW_ORTHO_Y;
  Matrix far;
  far.setScalePos(1, CamMatrix.pos + CamMatrix.z * 100);
  EXPECT_EQ(FurClass::shells(FurClass::density(far)), 47);
}

TEST_F(SkyTest, FurDrawsEveryShellWithItsImageAndStep) {
  D.viewFovMode = 1;
  MeshPart box;
  box.base.createBox(Box(Vec(-0.5f, -0.5f, -0.5f), Vec(0.5f, 0.5f, 0.5f)));
  box.base.setNormals();
  ASSERT_TRUE(box.render.create(box.base, MESH_ALL, false, true));
  Shader* fur = ShaderCache.require(u"Fur");
  ASSERT_NE(fur, nullptr);
  ShaderTech* soft = fur->findTech("Soft001");
  ASSERT_NE(soft, nullptr);
  Matrix m;
  m.setScalePos(1, CamMatrix.pos + CamMatrix.z * 10);
  // The technique is begun and the mesh's buffers are set before Fur.draw, and the second draw
  // below relies on both still being in force.
  soft->begin();
  box.render.set();
  // Reset right before the draw, so the count holds the shells alone, one draw call for each.
  D3D9GlResetStats(D3DDevice);
  Fur.draw(box.render, *soft, m);
  RestoreSamplerStates();
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, 24u);
  EXPECT_TRUE(Fur.loaded);
  for (Int i = 0; i < FUR_IMAGES; i++) EXPECT_NE(Fur.images[i].image, nullptr) << i;
  // The last shell: s = 1 + 23 x 47/24, image 46, step s / 47.
  EXPECT_EQ(MainShader.Fur->image, Fur.images[46].image);
  // The 24 shells are spread over the 47 steps at a spacing of 47 / 24, about 1.96, starting at 1.
  // The last is at 46.04, which gives a step of about 0.98.
  EXPECT_NEAR(ShaderValue("Step"), (1 + 23 * 47.0f / 24) / 47, 1e-5f);

  m.setScalePos(1, CamMatrix.pos + CamMatrix.z * 3);
  D3D9GlResetStats(D3DDevice);
  Fur.draw(box.render, *soft, m);
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, 47u);
  // At a distance of 3 all 47 shells are drawn with a spacing of 1, so the last is at 1 + 46 = 47
  // and its step is exactly 47 / 47.
  EXPECT_NEAR(ShaderValue("Step"), 1.0f, 1e-6f);
  box.del();
}

}  // namespace
