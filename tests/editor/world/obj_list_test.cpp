// The object list: entries by path (case and slashes ignored, sorted), the list file written
// as UTF-16 and read word by word, the menu commands before a save or load, removing the row
// under the mouse, the brush settings shown with the list, and damaged list files.

#include <gtest/gtest.h>

#include "editor/world/brush.h"
#include "editor/world/obj_list.h"
#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/text_file.h"
#include "tests/editor/world/object_properties_fixture.h"

using namespace OE;
using namespace OE::Edit;

class ObjListTest : public ObjectPropertiesTest {
 protected:
  void SetUp() override {
    ObjectPropertiesTest::SetUp();
    if (HasFatalFailure()) return;
    FolderCreate(EngineName(dir / "Obj"));
    for (const char* n : {"Obj/Rock.obj", "Obj/tree.obj", "Obj/Bush.obj"}) Saved(n, Object());
    ObjList.clear();
    ObjList.radius.set(u"0.0", true);
  }
  void TearDown() override {
    ObjList.clear();
    ObjList.hide();
    ObjectPropertiesTest::TearDown();
  }
  static std::vector<std::u16string> Names() {
    std::vector<std::u16string> out;
    for (Int i = 0; i < ObjList.objs.count; i++) out.push_back(U(ObjList.objs[i].name));
    return out;
  }
  // The text of a UTF-16 file with its mark (CR LF kept).
  static std::u16string Utf16(const std::vector<Byte>& b) {
    std::u16string s;
    for (size_t i = 2; i + 1 < b.size(); i += 2) s.push_back(char16_t(b[i] | (b[i + 1] << 8)));
    return s;
  }
};

TEST_F(ObjListTest, EntriesAreRelativeDeduplicatedBySortedPath) {
  ObjList.add(EngineName(dir / "Obj/tree.obj"));
  ObjList.add(u"Obj/Rock.obj");
  ObjList.add(u"OBJ\\TREE.OBJ");  // differs in case and slashes only
  ObjList.add(u"obj/bush.obj");
  ObjList.add(Str());
  ObjList.add(u"Obj/Missing.obj");  // no template: nothing added, the program goes on
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"obj/bush.obj", u"Obj/Rock.obj", u"Obj/tree.obj"}));
  EXPECT_EQ(ObjList.list.elms, 3);
  EXPECT_NE(ObjList.objs[0].object.object, nullptr);
}

TEST_F(ObjListTest, SavedFileIsUtf16WithRadiusAndQuotedNames) {
  ObjList.add(u"Obj/Rock.obj");
  ObjList.add(u"Obj/Bush.obj");
  const struct {
    const Char* typed;
    const Char* saved;
  } radii[] = {{u"0.25", u"0.250"}, {u"abc", u"0.000"}, {u"1.23456", u"1.235"}};
  for (const auto& r : radii) {
    ObjList.radius.set(r.typed, true);
    ASSERT_TRUE(ObjList.save(EngineName(dir / "obj_list.txt")));
    const std::vector<Byte> bytes = ReadBytes(dir / "obj_list.txt");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(Utf16(bytes), std::u16string(u"CollisionRadius = ") + r.saved +
                                u"\r\nObj = \"Obj/Bush.obj\"\r\nObj = \"Obj/Rock.obj\"\r\n");
  }
  EXPECT_EQ(U(ObjList.title), u"Object List - obj_list.txt");
  EXPECT_FALSE(ObjList.save(EngineName(dir / "no/such/folder/list.txt")));
  EXPECT_EQ(U(ObjList.title), u"Object List - no/such/folder/list.txt") << "the title changed all the same";
}

TEST_F(ObjListTest, LoadReadsKeysIgnoringCaseAndSkipsBlocks) {
  const struct {
    const char* what;
    std::string text;
    const Char* radius;  // the radius text afterwards
    std::vector<std::u16string> names;
  } cases[] = {
      {"lower-case keys", "collisionradius = 0.5\nobj = \"Obj/Rock.obj\"\n", u"0.500", {u"Obj/Rock.obj"}},
      {"no radius key", "Obj = \"Obj/Bush.obj\"\nObj = \"Obj/Rock.obj\"\n", u"7", {u"Obj/Bush.obj", u"Obj/Rock.obj"}},
      {"block skipped", "Other { Obj = \"Obj/Bush.obj\" }\nObj = \"Obj/tree.obj\"\n", u"7", {u"Obj/tree.obj"}},
      {"unterminated quote", "Obj = \"Obj/Rock.obj", u"7", {u"Obj/Rock.obj"}},
      {"key without value", "CollisionRadius", u"0.000", {}},
      {"name on the next line", "Obj\n\"Obj/Rock.obj\"\n", u"7", {u"Obj/Rock.obj"}},
      {"stray closing brace", "} Obj = \"Obj/Rock.obj\"", u"7", {}},
      {"binary", std::string("\xFF\xFE\x00\xD8\x00\x00{{", 8), u"7", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjList.radius.set(u"7", true);
    WriteBytes(dir / "list.txt", std::vector<Byte>(c.text.begin(), c.text.end()));
    EXPECT_TRUE(ObjList.load(EngineName(dir / "list.txt")));
    EXPECT_EQ(U(ObjList.radius.text), c.radius);
    EXPECT_EQ(Names(), c.names);
  }
  // A file that cannot be opened: false, the list empty.
  ObjList.add(u"Obj/Rock.obj");
  EXPECT_FALSE(ObjList.load(EngineName(dir / "absent.txt")));
  EXPECT_TRUE(ObjList.objs.count == 0);
}

TEST_F(ObjListTest, SavedListLoadsBack) {
  ObjList.add(u"Obj/Rock.obj");
  ObjList.add(u"Obj/tree.obj");
  ObjList.radius.set(u"0.75", true);
  ASSERT_TRUE(ObjList.save(EngineName(dir / "round.txt")));
  ObjList.clear();
  ObjList.radius.set(u"0", true);
  ASSERT_TRUE(ObjList.load(EngineName(dir / "round.txt")));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Obj/Rock.obj", u"Obj/tree.obj"}));
  EXPECT_EQ(U(ObjList.radius.text), u"0.750");
}

TEST_F(ObjListTest, ReloadAndOverwriteWaitForASaveOrLoad) {
  ObjList.add(u"Obj/Rock.obj");
  CMenu& file = ObjList.menu.elms[0].menu;
  file.item(u"Overwrite")->push();
  file.item(u"Reload")->push();
  GuiFrame();
  EXPECT_EQ(ObjList.fileName.length, 0);
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"Obj/Rock.obj"}) << "Reload did not clear the list";
  // After a save both act on that file.
  ASSERT_TRUE(ObjList.save(EngineName(dir / "list.txt")));
  ObjList.add(u"Obj/tree.obj");
  file.item(u"Reload")->push();
  GuiFrame();
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"Obj/Rock.obj"});
  ObjList.add(u"Obj/Bush.obj");
  file.item(u"Overwrite")->push();
  GuiFrame();
  ObjList.clear();
  ASSERT_TRUE(ObjList.load(EngineName(dir / "list.txt")));
  EXPECT_EQ(Names().size(), 2u);
}

TEST_F(ObjListTest, RightClickRemovesTheRowUnderTheMouseAndNewFromSelection) {
  for (const Char* n : {u"Obj/Bush.obj", u"Obj/Rock.obj", u"Obj/tree.obj"}) ObjList.add(n);
  WorldEdit.curEditMode = 0;  // no brush overlay: these tests load no shaders
  ObjList.Window::show();
  ObjList.list.cursor = 0;  // the cursor elsewhere
  // The mouse over the second row.
  const Vec2 at = ObjList.list.absPos();
  TheMouse.pos = Vec2(at.x + 0.05f, at.y - ObjList.list.rowY(1) - 0.02f);
  TheGui.mouseFocus = &ObjList.list;
  TheMouse.buttons[1] = KEY_ON | KEY_PUSHED;
  GuiCtx screen;
  screen.clip = Rect(-D.w, -D.h, D.w, D.h);
  ObjList.update(screen);
  TheMouse.buttons[1] = 0;
  TheGui.mouseFocus = nullptr;
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Obj/Bush.obj", u"Obj/tree.obj"}));

  // The selection's templates make a new list.
  WorldObject& a = Placed(Vec(1, 0, 1));
  ObjectPtr rock;
  rock.require(u"Obj/Rock.obj");  // the list let its entry go
  a.setBase(rock);
  Select({&a});
  ObjList.menu.elms[0].menu.item(u"New from selection")->push();
  GuiFrame();
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"Obj/Rock.obj"});
}

TEST_F(ObjListTest, ShowingTheListShowsTheBrushSettings) {
  WorldEdit.curEditMode = 0;  // no brush overlay: these tests load no shaders
  ObjList.hide();
  Brush.hide();
  ObjList.show();
  EXPECT_FALSE(ObjList.hidden);
  EXPECT_FALSE(Brush.hidden);
  ObjList.hide();
  EXPECT_TRUE(Brush.hidden);
}
