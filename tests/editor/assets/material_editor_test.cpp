// The material editor: the slider table both ways, the slot texts, setting, cycling and
// opening materials, the right click on a slot; and its hooks in each editor mode, reaching
// the model editor, the world editor's material brush and its selected objects.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/assets/data_browser.h"
#include "editor/assets/model_snapshot.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "editor/world/object_properties.h"
#include "platform/os/key_codes.h"
#include "tests/editor/suite/editor_display_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// A Str with null data becomes an empty string here, because building a std::u16string from a null
// pointer is undefined.
std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }
std::u16string U(const Char* s) { return s ? std::u16string(s) : std::u16string(); }

// Drives the shared MaterialEditor by planting input state in TheGui and TheMouse and then calling
// its update directly. The editor, the brush and the mode variables are globals, so a test that
// changes them has to put them back before it ends.
class MaterialEditorTest : public EditorDisplayTest {
 protected:
  // One frame of the editor's own update with the mouse over obj and the right button pushed.
  void rightClick(GuiObj& obj) {
    // The editor reacts to the button only as the active window, so this has to be set before the
    // update.
    TheGui.activeWindow = &MaterialEditor;
    TheGui.mouseFocus = &obj;
    TheMouse.buttons[1] = KEY_ON | KEY_PUSHED;
    MaterialEditor.update(GuiCtx());
    // The push is cleared by hand, or a later update in the same test would see it as another
    // click.
    TheMouse.buttons[1] = 0;
    TheGui.mouseFocus = nullptr;
  }
};

}  // namespace

// Most sliders run backwards, value = 1 - p, so 0.25 gives 0.75. Slider 11 is scaled, 0.09 * (1 -
// p), so 0.5 gives 0.045. Slider 12 is squared, (1 + 6 * (1 - p))^2, giving 49 at 0, 16 at 0.5 and
// 1 at 1.
TEST(MaterialSliders, EverySliderBothWays) {
  // Up to slider 11 the value index equals the slider index. From 12 on it is one higher, because
  // value 12 has no slider.
  const struct {
    Int slider, value;  // the block value it edits
    float p, v;
  } rows[] = {{0, 0, 0.25f, 0.75f},  {3, 3, 1, 0},         {4, 4, 0.5f, 0.5f},      {6, 6, 0, 1},
              {7, 7, 0.2f, 0.8f},    {8, 8, 0.6f, 0.4f},   {9, 9, 0.9f, 0.1f},      {10, 10, 0.3f, 0.7f},
              {11, 11, 0, 0.09f},    {11, 11, 1, 0},       {11, 11, 0.5f, 0.045f},  {12, 13, 0, 49},
              {12, 13, 1, 1},        {12, 13, 0.5f, 16},   {13, 14, 0.4f, 0.6f},    {14, 15, 0.1f, 0.9f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.slider);
    EXPECT_EQ(SliderValueIndex(r.slider), r.value);
    EXPECT_NEAR(SliderToValue(r.slider, r.p), r.v, 1e-5f);
    EXPECT_NEAR(ValueToSlider(r.slider, r.v), r.p, 1e-5f);
  }
  // Runs over the whole slider range, so sliders without a row above are covered by this rule too.
  for (Int k = 0; k < MATERIAL_SLIDERS; k++) EXPECT_NE(SliderValueIndex(k), 12) << "float 12 is not edited";
}

TEST(MaterialSlots, DescriptionsNameTheTextureAndTheSlotsHelp) {
  EXPECT_EQ(U(SlotDescription(MSLOT_BASE0, u"Img/a.gfx")),
            u"Base0: \"Img/a.gfx\"\nPress RMB to remove\n\nBase0 contains data packed in following order:\nRGB, "
            u"Alpha/Bump");
  EXPECT_EQ(U(SlotDescription(MSLOT_BASE1, u"")),
            u"Base1: \"\"\nPress RMB to remove\n\nBase1 contains data packed in following order:\nSpecular, NormalY, "
            u"Alpha/Glow, NormalX");
  EXPECT_EQ(U(SlotDescription(MSLOT_DETAIL, u"d")),
            u"Detail: \"d\"\nPress RMB to remove\n\nThis slot accepts:\n-1 Channel Monochrome Color\n-Bump Map or "
            u"Normal Map");
  EXPECT_EQ(U(SlotDescription(MSLOT_MACRO, u"m")), u"Macro: \"m\"\nPress RMB to remove\n\nThis slot accepts:\n-3 Channel RGB Color");
  EXPECT_EQ(U(SlotDescription(MSLOT_LIGHTMAP, u"l")),
            u"LightMap: \"l\"\nPress RMB to remove\n\nThis slot accepts:\n-3 Channel RGB Color");
  // The reflection help is long, so its start, a middle passage and its end are checked
  // separately. rfind with position 0 can match only at the start, which makes it a prefix test.
  const std::u16string r = U(SlotDescription(MSLOT_REFLECTION, u"r"));
  EXPECT_EQ(r.rfind(u"Reflection: \"r\"\nPress RMB to remove\n\nThis slot accepts:\n-3 Channel RGB Color (Cube Format)", 0), 0u);
  EXPECT_NE(r.find(u"1 image wich has 6 images in 1 row in following order:\nLeft, Forward, Right, Back, Down, Up"),
            std::u16string::npos);
  // Six patterns of 5 characters and five separators of 2 make the 40 characters compared here.
  // Changing the expected text means changing this count as well.
  EXPECT_EQ(r.substr(r.size() - 40), u"*.l.*, *.f.*, *.r.*, *.b.*, *.d.*, *.u.*");
}

TEST_F(MaterialEditorTest, SetCycleAndTheTitle) {
  MaterialEditor2& m = MaterialEditor;
  // Two distinct cached materials, so that cycling can be told apart from setting the same one
  // again.
  MaterialPtr a = material("a.mtrl", Vec4(1, 0, 0, 1)), b = material("b.mtrl", Vec4(0, 1, 0, 1));
  m.set(a);
  EXPECT_EQ(m.edited, a);
  EXPECT_FALSE(m.hidden);
  EXPECT_EQ(U(m.title), u"Material - a.mtrl");
  // One reference each from a and b plus the editor's own makes 3. Summing both elements keeps the
  // check independent of the order in which the cache stores them.
  EXPECT_EQ(MaterialCache.elm(0).refs + MaterialCache.elm(1).refs, 3) << "the editor holds one reference";

  // Null: the own material, reset to the default.
  m.own.color = Vec4(0.1f, 0.2f, 0.3f, 0.4f);
  m.set(MaterialPtr());
  EXPECT_EQ(m.edited.material, &m.own);
  EXPECT_EQ(m.own.color.x, MaterialDefault.color.x);
  EXPECT_EQ(m.own.color.w, MaterialDefault.color.w);
  EXPECT_EQ(U(m.title), u"Material - ");
  // The title depends on the language and is rebuilt by toGui, so switching the language alone
  // would not show. The Polish title is expected with a leading space.
  TheApp.language = 21;
  m.toGui(true);
  EXPECT_EQ(U(m.title), u" Materia\u0142 - ");
  TheApp.language = 9;

  _Memc<MaterialPtr> two;
  two.add(a);
  two.add(b);
  // The editor still holds its own material at this point, which is not in the list, so cycling
  // starts at the first entry.
  m.cycle(two);
  EXPECT_EQ(m.edited, a) << "not in the list: the first";
  m.cycle(two);
  EXPECT_EQ(m.edited, b);
  m.cycle(two);
  EXPECT_EQ(m.edited, a) << "the last wraps to the first";
  _Memc<MaterialPtr> one;
  one.add(a);
  m.own.color.x = 0.5f;
  m.cycle(one);
  EXPECT_EQ(m.edited, a) << "one entry: the same material again";
  // An empty list has nothing to step to, and the editor falls back to its own material as it does
  // for a null set.
  m.cycle(_Memc<MaterialPtr>());
  EXPECT_EQ(m.edited.material, &m.own);
}

// Once shown it can be closed again: by its close button, Escape or the middle button while
// it is the active window.
TEST_F(MaterialEditorTest, TheWindowCloses) {
  MaterialEditor2& m = MaterialEditor;
  EXPECT_FALSE(m.Window::buttons[2].hidden) << "the close button";
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "middle button");
    // Setting a material shows the window again, which the second pass needs because the first one
    // closed it.
    m.set(material("a.mtrl", Vec4(1, 0, 0, 1)));
    ASSERT_FALSE(m.hidden);
    TheGui.activeWindow = &m;
    if (escape)
      TheKeyboard.key = OS::VK_ESCAPE;
    else
      TheMouse.buttons[2] = KEY_ON | KEY_PUSHED;
    m.update(GuiCtx());
    // Both inputs are cleared whichever was used, so the Escape of the first pass cannot close the
    // window in the second.
    TheKeyboard.key = 0;
    TheMouse.buttons[2] = 0;
    EXPECT_TRUE(m.hidden);
  }
}

TEST_F(MaterialEditorTest, OpenReloadsACachedMaterialInPlace) {
  MaterialEditor2& m = MaterialEditor;
  MaterialPtr red = material("red.mtrl", Vec4(1, 0, 0, 1));
  // Two independent users hold the material, an object and brush slot 5. Both must see the new
  // colour without being assigned again.
  Object user;
  user.setMaterial(true, red);
  MaterialBrush.setMaterial(5, red);
  // The file changes on disk; opening it reloads the cached material every user holds.
  Material blue;
  blue.reset();
  blue.color = Vec4(0, 0, 1, 1);
  // Saving a separate Material changes only the file. The cached one stays red until open reads it
  // again.
  ASSERT_TRUE(blue.save(EngineName(dir / "red.mtrl")));
  m.open(u"red.mtrl");
  // The pointer is still the old one, so the reload wrote into the existing cache element instead
  // of replacing it.
  EXPECT_EQ(m.edited, red);
  EXPECT_EQ(user.material->color.z, 1);
  EXPECT_EQ(user.material->color.x, 0);
  // The dialog's name field gets the file name without its extension.
  EXPECT_EQ(U(m.io.nameField.text), u"red");
  EXPECT_EQ(MaterialBrush.slotViews[5].color.b, 255) << "the changed hook refreshed the brush's slot picture";
  EXPECT_EQ(MaterialBrush.slotViews[5].color.r, 0);
  MaterialBrush.setMaterial(5, MaterialPtr());
  // Not cached: the cache loads it. Missing: the own material.
  Material green;
  green.reset();
  green.color = Vec4(0, 1, 0, 1);
  ASSERT_TRUE(green.save(EngineName(dir / "green.mtrl")));
  m.open(EngineName(dir / "green.mtrl"));
  ASSERT_NE(MaterialCache.find(EngineName(dir / "green.mtrl"), nullptr, false), nullptr);
  EXPECT_EQ(m.edited.material, MaterialCache.find(EngineName(dir / "green.mtrl"), nullptr, false));
  EXPECT_EQ(m.edited->color.y, 1);
  m.open(u"missing.mtrl");
  EXPECT_EQ(m.edited.material, &m.own);
}

TEST_F(MaterialEditorTest, SlidersWriteTheBlockThroughTheTable) {
  MaterialEditor2& m = MaterialEditor;
  m.set(MaterialPtr());
  Material& own = m.own;
  // A marker for the one value without a slider. 0.625 is exact in binary, so it can be compared
  // with EXPECT_EQ after the round trip.
  own.param2 = 0.625f;
  own.detScale = 9;
  own.bump = 0.045f;
  own.color = Vec4(0.25f, 0.5f, 0.75f, 1);
  m.toGui(true);
  // The slider works on the square root: detScale 9 gives 3, which lies (3 - 1) / 6 of the way
  // from 1 to 7, and the direction is reversed.
  EXPECT_NEAR(m.sliders[12].offsetNorm(), 1 - 2.0f / 6, 1e-5f);
  EXPECT_NEAR(m.sliders[11].offsetNorm(), 0.5f, 1e-5f);
  // Position 0 stands for (1 + 6)^2 = 49, and position 1 of slider 0 below for a red of 0.
  m.sliders[12].setOffsetNorm(0, true);
  m.sliders[0].setOffsetNorm(1, true);
  m.tech.set(MTECH_BLEND, true);
  // fromGui writes back the untouched sliders too, so colour y and bump make a full round trip and
  // may differ by float rounding. That is why they are compared with a tolerance.
  m.fromGui();
  EXPECT_NEAR(own.detScale, 49, 1e-4f);
  EXPECT_NEAR(own.color.x, 0, 1e-6f);
  EXPECT_NEAR(own.color.y, 0.5f, 1e-5f);
  EXPECT_NEAR(own.bump, 0.045f, 1e-5f);
  EXPECT_EQ(own.param2, 0.625f) << "float 12 untouched";
  EXPECT_EQ(own.technique, UInt(MTECH_BLEND));
}

TEST_F(MaterialEditorTest, RightClickOnASlotEmptiesItBetweenTheHooks) {
  MaterialEditor2& m = MaterialEditor;
  // Mode 1 is the model editor, where the hook before a change takes a model snapshot. The counter
  // shows whether it ran.
  EditorMode = 1;
  m.set(MaterialPtr());
  ModelSnapshot.taken = 0;
  MaterialBrush.slotViews[0].color = Color(1, 2, 3, 4);  // stale until the slots are refreshed
  rightClick(m.slots[MSLOT_DETAIL]);
  EXPECT_EQ(ModelSnapshot.taken, 1) << "an empty slot runs both hooks";
  EXPECT_EQ(MaterialBrush.slotViews[0].color.r, 255) << "the changed hook refreshed the brush's slots";
  // Over a slot image its description names the slot.
  TheGui.mouseFocus = &m.slots[MSLOT_MACRO];
  m.update(GuiCtx());
  EXPECT_EQ(U(m.slots[MSLOT_MACRO].desc), U(SlotDescription(MSLOT_MACRO, u"")));
  // Not the active window: nothing.
  TheGui.activeWindow = nullptr;
  // The same push over a slot as before, but with no active window, so the snapshot count has to
  // stay at 1.
  TheGui.mouseFocus = &m.slots[MSLOT_BASE0];
  TheMouse.buttons[1] = KEY_ON | KEY_PUSHED;
  m.update(GuiCtx());
  TheMouse.buttons[1] = 0;
  EXPECT_EQ(ModelSnapshot.taken, 1) << "no hook ran";
  EditorMode = -1;
}

// ---------------------------------------------------------------- hooks

TEST_F(MaterialEditorTest, ApplyInTheHeightmapModeAsksToSaveTheOwnMaterialFirst) {
  MaterialEditor2& m = MaterialEditor;
  EditorMode = 2;
  // World editor mode 2 with edit mode 0 is the heightmap, where apply targets the material brush
  // and not objects.
  WorldEdit.curEditMode = 0;
  MaterialBrush.selected = 3;
  // Title and text are translated separately: language 7 has a German text under the English
  // title.
  const struct {
    Int language;
    const Char* title;
    const Char* text;
  } rows[] = {
      {9, u"Message", u"Please save the material first"},
      {21, u"Informacja", u"Prosz\u0119 pierw zapisa\u0107 materia\u0142"},
      {7, u"Message", u"Bitte speichern Sie das Material zuerst"},
      {25, u"Сообщение", u"Пожалуйста, сохраните сперва материал"},
      {22, u"Mensagem", u"Por favor grave primeiro o material"},
  };
  // The editor's own material has no file, so the brush cannot take it and apply asks for a save
  // instead.
  m.set(MaterialPtr());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.language);
    TheApp.language = r.language;
    m.apply();
    ASSERT_EQ(TheGui.msgBoxes(), 1);
    EXPECT_EQ(U(TheGui.msgBoxAt(0)->title), U(r.title));
    EXPECT_EQ(U(TheGui.msgBoxAt(0)->message.text), U(r.text));
    // The box is removed before the next row, otherwise the count of 1 would fail from the second
    // language on.
    TheGui.removeMsgBox(TheGui.msgBoxAt(0));
    EXPECT_EQ(MaterialBrush.slots[3].material, nullptr) << "the brush is left alone";
  }
  TheApp.language = 9;
  // A material file goes into the brush's selected slot.
  MaterialPtr a = material("a.mtrl", Vec4(1, 1, 1, 1));
  m.set(a);
  m.apply();
  EXPECT_EQ(TheGui.msgBoxes(), 0);
  EXPECT_EQ(MaterialBrush.slots[3], a);
  // pickNext takes the brush's material, slot 0 when the selected one is empty.
  MaterialBrush.slots[3].clear();
  MaterialBrush.slots[0] = a;
  m.set(MaterialPtr());
  m.pickNext();
  EXPECT_EQ(m.edited, a);
  EditorMode = -1;
}

TEST_F(MaterialEditorTest, ApplyAndPickNextOnSelectedWorldObjects) {
  MaterialEditor2& m = MaterialEditor;
  EditorMode = 2;
  WorldEdit.curEditMode = 1;
  MaterialPtr a = material("a.mtrl", Vec4(1, 0, 0, 1)), b = material("b.mtrl", Vec4(0, 1, 0, 1));
  m.set(a);
  // Leaves one area copy in an open undo step, so that the first apply has something to end even
  // with no object selected.
  WorldEdit.areaGet(VecI2(0, 0))->saveUndo();
  ASSERT_EQ(WorldEdit.areaCopies.count, 1);
  // A stale title, so the refresh can be seen by its being replaced.
  ObjProps.setTitle(u"x");
  m.apply();
  EXPECT_EQ(U(ObjProps.title), u"Temp Object") << "nothing selected: still refreshed";
  EXPECT_EQ(WorldEdit.areaCopies.count, 0) << "the undo step ended";
  EXPECT_FALSE(WorldEdit.areaFind(VecI2(0, 0))->undoCopied);

  // Two selected objects in one area: one undo copy of it, the area changed.
  WorldObject* objects[2];
  for (WorldObject*& o : objects) {
    o = static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
    // One and a half area sizes along x falls in the middle of area (1, 0), away from the area (0,
    // 0) used for the undo copy above.
    o->matrix.pos = Vec(1.5f * WorldEdit.settings.areaSize, 0, 10);
    o->attach(false);
    WorldEdit.setSelected(o, true);
  }
  ASSERT_NE(objects[0]->areaCell, nullptr);
  Area& area = *static_cast<Area*>(objects[0]->areaCell->data);
  ASSERT_EQ(area.xy(), VecI2(1, 0));
  ASSERT_FALSE(area.modified);
  // The earlier undo step has ended, so the single copy counted below comes from this call. Both
  // objects share the area, and it is copied once, not once per object.
  m.apply();
  EXPECT_EQ(U(ObjProps.title), u"World Objects");
  EXPECT_EQ(U(ObjProps.fileFields[4].text), u"a.mtrl") << "the window shows the applied material";
  ASSERT_EQ(WorldEdit.areaCopies.count, 1);
  EXPECT_EQ(WorldEdit.areaCopies[0].xy, VecI2(1, 0));
  EXPECT_TRUE(area.modified);
  EXPECT_EQ(area.objects.count, 2);
  for (const WorldObject* p : objects) {
    const WorldObject& o = *p;
    EXPECT_EQ(o.material, a);
    // The override flag is what marks the material as the object's own. Once it is cleared further
    // down, pickNext looks at the mesh instead.
    EXPECT_TRUE(o.overrides & OBJ_OVR_MATERIAL);
  }
  // pickNext: the first selected object's overriding material...
  m.set(b);
  m.pickNext();
  EXPECT_EQ(m.edited, a);
  // ...else the first-slot materials of its mesh's parts, each once.
  Mesh* mesh = new Mesh;
  mesh->create(3);
  mesh->parts[0].materials[0] = a;
  mesh->parts[1].materials[0] = b;
  mesh->parts[2].materials[0] = a;
  Object& o = *objects[0];
  o.overrides = 0;
  o.material.clear();
  o.mesh.mesh = mesh;  // not a cache element
  m.pickNext();
  EXPECT_EQ(m.edited, b);
  m.pickNext();
  EXPECT_EQ(m.edited, a);
  // Detached before the delete, so the object is not left pointing at a freed mesh.
  o.mesh.mesh = nullptr;
  delete mesh;
  EditorMode = -1;
}

TEST_F(MaterialEditorTest, PickNextInTheModelEditorAndTheBrowser) {
  MaterialEditor2& m = MaterialEditor;
  ModelEditorClass& e = ModelEditor;
  MaterialPtr a = material("a.mtrl", Vec4(1, 0, 0, 1)), b = material("b.mtrl", Vec4(0, 1, 0, 1)),
              c = material("c.mtrl", Vec4(0, 0, 1, 1));
  e.mesh.create(3);
  e.mesh.parts[0].materials[0] = a;
  e.mesh.parts[1].materials[0] = b;
  e.mesh.parts[2].materials[0] = c;
  EditorMode = 1;
  // A selected part narrows the list to that part's material, while -1 offers those of the whole
  // mesh. From c, the last of three, the next step wraps to a and then goes on to b.
  e.part = 2;
  m.set(c);
  m.pickNext();
  EXPECT_EQ(m.edited, c) << "part 2 alone: the same material again";
  e.part = -1;
  m.pickNext();
  EXPECT_EQ(m.edited, a);
  m.pickNext();
  EXPECT_EQ(m.edited, b);
  // The data browser's previewed item: its object template's material.
  EditorMode = 0;
  DataBrowser.previewObject.material = a;
  m.pickNext();
  EXPECT_EQ(m.edited, a);
  DataBrowser.previewObject.material = nullptr;
  EditorMode = -1;
}

TEST_F(MaterialEditorTest, SavedReplacesOnlyTheOwnMaterialsSlots) {
  MaterialEditor2& m = MaterialEditor;
  ModelEditorClass& e = ModelEditor;
  MaterialPtr a = material("a.mtrl", Vec4(1, 0, 0, 1)), b = material("b.mtrl", Vec4(0, 1, 0, 1));
  e.mesh.create(2);
  MeshPart& p0 = e.mesh.parts[0];
  // Slots 0 and 2 use the editor's own material, slot 1 a file material, and slot 3 stays empty.
  // Only the first kind may be replaced.
  p0.materials[0] = &m.own;
  p0.materials[1] = b;
  p0.materials[2] = &m.own;
  e.mesh.parts[1].materials[0] = b;
  // saved puts the edited material where the own one was used, so the editor has to hold the file
  // material before the call.
  m.set(a);
  m.saved();
  EXPECT_EQ(p0.materials[0], a);
  EXPECT_EQ(p0.materials[1], b);
  EXPECT_EQ(p0.materials[2], a);
  EXPECT_EQ(p0.materials[3].material, nullptr);
  EXPECT_EQ(e.mesh.parts[1].materials[0], b);
  ASSERT_EQ(ObjProps.quickMenus[3].count(), 2) << "the material quick-select list rebuilt";
  EXPECT_EQ(U(ObjProps.quickMenus[3][0].item.name), u"a.mtrl");
}

TEST_F(MaterialEditorTest, ChangedRebuildsThePartsOfTheEditedMaterial) {
  MaterialEditor2& m = MaterialEditor;
  ModelEditorClass& e = ModelEditor;
  MaterialPtr a = material("a.mtrl", Vec4(1, 0, 0, 1));
  e.mesh.create(2);
  // A second level of detail, to show that the rebuild reaches beyond the main parts.
  MeshLod& extra = e.mesh.addLod();
  extra.create(1);
  // The parts get base geometry but no render data, so a vertex count above 0 afterwards proves
  // that changed built it.
  for (MeshPart* p : {&e.mesh.parts[0], &e.mesh.parts[1], &extra.parts[0]}) p->base.createBox(OE::Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  e.mesh.parts[1].materials[0] = a;
  extra.parts[0].materials[0] = a;
  m.set(a);
  MaterialBrush.setMaterial(2, a);
  MaterialBrush.slotViews[2].color = Color(9, 9, 9, 9);
  m.changed();
  EXPECT_EQ(e.mesh.parts[0].render.vtxs(), 0) << "another material: left alone";
  EXPECT_GT(e.mesh.parts[1].render.vtxs(), 0);
  EXPECT_GT(extra.parts[0].render.vtxs(), 0);
  EXPECT_EQ(MaterialBrush.slotViews[2].color.g, 0) << "the brush's slots refreshed: a's colour";
}

TEST_F(MaterialEditorTest, DialogFolderFromTheMeshOrTheMaterial) {
  MaterialEditor2& m = MaterialEditor;
  m.io.path(u"/start", Str());
  // The folder is read back and not compared with the literal, since path may store it in another
  // form.
  const Str start = m.io.folder;
  EditorMode = 1;
  m.set(MaterialPtr());
  m.setDialogFolder();
  EXPECT_EQ(U(m.io.folder), U(start)) << "own material, no mesh name: unchanged";
  MaterialPtr a = material("a.mtrl", Vec4(1, 0, 0, 1));
  m.set(a);
  m.setDialogFolder();
  EXPECT_NE(U(m.io.folder), U(start));
  EXPECT_EQ(U(m.io.folder).find(u"/start"), std::u16string::npos);
  // With both a mesh name and a material file present, the mesh's folder wins.
  ModelEditor.meshName = u"/models/lion/lion.mesh";
  m.setDialogFolder();
  // A second WindowIO is given the expected folder, so both sides pass through the same path
  // handling.
  WindowIO probe;
  probe.path(u"/models/lion", Str());
  EXPECT_EQ(U(m.io.folder), U(probe.folder));
  ModelEditor.meshName.clear();
  EditorMode = -1;
}
