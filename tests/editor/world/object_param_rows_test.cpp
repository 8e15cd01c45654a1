// The parameter rows of the object properties window: inherited, own and overriding rows,
// edits written back into the current object or across the selection, which handlers take
// undo copies, the value conversions, the temporary enums and the rename window.

#include <gtest/gtest.h>

#include "engine/app/keyboard.h"
#include "engine/core/chars.h"
#include "engine/core/enum.h"
#include "engine/core/number_text.h"
#include "platform/os/key_codes.h"
#include "tests/editor/world/object_properties_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

using Row = ObjectProperties::Param;

// The row of that name, ignoring case.
Row* FindRow(const Char* name) {
  for (Int i = 0; i < ObjProps.params.count(); i++)
    if (Equal(ObjProps.row(i).param.name.data, name)) return &ObjProps.row(i);
  return nullptr;
}

// The one value widget shown.
const GuiObj* ShownValueWidget(const Row& r) {
  const GuiObj* shown = nullptr;
  for (const GuiObj* o : {static_cast<const GuiObj*>(&r.boolValue), static_cast<const GuiObj*>(&r.valueField),
                          static_cast<const GuiObj*>(&r.enumList), static_cast<const GuiObj*>(&r.colorSwatch)})
    if (!o->hidden) {
      EXPECT_EQ(shown, nullptr) << "exactly one value widget";
      shown = o;
    }
  return shown;
}

}  // namespace

TEST_F(ObjectPropertiesTest, InheritedRowIsDisabledUntilItsOverrideBoxCopiesIt) {
  Object base;
  OE::Param hp = MakeParam(PARAM_INT, u"hp");
  hp.setInt(5);
  base.params.add(hp);
  base.params.add(MakeParam(PARAM_STR, u"path"));
  ObjectPtr held = Saved("Base.obj", base);
  Object& t = ObjProps.templ;
  t.setBase(held);
  t.params.add(MakeParam(PARAM_STR, u"path"));  // own and in the base
  t.params.add(MakeParam(PARAM_REAL, u"own"));  // own only
  ObjProps.refresh();
  ASSERT_EQ(ObjProps.params.count(), 3);

  const struct {
    const Char* name;
    Byte kind;
    Bool box, boxOn, remove, clear, path, valueEnabled, typeEnabled;
  } rows[] = {
      {u"hp", 1, true, false, false, false, false, false, false},
      {u"own", 2, false, true, true, true, false, true, true},
      {u"path", 3, true, true, false, true, true, true, false},
  };
  for (const auto& e : rows) {
    SCOPED_TRACE(S(e.name));
    const Row* r = FindRow(e.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, e.kind);
    EXPECT_EQ(!r->overrideBox.hidden, e.box);
    EXPECT_EQ(r->overrideBox.on != 0, e.boxOn);
    EXPECT_EQ(!r->removeButton.hidden, e.remove);
    EXPECT_EQ(!r->clearButton.hidden, e.clear);
    EXPECT_EQ(!r->pathButton.hidden, e.path);
    EXPECT_EQ(!ShownValueWidget(*r)->disabled, e.valueEnabled);
    EXPECT_EQ(!r->typeList.disabled, e.typeEnabled);
  }
  EXPECT_EQ(U(FindRow(u"hp")->valueField.text), u"5") << "the base's value shown";
  // The path button's row reaches to the button, the others to its right edge.
  EXPECT_LT(FindRow(u"path")->valueField.rect.max.x, FindRow(u"path")->pathButton.rect.min.x);
  EXPECT_EQ(FindRow(u"own")->valueField.rect.max.x, FindRow(u"own")->pathButton.rect.max.x);

  // The override box copies the inherited value into the object.
  Row& inherited = *FindRow(u"hp");
  inherited.overrideBox.set(true);
  GuiFrame();
  ASSERT_EQ(t.params.count, 3);
  ASSERT_NE(FindRow(u"hp"), nullptr);
  EXPECT_EQ(FindRow(u"hp")->kind, 3);
  EXPECT_FALSE(FindRow(u"hp")->valueField.disabled);
  const OE::Param* copied = t.findParam(u"hp");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->value.i(), 5);
  // Off again: the own copy goes, the row is inherited again.
  FindRow(u"hp")->overrideBox.set(false);
  GuiFrame();
  EXPECT_EQ(t.params.count, 2);
  EXPECT_EQ(FindRow(u"hp")->kind, 1);
  held.clear();
}

TEST_F(ObjectPropertiesTest, ValueFieldConvertsItsTextByType) {
  const struct {
    UInt type;
    const Char* typed;
    const Char* shown;  // the parameter's text form afterwards
  } cases[] = {
      {PARAM_INT, u"12", u"12"},
      {PARAM_REAL, u"2.5", u"2.5"},
      {PARAM_STR, u"Data/rock.obj", u"Data/rock.obj"},
      {PARAM_VEC2, u"1, 2", u"1, 2"},
      {PARAM_VEC, u"1,2,3", u"1, 2, 3"},
      {PARAM_VEC4, u"1 2 3 4", u"1, 2, 3, 4"},
  };
  Object& t = ObjProps.templ;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    t.params.clear();
    t.params.add(MakeParam(c.type, u"v"));
    ObjProps.refresh();
    Row& r = ObjProps.row(0);
    EXPECT_EQ(ShownValueWidget(r), &r.valueField);
    r.valueField.set(c.typed);
    GuiFrame();
    ASSERT_EQ(t.params.count, 1);
    EXPECT_EQ(U(t.params[0].asText()), c.shown);
    EXPECT_EQ(U(ObjProps.row(0).valueField.text), c.typed) << "no refill while typing";
  }
  // Bool, Enum and Color show their own widget.
  const struct {
    UInt type;
    Int widget;  // 0 bool box, 1 enum list, 2 swatch
  } others[] = {{PARAM_BOOL, 0}, {PARAM_ENUM, 1}, {PARAM_COLOR, 2}};
  for (const auto& o : others) {
    t.params.clear();
    t.params.add(MakeParam(o.type, u"v"));
    ObjProps.refresh();
    const Row& r = ObjProps.row(0);
    const GuiObj* expected[3] = {&r.boolValue, &r.enumList, &r.colorSwatch};
    EXPECT_EQ(ShownValueWidget(r), expected[o.widget]) << o.type;
  }
}

TEST_F(ObjectPropertiesTest, SelectionEditsReachOnlyMatchingParametersAndOnlySomeTakeUndoCopies) {
  WorldObject& a = Placed(Vec(1, 0, 1));
  WorldObject& b = Placed(Vec(70, 0, 1));
  OE::Param hp = MakeParam(PARAM_INT, u"hp");
  hp.setInt(1);
  a.params.add(hp);
  hp.name = u"HP";
  hp.setInt(2);
  b.params.add(hp);
  b.params.add(MakeParam(PARAM_REAL, u"hp"));  // another type: never touched
  Select({&a, &b});
  Row* r = nullptr;
  for (Int i = 0; i < ObjProps.params.count(); i++)
    if (ObjProps.row(i).param.type == PARAM_INT) r = &ObjProps.row(i);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->nameLocked);
  EXPECT_TRUE(r->multipleValues);
  EXPECT_TRUE(r->nameField.disabled);
  EXPECT_EQ(U(r->valueField.text), MULTIPLE_VALUES);
  ASSERT_EQ(ObjProps.params.count(), 2) << "one row per type and name";

  // A value edit: written into both, no undo copy.
  WorldEdit.clearUndo();
  r->valueField.set(u"7");
  ObjProps.valueChanged(*r);
  EXPECT_EQ(a.params[0].value.i(), 7);
  const OE::Param* bInt = b.params[0].type == PARAM_INT ? &b.params[0] : &b.params[1];
  EXPECT_EQ(bInt->value.i(), 7);
  EXPECT_EQ(WorldEdit.areaCopies.count, 0);

  // A type change converts without an undo copy; the Real parameter stays as it was.
  r = nullptr;
  for (Int i = 0; i < ObjProps.params.count(); i++)
    if (ObjProps.row(i).param.type == PARAM_INT) r = &ObjProps.row(i);
  ASSERT_NE(r, nullptr);
  r->typeList.set(PARAM_REAL);
  GuiFrame();
  EXPECT_EQ(a.params[0].type, UInt(PARAM_REAL));
  EXPECT_FLOAT_EQ(a.params[0].value.r(), 7);
  EXPECT_EQ(WorldEdit.areaCopies.count, 0);
  EXPECT_EQ(b.params.count, 2);

  // Clear and remove take one undo copy of each selected object's area.
  r = FindRow(u"hp");
  ASSERT_NE(r, nullptr);
  ObjProps.clearParam(*r);
  EXPECT_EQ(WorldEdit.areaCopies.count, 2);
  EXPECT_FLOAT_EQ(a.params[0].value.r(), 0);
  WorldEdit.clearUndo();
  ObjProps.removeParam(*FindRow(u"hp"));
  EXPECT_EQ(WorldEdit.areaCopies.count, 2);
  EXPECT_EQ(a.params.count, 0);
  EXPECT_EQ(b.params.count, 0) << "both Real parameters named hp went";
}

TEST_F(ObjectPropertiesTest, RenameWindowRenamesWhereTypeAndNameMatch) {
  WorldObject& a = Placed(Vec(1, 0, 1));
  WorldObject& b = Placed(Vec(2, 0, 1));
  a.params.add(MakeParam(PARAM_INT, u"hp"));
  b.params.add(MakeParam(PARAM_INT, u"HP"));
  b.params.add(MakeParam(PARAM_REAL, u"hp"));
  Select({&a, &b});
  Row* r = nullptr;
  for (Int i = 0; i < ObjProps.params.count(); i++)
    if (ObjProps.row(i).param.type == PARAM_INT) r = &ObjProps.row(i);
  ASSERT_NE(r, nullptr);
  ObjProps.renameParam(*r);
  EXPECT_FALSE(ObjProps.renameWindow.hidden);
  ObjProps.renameWindow.textLine.set(u"life", true);
  TheGui.activeWindow = &ObjProps.renameWindow;
  TheKeyboard.key = OS::VK_RETURN;
  ObjProps.renameWindow.update(GuiCtx());
  TheKeyboard.key = 0;
  EXPECT_TRUE(ObjProps.renameWindow.hidden);
  EXPECT_EQ(U(a.params[0].name), u"life");
  Int renamed = 0, kept = 0;
  for (Int i = 0; i < b.params.count; i++) {
    if (U(b.params[i].name) == u"life") renamed += b.params[i].type == PARAM_INT;
    if (U(b.params[i].name) == u"hp") kept += b.params[i].type == PARAM_REAL;
  }
  EXPECT_EQ(renamed, 1);
  EXPECT_EQ(kept, 1);
  // Hiding the properties window hides the rename window.
  ObjProps.renameParam(ObjProps.row(0));
  ObjProps.hide();
  EXPECT_TRUE(ObjProps.renameWindow.hidden);
}

TEST_F(ObjectPropertiesTest, AddParamOnlyWhereMissing) {
  WorldObject& a = Placed(Vec(1, 0, 1));
  WorldObject& b = Placed(Vec(2, 0, 1));
  a.params.add(MakeParam(PARAM_REAL, u""));
  Select({&a, &b});
  ObjProps.addParam();
  EXPECT_EQ(a.params.count, 1);
  ASSERT_EQ(b.params.count, 1);
  EXPECT_EQ(b.params[0].type, UInt(PARAM_REAL));
  EXPECT_EQ(b.params[0].name.length, 0);
  // The own template gets one each time.
  WorldEdit.deselectAll();
  ObjProps.addParam();
  ObjProps.addParam();
  EXPECT_EQ(ObjProps.templ.params.count, 2);
}

TEST_F(ObjectPropertiesTest, FindEnumMakesTemporaryEnumsAndReusesThemByName) {
  EXPECT_EQ(FindEnum(Str()), nullptr);
  EXPECT_EQ(FindEnum(u"ENUM"), nullptr);
  Enum* first = FindEnum(u"Colours");
  ASSERT_NE(first, nullptr);
  Enum* second = FindEnum(u"Sizes");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FindEnum(u"colours"), first) << "found again, ignoring case";
  const Str a = EnumCache.name(first), b = EnumCache.name(second);
  const std::u16string prefix = u"World Editor temp enum ";
  ASSERT_EQ(U(a).substr(0, prefix.size()), prefix);
  EXPECT_EQ(TextToInt(b.data + prefix.size()), TextToInt(a.data + prefix.size()) + 1) << "one counter";
  EXPECT_STREQ(first->name, "Colours");
  EXPECT_EQ(first->count, 0) << "made without loading";

  // A type change to an enum by name gives the row's parameter that enum.
  ObjProps.templ.params.add(MakeParam(PARAM_STR, u"e"));
  ObjProps.refresh();
  Row& r = ObjProps.row(0);
  r.typeList.choose(u"Enum", u"Sizes");
  GuiFrame();
  ASSERT_EQ(ObjProps.templ.params.count, 1);
  EXPECT_EQ(ObjProps.templ.params[0].type, UInt(PARAM_ENUM));
  EXPECT_EQ(ObjProps.templ.params[0].enumType, second);
}
