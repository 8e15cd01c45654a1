// Making materials current: constants uploaded only on change (counted by the device), the
// texture slots, the alpha texture and the glow flag.

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "engine/app/draw_batch.h"
#include "engine/core/pak.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_main.h"
#include "engine/render/renderer.h"
#include "shader_fixture.h"

using namespace OE;

namespace {

// A technique whose pixel stage uploads the three material constants of the main shader.
ShdrBytes MaterialTechFile() {
  ShdrBytes b;
  b.header().u32(0).u32(0).code({kTestVS}).code({kTestPS}).u32(1);
  b.str("M").u32(0).u32(0).u32(2).u32(0).str("Col").u32(1).str("Nrm");
  b.u32(0);
  b.u32(3).str("Material").u32(0).u32(4).u32(0);
  b.str("MultiMaterial0").u32(4).u32(6).u32(0);
  b.str("BumpAspectSteps").u32(10).u32(1).u32(0);
  return b;
}

class MaterialState : public DeviceTest {
 protected:
  Shader file;
  ShaderTech* tech = nullptr;
  Image wide, wide2, square, other;

  static void SetUpTestSuite() { ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Engine.pak"))); }
  void SetUp() override {
    DeviceTest::SetUp();
    D.shaderModel = 3;
    if (!MainShader.Draw) MainShader.load();
    LoadMaterialEnums();
    ASSERT_TRUE(LoadShdr(file, MaterialTechFile()));
    tech = file.findTech("M");
    ASSERT_NE(tech, nullptr);
    tech->begin();
    MaterialClear();
    BumpSize[0] = BumpSize[1] = 0;
    // Textures: deleting one takes it out of every slot.
    ASSERT_TRUE(wide.create(8, 4, 1, IMAGE_L8, IMAGE_MODE_TEXTURE, 1));
    ASSERT_TRUE(wide2.create(8, 4, 1, IMAGE_L8, IMAGE_MODE_TEXTURE, 1));
    ASSERT_TRUE(square.create(4, 4, 1, IMAGE_L8, IMAGE_MODE_TEXTURE, 1));
    ASSERT_TRUE(other.create(1, 1, 1, IMAGE_L8, IMAGE_MODE_TEXTURE, 1));
  }

  // Constant uploads of the next commit.
  uint64_t Uploads() {
    D3D9GlResetStats(D3DDevice);
    tech->commit();
    return D3D9GlGetStats(D3DDevice)->pixelConstantCalls;
  }
  const float* Values(ShaderParam* p) { return reinterpret_cast<const float*>(p->data); }
};

}  // namespace

TEST_F(MaterialState, SameMaterialUploadsNothingAgain) {
  Material a, b;
  a.reset();
  b.reset();
  b.color = Vec4(0.5f, 0.25f, 1, 1);
  b.validate();

  a.setSolid();
  EXPECT_EQ(Uploads(), 1u);
  a.setSolid();
  EXPECT_EQ(Uploads(), 0u);
  b.setSolid();
  EXPECT_EQ(Uploads(), 1u);
  EXPECT_EQ(Values(MainShader.Material)[1], 0.25f);
  a.setSolid();
  EXPECT_EQ(Uploads(), 1u);
  EXPECT_EQ(Values(MainShader.Material)[1], 1.0f);

  // The multi slot 0 is separate, and clears the single slot.
  a.setMulti(0);
  EXPECT_EQ(Uploads(), 1u);
  EXPECT_EQ(MaterialCurrent, nullptr);
  a.setSolid();
  EXPECT_EQ(Uploads(), 1u);
  EXPECT_EQ(MaterialCurrentMulti[0], nullptr);

  // Validating the current material makes the next set upload again.
  a.validate();
  a.setSolid();
  EXPECT_EQ(Uploads(), 1u);
  MaterialClear();
  a.setSolid();
  EXPECT_EQ(Uploads(), 1u);

  // Closing a batch forgets the single slot and multi slot 0.
  a.setSolid();
  TheDrawBatch.clear();
  EXPECT_EQ(MaterialCurrent, nullptr);
  b.setMulti(0);
  b.setMulti(1);
  TheDrawBatch.clear();
  EXPECT_EQ(MaterialCurrentMulti[0], nullptr);
  EXPECT_EQ(MaterialCurrentMulti[1], &b);
}

TEST_F(MaterialState, BumpStepsOncePerTextureSize) {
  Material x, y, z;
  for (Material* m : {&x, &y, &z}) {
    m->reset();
    m->base1 = &other;
  }
  x.base0 = &wide;
  y.base0 = &wide2;  // the same size
  z.base0 = &square;
  x.setSolid();
  EXPECT_EQ(Uploads(), 2u);  // "Material" and "BumpAspectSteps"
  const float* steps = Values(MainShader.BumpAspectSteps);
  EXPECT_EQ(steps[0], 0.5f);
  EXPECT_EQ(steps[1], 1.0f);
  EXPECT_EQ(steps[2], 4.0f);
  y.setSolid();
  EXPECT_EQ(Uploads(), 1u);
  z.setSolid();
  EXPECT_EQ(Uploads(), 2u);
  EXPECT_EQ(steps[0], 1.0f);
  EXPECT_EQ(BumpSize[0], 4);
}

TEST_F(MaterialState, TexturesAlphaTexturesAndGlow) {
  Material solid, blend, test;
  solid.reset();
  solid.base0 = &wide;
  solid.base1 = &other;
  solid.detailMap = &square;
  solid.validate();
  TheRenderer.glow = false;
  solid.setSolid();
  EXPECT_EQ(MainShader.Col->image, &wide);
  EXPECT_EQ(MainShader.Nrm->image, &other);
  EXPECT_EQ(MainShader.Det->image, &square);
  EXPECT_EQ(MainShader.Mac->image, nullptr);
  EXPECT_FALSE(TheRenderer.glow);

  // A Blend material made current for the alpha pass uploads nothing, and stays current.
  blend.reset();
  blend.technique = MTECH_BLEND;
  blend.glow = 0.5f;
  blend.validate();
  Uploads();
  blend.setAlphaTextureAll();
  EXPECT_EQ(Uploads(), 0u);
  blend.setSolid();
  EXPECT_EQ(Uploads(), 0u);
  MaterialClear();
  blend.setBlend();
  EXPECT_EQ(D.blendFactorColor.a, 128);
  EXPECT_TRUE(TheRenderer.glow);

  // The alpha texture: base1 when it exists, else base0; the light map goes to "Lum".
  test.reset();
  test.technique = MTECH_ALPHA_TEST;
  test.base0 = &square;
  test.lightMap = &wide2;
  test.validate();
  MainShader.Col->image = nullptr;
  test.setAlphaTexture();
  EXPECT_EQ(MainShader.Col->image, &square);
  EXPECT_EQ(MainShader.Lum->image, &wide2);
  test.base1 = &other;
  test.validate();
  test.setAlphaTextureAll();
  EXPECT_EQ(MainShader.Nrm->image, &other);
  EXPECT_EQ(Uploads(), 1u);

  // Multi slots bind their own numbered textures.
  solid.setMulti(2);
  EXPECT_EQ(MainShader.Col2->image, &wide);
  EXPECT_EQ(MainShader.Det2->image, &square);
  EXPECT_EQ(MaterialCurrent, &test) << "only slot 0 clears the single slot";
}
