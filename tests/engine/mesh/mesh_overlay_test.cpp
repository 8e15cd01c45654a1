// Mesh overlays: cut out per level of detail from bases or read-back render data, parts with
// blended, alpha-tested or fur materials skipped, the technique by the material's textures,
// and the overlay record with its damaged forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/chars.h"
#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/graphics/shader_param.h"
#include "engine/core/pak.h"
#include "engine/graphics/shader_tech.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_overlay.h"
#include "mesh_shaders.h"
#include "tests/engine/mesh/mesh_test_helpers.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

Matrix Scaled(float s, const Vec& pos) {
  Matrix m;
  m.identity();
  m.x *= s, m.y *= s, m.z *= s;
  m.pos = pos;
  return m;
}

// A square from (x, -2) to (x + 4, 2) at height z, as two triangles.
void Square(MeshBase& b, float x, float z) {
  MakeMesh(b, {Vec(x, -2, z), Vec(x + 4, -2, z), Vec(x + 4, 2, z), Vec(x, 2, z)}, {VecI(0, 1, 2), VecI(0, 2, 3)});
}

std::vector<Byte> Saved(const MeshOverlay& o) {
  File f;
  EXPECT_TRUE(f.openGrowingMemory(4096));
  EXPECT_TRUE(o.save(f));
  std::vector<Byte> out(size_t(f.pos));
  f.seek(0);
  f.get(out.data(), Int(out.size()));
  return out;
}

Bool Load(MeshOverlay& o, const std::vector<Byte>& bytes, size_t size) {
  File f;
  f.openMemory(bytes.data(), Int(size));
  return o.load(f);
}

std::string TechName(const MeshOverlay& o) { return o.technique ? std::string(o.technique->name.data) : "null"; }

class MeshOverlayTest : public ::testing::Test {
 protected:
  Image tex[2];
  Material kinds[MTECH_NUM];

  void SetUp() override {
    AttachShaderDevice();
    if (HasFatalFailure()) return;
    for (Image& i : tex) ASSERT_TRUE(i.create(4, 4, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
    for (Int k = 0; k < Int(MTECH_NUM); k++) {
      kinds[k].technique = UInt(k);
      kinds[k].base0 = &tex[0];
      kinds[k].validate();
    }
  }
  void TearDown() override { ClearMaterialCache(); }
};

}  // namespace

TEST_F(MeshOverlayTest, OnePartPerLodFromTheSurfacesThatTakeIt) {
  // LOD 0: one square per material kind side by side at heights 0..11 (kind k at z = k / 8),
  // plus one without material; LOD 1 (distance 100): the default square only.
  Mesh mesh;
  mesh.create(MTECH_NUM + 1);
  for (Int k = 0; k < Int(MTECH_NUM); k++) {
    Square(mesh.parts[k].base, -2, float(k) / 8);
    mesh.parts[k].materials[0] = &kinds[k];
  }
  Square(mesh.parts[MTECH_NUM].base, -2, -0.125f);
  mesh.setLods(2);
  mesh.lod(1).dist = 100;
  mesh.lod(1).create(1);
  mesh.lod(1).dist = 100;
  Square(mesh.lod(1).parts[0].base, -2, 0);
  mesh.setBox();

  // The volume: x and y from -1 to 1, z from -2 to 2; the mesh placed twice as large, so a
  // square reaching from -4 to 4 is cut to the volume's two units.
  MaterialPtr decal(&kinds[0]);
  MeshOverlay o;
  const Matrix volume = Scaled(1, Vec(0, 0, 0)), placed = [] {
    Matrix m = Scaled(2, Vec(0, 0, 0));
    m.z = Vec(0, 0, 1);  // heights stay: every square stays inside the volume's z range
    return m;
  }();
  Matrix tall = volume;
  tall.z *= 2;
  ASSERT_TRUE(o.create(mesh, decal, tall, &placed));
  ASSERT_EQ(o.parts.count, 2);
  EXPECT_EQ(o.parts[0].dist, 0);
  EXPECT_EQ(o.parts[1].dist, 400);  // distance x the largest axis scale squared
  // Default kind and no material: two squares of two triangles, each cut to the volume;
  // kinds 1 to 11 give nothing.
  MeshBase lod0;
  lod0.create(o.parts[0].render);
  EXPECT_EQ(lod0.tris, 4);
  EXPECT_EQ(lod0.vtxs, 8);
  for (Int i = 0; i < lod0.vtxs; i++) {
    EXPECT_LE(std::fabs(lod0.vtxPos[i].x), 1 + 1e-5f);
    EXPECT_TRUE(lod0.vtxPos[i].z == 0 || lod0.vtxPos[i].z == -0.125f) << lod0.vtxPos[i].z;
  }
  EXPECT_VEC_NEAR(o.box.min, Vec(-1, -1, -0.125f), 1e-5f);
  EXPECT_VEC_NEAR(o.box.max, Vec(1, 1, 0), 1e-5f);
  EXPECT_VEC_NEAR(o.center, Vec(0, 0, -0.0625f), 1e-5f);
  EXPECT_TRUE(o.parts[0].render.packed());
  EXPECT_EQ(o.material.material, &kinds[0]);
  EXPECT_EQ(TechName(o), "T00");

  // The same from render data alone (the bases read back from the buffers).
  for (Int l = 0; l < mesh.lodCount(); l++)
    for (Int p = 0; p < mesh.lod(l).parts.count; p++) {
      MeshPart& part = mesh.lod(l).parts[p];
      ASSERT_TRUE(part.render.create(part.base, MESH_ALL, false, true));
      part.base.del();
    }
  MaterialPtr normals(&kinds[0]);
  kinds[0].base1 = &tex[1];
  ASSERT_TRUE(o.create(mesh, normals, tall, &placed));
  ASSERT_EQ(o.parts.count, 2);
  lod0.create(o.parts[0].render);
  EXPECT_EQ(lod0.tris, 4);
  EXPECT_EQ(TechName(o), "T01");

  // A source LOD without geometry in the volume adds no part.
  mesh.lod(1).parts[0].render.scaleMove(Vec(1, 1, 1), Vec(100, 0, 0));
  ASSERT_TRUE(o.create(mesh, normals, tall, &placed));
  EXPECT_EQ(o.parts.count, 1);
}

TEST_F(MeshOverlayTest, VolumesThatMissGiveNothing) {
  Mesh mesh;
  mesh.create(1);
  Square(mesh.parts[0].base, -2, 0);
  mesh.setBox();
  MaterialPtr m(&kinds[0]);
  MeshOverlay o;
  EXPECT_FALSE(o.create(mesh, m, Scaled(1, Vec(10, 0, 0)), nullptr));  // beside the mesh's box
  EXPECT_EQ(o.parts.count, 0);
  EXPECT_EQ(o.material.material, nullptr);

  // Inside the box of the mesh but off its surface; only blended parts there; no parts at all.
  EXPECT_FALSE(o.create(mesh, m, Scaled(0.5f, Vec(0, 0, 1.0f)), nullptr));
  mesh.parts[0].materials[0] = &kinds[MTECH_BLEND];
  EXPECT_FALSE(o.create(mesh, m, Scaled(1, Vec(0, 0, 0)), nullptr));
  Mesh empty;
  EXPECT_FALSE(o.create(empty, m, Scaled(1, Vec(0, 0, 0)), nullptr));

  // Without a first base texture there is no technique.
  mesh.parts[0].materials[0].clear();
  Material plain;
  MaterialPtr p(&plain);
  ASSERT_TRUE(o.create(mesh, p, Scaled(1, Vec(0, 0, 0)), nullptr));
  EXPECT_EQ(o.technique, nullptr);
}

TEST_F(MeshOverlayTest, RecordRoundTripAndDamage) {
  MeshOverlay o;
  EXPECT_EQ(Saved(o), (std::vector<Byte>{0, 0, 0, 0, 0}));
  ASSERT_TRUE(Load(o, {0, 0, 0, 0, 0}, 5));
  EXPECT_EQ(o.parts.count, 0);

  if (!LoadedPaks.find(u"Material\\Box.mtrl")) {
    ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/TestScene.pak")));
  }
  MaterialPtr box;
  box.require(u"Material/Box.mtrl");
  Mesh mesh;
  mesh.create(1);
  Square(mesh.parts[0].base, -2, 0);
  mesh.setLods(2);
  mesh.lod(1).create(1);
  mesh.lod(1).dist = 50;
  Square(mesh.lod(1).parts[0].base, -2, 0);
  mesh.setBox();
  Matrix turned = Scaled(1, Vec(0.25f, 0, 0));
  turned.x = Vec(0.8f, 0.6f, 0);
  turned.y = Vec(-0.6f, 0.8f, 0);
  ASSERT_TRUE(o.create(mesh, box, turned, nullptr));
  EXPECT_EQ(TechName(o), "T01");  // the box material has both base textures
  const std::vector<Byte> bytes = Saved(o);

  // version, count, centre, box, matrix, the material's cache name, then per part its
  // distance and render record.
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  EXPECT_EQ(f.getByte(), 0);
  EXPECT_EQ(f.getInt(), 2);
  Vec v[7];
  ASSERT_TRUE(f.get(v, Int(sizeof(v))));
  EXPECT_VEC_NEAR(v[0], o.center, 0);
  EXPECT_VEC_NEAR(v[1], o.box.min, 0);
  EXPECT_VEC_NEAR(v[2], o.box.max, 0);
  EXPECT_VEC_NEAR(v[4], turned.y, 0);
  EXPECT_VEC_NEAR(v[6], turned.pos, 0);
  Str name;
  f.getString(name);
  EXPECT_TRUE(EqualPath(name.data, u"Material/Box.mtrl"));
  for (Int i = 0; i < 2; i++) {
    float dist = -1;
    ASSERT_TRUE(f.get(&dist, 4));
    EXPECT_EQ(dist, i ? 50 : 0);
    File r;
    ASSERT_TRUE(r.openGrowingMemory(4096));
    ASSERT_TRUE(o.parts[i].render.saveData(r));
    std::vector<Byte> render(size_t(r.pos)), stored(size_t(r.pos));
    r.seek(0);
    r.get(render.data(), Int(render.size()));
    ASSERT_TRUE(f.get(stored.data(), Int(stored.size())));
    EXPECT_EQ(stored, render);
  }
  EXPECT_TRUE(f.atEnd());

  MeshOverlay back;
  ASSERT_TRUE(Load(back, bytes, bytes.size()));
  ASSERT_EQ(back.parts.count, 2);
  EXPECT_EQ(back.parts[1].dist, 50);
  EXPECT_EQ(back.material.material, box.material);
  EXPECT_VEC_NEAR(back.matrix.y, turned.y, 0);
  EXPECT_VEC_NEAR(back.box.max, o.box.max, 0);
  EXPECT_EQ(TechName(back), "T01");
  EXPECT_EQ(back.parts[0].render.vtxs(), o.parts[0].render.vtxs());
  EXPECT_EQ(Saved(back), bytes);

  // Cut anywhere, the record fails and leaves the overlay empty.
  for (size_t n = 0; n < bytes.size(); n++) {
    ASSERT_FALSE(Load(back, bytes, n)) << n;
    ASSERT_EQ(back.parts.count, 0);
    ASSERT_EQ(back.material.material, nullptr);
  }
  // Counts past the stream, names longer than it, another version, and a first part whose
  // vertex buffer claims more vertices than follow.
  const size_t nameAt = 1 + 4 + 12 + 24 + 48;
  UInt nameLength = 0;
  std::memcpy(&nameLength, &bytes[nameAt], 4);
  const size_t vertexCount = nameAt + 4 + nameLength + 4 + 1 + 1 + 4;
  struct Damage {
    size_t at;
    std::vector<Byte> value;
  } damages[] = {{1, {0xFF, 0xFF, 0xFF, 0x7F}}, {1, {0xFF, 0xFF, 0xFF, 0xFF}}, {1, {3, 0, 0, 0}},
                 {nameAt, {0xFF, 0xFF, 0, 0}}, {nameAt, {0, 0, 0, 0x81}},   {0, {1}},
                 {vertexCount, {0, 0, 0, 1}}};
  for (const Damage& d : damages) {
    std::vector<Byte> bad = bytes;
    for (size_t i = 0; i < d.value.size(); i++) bad[d.at + i] = d.value[i];
    EXPECT_FALSE(Load(back, bad, bad.size())) << d.at;
    EXPECT_EQ(back.parts.count, 0);
  }
  box.clear();
  o.del();
}

// The "Overlay" techniques drawn: the decal's texture spans the volume's x and y, and the
// normal technique writes the surface normal, bent by the normal texture, to the second target.
TEST_F(MeshOverlayTest, TechniquesDrawTheDecal) {
  constexpr Int W = 96, H = 64;
  Image colour, flat;
  // Left half red, right half green; the normal texture is flat.
  ASSERT_TRUE(colour.create(4, 4, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
  ASSERT_TRUE(flat.create(4, 4, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
  ASSERT_TRUE(colour.lock(LOCK_WRITE) && flat.lock(LOCK_WRITE));
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) {
      colour.setColor(x, y, x < 2 ? Color(255, 0, 0, 255) : Color(0, 255, 0, 255));
      flat.setColor(x, y, Color(128, 128, 255, 255));
    }
  colour.unlock();
  flat.unlock();
  Material decal;
  decal.color = Vec4(1, 1, 1, 1);
  decal.base0 = &colour;
  decal.base1 = &flat;
  decal.validate();

  // A wall at z = 0 facing the camera 3 units in front of it; the volume 1 unit wide.
  Mesh mesh;
  mesh.create(1);
  Square(mesh.parts[0].base, -2, 0);
  mesh.setBox();
  Matrix volume = Scaled(0.5f, Vec(0, 0, 0));
  volume.z = Vec(0, 0, 1);
  MeshOverlay o;
  ASSERT_TRUE(o.create(mesh, MaterialPtr(&decal), volume, nullptr));
  ASSERT_EQ(TechName(o), "T01");

  IDirect3DSurface9 *target[2] = {}, *depth = nullptr;
  for (IDirect3DSurface9*& t : target)
    ASSERT_EQ(D3DDevice->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &t, nullptr), D3D_OK);
  ASSERT_EQ(D3DDevice->CreateDepthStencilSurface(W, H, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
            D3D_OK);
  GpuMatrix camera = {{Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 3)}};
  FindShaderParam("MatrixOC")->set(camera, 0);
  const float f = 1.7320508f, n = 0.1f, far = 10, aspect = float(W) / H;
  const float proj[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, far / (far - n), -n * far / (far - n), 0, 0, 1, 0};
  FindShaderParam("MatrixProj")->setData(proj, 64);
  const float toVolume[12] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0};  // the volume matrix inverted, by rows
  ShaderParam* overlayMatrix = FindShaderParam("OverlayMatrix");
  ASSERT_NE(overlayMatrix, nullptr);
  overlayMatrix->setData(toVolume, 48);

  D.colWrite(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
             D3DCOLORWRITEENABLE_ALPHA);
  D.depth(false);
  D.alpha(ALPHA_NONE);
  // Both sides drawn; the device's cull mode (the bare device starts culling) is put back
  // afterwards for the tests that follow.
  DWORD cullMode = D3DCULL_CCW;
  D3DDevice->GetRenderState(D3DRS_CULLMODE, &cullMode);
  D3DDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  for (Int t = 0; t < 2; t++) D3DDevice->SetRenderTarget(DWORD(t), target[t]);
  D3DDevice->SetDepthStencilSurface(depth);
  D3DVIEWPORT9 vp = {0, 0, W, H, 0, 1};
  D3DDevice->SetViewport(&vp);
  D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  MaterialClear();
  decal.setSolid();
  o.technique->begin();
  o.parts[0].render.set();
  o.parts[0].render.draw();
  D3DDevice->SetRenderTarget(1, nullptr);
  D3DDevice->SetRenderState(D3DRS_CULLMODE, cullMode);

  TestSupport::Picture c = TestSupport::ReadPicture(target[0]), nrm = TestSupport::ReadPicture(target[1]);
  ASSERT_EQ(c.w, W);
  ASSERT_EQ(nrm.w, W);
  const uint8_t *left = c.at(W / 2 - 3, H / 2), *right = c.at(W / 2 + 3, H / 2), *outside = c.at(W / 2 + 16, H / 2);
  EXPECT_GT(left[0], 200);
  EXPECT_LT(left[1], 60);
  EXPECT_GT(right[1], 200);
  EXPECT_LT(right[0], 60);
  EXPECT_EQ(outside[0] + outside[1] + outside[2], 0) << "the wall outside the volume is not drawn";
  // The flat normal texture leaves the wall's normal, facing the camera: (0, 0, -1).
  const uint8_t* normal = nrm.at(W / 2, H / 2);
  EXPECT_NEAR(normal[0], 128, 3);
  EXPECT_NEAR(normal[1], 128, 3);
  EXPECT_LT(normal[2], 3);

  for (IDirect3DSurface9* t : target) t->Release();
  depth->Release();
  o.del();
}
