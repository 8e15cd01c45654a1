// The model editor's tool windows: which mesh tool is active, toggling them, the transform
// panel's pivots, operations and mouse dragging, the LOD window's distance, the animation
// length, the destructible generator's material and the leaf attachment of a mesh part.

#include <cmath>
#include <string>
#include <vector>

#include "editor/assets/material_editor.h"
#include "editor/assets/mesh_simplify.h"
#include "editor/assets/model_snapshot.h"
#include "editor/assets/model_tools.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/number_text.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/view.h"
#include "platform/os/key_codes.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "tests/editor/suite/editor_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

bool Near(const Vec& a, const Vec& b, float eps = 1e-4f) {
  return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps && std::abs(a.z - b.z) < eps;
}
bool Near(const Matrix& a, const Matrix& b) {
  return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z) && Near(a.pos, b.pos);
}
std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

class ModelTools : public EditorTest {
 protected:
  void TearDown() override {
    ModelEditorClass& e = ModelEditor;
    e.transformKind = -1;
    e.views.active = 0;
    TheMouse.buttons[1] = 0;
    TheMouse.delta = Vec2(0, 0);
    TheMouse.freezeRequest = false;
    TheKeyboard.key = 0;
    TheKeyboard.ctrl = false;
    EditorMode = -1;
    EditorTest::TearDown();
  }
  // One update of the panel with the right button held and the mouse moved by d.
  void drag(const Vec2& d) {
    ModelEditor.views.active = 1;
    TheMouse.buttons[1] = KEY_ON;
    TheMouse.delta = d;
    TransPanel.update(GuiCtx());
    TheMouse.buttons[1] = 0;
  }
};

}  // namespace

TEST_F(ModelTools, ToggleToolAndWhichToolIsActive) {
  ModelEditorClass& e = ModelEditor;
  EXPECT_EQ(e.meshTool(), 0);
  e.toggleTool(1);
  EXPECT_FALSE(TransPanel.hidden);
  EXPECT_EQ(e.meshTool(), 1);
  e.toggleTool(1);
  EXPECT_TRUE(TransPanel.hidden);
  EXPECT_EQ(e.meshTool(), 0);
  // Another tool hides the panel.
  e.toggleTool(1);
  e.toggleTool(8);
  EXPECT_TRUE(TransPanel.hidden);
  EXPECT_EQ(e.meshTool(), 8);
  // Both shown: the transform panel wins.
  TransPanel.activate();
  EXPECT_EQ(e.meshTool(), 1);
  // The menu checks: toggled for their tool, off for any other.
  e.toggleTool(3);
  EXPECT_TRUE(TransPanel.hidden && MeshEditLod.hidden);
  EXPECT_TRUE(MainMenu.get(u"Mesh/Cloth/Edit"));
  EXPECT_EQ(e.meshTool(), 3);
  e.toggleTool(6);
  EXPECT_FALSE(MainMenu.get(u"Mesh/Cloth/Edit"));
  EXPECT_EQ(e.meshTool(), 6);
  e.toggleTool(6);
  EXPECT_EQ(e.meshTool(), 0);
  e.toggleTool(5);
  EXPECT_EQ(e.meshTool(), 5);
  e.toggleTool(2);
  EXPECT_EQ(e.meshTool(), 2);
  e.toggleTool(7);
  EXPECT_EQ(e.meshTool(), 7);
  e.toggleTool(4);
  EXPECT_EQ(e.meshTool(), 4);
  e.toggleTool(0);
  MaterialEditor.activate();
  EXPECT_EQ(e.meshTool(), 9);
  MaterialEditor.hide();
  EXPECT_EQ(e.meshTool(), 0);
}

TEST_F(ModelTools, PivotsOnABoxTransformedByTheBase) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(2);
  e.mesh.parts[0].base.createBox(OE::Box(Vec(0, 0, 0), Vec(2, 4, 6)));
  e.mesh.parts[1].base.createBox(OE::Box(Vec(10, 10, 10), Vec(12, 12, 12)));
  e.mesh.setBox();
  e.part = 0;
  ActiveCamera.at = Vec(7, 8, 9);
  TransPanel.base.setPos(Vec(100, 0, 0));
  const struct {
    Int index;
    Vec point;
  } rows[] = {{0, Vec(101, 2, 3)}, {1, Vec(100, 2, 3)}, {2, Vec(102, 2, 3)}, {3, Vec(101, 0, 3)}, {4, Vec(101, 4, 3)},
              {5, Vec(101, 2, 0)}, {6, Vec(101, 2, 6)}, {7, Vec(0, 0, 0)},   {8, Vec(7, 8, 9)}};
  for (const auto& r : rows) {
    TransPanel.pivot.set(r.index, true);
    EXPECT_TRUE(Near(TransPanel.pivotPoint(), r.point)) << r.index;
  }
  // No valid part: the mesh's box.
  e.part = -1;
  TransPanel.pivot.set(0, true);
  EXPECT_TRUE(Near(TransPanel.pivotPoint(), Vec(106, 6, 6)));
}

TEST_F(ModelTools, TransformPanelOperations) {
  ModelEditorClass& e = ModelEditor;
  TransPanelClass& t = TransPanel;
  Matrix identity;
  identity.identity();
  // show resets (scale starts at one), hide clears the preview.
  e.transformKind = 1;
  t.buttons[0].set(true, true);
  t.angle = 5;
  t.show();
  EXPECT_FALSE(t.buttons[0].on);
  EXPECT_TRUE(Near(t.vec, Vec(1, 1, 1)));
  EXPECT_EQ(t.angle, 0);
  EXPECT_EQ(U(t.lines[3].text), U(FormatReal(1.0, 3, 0)));
  t.pivot.set(7, true);
  t.vec = Vec(2, 3, 4);
  t.apply();
  EXPECT_TRUE(Near(t.preview.x, Vec(2, 0, 0)) && Near(t.preview.z, Vec(0, 0, 4)));
  t.hide();
  EXPECT_TRUE(Near(t.preview, identity));

  // Move.
  e.transformKind = 0;
  t.show();
  EXPECT_TRUE(Near(t.vec, Vec(0, 0, 0)));
  t.vec = Vec(1, 2, 3);
  t.apply();
  t.showValues();
  EXPECT_TRUE(Near(t.preview.pos, Vec(1, 2, 3)));
  EXPECT_EQ(U(t.lines[1].text), U(FormatReal(2.0, 3, 0)));
  t.hide();

  // Rotation: one toggle turns about its axis; X and Y toggled turn about vec by -angle.
  e.transformKind = 2;
  t.show();
  t.pivot.set(7, true);
  t.angle = 90;
  t.buttons[0].set(true, true);
  t.apply();
  Matrix expected = identity;
  expected.rotateX(float(90 * 0.017453292519943295));
  EXPECT_TRUE(Near(t.preview, expected));
  t.buttons[1].set(true, true);
  t.vec = Vec(0, 0, 1);
  t.apply();
  expected = identity;
  expected.rotateZ(-float(90 * 0.017453292519943295));
  EXPECT_TRUE(Near(t.preview, expected)) << "about vec, not about X or Y";
  t.vec = Vec(0, 0, 0);
  t.apply();
  EXPECT_TRUE(Near(t.preview, identity)) << "a zero vector applies nothing";
  t.hide();
}

TEST_F(ModelTools, DraggingWithTheRightButton) {
  ModelEditorClass& e = ModelEditor;
  TransPanelClass& t = TransPanel;
  // Hidden: a drag in the mesh mode with nothing selected opens the panel.
  EditorMode = 1;
  e.mode = 0;
  drag(Vec2(0.1f, 0));
  EXPECT_FALSE(t.hidden);
  t.hide();
  e.selVtxs.add(1);
  drag(Vec2(0.1f, 0));
  EXPECT_TRUE(t.hidden) << "a vertex selected";
  e.selVtxs.clear();

  // Scale without toggles: all three by one factor; with Y toggled only y.
  e.transformKind = 1;
  t.show();
  drag(Vec2(0.1f, 0.05f));
  const float f = ScaleFactor(0.15f);
  EXPECT_TRUE(Near(t.vec, Vec(f, f, f)));
  EXPECT_TRUE(TheMouse.freezeRequest);
  EXPECT_TRUE(Near(t.preview.x, Vec(f, 0, 0)));
  t.buttons[1].set(true, true);
  drag(Vec2(0.1f, 0.05f));
  EXPECT_TRUE(Near(t.vec, Vec(f, f * f, f)));
  t.hide();

  // Rotate: the vector becomes the camera's forward direction, the angle follows the mouse.
  e.transformKind = 2;
  t.show();
  Camera cam;
  cam.setSpherical(Vec(0, 0, 0), 0.3f, -0.2f, 0, 3);
  cam.set();
  drag(Vec2(0.02f, 0.01f));
  EXPECT_TRUE(Near(t.vec, ActiveCamera.matrix.z));
  EXPECT_NEAR(t.angle, 0.9f, 1e-4f);
  drag(Vec2(0.01f, 0));
  EXPECT_NEAR(t.angle, 1.2f, 1e-4f) << "the same direction keeps the angle";
  t.hide();

  // Move: the mouse movement in the view plane, only the toggled components.
  const Vec2 scale = DisplayView.screenScale;
  DisplayView.screenScale = Vec2(1, 1);
  e.transformKind = 0;
  t.show();
  t.buttons[2].set(true, true);
  const Vec d = ScreenToDir(Vec2(0.2f, 0.1f), ActiveCamera.dist);
  drag(Vec2(0.2f, 0.1f));
  EXPECT_TRUE(Near(t.vec, Vec(0, 0, d.z)));
  EXPECT_TRUE(Near(t.preview.pos, Vec(0, 0, d.z)));
  EXPECT_NE(d.z, 0);
  DisplayView.screenScale = scale;
  t.hide();
}

TEST_F(ModelTools, EnterPushesApplyWhileNoWindowOrThePanelIsActive) {
  TransPanelClass& t = TransPanel;
  ModelEditor.transformKind = 0;
  t.show();
  TheGui.activeWindow = nullptr;
  TheKeyboard.key = OS::VK_RETURN;
  t.update(GuiCtx());
  EXPECT_TRUE(t.buttons[3].pushRequest);
  t.buttons[3].pushRequest = 0;
  TheKeyboard.ctrl = true;
  t.update(GuiCtx());
  EXPECT_FALSE(t.buttons[3].pushRequest) << "a modifier held";
  t.hide();
}

TEST_F(ModelTools, LodDistanceStoredSquaredAndTheMultipliers) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(1);
  e.mesh.addLod().create(1);
  e.lod = 1;
  MeshEditLod.activate();
  MeshEditLod.distance.set(u"10", true);
  MeshEditLod.update(GuiCtx());
  EXPECT_EQ(e.mesh.lods[0].dist, 100);
  EXPECT_EQ(MeshEditLod.distanceScale(), 1);
  MeshEditLod.multipliers[0].set(2, true);
  MeshEditLod.multipliers[1].set(3, true);
  EXPECT_EQ(MeshEditLod.distanceScale(), 100);
  EXPECT_EQ(MeshEditLod.distanceScale2(), 1000);
  MeshEditLod.billboard.activate();
  MeshEditLod.hide();
  EXPECT_TRUE(MeshEditLod.billboard.hidden);
}

TEST_F(ModelTools, AnimationLengthAndTheGeneratorsMaterial) {
  ModelEditor.animation.length = 2.5f;
  AnimationLength.show();
  EXPECT_EQ(U(AnimationLength.text.text), U(FormatReal(2.5, 3, 0)));
  ModelEditor.animation.length = 4;
  AnimationLength.show();
  EXPECT_EQ(U(AnimationLength.text.text), U(FormatReal(2.5, 3, 0))) << "only when it was hidden";
  AnimationLength.hide();

  // The settings start on, 5, 8, 1.0 and no material; rows typed in are kept.
  DestructSettings fresh;
  EXPECT_TRUE(fresh.flag0 && fresh.flag1);
  EXPECT_EQ(fresh.value0, 5);
  EXPECT_EQ(fresh.value1, 8);
  EXPECT_EQ(fresh.scale, 1.0f);
  EXPECT_EQ(fresh.material.material, nullptr);
  Material m;
  MaterialPtr p(&m);
  DestructGenerate.props[2].textLine.set(u"7", true);
  DestructGenerate.setMaterial(p);
  EXPECT_EQ(DestructSetts.value0, 7);
  EXPECT_EQ(DestructSetts.material.material, &m);
  EXPECT_EQ(U(DestructGenerate.props[2].textLine.text), u"7");
  DestructSetts.material.clear();
}

// Two leaves in one part: leaf A two triangles over duplicated corners (folded along their
// diagonal), leaf B one quad; each textured over (0, 0)-(1, 1) with (0, 0) at its first corner.
TEST(LeafAttachment, EveryLeafGetsItsPointOfTheTextureCoordinate) {
  MeshPart part;
  MeshBase& b = part.base;
  b.create(10, 0, 2, 1, MESH_BASIC | MESH_VTX_UV0);
  const Vec a[4] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 1)};  // leaf A folded
  const Vec2 t[4] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
  const Int corners[6] = {0, 2, 1, 0, 3, 2};  // leaf A: each triangle its own three vertices, clockwise
  for (Int i = 0; i < 6; i++) {
    b.vtxPos[i] = a[corners[i]];
    b.vtxTex0[i] = t[corners[i]];
  }
  b.triInd[0] = VecI(0, 1, 2);
  b.triInd[1] = VecI(3, 4, 5);
  const Int quad[4] = {0, 3, 2, 1};  // clockwise
  for (Int i = 0; i < 4; i++) {
    b.vtxPos[6 + i] = Vec(t[quad[i]].x + 5, t[quad[i]].y, 2);
    b.vtxTex0[6 + i] = t[quad[i]];
  }
  b.quadInd[0] = VecI4(6, 7, 8, 9);

  const struct {
    Vec2 uv;
    Vec leafA, leafB;
  } rows[] = {{Vec2(0, 0), Vec(0, 0, 0), Vec(5, 0, 2)},
              {Vec2(1, 1), Vec(1, 1, 0), Vec(6, 1, 2)},
              // Inside the second triangle: its point for the whole leaf, the first's included.
              {Vec2(0.25f, 0.5f), Vec(0.25f, 0.5f, 0.25f), Vec(5.25f, 0.5f, 2)},
              // Outside: the nearest face's triangle carried on.
              {Vec2(2, 0.5f), Vec(2, 0.5f, 0), Vec(7, 0.5f, 2)}};
  for (const auto& r : rows) {
    setLeafAttachment(part, r.uv);
    ASSERT_NE(b.vtxPos2, nullptr);
    for (Int i = 0; i < 10; i++)
      EXPECT_TRUE(Near(b.vtxPos2[i], i < 6 ? r.leafA : r.leafB)) << r.uv.x << "," << r.uv.y << " vertex " << i << ": " << b.vtxPos2[i].x << " " << b.vtxPos2[i].y << " " << b.vtxPos2[i].z;
  }
  // A degenerate texture triangle: the centroid of its corners.
  for (Int i = 6; i < 10; i++) b.vtxTex0[i] = Vec2(0.5f, 0.5f);
  setLeafAttachment(part, Vec2(0, 0));
  EXPECT_TRUE(Near(b.vtxPos2[8], (b.vtxPos[6] + b.vtxPos[7] + b.vtxPos[9]) / 3.0f));
  // No vertices: nothing.
  MeshPart empty;
  setLeafAttachment(empty, Vec2(0, 0));
  EXPECT_EQ(empty.base.vtxPos2, nullptr);
}

// The leaf-material window on the display: the base texture of the part's material shown, and
// a push at the image's top-left corner giving every leaf its (0, 0) point.
class LeafWindow : public EditorDisplayTest {};

TEST_F(LeafWindow, PushAtTheImagesTopLeftAttachesEveryLeafAtItsOrigin) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(1);
  MeshBase& b = e.mesh.parts[0].base;
  b.create(6, 0, 2, 0, MESH_BASIC | MESH_VTX_UV0);
  const Vec2 t[3] = {Vec2(0, 0), Vec2(0, 1), Vec2(1, 0)};  // clockwise
  for (Int leaf = 0; leaf < 2; leaf++) {
    for (Int k = 0; k < 3; k++) {
      b.vtxPos[leaf * 3 + k] = Vec(t[k].x + 4 * leaf, t[k].y + 1, 0);
      b.vtxTex0[leaf * 3 + k] = t[k];
    }
    b.triInd[leaf] = VecI(leaf * 3, leaf * 3 + 1, leaf * 3 + 2);
  }
  Material m;
  m.reset();
  m.base0 = ImagePtr(u"Gui/win_bar.gfx");
  e.mesh.parts[0].materials[0] = &m;
  MaterialLeaf.activate();
  MaterialLeaf.update(GuiCtx());
  EXPECT_EQ(MaterialLeaf.image.image, m.base0);

  TheGui.mouseFocus = &MaterialLeaf.image;
  TheMouse.pos = MaterialLeaf.image.absPos();
  TheMouse.buttons[0] = KEY_ON | KEY_PUSHED;
  ModelSnapshot.taken = 0;
  MaterialLeaf.update(GuiCtx());
  TheMouse.buttons[0] = 0;
  TheGui.mouseFocus = nullptr;
  EXPECT_EQ(ModelSnapshot.taken, 1) << "the snapshot is taken in the frame of the push";
  ModelSnapshot.mesh.del();  // it refers to the local material
  ASSERT_NE(b.vtxPos2, nullptr);
  for (Int i = 0; i < 6; i++) EXPECT_TRUE(Near(b.vtxPos2[i], Vec(i < 3 ? 0 : 4, 1, 0))) << i;
  EXPECT_GT(e.mesh.parts[0].render.vtxs(), 0) << "render data rebuilt";
  e.mesh.parts[0].materials[0].clear();
  MaterialLeaf.hide();
}
