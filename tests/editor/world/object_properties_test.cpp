// The object properties window: what it shows for one object, several objects, a child or
// its own template; the override switches on a selection; saving an object file; the child
// rows; "Overwrite" and "Add Object".

#include <gtest/gtest.h>

#include <cmath>

#include "tests/editor/world/object_properties_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// These enumerators index the window's fileFields, overrides and lists arrays, so they must follow
// the order in which the window lays those out. A shifted value would make a test read another
// widget.
enum { FIELD_BASE, FIELD_SCALE, FIELD_MESH };
enum { OVR_TYPE, OVR_SCALE };
enum { LIST_TYPE = 1, LIST_ACCESS = 6, LIST_CREATE = 7 };

}  // namespace

// Each case places a fresh pair of objects and compares what the window shows for both at once.
// The flags are checked in both directions, so a field wrongly showing multiple values fails as
// surely as one that hides a difference.
TEST_F(ObjectPropertiesTest, SelectionShowsMultipleValuesOnlyWhereObjectsDiffer) {
  const struct {
    const char* types[2];
    float scales[2];
    Bool typeDiffers, scaleDiffers;
  } cases[] = {
      {{"Tree", "tree"}, {1.0f, 1.00002f}, false, false},  // case-insensitive; the engine's float equality
      {{"Tree", "Bush"}, {1.0f, 1.5f}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.types[1]);
    WorldObject& a = Placed(Vec(1, 0, 1));
    WorldObject& b = Placed(Vec(2, 0, 1));
    a.setType(true, NarrowStr(c.types[0])).setScale(true, c.scales[0]);
    b.setType(true, NarrowStr(c.types[1])).setScale(true, c.scales[1]);
    Select({&a, &b});
    EXPECT_EQ(ObjProps.cur, nullptr);
    EXPECT_EQ(U(ObjProps.title), u"World Objects");
    EXPECT_EQ(U(ObjProps.lists[LIST_TYPE].button.text) == MULTIPLE_VALUES, c.typeDiffers);
    EXPECT_EQ(U(ObjProps.fileFields[FIELD_SCALE].text) == MULTIPLE_VALUES, c.scaleDiffers);
    EXPECT_EQ(U(ObjProps.lists[LIST_ACCESS].button.text), u"Default") << "the same access mode";
    EXPECT_TRUE(ObjProps.addObjectButton.hidden) << "no Add Object with several selected";
    EXPECT_TRUE(ObjProps.lists[LIST_CREATE].hidden);
    ObjProps.addObject();
    EXPECT_EQ(a.subs.count + b.subs.count, 0);
    // Deselecting comes before clearing, the same order as in TearDown, so the selection is empty
    // when its objects go. The next case then starts with only its own pair.
    WorldEdit.deselectAll();
    WorldEdit.worldObjects.clear();
  }
}

TEST_F(ObjectPropertiesTest, MixedOverrideBoxAppliesOneStateToAllInOneUndoableEdit) {
  WorldObject& a = Placed(Vec(1, 0, 1));
  // With the fixture's area size of 64, x = 1 lies in the first area along x and x = 70 in the
  // second. That is why two area copies are expected below; two objects in one area could not show
  // that both areas are covered.
  WorldObject& b = Placed(Vec(70, 0, 1));  // another area
  // Only this object overrides its scale, which makes the box mixed: neither on nor off, with the
  // scale field disabled.
  a.setScale(true, 2);
  Select({&a, &b});
  CheckBox& box = ObjProps.overrides[OVR_SCALE];
  EXPECT_TRUE(box.mixed);
  EXPECT_FALSE(box.on);
  EXPECT_TRUE(ObjProps.fileFields[FIELD_SCALE].disabled);
  // Starts the count from zero, so the copies counted below come from the click alone.
  WorldEdit.clearUndo();
  // One click: the box's new state reaches the switch through its callback.
  box.set(true);
  GuiFrame();
  EXPECT_TRUE(a.overrides & OBJ_OVR_SCALE);
  EXPECT_TRUE(b.overrides & OBJ_OVR_SCALE);
  EXPECT_EQ(WorldEdit.areaCopies.count, 2) << "both objects' areas copied for undo";
  EXPECT_FALSE(ObjProps.overrides[OVR_SCALE].mixed);
  EXPECT_TRUE(ObjProps.overrides[OVR_SCALE].on);
  // Off again: re-derived from the (missing) base, the scale kept in the matrix.
  ObjProps.overrideScale(false);
  EXPECT_FALSE(a.overrides & OBJ_OVR_SCALE);
  EXPECT_FALSE(b.overrides & OBJ_OVR_SCALE);
}

TEST_F(ObjectPropertiesTest, OneObjectShowsItsOwnValuesAndSettersWriteThem) {
  Object base;
  base.setType(true, NarrowStr("Rock"));
  ObjectPtr held = Saved("Rock.obj", base);
  WorldObject& a = Placed(Vec(1, 0, 1));
  a.setBase(held);
  a.setAccess(true, OBJ_ACCESS_GRASS).setModes(true, 1, 0, 3);
  Select({&a});
  EXPECT_EQ(ObjProps.cur, &a);
  EXPECT_EQ(U(ObjProps.title), u"World Object");
  EXPECT_EQ(U(ObjProps.fileFields[FIELD_BASE].text), u"Rock.obj");
  EXPECT_EQ(U(ObjProps.lists[LIST_TYPE].button.text), u"Rock");
  EXPECT_FALSE(ObjProps.overrides[OVR_TYPE].on) << "inherited type";
  EXPECT_EQ(ObjProps.lists[LIST_ACCESS].selection, 3);
  // A tab index is the mode minus one: mode 1 selects tab 0, mode 0 selects none (-1) and mode 3
  // selects tab 2.
  EXPECT_EQ(ObjProps.alignTabs[0].selected, 0);
  EXPECT_EQ(ObjProps.alignTabs[1].selected, -1) << "mode 0: no tab";
  EXPECT_EQ(ObjProps.alignTabs[2].selected, 2);
  EXPECT_FALSE(ObjProps.addObjectButton.hidden);

  // The window's setter writes into the selected object and turns the type's override on.
  // Switching the override off then discards "Boulder" and brings back the base's "Rock".
  ObjProps.setType(u"Boulder");
  EXPECT_TRUE(a.overrides & OBJ_OVR_TYPE);
  EXPECT_TRUE(a.type == "Boulder");
  EXPECT_TRUE(ObjProps.overrides[OVR_TYPE].on);
  ObjProps.overrideType(false);
  EXPECT_TRUE(a.type == "Rock") << "taken from the base again";
  // The scale field's text reaches the scale.
  ObjProps.overrideScale(true);
  ObjProps.fileFields[FIELD_SCALE].set(u"3");
  GuiFrame();
  EXPECT_NEAR(a.scale(), 3, 1e-5);
  held.clear();
}

TEST_F(ObjectPropertiesTest, BaseParameterWithoutNameGetsNoRow) {
  Object base;
  // The base has two parameters of the same type, so the missing name is the only reason for the
  // first to get no row.
  base.params.add(MakeParam(PARAM_INT, u""));
  base.params.add(MakeParam(PARAM_INT, u"hp"));
  ObjectPtr held = Saved("Base.obj", base);
  ObjProps.templ.setBase(held);
  ObjProps.refresh();
  ASSERT_EQ(ObjProps.params.count(), 1);
  EXPECT_EQ(U(ObjProps.row(0).param.name), u"hp");
  EXPECT_EQ(ObjProps.row(0).kind, 1);
  EXPECT_EQ(U(ObjProps.title), u"Temp Object");
  held.clear();
}

TEST_F(ObjectPropertiesTest, SavingRefusesTheOwnBaseAndStoresOnlyTheScale) {
  ObjectPtr held = Saved("Base.obj", Object());
  // Taken before the refused save, so the comparison afterwards covers the file's whole content
  // and not just its existence.
  const std::vector<Byte> before = ReadBytes(dir / "Base.obj");
  // Based on the file through a chain: refused with one message, nothing written.
  Object middle;
  // The chain is own template, Middle.obj, Base.obj. Saving the template as Base.obj would make
  // that file an indirect base of itself, and a check of the direct base alone would miss it.
  middle.setBase(held);
  ObjectPtr middleHeld = Saved("Middle.obj", middle);
  ObjProps.templ.setBase(middleHeld);
  ObjProps.refresh();
  ObjProps.saveObject(EngineName(dir / "Base.obj"));
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Error / Can't save because object uses the file as Base"});
  EXPECT_EQ(ReadBytes(dir / "Base.obj"), before);
  while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));

  // A rotated, moved, scaled world object: the file gets its scale only.
  WorldObject& a = Placed(Vec(5, 6, 7));
  a.matrix.identity();
  a.matrix.rotateY(0.7f);
  a.setScale(true, 2);
  a.matrix.pos = Vec(5, 6, 7);
  // Added in reverse order, so finding "a" first in the loaded file shows that the parameters were
  // sorted.
  a.params.add(MakeParam(PARAM_INT, u"b"));
  a.params.add(MakeParam(PARAM_INT, u"a"));
  // Copied before saving, since the file gets a reduced matrix while the world object must keep
  // its full one.
  const Matrix kept = a.matrix;
  Select({&a});
  ObjProps.saveObject(EngineName(dir / "Saved.obj"));
  EXPECT_TRUE(Boxes().empty());
  Object loaded;
  ASSERT_TRUE(loaded.load(EngineName(dir / "Saved.obj")));
  // With the rotation of 0.7 kept, x.x would be about 2 * cos 0.7 = 1.53 and x.z about 1.29 in
  // size. Getting 2 and 0 shows that only the scale was stored.
  EXPECT_NEAR(loaded.matrix.x.x, 2, 1e-5);
  EXPECT_NEAR(loaded.matrix.x.z, 0, 1e-6);
  EXPECT_NEAR(loaded.matrix.z.z, 2, 1e-5);
  EXPECT_EQ(loaded.matrix.pos.length(), 0);
  ASSERT_EQ(loaded.params.count, 2);
  EXPECT_EQ(U(loaded.params[0].name), u"a") << "sorted before saving";
  EXPECT_EQ((a.matrix.pos - kept.pos).length(), 0) << "the world object keeps its place";
  EXPECT_EQ((a.matrix.x - kept.x).length(), 0);
  // The window now edits that file.
  EXPECT_EQ(WorldEdit.selection.count, 0);
  EXPECT_EQ(ObjProps.cur, &ObjProps.templ);
  EXPECT_EQ(U(ObjProps.title), u"File Object - Saved.obj");
  middleHeld.clear();
  held.clear();
}

TEST_F(ObjectPropertiesTest, OverwriteOnlyForTheOwnTemplateWithAFile) {
  // The name is set before anything is selected and stays set throughout, so the first two calls
  // write nothing because of the current object, not for want of a file name.
  ObjProps.setFileName(u"Over.obj");
  WorldObject& a = Placed(Vec(1, 0, 1));
  a.subs.addNew();
  Select({&a});
  ObjProps.overwrite();  // a world object
  EXPECT_FALSE(FileExists(u"Over.obj"));
  ObjProps.editChild(ObjProps.childRow(0));
  EXPECT_EQ(U(ObjProps.title), u"Child Object");
  ObjProps.overwrite();  // a child
  EXPECT_FALSE(FileExists(u"Over.obj"));
  // With nothing selected the own template is current again, and the same call now writes the
  // file.
  WorldEdit.deselectAll();
  ObjProps.overwrite();  // the own template
  EXPECT_TRUE(FileExists(u"Over.obj"));
}

TEST_F(ObjectPropertiesTest, ChildRowsByNameBaseOrMeshAndOnlyOwnChildrenEditable) {
  Object inherited;
  inherited.subs.addNew();
  ObjectPtr parent = Saved("Parent.obj", inherited);
  ObjectPtr kid = Saved("Kid.obj", Object());
  Object& t = ObjProps.templ;
  t.setBase(parent);
  // This child has both a name parameter and a base, and its row must show the name. The next one
  // has only a base, and the third has neither, which leaves its text empty.
  Object& named = *static_cast<Object*>(t.subs.addNew());
  OE::Param n = MakeParam(PARAM_STR, u"name");
  n.value.text = u"Gate";
  named.params.add(n);
  named.setBase(kid);
  static_cast<Object*>(t.subs.addNew())->setBase(kid);
  t.subs.addNew();
  ObjProps.refresh();
  ASSERT_EQ(ObjProps.children.count(), 4);
  EXPECT_EQ(U(ObjProps.childRow(0).editButton.text), u"Name \"Gate\"");
  EXPECT_EQ(U(ObjProps.childRow(1).editButton.text), u"Base \"Kid.obj\"");
  EXPECT_EQ(U(ObjProps.childRow(2).editButton.text), u"");
  // The base's child: not editable, no remove button, one blank row above it.
  const ObjectProperties::Child& last = ObjProps.childRow(3);
  EXPECT_TRUE(last.editButton.disabled);
  EXPECT_TRUE(last.removeButton.hidden);
  EXPECT_FALSE(ObjProps.childRow(2).removeButton.hidden);
  // Rows are 0.042 high, so neighbours would be 0.042 apart; the blank row between own and
  // inherited children makes it 0.084.
  EXPECT_NEAR(ObjProps.childRow(2).editButton.rect.max.y - last.editButton.rect.max.y, 2 * 0.042f, 1e-5);
  // Removing the first child keeps the order of the others.
  ObjProps.removeChild(ObjProps.childRow(0));
  ASSERT_EQ(t.subs.count, 2);
  // The child that has only a base must move up to index 0. Filling the gap with the last child
  // instead would put the one without a base there.
  EXPECT_EQ(t.subs[0].base.object, kid.object);
  ObjProps.addObject();
  EXPECT_EQ(t.subs.count, 3);
  parent.clear();
  kid.clear();
}

TEST_F(ObjectPropertiesTest, QuickSelectMenusListFoldersBeforeFilesAndDropEmptyFolders) {
  FolderCreateTree(EngineName(dir / "meshes/trees"));
  FolderCreateTree(EngineName(dir / "empty"));
  // The upper case extension must be accepted as a mesh, while notes.txt must be left out.
  for (const char* f : {"b.mesh", "A.MESH", "meshes/trees/oak.mesh", "notes.txt"}) WriteBytes(dir / f, {1});
  ObjProps.refreshMeshList();
  const MenuNode& m = ObjProps.quickMenus[1];
  ASSERT_EQ(m.count(), 3);
  // By name alone "meshes" would come after "b.mesh", so its first place shows that folders
  // precede files.
  EXPECT_EQ(U(m[0].item.name), u"meshes");
  EXPECT_EQ(U(m[1].item.name), u"A.MESH");
  EXPECT_EQ(U(m[2].item.name), u"b.mesh");
  ASSERT_EQ(m[0].count(), 1);
  // The indices walk down the tree: meshes, then trees, then the file.
  EXPECT_EQ(U(m[0][0][0].item.name), u"oak.mesh");
}
