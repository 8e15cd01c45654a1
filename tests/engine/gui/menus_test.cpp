/*
 * Checks context menus, the menu bar, the combo box and tabs, first through direct calls and then
 * through injected mouse and keyboard input. The menus are built from a tree of MenuNode, and a
 * choice travels up from a sub-menu to the nearest menu with a function. TheGui.openMenu and
 * TheGui.kbFocus are the shared state that shows which menu is open and who gets the keys.
 * Callbacks here are plain functions that write to file-wide counters, so a test has to reset them
 * before it counts. Input takes effect when a frame runs, which is why events are followed by
 * GuiFrame.
 */
#include <string>
#include <vector>

#include "engine/gui/combo_box.h"
#include "engine/math/scalar.h"
#include "engine/gui/menu.h"
#include "engine/gui/tabs.h"
#include "engine/gui/text_line.h"
#include "gui_fixture.h"
#include "platform/os/key_codes.h"

using namespace OE;

namespace {

// Null data and an empty text both become an empty string, so the checks need not tell them apart.
std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

// The callbacks are plain functions without access to the fixture, so what they report is kept in
// variables shared by the tests.
std::vector<std::u16string> Paths;
void Record(Str path, void*) { Paths.push_back(U(path)); }

Int Saves = 0;
void Save() { Saves++; }
Int Calls = 0;
void Count(void*) { Calls++; }

// File: New, Save (Ctrl+S), -, Recent (a, b); Edit: Undo, Grid (toggle); View: Zoom.
void FillBar(MenuNode& root) {
  MenuNode& file = root.add(u"File");
  file.add(u"New");
  MenuNode& save = file.add(u"Save");
  save.item.func = Save;
  // 1 stands for Ctrl, and the key is matched as a virtual key rather than as a typed character.
  save.item.shortcut.modifiers = 1;
  save.item.shortcut.kind = SHORTCUT_VIRTUAL_KEY;
  save.item.shortcut.key = 'S';
  // An empty name makes a separator. It still takes a row, so Recent is item 3 and not 2.
  file.add(u"");
  MenuNode& recent = file.add(u"Recent");
  recent.add(u"a");
  recent.add(u"b");
  MenuNode& edit = root.add(u"Edit");
  edit.add(u"Undo");
  edit.add(u"Grid").item.flag(MENU_TOGGLE);
  root.add(u"View").add(u"Zoom");
}

}  // namespace

// ---------------------------------------------------------------- context menu

TEST_F(GuiTest, MenuBuiltFromNodesPathsAndColumns) {
  MenuNode root;
  FillBar(root);
  CMenu m;
  m.create();
  // The first create sets the object up, this one fills it from File's children. File itself is
  // not a row.
  m.create(root[0], false);
  ASSERT_EQ(m.items.count, 4);
  EXPECT_EQ(m.type, GO_CMENU);
  EXPECT_TRUE(m.hidden);
  EXPECT_TRUE(m.items[2].disabled) << "a separator";
  ASSERT_NE(m.items[3].subMenu, nullptr);
  // The parent link joins the cascade; a choice follows it upward to build its path.
  EXPECT_EQ(m.items[3].subMenu->parent, &m);
  EXPECT_EQ(m.list.cursorMode, LIST_CURSOR_HOVER);
  EXPECT_EQ(m.list.flags & (LIST_WRAP | LIST_TYPE_FIND), LIST_WRAP);
  ASSERT_EQ(m.list.columns.count, 4);
  EXPECT_FALSE(m.list.columns[2].header.hidden) << "a row has a shortcut";
  EXPECT_FALSE(m.list.columns[3].header.hidden) << "a row has a sub-menu";
  EXPECT_EQ(m.nameColumn(), &m.list.columns[1]);
  // Without shortcuts or sub-menus: both columns hidden, the name column widest + h / 2.
  CMenu sub;
  sub.create();
  // The second argument, true, leaves the tick column out, even though Grid is a toggle item.
  sub.create(root[1], true);
  EXPECT_TRUE(sub.list.columns[0].header.hidden);
  EXPECT_TRUE(sub.list.columns[2].header.hidden);
  EXPECT_TRUE(sub.list.columns[3].header.hidden);
  const float h = sub.list.rowHeight;
  EXPECT_FLOAT_EQ(h, TheGui.textStyles[GUI_TS_CMENU].size.y);
  // A copy is resized to the row height so that the expected width is measured with the same
  // letter size as the menu's.
  TextStyle s = TheGui.textStyles[GUI_TS_CMENU];
  s.size = Vec2(h, h);
  EXPECT_FLOAT_EQ(sub.list.columns[1].width, Max(s.textWidth(u"Undo"), s.textWidth(u"Grid")) + h * 0.5f);
  // The menu's rectangle: the rows grown by the margin.
  EXPECT_FLOAT_EQ(sub.itemRect.max.y - sub.itemRect.min.y, 2 * h);
  // The margin is 0.01 on each side, hence 0.02 in all.
  EXPECT_FLOAT_EQ(sub.rect.max.y - sub.rect.min.y, 2 * h + 0.02f);

  // Paths with either separator, without regard to case; quiet sets queue nothing.
  EXPECT_TRUE(m.exists(u"recent/A"));
  EXPECT_TRUE(m.exists(u"Recent\\b"));
  EXPECT_FALSE(m.exists(u"Recent/c"));
  // New exists but has no sub-menu, so a path cannot go on below it.
  EXPECT_FALSE(m.exists(u"New/x"));
  m.set(u"save", true);
  EXPECT_TRUE(m.get(u"Save"));
  EXPECT_EQ(TheGui.queuedUpdateCalls(), 1);
  // The item is already on, so nothing changes and nothing is queued. The next call does change
  // its item but is quiet, and the count stays at 1.
  m.set(u"Save", true);
  m.set(u"Recent\\B", true, true);
  EXPECT_TRUE(m.get(u"recent/b"));
  EXPECT_EQ(TheGui.queuedUpdateCalls(), 1);
  // Ticking b leaves the state of the row that leads to it alone.
  EXPECT_FALSE(m.get(u"Recent"));

  // The choice reports the path from the top of the cascade to the nearest function.
  Paths.clear();
  m.setFunc(Record);
  // The sub-menu has no function of its own, so the call climbs to m and puts Recent in front of
  // the name. The reported separator is a backslash.
  m.items[3].subMenu->chosen(u"b");
  EXPECT_EQ(Paths, std::vector<std::u16string>{u"Recent\\b"});
}

TEST_F(GuiTest, MenuStaysOnTheScreenAndDeletingItsWindowClosesIt) {
  MenuNode root;
  FillBar(root);
  CMenu m;
  m.create();
  m.create(root[0], false);
  // Taken before the moves, to prove later that the menu is shifted and not cut to fit.
  const Vec2 size(m.rect.max.x - m.rect.min.x, m.rect.max.y - m.rect.min.y);
  // 0.01 from the lower right corner there is no room for the menu, so it is pushed left and up
  // until its edges meet the screen's.
  m.pos(Vec2(D.w - 0.01f, -D.h + 0.01f));
  EXPECT_FLOAT_EQ(m.rect.max.x, D.w);
  EXPECT_FLOAT_EQ(m.rect.min.y, -D.h);
  m.pos(Vec2(-9, 9));
  EXPECT_FLOAT_EQ(m.rect.min.x, -D.w);
  EXPECT_FLOAT_EQ(m.rect.max.y, D.h);
  EXPECT_FLOAT_EQ(m.itemRect.min.x, -D.w + 0.01f) << "the rows move along";
  EXPECT_FLOAT_EQ(m.rect.max.x - m.rect.min.x, size.x);

  Window w;
  w.create(Rect(-1, -1, 1, 1), u"w");
  TheGui.desktop->addChild(&w);
  w.addChild(&m);
  m.activate();
  EXPECT_EQ(TheGui.openMenu, &m);
  EXPECT_EQ(TheGui.kbFocus, &m.list);
  // m is a local object that outlives the window. Deleting the window must also clear openMenu, or
  // the GUI would go on treating m as the open menu.
  w.del();
  EXPECT_EQ(TheGui.openMenu, nullptr);
}

namespace {

class MenuInputTest : public GuiInputTest {
 protected:
  void SetUp() override {
    GuiInputTest::SetUp();
    FillBar(root);
    window.create(Rect(-1.2f, -0.9f, 1.2f, 0.9f), u"Editor");
    TheGui.desktop->addChild(&window);
    bar.create(root);
    window.addChild(&bar);
    // The window has to be active for the bar's shortcuts to fire.
    window.activate();
    Saves = Calls = 0;
    Paths.clear();
  }
  // Fixture members outlive TearDown, so the bar and then its window are deleted before the base
  // fixture takes its own set-up down.
  void TearDown() override {
    bar.del();
    window.del();
    GuiInputTest::TearDown();
  }
  // The screen centre of element i.
  Vec2 ElementAt(Int i) {
    // The bar's position is its top-left corner. Elements are placed to the right of it by their
    // x, and half the bar's height is subtracted because y grows upward.
    const Vec2 o = bar.absPos();
    const Menu::Elm& e = bar.elms[i];
    return Vec2(o.x + e.x + e.width / 2, o.y - (bar.rect.max.y - bar.rect.min.y) / 2);
  }
  // The cast holds because the menus opened in these tests are CMenus; with nothing open the
  // result is null.
  CMenu* Open() { return static_cast<CMenu*>(TheGui.openMenu); }
  MenuNode root;
  Window window;
  Menu bar;
};

}  // namespace

TEST_F(MenuInputTest, BarPathsStatesAndLayout) {
  EXPECT_EQ(bar.type, GO_MENU);
  ASSERT_EQ(bar.elms.count, 3);
  EXPECT_TRUE(bar.exists(u"File"));
  // A title has no tick of its own, so its state reads as off although the path exists.
  EXPECT_FALSE(bar.get(u"File"));
  EXPECT_TRUE(bar.exists(u"file/recent/a"));
  // The bar takes the first part of the path as the title and hands the rest to that title's menu.
  bar.set(u"Edit\\Grid", true, true);
  EXPECT_TRUE(bar.get(u"edit/grid"));
  // The bar is the menu's owner while the desktop is its parent, so the two links must not be
  // mixed up.
  EXPECT_EQ(bar.elms[0].menu.owner, &bar);
  EXPECT_EQ(bar.elms[0].menu.parent, TheGui.desktop);
  EXPECT_FALSE(bar.elms[0].menu.list.columns[0].header.hidden) << "the tick column of bar menus";
  // Along the window's client top.
  EXPECT_FLOAT_EQ(bar.rect.max.y, 0);
  EXPECT_FLOAT_EQ(bar.rect.max.x, window.client.max.x - window.client.min.x);
  EXPECT_FLOAT_EQ(bar.rect.min.y, -TheGui.textStyles[GUI_TS_MENU].size.y);

  // Hiding Edit while its menu is open closes it and moves View left.
  Click(ElementAt(1));
  ASSERT_EQ(Open(), &bar.elms[1].menu);
  const float viewX = bar.elms[2].x;
  // Hiding a title has two effects: its open menu closes, and the titles after it move left by its
  // width. Showing it again restores the old x.
  bar.show(u"Edit", false);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_TRUE(bar.elms[1].menu.hidden);
  EXPECT_FLOAT_EQ(bar.elms[2].x, viewX - bar.elms[1].width);
  bar.show(u"Edit", true);
  EXPECT_FLOAT_EQ(bar.elms[2].x, viewX);
  bar.setState(u"Edit", true, false);
  EXPECT_TRUE(bar.elms[1].menu.disabled);
}

TEST_F(MenuInputTest, ClickOpensWithoutRowHoverSwitchesAndRightWraps) {
  Click(ElementAt(0));
  ASSERT_EQ(Open(), &bar.elms[0].menu);
  EXPECT_EQ(bar.open, 0);
  EXPECT_EQ(Open()->list.cursor, -1) << "a click opens with no row";
  EXPECT_FALSE(Open()->hidden);
  // The rows line up with the title's left edge; the menu's frame therefore starts one margin
  // further left.
  EXPECT_NEAR(Open()->itemRect.min.x, ElementAt(0).x - bar.elms[0].width / 2, 1e-5f) << "rows under the element";
  // Hovering another element switches menus.
  MoveTo(ElementAt(1));
  GuiFrame();
  GuiFrame();
  EXPECT_EQ(Open(), &bar.elms[1].menu);
  EXPECT_TRUE(bar.elms[0].menu.hidden);
  // Right in the last menu opens the first enabled element's.
  Click(ElementAt(2));
  Click(ElementAt(2));
  ASSERT_EQ(Open(), &bar.elms[2].menu);
  // Disabling File takes it out of the round. Right from View wraps past it to Edit, and Left from
  // Edit skips it and wraps back to View.
  bar.setState(u"File", true, false);
  Tap(OS::DIK_RIGHT);
  EXPECT_EQ(Open(), &bar.elms[1].menu) << "File is disabled";
  Tap(OS::DIK_LEFT);
  EXPECT_EQ(Open(), &bar.elms[2].menu) << "back, wrapping";
  // Compare the click above, which left the cursor at -1.
  EXPECT_EQ(Open()->list.cursor, 0) << "asked by the keys: the first row";
  // Escape closes everything.
  Tap(OS::DIK_ESCAPE);
  EXPECT_EQ(Open(), nullptr);
  // -1 means that no title's menu is open, so the bar's own record agrees with the GUI's.
  EXPECT_EQ(bar.open, -1);
}

// In a slow frame a click on a title and the move on after it come together: the click
// belongs where it was made and opens the menu; the next frame sees the pointer where it went.
TEST_F(MenuInputTest, AClickInTheFrameOfAMoveOnOpensWhereItWasMade) {
  const Vec2 below(0, -0.5f);
  // Starts with the pointer away from the bar, so that no title is lit before the first round.
  MoveTo(below);
  GuiFrame();
  for (Int i : {1, 0, 2}) {
    SCOPED_TRACE(i);
    MoveTo(ElementAt(i));
    // The move, press, release and second move are all queued before a single frame runs. Judged
    // by the pointer's last position, the click would miss the bar.
    Press(true, ElementAt(i));
    Press(false, ElementAt(i));
    MoveTo(below);  // on before the frame
    GuiFrame();
    ASSERT_EQ(Open(), &bar.elms[i].menu);
    EXPECT_FALSE(Open()->hidden);
    GuiFrame();
    EXPECT_NEAR(TheMouse.pos.y, below.y, 0.01f);
    EXPECT_EQ(Open(), &bar.elms[i].menu) << "stays open";
    // Closes the menu so that the next title is opened by its click and not by hovering with a
    // menu open.
    Tap(OS::DIK_ESCAPE);
    ASSERT_EQ(Open(), nullptr);
  }
}

TEST_F(MenuInputTest, AltTapOpensTheFirstMenuUnlessSomethingElseCame) {
  // Keeps the pointer off the titles, so the keys alone decide which menu opens.
  MoveTo(Vec2(0, -0.5f));
  GuiFrame();
  Tap(OS::DIK_LMENU);
  ASSERT_EQ(Open(), &bar.elms[0].menu);
  EXPECT_EQ(Open()->list.cursor, 0) << "with its first row";
  Tap(OS::DIK_LMENU);
  EXPECT_EQ(Open(), nullptr) << "a second tap closes";

  // Alt goes down and up as in a tap, but a letter comes between, so releasing it must not open a
  // menu.
  Key(OS::DIK_LMENU, true);
  GuiFrame();
  Tap(OS::DIK_A);
  Key(OS::DIK_LMENU, false);
  GuiFrame();
  EXPECT_EQ(Open(), nullptr) << "Alt and a letter";
  Key(OS::DIK_LMENU, true);
  GuiFrame();
  Press(true, Vec2(0, -0.5f));
  GuiFrame();
  Press(false, Vec2(0, -0.5f));
  GuiFrame();
  Key(OS::DIK_LMENU, false);
  GuiFrame();
  EXPECT_EQ(Open(), nullptr) << "Alt and a click";
}

TEST_F(MenuInputTest, KeysChooseItemsSubMenusAndToggles) {
  // Set on the File menu alone; the choice made in Recent below has to climb to it.
  bar.elms[0].menu.setFunc(Record);
  Tap(OS::DIK_LMENU);
  ASSERT_EQ(Open(), &bar.elms[0].menu);
  // New, Save, separator, Recent: Up wraps to Recent, Right opens it.
  Tap(OS::DIK_UP);
  // Up from row 0 wraps to the last row. The separator at 2 is not involved.
  EXPECT_EQ(Open()->list.cursor, 3);
  Tap(OS::DIK_RIGHT);
  CMenu* recent = bar.elms[0].menu.items[3].subMenu;
  ASSERT_EQ(Open(), recent);
  EXPECT_FALSE(recent->hidden);
  EXPECT_EQ(recent->list.cursor, 0);
  // The sub-menu starts where the parent's rows end, with a small allowance for rounding.
  EXPECT_GE(recent->rect.min.x, bar.elms[0].menu.itemRect.max.x - 1e-5f) << "beside its row";
  // Left returns with the row kept.
  Tap(OS::DIK_LEFT);
  EXPECT_EQ(Open(), &bar.elms[0].menu);
  EXPECT_EQ(Open()->list.cursor, 3);
  Tap(OS::DIK_RIGHT);
  // The sub-menu opens again on row 0, so one Down reaches b.
  Tap(OS::DIK_DOWN);
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(Paths, std::vector<std::u16string>{u"Recent\\b"});
  EXPECT_EQ(Open(), nullptr) << "a plain item closes the cascade";

  // A toggle item flips and the menu stays open.
  Click(ElementAt(1));
  ASSERT_EQ(Open(), &bar.elms[1].menu);
  // A click opened this menu without a cursor row, so the first Down lands on Undo and the second
  // on Grid.
  Tap(OS::DIK_DOWN);
  Tap(OS::DIK_DOWN);
  Tap(OS::DIK_RETURN);
  EXPECT_TRUE(bar.get(u"Edit/Grid"));
  EXPECT_EQ(Open(), &bar.elms[1].menu);
}

TEST_F(MenuInputTest, ShortcutFiresOnceAndEatsItsKeys) {
  // Ctrl goes down a frame earlier, so it is already held when S arrives.
  Key(OS::DIK_LCONTROL, true);
  GuiFrame();
  Key(OS::DIK_S, true);
  // The frame is run in its separate steps because the key must be read after the GUI has handled
  // it and before the frame ends.
  Frame(now += 1);
  TheGui.update();
  EXPECT_EQ(Saves, 1);
  EXPECT_EQ(TheKeyboard.key, 0) << "eaten";
  EndFrame();
  // S is still held in this frame; holding it must not save a second time.
  GuiFrame();
  Key(OS::DIK_S, false);
  Key(OS::DIK_LCONTROL, false);
  GuiFrame();
  EXPECT_EQ(Saves, 1);
  // Outside the menu-bar window nothing fires.
  TheGui.desktop->activate();
  Key(OS::DIK_LCONTROL, true);
  GuiFrame();
  Tap(OS::DIK_S);
  Key(OS::DIK_LCONTROL, false);
  GuiFrame();
  EXPECT_EQ(Saves, 1);
}

// ---------------------------------------------------------------- combo box

TEST_F(GuiTest, ComboBoxSetByIndexAndByText) {
  ComboBox c;
  c.create(Rect(-0.3f, -0.05f, 0.3f, 0.05f)).setFunc(Count);
  const char* texts[3] = {"Lion", "Zebra", "Gnu"};
  c.setData(texts, 3);
  EXPECT_EQ(c.type, GO_COMBOBOX);
  EXPECT_EQ(c.menu.owner, &c);
  EXPECT_EQ(c.menu.parent, TheGui.desktop);
  // The box reaches from -0.3 to 0.3, which gives the 0.6.
  EXPECT_FLOAT_EQ(c.menu.list.contentWidth, 0.6f) << "the column fills the combo box";
  Calls = 0;
  c.set(1, true);
  EXPECT_EQ(c.selection, 1);
  EXPECT_EQ(U(c.button.text), u"Zebra");
  EXPECT_EQ(TheGui.queuedFuncCalls(), 0) << "quiet";
  // An index past the end selects nothing and empties the text. This is a change, so the function
  // is queued; asking for -1 afterwards is none.
  c.set(5, false);
  EXPECT_EQ(c.selection, -1);
  EXPECT_EQ(U(c.button.text), u"");
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1);
  c.set(-1, false);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1) << "unchanged";
  // Case is ignored in the search, and the button then shows the row's own spelling.
  c.set(u"gnu", false);
  EXPECT_EQ(c.selection, 2);
  EXPECT_EQ(U(c.button.text), u"Gnu");
  // For a text, the second argument does not mean quiet: it keeps a text that matches no row on
  // the button. With false the button is emptied.
  c.set(u"Okapi", true);
  EXPECT_EQ(c.selection, -1);
  EXPECT_EQ(U(c.button.text), u"Okapi");
  c.set(u"Other", false);
  EXPECT_EQ(U(c.button.text), u"");
  // The calls come from index 5, gnu, Okapi and Other. The last counts although the selection was
  // already -1, since the text changed.
  EXPECT_EQ(TheGui.queuedFuncCalls(), 4);
}

namespace {

class ComboInputTest : public GuiInputTest {
 protected:
  void SetUp() override {
    GuiInputTest::SetUp();
    combo.create(Rect(-0.3f, 0.3f, 0.3f, 0.4f)).setFunc(Count);
    TheGui.desktop->addChild(&combo);
    // A second child of the desktop, so that Tab has a sibling to go to after the combo box.
    other.create(Rect(-0.3f, -0.8f, 0.3f, -0.7f), u"other");
    TheGui.desktop->addChild(&other);
    Calls = 0;
  }
  void TearDown() override {
    combo.del();
    other.del();
    GuiInputTest::TearDown();
  }
  ComboBox combo;
  Button other;
};

}  // namespace

TEST_F(ComboInputTest, NestedChoiceKeysWheelAndClosingElsewhere) {
  MenuNode root;
  MenuNode& animals = root.add(u"Animals");
  animals.add(u"Lion");
  animals.add(u"Zebra");
  root.add(u"Plants");
  combo.create(root, true);
  // Just the top level counts: Animals and Plants. The two animals below are not rows of the box.
  ASSERT_EQ(combo.rows(), 2);
  // Enter opens; Down, Right into Animals, Enter on Lion.
  combo.activate();
  Tap(OS::DIK_RETURN);
  EXPECT_TRUE(combo.button.on);
  ASSERT_EQ(TheGui.openMenu, &combo.menu);
  // The box ends at 0.3 and the menu's frame touches it, so the rows begin one margin of 0.01
  // lower.
  EXPECT_NEAR(combo.menu.itemRect.max.y, 0.3f - 0.01f, 1e-5f) << "under the combo box";
  EXPECT_NEAR(combo.menu.itemRect.min.x, -0.3f, 1e-5f);
  Tap(OS::DIK_DOWN);
  Tap(OS::DIK_RIGHT);
  Tap(OS::DIK_RETURN);
  // The selection is the top-level row that led to the choice, Animals at 0, while the button
  // shows the nested item's name.
  EXPECT_EQ(combo.selection, 0);
  EXPECT_EQ(U(combo.button.text), u"Lion");
  EXPECT_EQ(Calls, 1);
  // The button is still pressed when the menu closes; the box notices in its next update.
  GuiFrame();
  EXPECT_FALSE(combo.button.on) << "the menu closed elsewhere: the button pops up";
  EXPECT_EQ(TheGui.kbFocus, &combo);

  // Keys with the focus, the wheel over it; no move past the ends.
  Tap(OS::DIK_DOWN);
  // The step goes along the top level, from Animals to Plants, and not to Zebra.
  EXPECT_EQ(combo.selection, 1);
  Tap(OS::DIK_DOWN);
  EXPECT_EQ(combo.selection, 1) << "Down on the last row";
  const Vec2 at(0, 0.35f);
  MoveTo(at);
  GuiFrame();
  // A positive wheel step moves the selection up, and a second one stops at row 0.
  ASSERT_TRUE(OS::InjectMouseWheel(1, Px(at.x), Py(at.y)));
  GuiFrame();
  EXPECT_EQ(combo.selection, 0);
  ASSERT_TRUE(OS::InjectMouseWheel(1, Px(at.x), Py(at.y)));
  GuiFrame();
  EXPECT_EQ(combo.selection, 0);

  // A click opens it, a click elsewhere closes it and the button pops up.
  Click(at);
  EXPECT_TRUE(combo.button.on);
  EXPECT_FALSE(combo.menu.hidden);
  // Neither the box nor its menu lies here, so the click closes the menu and releases the button.
  Click(Vec2(0.9f, -0.3f));
  EXPECT_TRUE(combo.menu.hidden);
  EXPECT_FALSE(combo.button.on);
}

TEST_F(ComboInputTest, TabLeavesATextLineInsideForTheNextSiblingButNotAMenuList) {
  TextLine line;
  line.create(Rect(-0.3f, 0.3f, 0.2f, 0.4f));
  // The line is linked by hand and is no real child, which is enough for Tab to look for the next
  // sibling from the combo box.
  line.parent = &combo;
  TheGui.kbFocus = &line;
  Tap(OS::DIK_TAB);
  EXPECT_EQ(TheGui.kbFocus, &other);
  // Undone by hand as well, because the local line is destroyed before the fixture deletes the
  // combo box.
  line.parent = nullptr;

  const char* texts[2] = {"a", "b"};
  combo.setData(texts, 2);
  combo.activate();
  Tap(OS::DIK_RETURN);
  ASSERT_EQ(TheGui.kbFocus, &combo.menu.list);
  // With the menu's list in focus, Tab must neither move the focus nor be consumed, so the key
  // state is read before the frame ends.
  Key(OS::DIK_TAB, true);
  Frame(now += 1);
  TheGui.update();
  EXPECT_EQ(TheGui.kbFocus, &combo.menu.list);
  EXPECT_TRUE(TheKeyboard.states[OS::DIK_TAB] & KEY_PUSHED) << "not eaten";
  EndFrame();
  Key(OS::DIK_TAB, false);
  GuiFrame();
}

TEST_F(GuiTest, ComboBoxRecordsOfBothVersions) {
  // The base record (version 2, shown, rect, empty description) then the combo box's.
  const std::vector<Byte> base = {2, 0, 0, 0, 0, 0x80, 0xBF, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
  // Supplies the button's bytes from a real save, so the test need not spell out the button's own
  // format.
  ComboBox made;
  made.create(Rect(-1, 0, 1, 0));
  const std::vector<Byte> button = Saved([&](File& f) { made.button.save(f); });
  // Puts a record together in the order in which it is read: base, the combo box's own bytes, for
  // version 0 a text line, then the button.
  auto record = [&](std::vector<Byte> own, bool withLine) {
    std::vector<Byte> r = base;
    r.insert(r.end(), own.begin(), own.end());
    if (withLine) {
      TextLine line;
      line.create(u"old");
      const std::vector<Byte> l = Saved([&](File& f) { line.save(f); });
      r.insert(r.end(), l.begin(), l.end());
    }
    r.insert(r.end(), button.begin(), button.end());
    return r;
  };
  const std::vector<Byte> v1 = record({1, 1, 0, 2, 0, 0, 0}, false);
  // The older form has four more bytes before the selection and a text line before the button.
  // Both must be read past, or the selection and the button would come from the wrong place.
  const std::vector<Byte> v0 = record({0, 1, 0, 9, 9, 9, 9, 2, 0, 0, 0}, true);
  for (const std::vector<Byte>* bytes : {&v1, &v0}) {
    ComboBox c;
    File f;
    OpenBytes(f, *bytes);
    ASSERT_TRUE(c.load(f));
    EXPECT_EQ(c.type, GO_COMBOBOX);
    EXPECT_EQ(c.selection, 2);
    EXPECT_EQ(c.kbFocus, 1);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.button.parent, &c);
    EXPECT_EQ(c.menu.owner, &c);
    EXPECT_EQ(c.menu.parent, TheGui.desktop);
    // Whichever version was read, the saved bytes equal the newer form, so nothing of the extra
    // old data is kept.
    EXPECT_EQ(Saved([&](File& out) { c.save(out); }), v1) << "saved again as version 1";
    // Every cut fails cleanly.
    for (size_t n = 0; n < bytes->size(); n++) {
      // Tries each length from 0 to one byte short of the full record.
      std::vector<Byte> cut(bytes->begin(), bytes->begin() + long(n));
      File g;
      OpenBytes(g, cut);
      ComboBox d;
      EXPECT_FALSE(d.load(g)) << n;
      // A failed load must leave the object empty and not half filled.
      EXPECT_EQ(d.type, GO_NONE);
    }
  }
  std::vector<Byte> v2 = v1;
  // The combo box's version is the first byte after the base record. 2 is unknown to the loader,
  // so the record is refused although the rest is intact.
  v2[base.size()] = 2;
  File f;
  OpenBytes(f, v2);
  ComboBox c;
  EXPECT_FALSE(c.load(f));
}

// ---------------------------------------------------------------- tabs

TEST_F(GuiTest, TabsLayOutInARowOrAColumnByProportion) {
  const char* names[4] = {"a", "b", "c", "d"};
  Tabs t;
  t.create(names, 4);
  EXPECT_EQ(t.type, GO_TABS);
  EXPECT_EQ(t.selected, -1);
  EXPECT_EQ(t.tab(0).mode, BUTTON_TOGGLE);
  EXPECT_EQ(t.tab(0).parent, &t);
  t.layout(Rect(0, 0, 1.2f, 0.05f), 0.02f);
  // Three gaps of 0.02 leave 1.14 for four tabs, so each is 0.285 wide and the next starts 0.285 +
  // 0.02 = 0.305 further on.
  EXPECT_FLOAT_EQ(t.tab(1).rect.min.x, 0.3f + 0.005f);
  EXPECT_FLOAT_EQ(t.tab(1).rect.max.x, 0.3f + 0.005f + 0.285f);
  EXPECT_FLOAT_EQ(t.tab(1).rect.max.y, 0.05f);
  // Taller than wide, so the tabs are stacked, each 0.6 / 4 = 0.15 high.
  t.layout(Rect(0, 0, 0.3f, 0.6f), 0);
  EXPECT_FLOAT_EQ(t.tab(0).rect.max.y, 0.6f) << "a column, the first tab at the top";
  EXPECT_FLOAT_EQ(t.tab(3).rect.min.y, 0);
  EXPECT_FLOAT_EQ(t.tab(3).rect.max.x, 0.3f);
  // Mode 1 overrides the choice by proportion: the same tall rectangle is now split into widths of
  // 0.075, and the last tab starts at 3 * 0.075.
  t.layoutMode = 1;
  t.layout(Rect(0, 0, 0.3f, 0.6f), 0);
  EXPECT_FLOAT_EQ(t.tab(3).rect.min.x, 0.225f) << "always a row";
}

TEST_F(GuiTest, TabsSetToggleAndDisableSelected) {
  const char* names[3] = {"a", "b", "c"};
  Tabs t;
  t.create(names, 3).setFunc(Count);
  t.set(1);
  EXPECT_TRUE(t.tab(1).on);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1);
  // An index out of range selects no tab, and it counts as a change.
  t.set(5);
  EXPECT_EQ(t.selected, -1);
  EXPECT_FALSE(t.tab(1).on);
  t.toggle(2, true);
  EXPECT_EQ(t.selected, 2);
  t.toggle(2, true);
  EXPECT_EQ(t.selected, -1);
  t.set(0, true);
  // Disabling the selected tab is what keeps it from being toggled off. The disabled state moves
  // along when another tab is selected.
  t.disableSelected(true);
  EXPECT_TRUE(t.tab(0).disabled);
  t.toggle(0, true);
  EXPECT_EQ(t.selected, 0) << "the selected tab stays";
  t.set(2, true);
  EXPECT_FALSE(t.tab(0).disabled);
  EXPECT_TRUE(t.tab(2).disabled);
  // The two calls come from set(1) and set(5); the later changes were made quietly.
  EXPECT_EQ(TheGui.queuedFuncCalls(), 2);
}

TEST_F(GuiInputTest, TabsSelectOnClicksAndPagesGetTheMouseOnlyWhenSelected) {
  Window w;
  w.create(Rect(-1, -0.9f, 1, 0.9f), u"w");
  TheGui.desktop->addChild(&w);
  const char* names[2] = {"one", "two"};
  Tabs t;
  t.create(names, 2).layout(Rect(0.1f, -0.15f, 1.1f, -0.05f));
  w.addChild(&t);
  Button onPage[2];
  for (Int i = 0; i < 2; i++) {
    onPage[i].create(Rect(0.1f, -0.6f, 0.6f, -0.3f), u"page");
    // The page is added through its tab, yet its parent becomes the bar. The tab merely decides
    // when the page is active.
    t.tab(i).addChild(&onPage[i]);
    EXPECT_EQ(onPage[i].parent, &t);
  }
  const Vec2 client(w.client.min.x, w.client.max.y);
  // Both page buttons have the same rectangle, so the selected tab alone decides which one is
  // found under the mouse.
  const Vec2 tab0 = client + Vec2(0.3f, -0.1f), page = client + Vec2(0.3f, -0.45f);
  Click(tab0);
  EXPECT_EQ(t.selected, 0);
  MoveTo(page);
  GuiFrame();
  EXPECT_EQ(TheGui.underMouse, &onPage[0]);
  // The page's x of 0.1 counts from the window's client corner. The bar's own 0.1 is not added to
  // it.
  EXPECT_EQ(onPage[0].absPos().x, client.x + 0.1f) << "pages in the bar's parent's space";
  Click(client + Vec2(0.8f, -0.1f));
  EXPECT_EQ(t.selected, 1);
  EXPECT_FALSE(t.tab(0).on);
  MoveTo(page);
  GuiFrame();
  EXPECT_EQ(TheGui.underMouse, &onPage[1]);
  Click(client + Vec2(0.8f, -0.1f));
  EXPECT_EQ(t.selected, -1) << "clicking the selected tab";
  MoveTo(page);
  GuiFrame();
  EXPECT_EQ(TheGui.underMouse, &w) << "no page is hit";
  t.disableSelected(true);
  Click(tab0);
  // The first click selects the tab, and this one would deselect it if the selected tab were not
  // disabled.
  Click(tab0);
  EXPECT_EQ(t.selected, 0) << "cannot be clicked off";
  // Removal goes through the bar, the page's actual parent, and clears the link.
  t.removeChild(&onPage[1]);
  EXPECT_EQ(onPage[1].parent, nullptr);
  t.del();
  w.del();
}
