// The GUI editor: its object lists, showing and hiding, selection with the
// property windows, the file name and title, the grid read-outs, and "gobj"
// files of both versions with their damaged forms.

#include "editor/assets/gui_editor.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/window.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "platform/os/utf.h"
#include "platform/os/window.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Fills the global GuiEditor by hand or from files put together in memory, then checks its lists,
// windows and links. A file is built in a fixed order: header, count, one record for each object,
// then the objects, with version 0 placing a text block ahead of the count. Sources supplies the
// widgets whose save() output becomes the object data, and Gobj::load() hands the bytes to
// GuiEditor.loadObjects(). Records name objects and parents by type code and position in that
// type's list, so the order in which objects are written decides which one a record means.
std::string Utf8(const Char* t) { return OS::Utf16ToUtf8(t); }

// A "gobj" file put together byte by byte.
struct Gobj {
  std::vector<Byte> bytes;

  void u8(Byte b) { bytes.push_back(b); }
  // Lowest byte first, whatever the machine: 3 becomes 03 00 00 00.
  void u32(UInt v) {
    for (Int i = 0; i < 4; i++) u8(Byte(v >> (8 * i)));
  }
  void raw(const std::vector<Byte>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void header(UInt version) {
    raw({'G', 'O', 'B', 'J'});
    u8(Byte(version));  // a var-uint below 128
  }
  // A version 1 record: 48 UTF-16 characters of name (no terminator when it
  // fills them).
  void record1(const std::string& name, Byte type, Byte parentType, UInt index, UInt parentIndex) {
    // Each character takes two bytes, the upper one zero, so a record is 96 + 4 + 8 = 108 bytes.
    // Longer names are cut at 48 characters.
    for (size_t c = 0; c < 48; c++) {
      u8(c < name.size() ? Byte(name[c]) : 0);
      u8(0);
    }
    // The last two bytes are nonzero filler, which a load has to ignore.
    u8(type), u8(parentType), u8(0xEE), u8(0xEE);
    u32(index), u32(parentIndex);
  }
  void record0(const std::string& name, Byte type, Byte parentType, UInt index, UInt parentIndex, Int desc) {
    // One byte per character here, which makes a record of 24 + 4 + 12 = 40 bytes. `desc` is a
    // byte offset into the text block, or -1 when the file gives no description.
    for (size_t c = 0; c < 24; c++) u8(c < name.size() ? Byte(name[c]) : 0);
    u8(type), u8(parentType), u8(0), u8(0);
    u32(index), u32(parentIndex), u32(UInt(desc));
  }
  // The type code and the widget's own saved data.
  void object(GuiObj& o) {
    u8(Byte(o.type));
    raw(Saved([&](File& f) { o.save(f); }));
  }
  Bool load() {
    File f;
    OpenBytes(f, bytes);
    return GuiEditor.loadObjects(f);
  }
};

Int Count(Int code) { return GuiEditor.list(code)->count(); }
Int Total() {
  Int n = 0;
  for (Int code = 0; code < GUI_TYPE_CODES; code++)
    if (MemPool* l = GuiEditor.list(code)) n += l->count();
  return n;
}

// One object of each editable type, with something of its own to tell its data
// apart.
struct Sources {
  Button2 button;
  CheckBox2 check;
  ComboBox2 combo;
  GuiCustom2 custom;
  GuiImage2 image;
  Progress2 progress;
  Region2 region;
  SlideBar2 slideBar;
  Slider2 slider;
  Text2 text;
  TextLine2 line;
  Viewport2 viewport;
  Window2 window;

  Sources() {
    button.text = u"OK";
    check.set(true, true);
    text.text = u"Hello";
    line.set(u"typed", true);
    window.setTitle(u"Panel");
    progress.set(0.25f);
    button.setDesc(u"own");
  }
  // The tests rely on this order: entry 0 is the button and entry 10 the text line. The pointers
  // lead into this object, which has to outlive the vector.
  std::vector<GuiObj*> all() {
    return {&button,   &check,  &combo, &custom, &image,    &progress, &region,
            &slideBar, &slider, &text,  &line,   &viewport, &window};
  }
};

}  // namespace

TEST_F(EditorTest, GuiEditorListsExistForTheThirteenEditableTypesOnly) {
  // Codes run from 0 to 19; the seven listed here have no list, which leaves thirteen, while 20
  // and -1 lie just outside the range.
  for (Int code : {0, 4, 6, 8, 9, 14, 16, 20, -1}) EXPECT_EQ(GuiEditor.list(code), nullptr) << code;
  Sources s;
  for (GuiObj* o : s.all()) {
    ASSERT_NE(GuiEditor.list(o->type), nullptr) << o->type;
    GuiObj* made = static_cast<GuiObj*>(GuiEditor.list(o->type)->addNew());
    EXPECT_EQ(made->type, o->type);
    EXPECT_EQ(GuiEditor.element(o->type, 0), made);
    EXPECT_EQ(GuiEditor.element(o->type, 1), nullptr);
    EXPECT_EQ(GuiEditor.element(o->type, -1), nullptr);
  }
  // The construction settings that show.
  auto size = [](Int code) {
    const Rect& r = GuiEditor.element(code, 0)->rect;
    return std::vector<float>{r.max.x - r.min.x, r.max.y - r.min.y};
  };
  EXPECT_EQ(size(GO_COMBOBOX), (std::vector<float>{0.3f, 0.05f}));
  EXPECT_EQ(size(GO_WINDOW), (std::vector<float>{0.3f, 0.3f}));
  EXPECT_EQ(size(GO_TEXT), (std::vector<float>{0.04f, 0.04f}));
  EXPECT_EQ(Utf8(static_cast<Text*>(GuiEditor.element(GO_TEXT, 0))->text.data), "Text");
  EXPECT_NE(static_cast<Viewport*>(GuiEditor.element(GO_VIEWPORT, 0))->drawFunc, nullptr);

  GuiEditor.showAll(false);
  for (GuiObj* o : s.all()) EXPECT_TRUE(GuiEditor.element(o->type, 0)->hidden);
  GuiEditor.showAll(true);
  for (GuiObj* o : s.all()) EXPECT_FALSE(GuiEditor.element(o->type, 0)->hidden);
  GuiEditor.clear();
  EXPECT_EQ(Total(), 0);
}

TEST_F(EditorTest, GuiEditorSelectionBindsItsTypesWindowAndHidingHidesEveryWindow) {
  Button2* b = static_cast<Button2*>(GuiEditor.list(GO_BUTTON)->addNew());
  b->text = u"Go";
  b->setRect(Rect(0.1f, 0.2f, 0.4f, 0.3f));
  Text2* t = static_cast<Text2*>(GuiEditor.list(GO_TEXT)->addNew());
  SetMode(3);
  EXPECT_FALSE(WindowGrid.hidden);
  EXPECT_FALSE(GuiElements.hidden);

  GuiElements.select(b);
  PropWin& w = GuiEditor.propWins[GO_BUTTON];
  EXPECT_FALSE(w.hidden);
  ASSERT_GE(w.props.count, 3);
  // Name, description and text rows, filled from the button and bound to it.
  EXPECT_EQ(Utf8(w.props[2].textLine.text.data), "Go");
  EXPECT_EQ(w.props[2].bound, b);
  w.props[0].textLine.set(u"okButton");  // not quiet: the row writes the name after the frame
  GuiFrame();
  EXPECT_EQ(Utf8(b->name), "okButton");
  // The position rows show the selection.
  ASSERT_EQ(ObjectPosSize.props.count, 4);
  // From the rectangle set above: the left edge is 0.1, and the last row is the height 0.3 - 0.2,
  // where float rounding calls for a tolerance.
  EXPECT_EQ(ObjectPosSize.props[0].asReal(), 0.1f);
  EXPECT_NEAR(ObjectPosSize.props[3].asReal(), 0.1f, 1e-6);

  // Another selection unbinds and hides the first window.
  GuiElements.select(t);
  EXPECT_TRUE(w.hidden);
  // With no bound object, a later edit of this row cannot write into the button.
  EXPECT_EQ(w.props[2].bound, nullptr);
  EXPECT_FALSE(GuiEditor.propWins[GO_TEXT].hidden);

  // Hiding the editor hides all twenty property windows, the others shown by
  // hand too.
  for (PropWin& p : GuiEditor.propWins) p.show();
  ObjectPosSize.show();
  SetMode(0);
  for (Int i = 0; i < GUI_TYPE_CODES; i++) EXPECT_TRUE(GuiEditor.propWins[i].hidden) << i;
  EXPECT_TRUE(ObjectPosSize.hidden);
  EXPECT_TRUE(WindowGrid.hidden);
  EXPECT_TRUE(b->hidden);
  // Back in the editor the selected type's window returns.
  SetMode(3);
  // The selection outlives the switch to mode 0, so the text's window returns and the button's
  // does not.
  EXPECT_FALSE(GuiEditor.propWins[GO_TEXT].hidden);
  EXPECT_TRUE(GuiEditor.propWins[GO_BUTTON].hidden);
  GuiElements.select(nullptr);
  EXPECT_TRUE(GuiEditor.propWins[GO_TEXT].hidden);
  EXPECT_EQ(ObjectPosSize.props[0].asText().length, 0);
}

TEST_F(EditorTest, GuiEditorFileNameIsMadeAbsoluteAndTitled) {
  const Str data = CurrentFolder() + u"/Data/";
  SetDataFolder(data);
  TheApp.appName = u"Editor";
  SetMode(3);
  GuiEditor.setFileName(u"Gui/Menu.gobj");
  // Three forms of one name: the full path is kept, the title shows it relative to the data
  // folder, and the dialog's field has neither folder nor extension.
  EXPECT_EQ(Utf8(GuiEditor.fileName.data), Utf8((data + u"Gui/Menu.gobj").data));
  EXPECT_EQ(OS::Utf16ToUtf8(OS::WindowTitle()), "Editor - Gui Objects: Gui/Menu.gobj");
  EXPECT_EQ(Utf8(GuiEditor.dialog.nameField.text.data), "Menu");
  SetDataFolder(Str());
}

TEST(GuiEditorGrid, MouseSnapsToTheGridHalfAwayFromZero) {
  // 0.126 / 0.05 is 2.52, which rounds to 3 steps, or 0.15. 0.125 / 0.25 is exactly half a step,
  // as both numbers are exact in binary, so this case decides ties: away from zero on either side.
  // A grid of 0 leaves the position alone.
  const struct {
    Vec2 mouse;
    float grid;
    Vec2 shown;
  } cases[] = {
      {Vec2(0.126f, -0.126f), 0.05f, Vec2(0.15f, -0.15f)},
      {Vec2(0.125f, -0.125f), 0.25f, Vec2(0.25f, -0.25f)},
      {Vec2(0.123f, -0.4f), 0, Vec2(0.123f, -0.4f)},
  };
  for (const auto& c : cases) {
    const Vec2 p = SnapToGrid(c.mouse, c.grid);
    EXPECT_NEAR(p.x, c.shown.x, 1e-6);
    EXPECT_NEAR(p.y, c.shown.y, 1e-6);
  }
}

// ---------------------------------------------------------------- gobj files

TEST_F(EditorTest, GobjVersion1LoadsEveryTypeWithItsDataNamesAndLinks) {
  Sources s;
  const std::vector<GuiObj*> all = s.all();
  Gobj g;
  g.header(1);
  g.u32(UInt(all.size() + 1));
  // The button is the window's child, its record before the window's.
  g.record1(std::string(48, 'n'), GO_BUTTON, GO_WINDOW, 0, 0);
  // Parent type 0 means no parent, which puts the object on the desktop. Names follow the position
  // in `all`, so the text line gets "obj10".
  for (size_t i = 1; i < all.size(); i++) g.record1("obj" + std::to_string(i), Byte(all[i]->type), 0, 0, 0);
  g.record1("second", GO_TEXT, GO_REGION, 1,
            0);  // a second text inside the region
  for (GuiObj* o : all) g.object(*o);
  // Saved twice, the text takes positions 0 and 1 in its list; the record named "second" addresses
  // position 1.
  g.object(s.text);
  ASSERT_TRUE(g.load());

  for (GuiObj* o : all) EXPECT_EQ(Count(o->type), o->type == GO_TEXT ? 2 : 1) << o->type;
  Button2* b = static_cast<Button2*>(GuiEditor.element(GO_BUTTON, 0));
  EXPECT_EQ(Utf8(b->text.data), "OK");
  EXPECT_EQ(Utf8(b->desc.data), "own");
  // The file gave 48 characters, but one place goes to the terminator, so 47 remain.
  EXPECT_EQ(Utf8(b->name), std::string(47, 'n'));
  EXPECT_EQ(b->parent, GuiEditor.element(GO_WINDOW, 0));
  EXPECT_TRUE(static_cast<CheckBox*>(GuiEditor.element(GO_CHECKBOX, 0))->on);
  EXPECT_EQ(Utf8(static_cast<TextLine*>(GuiEditor.element(GO_TEXTLINE, 0))->text.data), "typed");
  EXPECT_EQ(Utf8(static_cast<Window*>(GuiEditor.element(GO_WINDOW, 0))->title.data), "Panel");
  EXPECT_EQ(static_cast<Progress*>(GuiEditor.element(GO_PROGRESS, 0))->value, 0.25f);
  EXPECT_NE(static_cast<Viewport*>(GuiEditor.element(GO_VIEWPORT, 0))->drawFunc, nullptr);
  EXPECT_EQ(Utf8(NamePart(GuiEditor.element(GO_TEXTLINE, 0))->name), "obj10");
  EXPECT_EQ(GuiEditor.element(GO_SLIDER, 0)->parent, TheGui.desktop);
  EXPECT_EQ(GuiEditor.element(GO_TEXT, 1)->parent, GuiEditor.element(GO_REGION, 0));
  EXPECT_EQ(Utf8(NamePart(GuiEditor.element(GO_TEXT, 1))->name), "second");
}

TEST_F(EditorTest, GobjVersion0TakesNamesAndDescriptionsFromItsTexts) {
  Sources s;
  Gobj g;
  g.header(0);
  // The length is passed because a plain C string would end at the first zero. "first" starts at 0
  // and "tip" at 5 + 1 = 6, the offsets used in the records.
  const std::string block("first\0tip\0", 10);
  g.u32(UInt(block.size()));
  g.raw(std::vector<Byte>(block.begin(), block.end()));
  g.u32(3);
  g.record0("close", GO_BUTTON, GO_WINDOW, 0, 0, 6);
  g.record0("win", GO_WINDOW, 0, 0, 0, 0);
  g.record0("label", GO_TEXT, GO_WINDOW, 0, 0, -1);
  // Has to come before the text is saved below. The -1 in its record leaves this description in
  // place, while the button's "own" gives way to "tip".
  s.text.setDesc(u"kept");
  g.object(s.button);
  g.object(s.window);
  g.object(s.text);
  ASSERT_TRUE(g.load());
  GuiObj* b = GuiEditor.element(GO_BUTTON, 0);
  GuiObj* w = GuiEditor.element(GO_WINDOW, 0);
  GuiObj* t = GuiEditor.element(GO_TEXT, 0);
  EXPECT_EQ(Utf8(NamePart(b)->name), "close");
  EXPECT_EQ(Utf8(b->desc.data), "tip");
  EXPECT_EQ(Utf8(w->desc.data), "first");
  EXPECT_EQ(Utf8(t->desc.data), "kept");
  EXPECT_EQ(b->parent, w);
  EXPECT_EQ(t->parent, w);
}

TEST_F(EditorTest, DamagedGobjFilesFailCleanlyKeepingWhatWasRead) {
  Sources s;
  // Two windows and a button: window 0 holds window 1, the button sits in
  // window 1.
  auto good = [&](Gobj& g, UInt n, auto records) {
    g.header(1);
    g.u32(n);
    records(g);
    // The third object is the button and the others are windows, so windows 0 and 1 and button 0
    // can be addressed. Only the records differ from case to case.
    for (UInt i = 0; i < n; i++) g.object(i == 2 ? static_cast<GuiObj&>(s.button) : s.window);
  };
  const struct {
    const char* what;
    std::vector<Byte> bytes;
    Int objects;  // left in the lists
  } cases[] = {
      {"version 2",
       [] {
         Gobj g;
         g.header(2);
         // No objects are announced, so the version alone causes the refusal.
         g.u32(0);
         return g.bytes;
       }(),
       0},
      {"other signature",
       [] {
         Gobj g;
         g.raw({'G', 'O', 'B', 'X', 1, 0, 0, 0, 0});
         return g.bytes;
       }(),
       0},
      {"only the signature",
       [] {
         Gobj g;
         g.raw({'G', 'O', 'B', 'J'});
         return g.bytes;
       }(),
       0},
      {"4,000,000,000 objects",
       [] {
         Gobj g;
         g.header(1);
         g.u32(4000000000u);
         return g.bytes;
       }(),
       0},
      {"4,000,000,000 text bytes",
       [] {
         Gobj g;
         g.header(0);
         g.u32(4000000000u);
         return g.bytes;
       }(),
       0},
      {"type 8 (a list)",
       [&] {
         Gobj g;
         g.header(1);
         g.u32(2);
         g.record1("a", GO_WINDOW, 0, 0, 0);
         g.record1("b", GO_LIST, 0, 0, 0);
         g.object(s.window);
         g.u8(GO_LIST);
         // These bytes keep the file from ending right after the type code, so it is the type that
         // fails. The window read before it stays.
         g.raw(std::vector<Byte>(200, 0));
         return g.bytes;
       }(),
       1},
      {"missing parent",
       [&] {
         Gobj g;
         good(g, 3, [](Gobj& g) {
           g.record1("a", GO_WINDOW, 0, 0, 0);
           // Only windows 0 and 1 exist, so parent 5 cannot be found. All three objects stay,
           // since a bad link does not undo the reading.
           g.record1("b", GO_WINDOW, GO_WINDOW, 1, 5);
           g.record1("c", GO_BUTTON, GO_WINDOW, 0, 1);
         });
         return g.bytes;
       }(),
       3},
      {"record of a missing object",
       [&] {
         Gobj g;
         good(g, 3, [](Gobj& g) {
           g.record1("a", GO_WINDOW, 0, 0, 0);
           g.record1("b", GO_WINDOW, 0, 2, 0);
           g.record1("c", GO_BUTTON, 0, 0, 0);
         });
         return g.bytes;
       }(),
       3},
      {"self parent",
       [&] {
         Gobj g;
         good(g, 3, [](Gobj& g) {
           g.record1("a", GO_WINDOW, GO_WINDOW, 0, 0);
           g.record1("b", GO_WINDOW, 0, 1, 0);
           g.record1("c", GO_BUTTON, 0, 0, 0);
         });
         return g.bytes;
       }(),
       3},
      {"two-window cycle",
       [&] {
         Gobj g;
         good(g, 3, [](Gobj& g) {
           g.record1("a", GO_WINDOW, GO_WINDOW, 0, 1);
           // Either link would be valid alone; with the first already made, this one closes the
           // circle.
           g.record1("b", GO_WINDOW, GO_WINDOW, 1, 0);
           g.record1("c", GO_BUTTON, 0, 0, 0);
         });
         return g.bytes;
       }(),
       3},
      {"cut inside the objects",
       [&] {
         Gobj g;
         good(g, 3, [](Gobj& g) {
           g.record1("a", GO_WINDOW, 0, 0, 0);
           g.record1("b", GO_WINDOW, 0, 1, 0);
           g.record1("c", GO_BUTTON, 0, 0, 0);
         });
         // The bytes come off the last object, the button, which still counts among the three left
         // in the lists.
         g.bytes.resize(g.bytes.size() - 3);
         return g.bytes;
       }(),
       3},
  };
  // Nothing clears the lists between cases, so the totals also show that each load drops the
  // previous content: a case with three objects after another with three gives 3, not 6.
  for (const auto& c : cases) {
    File f;
    OpenBytes(f, c.bytes);
    EXPECT_FALSE(GuiEditor.loadObjects(f)) << c.what;
    EXPECT_EQ(Total(), c.objects) << c.what;
  }
  // After a cycle was refused the tree has none: walking up from either window
  // ends.
  {
    File f;
    // Entry 9 is the two-window cycle; a case added before it shifts this number.
    OpenBytes(f, cases[9].bytes);
    EXPECT_FALSE(GuiEditor.loadObjects(f));
    GuiObj* a = GuiEditor.element(GO_WINDOW, 0);
    GuiObj* b = GuiEditor.element(GO_WINDOW, 1);
    // Links are made in record order: window 0 went into window 1 first, and the reverse link was
    // then refused.
    EXPECT_EQ(a->parent, b);
    EXPECT_NE(b->parent, a);
  }

  // Version 0 description offsets must start and end inside the text block.
  for (Int desc : {4, 40, -2}) {
    Gobj g;
    g.header(0);
    g.u32(4);
    g.raw({'a', 'b', 'c', 'd'});  // no terminator
    g.u32(1);
    g.record0("b", GO_BUTTON, 0, 0, 0, desc == 40 ? 0 : desc);
    g.object(s.button);
    File f;
    OpenBytes(f, g.bytes);
    EXPECT_FALSE(GuiEditor.loadObjects(f)) << desc;
    EXPECT_EQ(Count(GO_BUTTON), 1);
  }
  GuiEditor.clear();
}

TEST_F(EditorTest, OpeningAGobjFileSetsTheModeAndNameWhateverTheOutcome) {
  TempFolder dir;
  Sources s;
  Gobj g;
  g.header(1);
  g.u32(1);
  g.record1("b", GO_BUTTON, 0, 0, 0);
  g.object(s.button);
  const std::string name = dir / "Menu.gobj";
  {
    // The braces end this File's life before load() opens the same path.
    File f;
    ASSERT_TRUE(f.openWrite(EngineName(name)));
    ASSERT_TRUE(f.put(g.bytes.data(), Int(g.bytes.size())));
  }
  // An object from before the load, and selected, so the load has to drop the selection together
  // with the object.
  Button2* old = static_cast<Button2*>(GuiEditor.list(GO_BUTTON)->addNew());
  GuiElements.select(old);
  GuiEditor.load(EngineName(name));
  EXPECT_EQ(GuiElements.selected, nullptr);
  EXPECT_EQ(Count(GO_BUTTON), 1);
  EXPECT_EQ(Utf8(NamePart(GuiEditor.element(GO_BUTTON, 0))->name), "b");
  EXPECT_EQ(CurrentMode(), 3);
  EXPECT_EQ(Utf8(GuiEditor.fileName.data), name);

  // Leaving mode 3 first makes the mode check below depend on the second load, not the first.
  SetMode(0);
  GuiEditor.load(EngineName(dir / "Missing.gobj"));
  EXPECT_EQ(Total(), 0);
  EXPECT_EQ(CurrentMode(), 3);
  EXPECT_EQ(Utf8(GuiEditor.fileName.data), dir / "Missing.gobj");
}
