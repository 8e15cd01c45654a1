// The water: its material (defaults, clamped constants, the file and its damaged forms), the
// wave-height copy of a block-compressed normal image, the texture scroll, and the frame's
// preparation with the under-water test, the ocean's visibility and its reflection request.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_param.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

// The modes and the water's callback phase of each callback call.
std::vector<std::pair<Int, Int>> Calls;
void Record() { Calls.push_back({TheRenderer.pass, TheWater.callbackPhase}); }

Vec2 Param2(const char* name) {
  ShaderParam* p = FindShaderParam(name);
  Vec2 v(0, 0);
  if (p && p->data) std::memcpy(&v, p->data, sizeof(v));
  return v;
}

class WaterTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    Calls.clear();
    D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
    TheWater.ocean = 0;
    TheWater.planePos = Vec(0, 0, 0);
    TheWater.planeNrm = Vec(0, 1, 0);
  }
  void TearDown() override {
    TheWater.ocean = 0;
    TheWater.offset = Vec2(0, 0);
    TheRenderer.type(RT_DEFERRED);
    DisplayTest::TearDown();
  }
  // The camera looking down at the water from the height h.
  static void CameraAt(float h) {
    Camera c;
    Vec dir(0, -0.5f, 1);
    dir.normalize();
    c.matrix.setPosDir(Vec(0, h, 0), dir);
    c.set();
  }
  void Prepare() {
    TheRenderer.callback = Record;
    TheRenderer.reflectionRequested = false;
    TheWater.prepare();
  }
};

TEST_F(WaterTest, TheDefaultImagesAndTheGridAreMadeWithTheRenderer) {
  Water& w = TheWater;
  ASSERT_NE(w.colorImg(), nullptr) << "water/0.gfx";
  ASSERT_NE(w.normalImg(), nullptr) << "water/0.n.gfx";
  ASSERT_NE(w.reflImg(), nullptr) << "water/reflection.gfx";
  EXPECT_EQ(w.grid.base.vtxs, 80 * 130);
  // The border ring is a skirt six times as wide; the inner vertices stay on the unit square.
  Box b;
  ASSERT_TRUE(w.grid.base.getBox(b));
  EXPECT_FLOAT_EQ(b.min.x, -2.5f);
  EXPECT_FLOAT_EQ(b.max.y, 3.5f);
  EXPECT_GT(w.grid.render.tris, 0);
}

TEST_F(WaterTest, DensityIsClampedOnTheWayToTheShader) {
  WaterShader.load();
  WaterMaterial m;
  for (auto c : {std::pair<float, float>{1.0f, 0.9999f}, {0.0f, 0.01f}, {0.5f, 0.5f}}) {
    m.density = c.first;
    CurrentWaterMaterial = nullptr;
    m.set();
    EXPECT_FLOAT_EQ(Param2("WaterDns").x, c.second) << c.first;
    EXPECT_FLOAT_EQ(Param2("WaterDns").y, m.densityAdd);
  }
  // The constants are written only when the current material changes.
  m.density = 0.2f;
  m.set();
  EXPECT_FLOAT_EQ(Param2("WaterDns").x, 0.5f);
}

TEST_F(WaterTest, MaterialFileRoundTripAndDamagedForms) {
  WaterMaterial a;
  a.density = 0.7f, a.wave = 0.9f, a.fresnelRough = 2.5f;
  a.underDepthsColor = Vec(0.3f, 0.2f, 0.1f);
  a.setImages(TheWater.colorImg(), nullptr, TheWater.reflImg());
  File f;
  ASSERT_TRUE(f.openGrowingMemory(256));
  ASSERT_TRUE(a.save(f));
  const Int size = Int(f.size);
  std::vector<Byte> bytes(static_cast<size_t>(size));
  f.seek(0);
  ASSERT_TRUE(f.get(bytes.data(), size));
  EXPECT_EQ(bytes[0], 0);

  auto load = [&](const std::vector<Byte>& data, WaterMaterial& m) {
    File r;
    EXPECT_TRUE(r.openMemory(data.data(), Int(data.size())));
    return m.load(r);
  };
  WaterMaterial b;
  ASSERT_TRUE(load(bytes, b));
  EXPECT_FLOAT_EQ(b.density, 0.7f);
  EXPECT_FLOAT_EQ(b.wave, 0.9f);
  EXPECT_FLOAT_EQ(b.fresnelRough, 2.5f);
  EXPECT_FLOAT_EQ(b.underDepthsColor.x, 0.3f);
  EXPECT_EQ(b.colorImg(), TheWater.colorImg());
  EXPECT_EQ(b.normalImg(), nullptr);
  EXPECT_EQ(b.reflImg(), TheWater.reflImg());

  // Another version, and every truncation, fail and leave the material as it was.
  std::vector<Byte> v1 = bytes;
  v1[0] = 1;
  WaterMaterial c;
  EXPECT_FALSE(load(v1, c));
  EXPECT_FLOAT_EQ(c.density, 0.3f);
  for (size_t n : {size_t(0), size_t(1), size_t(40), bytes.size() - 1}) {
    std::vector<Byte> cut(bytes.begin(), bytes.begin() + long(n));
    EXPECT_FALSE(load(cut, c)) << n;
    EXPECT_FLOAT_EQ(c.density, 0.3f) << n;
  }
  // A string length far beyond the file.
  std::vector<Byte> huge = bytes;
  const size_t at = 1 + 17 * 4 + 4 * 12;
  huge[at + 3] = 0x7F;
  EXPECT_FALSE(load(huge, c));
}

// A lake's record: kind, depth, box, geometry and render data come back; another version
// and every cut of the record fail and leave the surface empty.
TEST_F(WaterTest, SurfaceRecordRoundTripAndDamagedForms) {
  MeshBase g;
  g.createGrid(3, 3, MESH_VTX_UV0);
  for (Int i = 0; i < g.vtxs; i++) g.vtxPos[i] = Vec(g.vtxPos[i].x * 4, 0.5f, g.vtxPos[i].y * 2);
  WaterMesh a;
  ASSERT_TRUE(a.create(g, WATER_RIVER, 1.5f, nullptr));
  EXPECT_EQ(a.material, &TheWater);
  EXPECT_FLOAT_EQ(a.box.max.x, 4.0f);
  File f;
  ASSERT_TRUE(f.openGrowingMemory(1024));
  ASSERT_TRUE(a.save(f));
  std::vector<Byte> bytes(static_cast<size_t>(f.size));
  f.seek(0);
  ASSERT_TRUE(f.get(bytes.data(), Int(bytes.size())));

  auto load = [&](const std::vector<Byte>& data, WaterMesh& m) {
    File r;
    EXPECT_TRUE(r.openMemory(data.data(), Int(data.size())));
    return m.load(r);
  };
  WaterMesh b;
  ASSERT_TRUE(load(bytes, b));
  EXPECT_EQ(b.kind, WATER_RIVER);
  EXPECT_FLOAT_EQ(b.depth, 1.5f);
  EXPECT_FLOAT_EQ(b.box.max.z, 2.0f);
  EXPECT_EQ(b.base.vtxs, 9);
  EXPECT_EQ(b.render.render.vtxs(), a.render.render.vtxs());
  EXPECT_EQ(b.material, &TheWater);

  std::vector<Byte> v1 = bytes;
  v1[0] = 1;
  EXPECT_FALSE(load(v1, b));
  for (size_t n : {size_t(1), size_t(10), size_t(34), size_t(40), bytes.size() / 2, bytes.size() - 1}) {
    std::vector<Byte> cut(bytes.begin(), bytes.begin() + long(n));
    EXPECT_FALSE(load(cut, b)) << n;
    EXPECT_EQ(b.base.vtxs, 0) << n;
  }
}

// The kinds keep their numbers in the surface record: 0 a river, 1 a lake.
TEST_F(WaterTest, SurfaceKindsAreStoredByTheirNumbers) {
  MeshBase g;
  g.createGrid(2, 2, MESH_VTX_UV0);
  const struct {
    Byte kind, stored;
  } cases[] = {{WATER_RIVER, 0}, {WATER_LAKE, 1}};
  for (const auto& [kind, stored] : cases) {
    WaterMesh a;
    ASSERT_TRUE(a.create(g, kind, 1, nullptr));
    File f;
    ASSERT_TRUE(f.openGrowingMemory(1024));
    ASSERT_TRUE(a.save(f));
    Byte head[2] = {};
    f.seek(0);
    ASSERT_TRUE(f.get(head, 2));
    EXPECT_EQ(head[1], stored) << "the byte after the version";
    f.seek(0);
    WaterMesh b;
    ASSERT_TRUE(b.load(f));
    EXPECT_EQ(b.kind, kind);
  }
}

TEST_F(WaterTest, WaveHeightOfABlockCompressedNormalImage) {
  if (D.shaderModel < 3 || !D.formatSupported(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, IMAGE_F32))
    GTEST_SKIP() << "no F32 vertex textures";
  ASSERT_FALSE(D.formatSupported(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, IMAGE_DXT5));
  Image src;
  ASSERT_TRUE(src.create(8, 8, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1));
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) src.setColor(UInt(x), UInt(y), Color(128, 128, 255, Byte(x * 32 + y * 2)));
  Image* dxt = new Image;
  ASSERT_TRUE(src.copy(*dxt, -1, -1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 1));
  Water& w = TheWater;
  const ImagePtr normal(w.normalImg());  // held while the water lets go of it
  w.setImages(w.colorImg(), dxt, w.reflImg());
  ASSERT_EQ(w.bumpImage.image, &w.bumpStore);
  EXPECT_EQ(w.bumpStore.type, IMAGE_F32);
  ASSERT_TRUE(dxt->lock(LOCK_READ));
  ASSERT_TRUE(w.bumpStore.lock(LOCK_READ));
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++)
      EXPECT_FLOAT_EQ(w.bumpStore.pixelF(UInt(x), UInt(y)), float(dxt->decodeBlock(UInt(x), UInt(y)).a) / 255.0f);
  w.bumpStore.unlock();
  dxt->unlock();
  // An image the vertex stage can read is its own wave height.
  w.setImages(w.colorImg(), normal, w.reflImg());
  EXPECT_EQ(w.bumpImage.image, normal.image);
  delete dxt;
}

TEST_F(WaterTest, ScrollMovesTheOffsetByTheGameFrame) {
  const float delta = Clock.gameDelta;
  Clock.gameDelta = 0.1f;
  for (Int i = 0; i < 10; i++) TheWater.scroll(Vec2(1, 0));
  Clock.gameDelta = delta;
  EXPECT_NEAR(TheWater.offset.x, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(TheWater.offset.y, 0.0f);
}

TEST_F(WaterTest, PreparationOfTheOceanAboveAndUnderTheSurface) {
  TheRenderer.type(RT_FORWARD);
  Water& w = TheWater;
  w.ocean = 1;

  // Above the water: visible, the reflection requested with priority 1, one callback call.
  CameraAt(3);
  Prepare();
  EXPECT_EQ(w.visible, 1);
  EXPECT_EQ(w.underMaterial, nullptr);
  EXPECT_TRUE(TheRenderer.reflectionRequested);
  EXPECT_EQ(TheRenderer.reflectionPriority, 1);
  EXPECT_EQ(Calls, (std::vector<std::pair<Int, Int>>{{13, 2}}));
  EXPECT_GT(w.screenY.x, 0.0f);

  // 0.05 below the near distance: fully under; nothing drawn, nothing requested.
  Calls.clear();
  CameraAt(D.viewNear - 0.05f);
  Prepare();
  EXPECT_NEAR(w.under, 1.5f, 1e-4f);
  EXPECT_EQ(w.underMaterial, &w);
  EXPECT_EQ(w.visible, 0);
  EXPECT_FALSE(TheRenderer.reflectionRequested);
  EXPECT_EQ(Calls, (std::vector<std::pair<Int, Int>>{{13, 2}}));
  Calls.clear();
  w.draw();
  EXPECT_TRUE(Calls.empty()) << "the callback's water is not drawn under water";

  // Without a normal image nothing of the ocean is drawn or requested; the callback then gets
  // its reflection call.
  const ImagePtr normal(w.normalImg());
  w.setImages(w.colorImg(), nullptr, w.reflImg());
  Calls.clear();
  CameraAt(3);
  Prepare();
  EXPECT_EQ(w.visible, 0);
  EXPECT_FALSE(TheRenderer.reflectionRequested);
  EXPECT_EQ(Calls, (std::vector<std::pair<Int, Int>>{{13, 2}, {13, 1}}));
  w.setImages(w.colorImg(), normal, w.reflImg());
}

TEST_F(WaterTest, TheOceanDrawsIntoTheFrame) {
  TheRenderer.type(RT_FORWARD);
  Water& w = TheWater;
  w.ocean = 1;
  CameraAt(3);
  const ULong before = ShaderTechBegins;
  TheRenderer(Record);
  EXPECT_TRUE(TheRenderer.reflectionDrawn);
  EXPECT_GT(ShaderTechBegins, before);
  // The tech of the lit set: no shadow, depth readable or not.
  ASSERT_NE(w.tech(), nullptr);
  EXPECT_EQ(w.tech(), WaterShader.OceanL[0][w.depthOk ? 1 : 0]);
}

// With several views on the screen, the forward water of one copies only that view's part of the
// picture for its refraction: the rest of the copy keeps what the other views left there.
TEST_F(WaterTest, TheForwardWaterOfAViewCopiesOnlyThatView) {
  Renderer& r = TheRenderer;
  r.type(RT_FORWARD);
  const Color mark(12, 34, 56, 78), picture(200, 100, 50, 255);
  r.setRT(&r.colB(), nullptr, nullptr, nullptr, nullptr, false);
  D.clearCol(mark);
  r.setRT(&r.colA(), nullptr, nullptr, nullptr, nullptr, false);
  D.clearCol(picture);
  D.view(RectI(0, 0, D.resW / 2, D.resH), 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
  ASSERT_TRUE(CurView.partial);
  TheWater.deferred = 0;
  TheWater.begin();
  TheWater.end();
  const TestSupport::Picture p = TestSupport::ReadPicture(r.colB().surface);
  ASSERT_FALSE(p.rgba.empty());
  size_t copied = 0, kept = 0;
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      const uint8_t* px = p.at(x, y);
      const Color want = x < p.w / 2 ? picture : mark;
      (x < p.w / 2 ? copied : kept) += px[0] == want.r && px[1] == want.g && px[2] == want.b;
    }
  EXPECT_EQ(copied, size_t(p.w / 2) * size_t(p.h)) << "the view's part is copied";
  EXPECT_EQ(kept, size_t(p.w - p.w / 2) * size_t(p.h)) << "the rest of the copy is kept";
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(0, 1.0f), VIEW_FOV_Y);
}

// The forward water keeps only its highlight's glow in alpha for the bloom; the picture left
// in the back buffer is opaque all the same (the screen fade blends its copy by alpha).
TEST_F(WaterTest, TheFrameLeavesAnOpaquePicture) {
  TheRenderer.type(RT_FORWARD);
  TheWater.ocean = 1;
  CameraAt(3);
  TheRenderer(Record);
  EXPECT_TRUE(TheRenderer.glow);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(D3DDevice->GetBackBuffer(0, 0, 0, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  const TestSupport::Picture p = TestSupport::ReadPicture(back);
  back->Release();
  ASSERT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  ASSERT_FALSE(p.rgba.empty());
  size_t clear = 0;
  for (size_t i = 3; i < p.rgba.size(); i += 4) clear += p.rgba[i] != 255;
  EXPECT_EQ(clear, 0u);
}

// The reflection pass draws in the water's own reflection type (above 2: the third type) and
// the frame's type comes back after it.
std::vector<Int> MirrorTypes;
void RecordMirrorType() {
  if (TheRenderer.mirror) MirrorTypes.push_back(TheRenderer.curType);
}

TEST_F(WaterTest, TheReflectionPassDrawsInTheWatersRenderType) {
  TheRenderer.type(RT_FORWARD);
  TheWater.ocean = 1;
  CameraAt(3);
  const UInt saved = TheWater.reflectType;
  const struct {
    UInt type;
    Int drawn;
  } cases[] = {{RT_DEFERRED, RT_DEFERRED}, {RT_FORWARD, RT_FORWARD}, {RT_SIMPLE, RT_SIMPLE}, {7, RT_SIMPLE}};
  for (const auto& c : cases) {
    TheWater.reflectType = c.type;
    MirrorTypes.clear();
    TheRenderer(RecordMirrorType);
    EXPECT_TRUE(TheRenderer.reflectionDrawn);
    ASSERT_FALSE(MirrorTypes.empty()) << c.type;
    for (Int t : MirrorTypes) EXPECT_EQ(t, c.drawn) << c.type;
    EXPECT_EQ(TheRenderer.curType, RT_FORWARD);
  }
  TheWater.reflectType = saved;
}

}  // namespace
