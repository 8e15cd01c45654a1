// The object properties window's preview drawn on the offscreen device: the current object's
// mesh normalised inside the preview square with its material, lit by one white light from
// the camera's side, the physical body's white wireframe with its box on, the scene's effects
// off while the preview's frame draws (the same picture whatever the display has on), and
// every setting left as it was.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editor/world/object_properties.h"
#include "engine/math/ball.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/phys_body.h"
#include "engine/render/clouds.h"
#include "engine/render/mesh_draw.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "tests/engine/app/forwarding_device.h"
#include "tests/support/offscreen_shot.h"
#include "tools/editor_shot/editor_shot.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// The effect settings seen by the draws of the preview's frame.
struct PreviewSettings {
  int draws = 0;
  bool clouds = false, motion = false, ambient = false, dof = false, hdr = false, glow = false, notForward = false;
};

// Records the settings at every draw made while the preview's frame renders.
struct SettingsDevice : ForwardingDevice {
  PreviewSettings seen;
  using ForwardingDevice::ForwardingDevice;

  void look() {
    // The preview's frame: its callback set and the frame not yet ended.
    if (TheRenderer.callback != &ObjectProperties::renderPreview || TheRenderer.pass == RENDER_NONE) return;
    seen.draws++;
    seen.clouds |= Clouds.count != 0;
    seen.motion |= D.motionMode() != 0;
    seen.ambient |= D.ambientMode() != 0;
    seen.dof |= D.dofMode() != 0;
    seen.hdr |= TheRenderer.allowHdr;
    seen.glow |= TheRenderer.allowGlow;
    seen.notForward |= TheRenderer.curType != RT_FORWARD;
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT v, UINT n) override {
    look();
    return ForwardingDevice::DrawPrimitive(t, v, n);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, INT b, UINT m, UINT n, UINT s, UINT c) override {
    look();
    return ForwardingDevice::DrawIndexedPrimitive(t, b, m, n, s, c);
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE t, UINT n, const void* v, UINT s) override {
    look();
    return ForwardingDevice::DrawPrimitiveUP(t, n, v, s);
  }
};

class ObjectPreviewTest : public EditorDisplayTest {
 protected:
  MeshPtr mesh;
  PhysBodyPtr body;

  void prepare() override {
    D.resW = 640;
    D.resH = 480;
  }
  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    ResetEnvironment();
    SetMode(2);
    WorldEdit.setEditMode(1);
    // A tall box, 2 x 4 x 2 standing on the origin.
    MeshBase box;
    box.createBox(OE::Box(Vec(-1, 0, -1), Vec(1, 4, 1)));
    mesh = holdMesh(u"Box.mesh", box);
    ASSERT_TRUE(mesh);
    ObjProps.refresh();
    ASSERT_EQ(ObjProps.cur, &ObjProps.templ);
    ASSERT_FALSE(ObjProps.hidden) << "shown in the object mode";
    ObjProps.previewButton.on = true;
    ObjProps.togglePreview();
    // The scene's camera, elsewhere and looking away, as the world views leave it.
    Camera scene;
    scene.setSpherical(Vec(50, 3, 50), 0.5f, -0.3f, 0, 8);
    scene.set();
  }
  void TearDown() override {
    ObjProps.previewButton.on = false;
    ObjProps.bodyPreview.on = false;
    Clouds.set(0, ImagePtr());
    D.motionMode(0).ambientMode(0).dofMode(0);
    TheRenderer.wireframe = false;
    TheRenderer.allowHdr = TheRenderer.allowGlow = true;
    ObjProps.templ.del();
    mesh.clear();
    body.clear();
    WorldEdit.setEditMode(-1);
    SetMode(-1);
    ClearPhysBodyCache();
    EditorDisplayTest::TearDown();
  }

  // A mesh of one part made of base, held by the cache under name, as the own template's mesh.
  MeshPtr holdMesh(const Char* name, const MeshBase& base) {
    const Int mode = MeshCache.mode;
    MeshCache.mode = CACHE_NO_LOAD;
    MeshPtr m;
    m.mesh = MeshCache.get(name, nullptr, true);
    MeshCache.mode = mode;
    EXPECT_NE(m.mesh, nullptr);
    if (!m) return m;
    m->create(1);
    m->parts[0].base = base;
    m->setBox();
    m->setRender();
    m->setShader();
    ObjProps.templ.setMesh(true, m);
    return m;
  }
  // A body of one box part, wider than the mesh, as the own template's body.
  void holdBody() {
    const Int mode = PhysBodyCache.mode;
    PhysBodyCache.mode = CACHE_NO_LOAD;
    body.body = PhysBodyCache.get(u"Box.phys", nullptr, true);
    PhysBodyCache.mode = mode;
    ASSERT_NE(body.body, nullptr);
    body->addPart().create(OE::Box(Vec(-2, 0, -2), Vec(2, 4, 2)), 1);
    ObjProps.templ.setPhysBody(true, body);
  }

  static TestSupport::Picture Shoot() {
    TestSupport::Picture p;
    p.rgba = ::EditorShot::Draw(p.w, p.h);
    return p;
  }
  // A screen rectangle in pixels of the picture: x0, y0 inclusive, x1, y1 exclusive.
  struct Pixels {
    int x0, y0, x1, y1;
    bool inside(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  };
  static Pixels ToPixels(const TestSupport::Picture& p, const Rect& r) {
    return {int((r.min.x + D.w) / (2 * D.w) * float(p.w) + 0.5f), int((D.h - r.max.y) / (2 * D.h) * float(p.h) + 0.5f),
            int((r.max.x + D.w) / (2 * D.w) * float(p.w) + 0.5f), int((D.h - r.min.y) / (2 * D.h) * float(p.h) + 0.5f)};
  }
  static Rect OnScreen(const GuiObj& o) {
    const Vec2 a = o.absPos();
    return Rect(a.x, a.y - (o.rect.max.y - o.rect.min.y), a.x + (o.rect.max.x - o.rect.min.x), a.y);
  }
  static bool Differs(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8 || std::abs(a[2] - b[2]) > 8;
  }
  static bool White(const uint8_t* px) { return px[0] > 235 && px[1] > 235 && px[2] > 235; }
};

}  // namespace

TEST_F(ObjectPreviewTest, MeshDrawsInsideThePreviewSquareOnly) {
  const TestSupport::Picture with = Shoot();
  ASSERT_EQ(with.w, 640);
  Object* cur = ObjProps.cur;
  ObjProps.cur = nullptr;  // nothing to preview
  const TestSupport::Picture without = Shoot();
  ObjProps.cur = cur;
  ASSERT_EQ(without.w, 640);

  const Pixels square = ToPixels(with, OnScreen(ObjProps.preview));
  ASSERT_GT(square.x1 - square.x0, 100) << "the preview is uncovered";
  ASSERT_LE(square.y1, with.h);
  int inside = 0, outside = 0;
  for (int y = 0; y < with.h; y++)
    for (int x = 0; x < with.w; x++)
      if (Differs(with.at(x, y), without.at(x, y))) (square.inside(x, y) ? inside : outside)++;
  // The box, 0.5 x 1 x 0.5 after normalising, seen from distance 1: a good part of the square.
  const int area = (square.x1 - square.x0) * (square.y1 - square.y0);
  EXPECT_GT(inside, area / 8);
  EXPECT_EQ(outside, 0);
  // Centred: the middle of the square shows the box, its left and right edges do not.
  const int cx = (square.x0 + square.x1) / 2, cy = (square.y0 + square.y1) / 2;
  EXPECT_TRUE(Differs(with.at(cx, cy), without.at(cx, cy)));
  EXPECT_FALSE(Differs(with.at(square.x0 + 3, cy), without.at(square.x0 + 3, cy)));
  EXPECT_FALSE(Differs(with.at(square.x1 - 4, cy), without.at(square.x1 - 4, cy)));

  // The object's material overrides the mesh's for the preview, and only there.
  ObjProps.templ.setMaterial(true, material("green.mtrl", Vec4(0.1f, 0.5f, 0.1f, 1)));
  const TestSupport::Picture green = Shoot();
  const uint8_t* px = green.at(cx, cy);
  EXPECT_GT(px[1], px[0] + 40);
  EXPECT_GT(px[1], px[2] + 40);
  EXPECT_EQ(DrawMaterialOverride, nullptr);
}

TEST_F(ObjectPreviewTest, LitByOneWhiteLightFromTheCameraSideAboveLeft) {
  MeshBase ball;
  ball.createBall(Ball(1, Vec(5, 7, -3)), MESH_VTX_NORMAL, 32, 24);
  const MeshPtr held = holdMesh(u"Ball.mesh", ball);
  ASSERT_TRUE(held);
  ObjProps.templ.setMaterial(true, material("grey.mtrl", Vec4(0.5f, 0.5f, 0.5f, 1)));
  const TestSupport::Picture p = Shoot();
  const Pixels square = ToPixels(p, OnScreen(ObjProps.preview));
  // The unit ball at the origin fills the middle; a point a third of its radius off the middle
  // towards each corner.
  const int cx = (square.x0 + square.x1) / 2, cy = (square.y0 + square.y1) / 2, k = (square.x1 - square.x0) / 8;
  auto grey = [&](int dx, int dy) {
    const uint8_t* px = p.at(cx + dx, cy + dy);
    EXPECT_LE(std::abs(px[0] - px[2]), 8) << "white light on grey";
    return int(px[0]) + px[1] + px[2];
  };
  const int upperLeft = grey(-k, -k), upperRight = grey(k, -k), lowerLeft = grey(-k, k), lowerRight = grey(k, k);
  EXPECT_GT(upperLeft, lowerRight + 60);
  EXPECT_GT(upperLeft, upperRight + 20);
  EXPECT_GT(upperLeft, lowerLeft + 20);
  // Lit from the camera's side: the middle is brighter than the darkest quarter.
  EXPECT_GT(grey(0, 0), lowerRight + 30);
}

TEST_F(ObjectPreviewTest, BodyWireframeInWhiteOnlyWithItsBoxOn) {
  holdBody();
  if (HasFatalFailure()) return;
  auto whiteInSquare = [&](bool on) {
    ObjProps.bodyPreview.on = on;
    const TestSupport::Picture p = Shoot();
    const Pixels square = ToPixels(p, OnScreen(ObjProps.preview));
    const Pixels box = ToPixels(p, OnScreen(ObjProps.bodyPreview));
    int n = 0;
    for (int y = square.y0; y < square.y1; y++)
      for (int x = square.x0; x < square.x1; x++) n += !box.inside(x, y) && White(p.at(x, y));
    return n;
  };
  const int off = whiteInSquare(false), on = whiteInSquare(true);
  EXPECT_GT(on, off + 100) << "the body's edges";
  // Without a body the box draws nothing more.
  ObjProps.templ.setPhysBody(true, PhysBodyPtr());
  EXPECT_EQ(whiteInSquare(true), off);
}

TEST_F(ObjectPreviewTest, EffectsAreOffWhileItDrawsAndRestoredAfter) {
  // Mid tones, which the exposure and the occlusion would change.
  ObjProps.templ.setMaterial(true, material("grey.mtrl", Vec4(0.4f, 0.4f, 0.4f, 1)));
  const TestSupport::Picture plain = Shoot();
  // Every effect the preview switches off, switched on.
  ImagePtr cloud;
  cloud.get(u"gui/file.gfx");
  ASSERT_TRUE(cloud.image);
  Clouds.set(1, cloud);
  D.motionMode(1).ambientMode(1).dofMode(1);
  TheRenderer.allowHdr = TheRenderer.allowGlow = TheRenderer.wireframe = true;
  TheRenderer.type(RT_DEFERRED);
  const Byte clouds = Clouds.count, type = TheRenderer.mainType;
  const Int motion = D.motionMode(), ambient = D.ambientMode(), dof = D.dofMode();
  const Camera scene = ActiveCamera;

  const TestSupport::Picture busy = Shoot();
  // Drawn again through a device that looks at the settings; the shaders were made on the
  // real device by the first draw.
  SettingsDevice device(D3DDevice);
  D3DDevice = &device;
  Shoot();
  D3DDevice = device.real;
  const PreviewSettings& seen = device.seen;
  EXPECT_GT(seen.draws, 0);
  EXPECT_FALSE(seen.clouds);
  EXPECT_FALSE(seen.motion);
  EXPECT_FALSE(seen.ambient);
  EXPECT_FALSE(seen.dof);
  EXPECT_FALSE(seen.hdr);
  EXPECT_FALSE(seen.glow);
  EXPECT_FALSE(seen.notForward);
  const Pixels square = ToPixels(busy, OnScreen(ObjProps.preview));
  int differing = 0;
  for (int y = square.y0; y < square.y1; y++)
    for (int x = square.x0; x < square.x1; x++) differing += Differs(busy.at(x, y), plain.at(x, y));
  EXPECT_EQ(differing, 0) << "the preview looks the same";

  EXPECT_EQ(Clouds.count, clouds);
  EXPECT_EQ(D.motionMode(), motion);
  EXPECT_EQ(D.ambientMode(), ambient);
  EXPECT_EQ(D.dofMode(), dof);
  EXPECT_TRUE(TheRenderer.allowHdr);
  EXPECT_TRUE(TheRenderer.allowGlow);
  EXPECT_TRUE(TheRenderer.wireframe);
  EXPECT_EQ(TheRenderer.mainType, type);
  EXPECT_EQ(DrawMaterialOverride, nullptr);
  EXPECT_EQ(Dist(ActiveCamera.matrix.pos, scene.matrix.pos), 0) << "the scene's camera active again";
}
