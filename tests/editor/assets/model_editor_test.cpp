// The four views and the model editor's operations on the real GUI objects and model.

#include <string>
#include <vector>

#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/assets/model_tools.h"
#include "editor/assets/particle_editor.h"
#include "editor/assets/model_snapshot.h"
#include "editor/frame/viewport4.h"
#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "platform/os/key_codes.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

namespace {

bool Same(const Rect& a, const Rect& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

bool Near(const Vec& a, const Vec& b) {
  return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
}

// Two bones along y, "Root" and "Tip", a slot on the tip, a mesh of three parts whose bone map
// names both bones, and an animation of two seconds whose bones differ in letter case.
void TwoBoneModel(ModelEditorClass& e) {
  e.skeleton.setBones(2);
  const char* names[2] = {"Root", "Tip"};
  for (Int i = 0; i < 2; i++) {
    SkelBone& b = e.skeleton.bones[i];
    Set(b.name, names[i], 32);
    b.dir = Vec(0, 1, 0);
    b.perp = Vec(0, 0, 1);
    b.pos = Vec(0, float(i), 0);
    b.parent = i ? 0 : BONE_NONE;
  }
  e.skeleton.setBoneLengths();
  e.skeleton.setSlots(1);
  Set(e.skeleton.slots[0].name, "Hand", 32);
  e.skeleton.slots[0].dir = Vec(1, 0, 0);
  e.skeleton.slots[0].bone = 1;
  e.mesh.create(3);
  const Byte parents[2] = {BONE_NONE, 0};
  e.mesh.setBoneMap(names, parents, 2);
  e.animation.length = 2;
  e.animation.setBones(2);
  e.animation.bones[0].setName("ROOT");
  e.animation.bones[1].setName("tip");
  e.animation.bones[1].keys.poss.setCount(1);
  e.animation.bones[1].keys.poss[0].time = 0;
  e.animation.bones[1].keys.poss[0].pos = Vec(0.5f, 0, 0);
  e.animation.bones[1].keys.poss[0].tan = Vec(0, 0, 0);
  e.animation.setEvents(1);
  e.skelAnim.create(e.skeleton, &e.animation);
  Matrix identity;
  identity.identity();
  e.animSkel.create(&e.skeleton, 1, identity);
}

}  // namespace

TEST(Viewport4, QuartersSelectedViewAndMovingTheCameras) {
  Viewport4 v;
  for (auto& view : v.views) view.viewport.create(nullptr);
  // One selected view: shown alone and given the whole rectangle.
  v.selected = 2;
  v.visible(true);
  for (Int i = 0; i < 4; i++) EXPECT_EQ(Bool(v.views[i].viewport.hidden), i != 2) << i;
  const Rect before = v.views[1].viewport.rect;
  v.setRect(Rect(-1, -1, 1, 0.5f));
  EXPECT_TRUE(Same(v.views[2].viewport.rect, Rect(-1, -1, 1, 0.5f)));
  EXPECT_TRUE(Same(v.views[1].viewport.rect, before)) << "the others left as they are";
  // All four: the quarters, y up.
  v.selected = -1;
  v.visible(true);
  for (Int i = 0; i < 4; i++) EXPECT_FALSE(v.views[i].viewport.hidden);
  v.setRect(Rect(-1, -1, 1, 1));
  EXPECT_TRUE(Same(v.views[0].viewport.rect, Rect(-1, 0, 0, 1)));
  EXPECT_TRUE(Same(v.views[1].viewport.rect, Rect(0, 0, 1, 1)));
  EXPECT_TRUE(Same(v.views[2].viewport.rect, Rect(-1, -1, 0, 0)));
  EXPECT_TRUE(Same(v.views[3].viewport.rect, Rect(0, -1, 1, 0)));
  EXPECT_TRUE(Same(v.rect, Rect(-1, -1, 1, 1)));
  v.visible(false);
  for (Int i = 0; i < 4; i++) EXPECT_TRUE(v.views[i].viewport.hidden);

  // Locked: every camera moves by the offset that takes view 2's target to the point.
  for (Int i = 0; i < 4; i++) v.views[i].camera.setSpherical(Vec(float(i), 0, 0), 0.3f * float(i), -0.2f, 0, 2);
  v.locked = 1;
  v.moveTo(Vec(2, 0, 0));
  for (Int i = 0; i < 4; i++) EXPECT_TRUE(Near(v.views[i].camera.at, Vec(float(i), 0, 0))) << "view 2's own target";
  const Vec pos1 = v.views[1].camera.matrix.pos;
  v.moveTo(Vec(3, 1, -2));
  for (Int i = 0; i < 4; i++) EXPECT_TRUE(Near(v.views[i].camera.at, Vec(float(i) + 1, 1, -2))) << i;
  EXPECT_TRUE(Near(v.views[1].camera.matrix.pos, pos1 + Vec(1, 1, -2)));
  // Unlocked: only the current view's target, its matrix rebuilt; without one nothing.
  v.locked = 0;
  v.moveTo(Vec(9, 9, 9));
  EXPECT_TRUE(Near(v.views[0].camera.at, Vec(1, 1, -2)));
  v.current = &v.views[3];
  v.moveTo(Vec(5, 0, 0));
  EXPECT_TRUE(Near(v.views[3].camera.at, Vec(5, 0, 0)));
  Camera expected;
  expected.setSpherical(Vec(5, 0, 0), 0.9f, -0.2f, 0, 2);
  EXPECT_TRUE(Near(v.views[3].camera.matrix.pos, expected.matrix.pos));
  EXPECT_TRUE(Near(v.views[2].camera.at, Vec(3, 1, -2)));
}

TEST_F(EditorTest, ModelEditorModeSwapsEntriesToolsAndLayout) {
  ModelEditorClass& e = ModelEditor;
  SetMode(1);
  struct Row {
    Int mode;
    bool tools, anim, bar, particles, destruct;
  } rows[] = {{0, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}, {2, 0, 1, 1, 0, 0},
              {3, 1, 0, 1, 0, 0}, {4, 1, 0, 0, 1, 0}, {5, 0, 0, 0, 0, 1}};
  const Char* checks[6] = {u"ME File/Mesh",    u"ME File/Skeleton", u"ME File/Animation",
                           u"ME File/Physics", u"ME File/Particle", u"ME File/Destructible"};
  const Char* entries[6] = {u"Mesh", u"Skeleton", u"Animation", u"Physics", u"Particle", u"Destructible"};
  for (const Row& r : rows) {
    TransPanel.activate();
    AnimationLength.activate();
    e.setMode(r.mode);
    SCOPED_TRACE(r.mode);
    EXPECT_EQ(e.modeTabs.selected, r.mode);
    for (Int i = 0; i < 6; i++) {
      EXPECT_EQ(MainMenu.get(checks[i]), i == r.mode);
      EXPECT_EQ(Bool(MainMenu.elms[MainMenu.element(entries[i])].hidden), i != r.mode);
    }
    EXPECT_EQ(!e.toolTabs.hidden, r.tools);
    EXPECT_EQ(!e.animTabs.hidden, r.anim);
    EXPECT_EQ(!e.partCheck.hidden && !e.partText.hidden && !e.partButtons[1].hidden, r.bar);
    for (const Window& w : ParticleEditor.windows) EXPECT_EQ(!w.hidden, r.particles);
    EXPECT_EQ(!DestructGenerate.hidden, r.destruct);
    EXPECT_EQ(!TransPanel.hidden, r.mode == 0) << "left as it was in the mesh mode";
    EXPECT_EQ(!AnimationLength.hidden, r.mode == 2);
    // The views above the timeline in the animation mode.
    EXPECT_FLOAT_EQ(e.views.rect.min.y, r.mode == 2 ? -D.h + 0.1f : -D.h);
    EXPECT_FLOAT_EQ(e.views.rect.max.y, MainMenu.rect.min.y);
  }
  // The current mode again: not even a layout.
  e.timeline = Rect(0, 0, 0, 0);
  e.setMode(5);
  EXPECT_EQ(e.timeline.max.x, 0);
  // Layout of the tab bars and the part bar.
  e.layout();
  EXPECT_TRUE(Same(e.timeline, Rect(-D.w, -D.h, D.w, -D.h + 0.1f)));
  EXPECT_FLOAT_EQ(e.modeTabs.rect.min.x, ModeTabs.rect.max.x + 0.06f);
  EXPECT_FLOAT_EQ(e.modeTabs.rect.max.y, ModeTabs.rect.max.y);
  EXPECT_FLOAT_EQ(e.topTabs.rect.min.x, MainMenu.rect.min.x);
  EXPECT_FLOAT_EQ(e.topTabs.rect.max.y, MainMenu.rect.min.y);
  EXPECT_FLOAT_EQ(e.toolTabs.rect.min.x, e.modeTabs.rect.max.x + 0.06f);
  EXPECT_FLOAT_EQ(e.animTabs.rect.max.y, e.modeTabs.rect.max.y);
  const float h = MainMenu.rect.max.y - MainMenu.rect.min.y, c = (MainMenu.rect.min.y + MainMenu.rect.max.y) / 2;
  EXPECT_TRUE(Same(e.partCheck.rect, Rect(-0.1f, c - 0.4f * h, -0.1f + 0.8f * h, c + 0.4f * h)));
  EXPECT_FLOAT_EQ(e.partButtons[1].rect.max.x, -0.1f + 2.4f * h);
  EXPECT_FLOAT_EQ(e.partButtons[1].rect.max.y, c + 0.45f * h);
  EXPECT_FLOAT_EQ(e.partText.rect.max.x, -0.1f + 2.4f * h + 0.08f);
  EXPECT_TRUE(Same(e.partLabel.rect, Rect(e.partText.rect.max.x, c, e.partText.rect.max.x, c)));
}

// Entered without a mode (from another editor), the editor is laid out as after a mode is
// picked: its tabs beside the suite's and the views filling the screen under the menu bar.
TEST_F(EditorTest, ModelEditorFirstEntryIsLaidOutAsWithAMode) {
  ModelEditorClass& e = ModelEditor;
  SetMode(2);
  SetMode(1);
  ASSERT_EQ(e.mode, -1);
  const Rect views = e.views.rect, tabs = e.modeTabs.rect, top = e.topTabs.rect;
  EXPECT_TRUE(Same(views, Rect(-D.w, -D.h, D.w, MainMenu.rect.min.y)));
  EXPECT_FLOAT_EQ(tabs.min.x, ModeTabs.rect.max.x + 0.06f);
  EXPECT_FLOAT_EQ(tabs.max.y, ModeTabs.rect.max.y);
  e.setMode(0);
  EXPECT_TRUE(Same(e.views.rect, views));
  EXPECT_TRUE(Same(e.modeTabs.rect, tabs));
  EXPECT_TRUE(Same(e.topTabs.rect, top));
}

// The full-screen drawing object lets the mouse through in every mode: a click on the menu
// bar opens the menu, and the views are found under the mouse.
TEST_F(EditorTest, TheMouseReachesTheMenuAndTheViewsInEveryMode) {
  ModelEditorClass& e = ModelEditor;
  SetMode(1);
  for (Int mode : {1, 0, 2}) {
    SCOPED_TRACE(mode);
    e.setMode(mode);
    const Menu::Elm& file = MainMenu.elms[MainMenu.element(u"ME File")];
    const Rect& bar = MainMenu.rect;
    Click(Vec2(bar.min.x + file.x + file.width / 2, (bar.min.y + bar.max.y) / 2));
    EXPECT_FALSE(file.menu.hidden) << "the menu opened";
    Tap(OS::DIK_ESCAPE);
    const Viewport& v = e.views.views[0].viewport;
    ASSERT_FALSE(v.hidden);
    MoveTo((v.rect.min + v.rect.max) / 2);
    GuiFrame();
    EXPECT_EQ(TheGui.underMouse, &v);
  }
}

TEST_F(EditorTest, AmbientCyclesBothWays) {
  const struct {
    Int index, chosen;
  } cases[] = {{-1, 3}, {5, 1}, {2, 2}, {-4, 0}, {4, 0}, {-6, 2}};
  const float powers[4] = {0, 0.3f, 0.5f, 1};
  const Char* checks[4] = {u"ME View/Ambient Light/0.0", u"ME View/Ambient Light/0.3", u"ME View/Ambient Light/0.5",
                           u"ME View/Ambient Light/1.0"};
  for (const auto& c : cases) {
    ModelEditor.setAmbient(c.index);
    EXPECT_EQ(ModelEditor.ambient, c.chosen) << c.index;
    for (Int k = 0; k < 4; k++) EXPECT_EQ(MainMenu.get(checks[k]), k == c.chosen) << c.index;
    EXPECT_FLOAT_EQ(D.ambientColor().x, powers[c.chosen]);
  }
}

TEST_F(EditorTest, PartAndLodSelectionClampAndKeepSelections) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(3);
  MeshLod& extra = e.mesh.addLod();
  extra.create(5);
  extra.dist = 400;
  auto text = [&] { return std::u16string(e.partText.text.data ? e.partText.text.data : u""); };
  e.selectPart(7, false);
  EXPECT_EQ(e.part, 2);
  EXPECT_EQ(text(), u"3");
  EXPECT_TRUE(e.partCheck.on);
  e.selectPart(-5, false);
  EXPECT_EQ(e.part, -1);
  EXPECT_EQ(text(), u"");
  EXPECT_FALSE(e.partCheck.on);
  // Re-selecting keeps the selections, a change empties them; quiet leaves the text.
  e.selectPart(1, false);
  e.selVtxs.add(4);
  e.selFaces.add(2);
  e.selectPart(1, true);
  EXPECT_EQ(e.selVtxs.count, 1);
  EXPECT_EQ(e.selFaces.count, 1);
  e.selectPart(0, true);
  EXPECT_EQ(e.selVtxs.count, 0);
  EXPECT_EQ(e.selFaces.count, 0);
  EXPECT_EQ(text(), u"2");
  // The LOD tool clamps against the selected LOD's parts.
  e.selectLod(7);
  EXPECT_EQ(e.lod, 1);
  EXPECT_EQ(std::u16string(MeshEditLod.distance.text.data), std::u16string(FormatReal(20.0, 3, 0).data));
  MeshEditLod.activate();
  e.selectPart(9, false);
  EXPECT_EQ(e.part, 4);
  MeshEditLod.hide();
  e.selectPart(9, false);
  EXPECT_EQ(e.part, 2);
  e.selectLod(-3);
  EXPECT_EQ(e.lod, 0);
}

TEST_F(EditorTest, RenameInEachMode) {
  ModelEditorClass& e = ModelEditor;
  TwoBoneModel(e);
  e.mode = 3;
  const struct {
    const char16_t* text;
    float density;
  } numbers[] = {{u"2.5", 2.5f}, {u"-3", 0}, {u"lion", 0}};
  for (const auto& n : numbers) {
    e.phys.density = 1;
    e.rename(n.text);
    EXPECT_FLOAT_EQ(e.phys.density, n.density) << std::string(n.text, n.text + 1);
  }
  e.mode = 2;
  e.event = 0;
  e.rename(u"Step");
  EXPECT_STREQ(e.animation.events[0].name, "Step");
  e.mode = 0;
  e.part = 1;
  e.rename(u"A name that is longer than thirty-one characters");
  EXPECT_STREQ(e.mesh.parts[1].name, "A name that is longer than thir");
  // Skeleton mode: the slot first, else the bone with the mesh's and the animation's bones.
  e.mode = 1;
  e.slot = 0;
  e.bone = 1;
  e.rename(u"Grip");
  EXPECT_STREQ(e.skeleton.slots[0].name, "Grip");
  EXPECT_STREQ(e.skeleton.bones[1].name, "Tip");
  e.slot = -1;
  e.rename(u"Hand");
  EXPECT_STREQ(e.skeleton.bones[1].name, "Hand");
  EXPECT_STREQ(e.mesh.boneName(1), "Hand");
  EXPECT_STREQ(e.animation.bones[1].name, "Hand") << "matched without letter case";
  EXPECT_STREQ(e.animation.bones[0].name, "ROOT");
  EXPECT_EQ(e.skelAnim.animBone(1), 1) << "still bound under its new name";
  // Each rename took the snapshot first: it holds the model before the last one.
  EXPECT_EQ(ModelSnapshot.taken, 1);
  EXPECT_STREQ(ModelSnapshot.skeleton.bones[1].name, "Tip");
  EXPECT_STREQ(ModelSnapshot.mesh.parts[1].name, "A name that is longer than thir");
}

TEST_F(EditorTest, TimeWrapsAndTheBoneAxisFollowsThePose) {
  ModelEditorClass& e = ModelEditor;
  TwoBoneModel(e);
  e.mode = 2;
  const float wrap = 2 + EPS;
  const struct {
    float t, time;
  } cases[] = {{2, 2}, {2 * wrap, 0}, {-0.5f, 0}, {2.5f, 2.5f - wrap}, {1, 1}};
  for (const auto& c : cases) {
    e.setTime(c.t);
    EXPECT_NEAR(e.time, c.time, 1e-5f) << c.t;
  }
  // A zero-length animation keeps every time at the strip's left edge.
  e.timeline = Rect(-1, -1, 1, -0.9f);
  EXPECT_FLOAT_EQ(e.timeToX(2), 1);
  e.animation.length = 0;
  EXPECT_FLOAT_EQ(e.timeToX(2), -1);
  e.animation.length = 2;

  // The bone axis: a selected slot, no bone, a bone, and a bone's posed position.
  e.slot = 0;
  e.updateBoneAxis();
  EXPECT_TRUE(Near(e.boneAxis, Vec(0.15f, 0, 0)));
  e.slot = -1;
  e.bone = -1;
  e.keyKind = 0;
  e.updateBoneAxis();
  EXPECT_TRUE(Near(e.boneAxis, Vec(0, 0, 0.4f)));
  e.bone = 1;
  e.updateBoneAxis();
  EXPECT_TRUE(Near(e.boneAxis, Vec(0, 1, 0))) << "the bone's direction times its length, unposed";
  // Position keys: the posed position turned by the parent bone's orientation.
  e.keyKind = 2;
  e.setTime(0);
  EXPECT_TRUE(Near(e.boneAxis, Vec(-0.5f, 0, 0))) << e.boneAxis.x << " " << e.boneAxis.y << " " << e.boneAxis.z;
}

TEST_F(EditorTest, RenameWindowRenamesOnEnterWhileActive) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(2);
  e.mode = 0;
  e.part = 1;
  RenameWindow.text.set(u"Lion");
  // Not the active window: Enter does nothing.
  RenameWindow.show();
  TheGui.activeWindow = nullptr;
  Tap(OS::DIK_RETURN);
  EXPECT_STREQ(e.mesh.parts[1].name, "");
  RenameWindow.activate();
  ASSERT_EQ(TheGui.activeWindow, &RenameWindow);
  Tap(OS::DIK_RETURN);
  EXPECT_STREQ(e.mesh.parts[1].name, "Lion");
  EXPECT_TRUE(RenameWindow.hidden);
}

namespace {

// The model editor's mesh with render data, on a display.
class ModelOnDisplay : public DisplayTest {
 protected:
  TempFolder dir;

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // shaders are made on the real device
  }
  void TearDown() override {
    ModelEditor.mesh.del();
    ModelEditor.mode = -1;
    ModelEditor.part = -1;
    ClearMaterialCache();
    DisplayTest::TearDown();
  }
};

}  // namespace

TEST_F(ModelOnDisplay, AppliedMaterialReachesTheSelectedPartOrAll) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(3);
  for (Int i = 0; i < 3; i++) e.mesh.parts[i].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  e.mesh.setRender();
  Material red;
  red.color = Vec4(1, 0, 0, 1);
  ASSERT_TRUE(red.save(EngineName(dir / "red.mtrl")));
  MaterialPtr m;
  m.require(EngineName(dir / "red.mtrl"));
  auto materials = [&] {
    std::vector<bool> got;
    for (Int i = 0; i < 3; i++) got.push_back(e.mesh.parts[i].materials[0] == m);
    return got;
  };
  e.mode = 0;
  e.part = 1;
  EXPECT_FALSE(e.applyMaterial(m));
  EXPECT_EQ(materials(), (std::vector<bool>{false, true, false}));
  EXPECT_GT(e.mesh.parts[1].render.vtxs(), 0) << "render data rebuilt";
  e.part = -1;
  EXPECT_FALSE(e.applyMaterial(m));
  EXPECT_EQ(materials(), (std::vector<bool>{true, true, true}));
  // The destructible mode hands it to the generator and changes no part.
  for (Int i = 0; i < 3; i++) e.mesh.parts[i].setMaterial(MaterialPtr(), 0);
  e.mode = 5;
  EXPECT_TRUE(e.applyMaterial(m));
  EXPECT_EQ(materials(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(DestructSetts.material, m);
  DestructSetts.material.clear();
  // Only the caller's own reference is left once the mesh and the snapshot's copy of it are
  // gone.
  e.mesh.del();
  ModelSnapshot.mesh.del();
  EXPECT_EQ(MaterialCache.elm(0).refs, 1);
}
