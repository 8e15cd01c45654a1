// Techniques on the device: shader objects, uploads, sampler states; the main shader and the
// effect shaders from the packed files; full-screen draws read back.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "device_fixture.h"
#include "engine/app/draw_batch.h"
#include "engine/core/pak.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/rect.h"
#include "engine/render/renderer.h"
#include "platform/os/utf.h"
#include "shader_fixture.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

// One technique "T" whose vertex stage uploads "TechBoth" and "TechVs", and whose pixel
// stage uploads "TechBoth" and samples slot "TechImg" on sampler 0.
ShdrBytes TechFile(uint32_t vsIndex = 0) {
  ShdrBytes b;
  // The initial value of TechBoth, (1, 0, 0, 1), is what the upload tests later read back from the
  // device.
  b.header().u32(2).float4("TechBoth", 1, 0, 0, 1).float4("TechVs", 0, 0, 0, 0).u32(1).str("TechImg");
  b.code({kTestVS}).code({kTestPS}).u32(1);
  // The first number after the name is an index into the vertex code list, which holds one entry
  // here. A caller passes a larger index to get a file that loads but has no usable vertex shader.
  b.str("T").u32(vsIndex).u32(0).u32(1).u32(0).str("TechImg");
  // The vertex stage puts TechBoth in register 0 and TechVs in register 1; the pixel stage below
  // also uses register 0, so one constant feeds both stages.
  b.u32(2).str("TechBoth").u32(0).u32(1).u32(0).str("TechVs").u32(1).u32(1).u32(0);
  b.u32(1).str("TechBoth").u32(0).u32(1).u32(0);
  return b;
}

class ShaderDevice : public DeviceTest {
 protected:
  // The counters run since the last D3D9GlResetStats, so a test resets them right before the calls
  // it wants to count.
  const D3D9GlStats& Stats() { return *D3D9GlGetStats(D3DDevice); }
};

}  // namespace

TEST_F(ShaderDevice, LookupsCreateShaderObjectsOnce) {
  Shader s;
  ASSERT_TRUE(LoadShdr(s, TechFile()));
  EXPECT_EQ(s.findTech(""), nullptr);
  EXPECT_EQ(s.findTech("Missing"), nullptr);
  // The lookup itself creates the vertex and pixel shader objects, so it needs a working device,
  // while loading the file only stores the code.
  ShaderTech* t = s.findTech("T");
  ASSERT_NE(t, nullptr);
  IDirect3DVertexShader9* vs = t->vs;
  ASSERT_TRUE(vs && t->ps);
  EXPECT_EQ(s.vsCode[0].code.data, nullptr);  // the code is gone once the object exists
  // With the code released, a repeated lookup has to return the objects it already made; it could
  // not build them again.
  EXPECT_EQ(s.findTech("T"), t);
  EXPECT_EQ(t->vs, vs);

  Shader bad;
  // Loading does not check the index. The error shows at lookup: findTech returns null, while
  // getTech ends the program with a message.
  ASSERT_TRUE(LoadShdr(bad, TechFile(5)));  // vertex index beyond the code list
  EXPECT_EQ(bad.findTech("T"), nullptr);
  EXPECT_EXIT(bad.getTech("T"), ::testing::ExitedWithCode(255), "Error loading ShaderTech \"T\" in Shader \"\"\\.");
}

TEST_F(ShaderDevice, BeginUploadsAllCommitOnlyChangedToBothStages) {
  Shader s;
  ASSERT_TRUE(LoadShdr(s, TechFile()));
  ShaderTech* t = s.findTech("T");
  ASSERT_NE(t, nullptr);
  D3D9GlResetStats(D3DDevice);
  t->begin();
  EXPECT_EQ(CurrentShaderTech, t);
  // Two vertex uploads for TechBoth and TechVs, and one pixel upload for TechBoth.
  EXPECT_EQ(Stats().vertexConstantCalls, 2u);
  EXPECT_EQ(Stats().pixelConstantCalls, 1u);
  float got[4];
  D3DDevice->GetPixelShaderConstantF(0, got, 1);
  EXPECT_EQ(got[0], 1.0f);

  D3D9GlResetStats(D3DDevice);
  // Nothing was set since begin, so commit has nothing to send.
  t->commit();
  EXPECT_EQ(Stats().vertexConstantCalls + Stats().pixelConstantCalls, 0u);

  ShaderParam* both = GetShaderParam("TechBoth");
  // One set must reach both stages although they share a single changed flag. The flag may
  // therefore be cleared only after both uploads; clearing it after the vertex stage would leave
  // the old value in the pixel shader. TechVs is unchanged and adds no call.
  both->set(Vec4(0.25f, 0.5f, 0.75f, 1));
  t->commit();
  EXPECT_EQ(Stats().vertexConstantCalls, 1u);
  EXPECT_EQ(Stats().pixelConstantCalls, 1u);
  EXPECT_EQ(*both->changed, 0);
  D3DDevice->GetVertexShaderConstantF(0, got, 1);
  EXPECT_EQ(got[1], 0.5f);
  D3DDevice->GetPixelShaderConstantF(0, got, 1);
  EXPECT_EQ(got[2], 0.75f);
}

TEST_F(ShaderDevice, SamplerPresetsAreForcedAndRestored) {
  Shader s;
  ASSERT_TRUE(LoadShdr(s, TechFile()));
  ShaderTech* t = s.findTech("T");
  // This preset is a local variable, while the image slot is found by name and outlives the test.
  // The slot must be set back to null at the end or it would point at a dead object.
  ShaderSampler point{D3DTEXF_POINT, D3DTEXF_POINT, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP};
  GetShaderImage("TechImg")->sampler = &point;
  t->begin();
  // A second begin pushes the same sampler again, so the stack holds one entry per begin and not
  // one per sampler.
  t->begin();
  EXPECT_EQ(SamplerStates.count, 2);
  DWORD v = 0;
  D3DDevice->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
  EXPECT_EQ(v, DWORD(D3DTEXF_POINT));
  RestoreSamplerStates();
  EXPECT_EQ(SamplerStates.count, 0);
  D3DDevice->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
  // Restoring goes back to the display's own settings in D, not to whatever the device held before
  // begin.
  EXPECT_EQ(v, D.samplerMag);
  D3DDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, D.samplerAddress);
  GetShaderImage("TechImg")->sampler = nullptr;

  // The stack count wraps at 256.
  for (Int i = 0; i < 256; i++) SamplerStates.push(1);
  EXPECT_EQ(SamplerStates.count, 0);
  // The count reads 0 again after 256 pushes, so this push leaves exactly one entry for the
  // restore to handle.
  SamplerStates.push(1);
  D3D9GlResetStats(D3DDevice);
  RestoreSamplerStates();
  EXPECT_EQ(Stats().samplerStateTotal, 6u);  // one sampler: three filters, three addresses
}

TEST(ShaderNames, FamiliesExpandInLookupOrder) {
  struct Case {
    const char* pattern;
    Int count;
    const char* first;
    const char* last;
  } cases[] = {
      {"SkyA[V][S][D]{2,1,0}", 24, "SkyAVSD2", "SkyA0"},
      {"ParticleTex[P][S](AA|A|)", 12, "ParticleTexPSAA", "ParticleTex"},
      {"Bloom[G]DS[C][H]", 8, "BloomGDSCH", "BloomDS"},
      {"AO{3,2,1,0}[J][N]", 16, "AO3JN", "AO0"},
      {"LightCone[S][I][M][W]", 16, "LightConeSIMW", "LightCone"},
      {"LinearizeDepth[P]{2,1,0}", 6, "LinearizeDepthP2", "LinearizeDepth0"},
      {"VolDir{6,5,4,3,2,1}[C]", 12, "VolDir6C", "VolDir1"},
  };
  for (const Case& c : cases) {
    _Memc<NarrowStr> names = ShaderNameFamily(c.pattern);
    ASSERT_EQ(names.count, c.count) << c.pattern;
    EXPECT_STREQ(names[0].data, c.first);
    EXPECT_STREQ(names[names.count - 1].data, c.last);
  }
  EXPECT_EQ(std::u16string(ShaderFolderOf(2)), u"Shader\\2\\");
  EXPECT_EQ(std::u16string(ShaderFolderOf(3)), u"Shader\\3\\");
  // Shader model 5 shares the folder of model 4, and 0 selects the GL folder.
  EXPECT_EQ(std::u16string(ShaderFolderOf(5)), u"Shader\\4\\");
  EXPECT_EQ(std::u16string(ShaderFolderOf(0)), u"Shader\\GL\\");
}

// The packed shader files from the engine pak, on a 16 x 16 back buffer.
class MainShaderTest : public DeviceTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Engine.pak")));
  }
  void SetUp() override {
    DeviceTest::SetUp();
    // The model must be set before the load, because it decides the shader folder. MainShader and
    // TheDrawBatch are globals that survive from test to test, so they are set up only when still
    // empty.
    D.shaderModel = 3;
    if (!MainShader.Draw) MainShader.load();
    if (!TheDrawBatch.vb.buffer) TheDrawBatch.create();
  }
};

TEST_F(MainShaderTest, LoadFindsEverythingRequired) {
  EXPECT_EQ(std::u16string(ShaderFolder.data), u"Shader\\3\\");
  for (ShaderTech* t : {MainShader.Draw2DFlat, MainShader.DrawTexC, MainShader.FontH, MainShader.SetCol,
                        MainShader.Draw, MainShader.DrawC, MainShader.Blend, MainShader.BlurX, MainShader.ColTransHSB,
                        MainShader.EdgeSoftenApply, MainShader.BloomD})
    EXPECT_NE(t, nullptr);
  for (ShaderTech* t : MainShader.ParticleTex) EXPECT_NE(t, nullptr);
  for (ShaderTech* t : MainShader.BloomDS) EXPECT_NE(t, nullptr);
  EXPECT_EQ(MainShader.DrawTexX, nullptr);  // optional and not in the file
  EXPECT_EQ(MainShader.Pos->sampler->filterMin, UInt(D3DTEXF_POINT));
  EXPECT_EQ(MainShader.ShdMap->sampler->addressU, UInt(D3DTADDRESS_CLAMP));
  // The slots of an array constant hold the same element objects that a lookup by indexed name
  // returns.
  EXPECT_EQ(MainShader.ShdStep[5], FindShaderParam("ShdStep[5]"));
  const float* nrm = reinterpret_cast<const float*>(MainShader.VtxNrmMulAdd->data);
  EXPECT_EQ(nrm[0], 2.0f);
  EXPECT_EQ(nrm[1], -1.0f);
}

// A main file that also holds every optional family (those it lacks added as placeholders; the
// depth, sky and colour-times-light families are in it):
// each family fills the number of slots it has, every member found once and in the order of
// its names.
TEST_F(MainShaderTest, FamiliesLookUpTheirCounts) {
  const std::string data = OE_SOURCE_DIR "/data/shaders/";
  std::ifstream in(data + "main.glsl");
  std::stringstream text;
  text << in.rdbuf();
  const TempFolder folder;
  const std::string dir = folder / "families/";
  const std::string source = folder / "main_families.glsl";
  std::ofstream(source) << text.str();
  // The packer gets the output folder, the common source and the main source. The quotes keep a
  // temporary path with spaces in one piece, and the output is discarded, so a failure reports the
  // command itself.
  std::string cmd = "mkdir -p '" + dir + "' && " OE_BINARY_DIR "/shader_pack '" + dir + "' " + data + "common.glsl '" +
                    source + "' >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  // std::system returns a wait status and not the exit code, so it has to be taken apart first.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

  MainShader.shader.del();
  File f;
  ASSERT_TRUE(f.openRead(Str(OS::Utf8ToUtf16(dir + "Main").c_str())));
  ASSERT_TRUE(MainShader.shader.load(f, Str()));
  // The technique pointers in MainShader came from the shader deleted above. They have to be
  // looked up again in the new one before any slot is read.
  MainShader.getAll();

  struct Case {
    std::span<ShaderTech* const> slots;
    Int names;  // different techniques; more slots hold each one in consecutive slots
    const char* first;
    const char* last;
  } cases[] = {
      {MainShader.LinearizeDepthRAWZ, 2, "LinearizeDepthRAWZP", "LinearizeDepthRAWZ"},
      {MainShader.LinearizeDepth, 6, "LinearizeDepthP2", "LinearizeDepth0"},
      {MainShader.RebuildDepth, 2, "RebuildDepthP", "RebuildDepth"},
      {MainShader.SkyTF, 4, "SkyTF2C", "SkyTF1"},
      {MainShader.SkyT, 6, "SkyT22", "SkyT10"},
      {MainShader.SkyAF, 8, "SkyAFVSC", "SkyAF"},
      {MainShader.SkyA, 24, "SkyAVSD2", "SkyA0"},
      {MainShader.ShdDir, 12, "ShdDir1C", "ShdDir6"},
      {MainShader.ShdPnt, 1, "ShdPnt", "ShdPnt"},
      {MainShader.ShdCone, 1, "ShdCone", "ShdCone"},
      {MainShader.ShdBlur, 4, "ShdBlurHW", "ShdBlur"},
      {MainShader.LightDir, 8, "LightDirSMW", "LightDir"},
      {MainShader.LightPnt, 8, "LightPntSMW", "LightPnt"},
      {MainShader.LightSqr, 8, "LightSqrSMW", "LightSqr"},
      {MainShader.LightCone, 16, "LightConeSIMW", "LightCone"},
      {MainShader.ColLight, 6, "ColLight0C", "ColLight2"},
      {MainShader.ParticleTex, 12, "ParticleTexPSAA", "ParticleTex"},
      {MainShader.BloomDS, 8, "BloomGDSCH", "BloomDS"},
  };
  for (const Case& c : cases) {
    // All families run through the same checks, so the trace names the one that failed.
    SCOPED_TRACE(c.first);
    std::set<std::string> names;
    for (ShaderTech* t : c.slots) {
      ASSERT_NE(t, nullptr);
      names.insert(t->name.data);
    }
    EXPECT_EQ(Int(names.size()), c.names);
    // This is how many consecutive slots share one technique. With 2 per name, slots 2 and 3 are
    // both compared with slot 2, since 3 - 3 % 2 = 2. The check below rejects a slot count that
    // does not divide evenly.
    const size_t per = c.slots.size() / size_t(c.names);
    EXPECT_EQ(c.slots.size(), per * size_t(c.names));
    for (size_t i = 0; i < c.slots.size(); i++) EXPECT_EQ(c.slots[i], c.slots[i - i % per]);
    EXPECT_STREQ(c.slots.front()->name.data, c.first);
    EXPECT_STREQ(c.slots.back()->name.data, c.last);
  }

  // Back to the packed main file for the other tests.
  MainShader.shader.del();
  // SetUp loads only while MainShader.Draw is null, so without this reload later tests would keep
  // using the file from the temporary folder.
  MainShader.load();
}

TEST_F(MainShaderTest, DrawAndSetColGiveTheirPixels) {
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(D3DDevice->GetBackBuffer(0, 0, 0, &back), D3D_OK);
  TheRenderer.targetW = TheRenderer.targetH = 16;
  TheRenderer.boundW = TheRenderer.boundH = 16;
  ViewPartial = false;
  // With half extents of 1 the screen runs from -1 to 1 over 16 pixels, so a screen x maps to
  // column (x + 1) * 8.
  D.w = D.h = 1;
  auto pixel = [&](Int x, Int y) {
    uint32_t px[16 * 16];
    // The whole surface is read on each call, 16 * 16 * 4 = 1024 bytes. Pixels come as 0xAARRGGBB,
    // so opaque red is 0xFFFF0000.
    EXPECT_EQ(D3D9GlReadSurface(back, px, sizeof(px)), sizeof(px));
    return px[y * 16 + x];
  };
  ASSERT_EQ(D3DDevice->BeginScene(), D3D_OK);

  // A 2 x 2 texture drawn over the whole target: each quarter takes one texel.
  Image img;
  ASSERT_TRUE(img.create(2, 2, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1));
  ASSERT_TRUE(img.lock(LOCK_WRITE));
  img.setColor(0, 0, Color(255, 0, 0, 255));
  img.setColor(1, 0, Color(0, 255, 0, 255));
  img.setColor(0, 1, Color(0, 0, 255, 255));
  img.setColor(1, 1, Color(255, 255, 255, 255));
  img.unlock();
  // Point filtering keeps the edge between texels sharp; blended texels would miss the exact
  // colours expected below.
  D3DDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  D3DDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  DrawImage(&img);
  EXPECT_EQ(pixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(pixel(13, 2), 0xFF00FF00u);
  EXPECT_EQ(pixel(2, 13), 0xFF0000FFu);
  EXPECT_EQ(pixel(13, 13), 0xFFFFFFFFu);
  // PixSize holds the size of one texel of the drawn image: 1 / 2 = 0.5.
  EXPECT_EQ(reinterpret_cast<const float*>(GetShaderParam("PixSize")->data)[0], 0.5f);

  // A colour over the left half of the screen (screen x from -1 to 0).
  Rect left(-1, -1, 0, 1);
  DrawColorRect(Vec4(1, 1, 0, 1), &left);
  EXPECT_EQ(pixel(3, 8), 0xFFFFFF00u);
  // The right edge at x = 0 maps to column 8, so column 7 is the last one filled and column 8 the
  // first one left alone.
  EXPECT_EQ(pixel(7, 0), 0xFFFFFF00u);
  EXPECT_EQ(pixel(8, 0), 0xFF00FF00u);  // the right half keeps the image
  EXPECT_EQ(pixel(12, 12), 0xFFFFFFFFu);

  // A rectangle outside the target draws nothing; no rectangle covers all.
  Rect outside(2, 2, 3, 3);
  D3D9GlResetStats(D3DDevice);
  DrawColorRect(Vec4(0, 0, 0, 1), &outside);
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, 0u);
  DrawColorRect(Vec4(0, 0, 1, 1));
  EXPECT_EQ(pixel(15, 15), 0xFF0000FFu);
  D3DDevice->EndScene();
  // GetBackBuffer added a reference to the surface, which has to be given back.
  back->Release();

  // Deleting an image leaves no slot pointing at it.
  GetShaderImage("Col")->image = &img;
  img.del();
  EXPECT_EQ(GetShaderImage("Col")->image, nullptr);
}

TEST_F(MainShaderTest, EffectsLoadOnceAndWaterFollowsTheShaderModel) {
  AOShader.load();
  Shader* ao = AOShader.shader;
  ASSERT_NE(ao, nullptr);
  ShaderTech* first = AOShader.AO[0];
  // A second load must not replace anything, so technique pointers taken after the first one
  // remain good.
  AOShader.load();
  EXPECT_EQ(AOShader.shader, ao);
  EXPECT_EQ(AOShader.AO[0], first);
  for (ShaderTech* t : AOShader.AO) EXPECT_NE(t, nullptr);

  MotionBlurShader.load();
  EXPECT_NE(MotionBlurShader.shader, nullptr);
  EXPECT_NE(MotionBlurShader.MBlur[0], nullptr);

  D.shaderModel = 2;  // the same files stand in for the shader model 2 folder
  WaterShader.load();
  // The model is put back before the assertion, which may leave the test early.
  D.shaderModel = 3;
  ASSERT_NE(WaterShader.shader, nullptr);
  EXPECT_EQ(WaterShader.Ocean, WaterShader.Lake);
  // At shader model 2 the entries for n from 1 to 6 reuse the lake techniques of entry 0, for lake
  // and ocean alike. Only the second index still selects a different technique, as the last check
  // confirms.
  for (Int n = 1; n <= 6; n++)
    for (Int s = 0; s < 2; s++) {
      EXPECT_EQ(WaterShader.LakeL[n][s], WaterShader.LakeL[0][s]);
      EXPECT_EQ(WaterShader.OceanL[n][s], WaterShader.LakeL[0][s]);
    }
  EXPECT_NE(WaterShader.LakeL[0][1], WaterShader.LakeL[0][0]);
}
