/*
 * Checks the list widget by comparing row order, row and tile positions, cursor and tooltip after
 * each change. The tests up to the tile layout call the list directly, with sources that are
 * arrays, pools or a tree. The later ones use a fixture that puts the list in a region on the
 * desktop and feeds it injected keys, text, clicks and wheel steps, a frame at a time. The set-up
 * order repeats: create the list, set its columns, then its data. The list keeps pointers or
 * offsets into the caller's records, so these live in the test for as long as the list shows them.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/pool.h"
#include "engine/gui/list.h"
#include "engine/gui/region.h"
#include "gui_fixture.h"
#include "platform/os/key_codes.h"

using namespace OE;

namespace {

// The list finds these fields through the byte offsets given to its columns and to setMember, so a
// changed field type must be matched by the column's data type and size.
struct Animal {
  Str name;
  Int legs;
  float weight;
  UInt group;
  const Char* desc;
};

// name (text), legs (number), weight (number).
struct AnimalColumns {
  // The negative third width is a sizing mode and not a size: with no rows to show, the column
  // comes out 0.02 wide.
  ListColumn cols[3] = {ListColumn(&Animal::name, 0.3f, u"Name"),
                        ListColumn(DATA_INT, MemberOffset(&Animal::legs), 4, 0.1f, u"Legs"),
                        ListColumn(DATA_REAL, MemberOffset(&Animal::weight), 4, -2, u"Weight")};
};

// The order is unsorted on purpose. Three animals share 4 legs, so a second sort key has a tie to
// break, the groups 0, 1 and 2 are mixed, and some descriptions are null to test rows without one.
std::vector<Animal> Herd() {
  return {{u"zebra", 4, 300, 1, u"striped"}, {u"ant", 6, 0.001f, 2, nullptr}, {u"lion", 4, 190, 1, u"king"},
          {u"ostrich", 2, 100, 0, nullptr}, {u"aardvark", 4, 60, 2, nullptr}};
}

// Goes through visToData, so it names what the list shows at that row. A row without data, such as
// cursor -1, gives an empty string.
std::u16string Name(const _List& l, Int row) {
  const Animal* a = static_cast<const Animal*>(l.visToData(row));
  return a && a->name.data ? std::u16string(a->name.data) : std::u16string();
}

std::vector<std::u16string> Names(const _List& l) {
  std::vector<std::u16string> out;
  for (Int r = 0; r < l.visibleElms; r++) out.push_back(Name(l, r));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- columns and data

TEST_F(GuiTest, ListColumnDefaultsAndTheColumnCopy) {
  AnimalColumns c;
  EXPECT_EQ(c.cols[0].leftAligned, 1) << "texts left";
  EXPECT_EQ(c.cols[1].leftAligned, 0) << "numbers right";
  EXPECT_EQ(c.cols[0].precision, 3);
  _List l;
  l.create();
  EXPECT_EQ(l.type, GO_LIST);
  EXPECT_EQ(l.flags, LIST_SORTABLE | LIST_TYPE_FIND);
  ListColumn all[4] = {ListColumn(&Animal::name, 0.3f, u"Name"), ListColumn(DATA_INT, 8, 4, 0.1f, u"Legs"),
                             ListColumn(DATA_IMAGE_PTR, 0, sizeof(void*), 0.1f, u"Pic"),
                             ListColumn(DATA_REAL, 12, 4, 0.2f, u"W")};
  // Hidden before the copy is made. The column still counts and keeps its index, which is why the
  // image column is found at 2 and the last one at 3.
  all[1].header.hidden = 1;
  l.setColumns(all, 4, false);
  ASSERT_EQ(l.columns.count, 4);
  EXPECT_EQ(l.imageColumn, 2) << "an image column becomes the tile column";
  EXPECT_EQ(l.columns[0].header.parent, &l);
  EXPECT_EQ(l.columns[0].header.kbFocus, 0);
  // The header follows its column's alignment: 1 for the left-aligned text, -1 for the
  // right-aligned number.
  EXPECT_EQ(l.columns[0].header.textAlign, 1);
  EXPECT_EQ(l.columns[3].header.textAlign, -1);
  // The header must point at the list's own copy of the column. A pointer into the array passed to
  // setColumns would dangle once that array is gone.
  EXPECT_EQ(l.columns[0].header.user, &l.columns[0]);
  // The hidden column takes no space: Name 0..0.3, Pic 0.3..0.4, W 0.4..0.6.
  EXPECT_FLOAT_EQ(l.columns[2].header.rect.min.x, 0.3f);
  EXPECT_FLOAT_EQ(l.columns[3].header.rect.max.x, 0.6f);
  // The header's 0.055 runs downward from 0, as y grows upward.
  EXPECT_FLOAT_EQ(l.columns[3].header.rect.min.y, -0.055f);
  EXPECT_FLOAT_EQ(l.contentWidth, 0.6f);
}

TEST_F(GuiTest, ListEmptySourceAndWidthRules) {
  AnimalColumns c;
  _List l;
  l.create().setColumns(c.cols, 3);
  std::vector<Animal> herd = Herd();
  // Value-initialised, so each flag is false and the whole herd is hidden.
  const Bool none[5] = {};
  // Pass 0 has no records, pass 1 has five hidden ones. Both must lead to the same empty list.
  for (Int pass = 0; pass < 2; pass++) {
    if (pass == 0)
      l.setData(nullptr, 0, Int(sizeof(Animal)));
    else
      l.setData(herd.data(), 5, Int(sizeof(Animal)), none);
    EXPECT_EQ(l.visibleElms, 0);
    EXPECT_EQ(l.cursor, -1);
    EXPECT_FLOAT_EQ(l.contentHeight, 0.055f) << "the header alone";
    EXPECT_NEAR(l.columns[2].header.rect.max.x - l.columns[2].header.rect.min.x, 0.02f, 1e-6f) << "-2 without rows";
    EXPECT_EQ(l.visToData(0), nullptr);
  }
  l.setData(herd.data(), 5, Int(sizeof(Animal)));
  EXPECT_FLOAT_EQ(l.contentHeight, 0.055f + 5 * 0.05f);
  l.clear();
  EXPECT_EQ(l.visibleElms, 0);
  EXPECT_FLOAT_EQ(l.contentHeight, 0.055f);

  // About -1: the parent's client width; other negatives 0.
  Region r;
  r.create(Rect(0, -0.5f, 1, 0));
  // -1.2 counts as -1 and takes the parent's client width, while -3 gives 0. Inside the region the
  // total is therefore 1 + 0 = 1.
  const ListColumn fill[2] = {ListColumn(&Animal::name, -1.2f, u"Fill"), ListColumn(&Animal::name, -3, u"Zero")};
  l.setColumns(fill, 2);
  EXPECT_FLOAT_EQ(l.contentWidth, 0) << "no parent";
  // Adding the list to a parent is enough to lay the columns out again; no new setColumns call is
  // needed.
  r.addChild(&l);
  EXPECT_FLOAT_EQ(l.contentWidth, 1);
}

TEST_F(GuiTest, ListSourcesVisibilityAndTheTreeInPreOrder) {
  AnimalColumns c;
  std::vector<Animal> herd = Herd();
  _List l;
  l.create().setColumns(c.cols, 3);
  l.flags = 0;  // unsorted
  const Bool vis[5] = {true, false, true, true, false};
  l.setData(herd.data(), 5, Int(sizeof(Animal)), vis);
  EXPECT_EQ(l.elms, 5);
  EXPECT_EQ(Names(l), (std::vector<std::u16string>{u"zebra", u"lion", u"ostrich"}));
  // Shown row 1 is lion, record 2 of the herd, because ant at 1 is skipped. absToVis is the
  // inverse and gives -1 for a record that is hidden or past the end.
  EXPECT_EQ(l.visToAbs(1), 2);
  EXPECT_EQ(l.absToVis(2), 1);
  EXPECT_EQ(l.absToVis(1), -1) << "hidden";
  EXPECT_EQ(l.absToVis(5), -1);

  Memb<Animal> block(2);
  for (const Animal& a : herd) *block.addNew() = a;
  // This overload gets no element size and must take it from the pool. It also gets no visibility
  // flags, so aardvark, hidden a moment ago, is back.
  l.setData(static_cast<const _Memb&>(block));
  EXPECT_EQ(Names(l).back(), u"aardvark");
  EXPECT_EQ(l.elmSize, Int(sizeof(Animal)));

  // A tree: each node's children pool sits at `kids`.
  struct Node {
    Animal a;
    // The pool handles untyped elements, so it is given the functions that build and destroy a
    // Node. sizeof(Node) is allowed here because the class counts as complete inside a default
    // member initialiser.
    MemPool kids{Int(sizeof(Node)), 4, ElementConstructor<Node>(), ElementDestructor<Node>()};
  };
  MemPool root(Int(sizeof(Node)), 4, ElementConstructor<Node>(), ElementDestructor<Node>());
  // Returns the new node so that a call can be nested to add a child to it, as with leopard and
  // cub.
  auto add = [](MemPool& p, const char16_t* n) {
    Node* node = static_cast<Node*>(p.addNew());
    node->a.name = n;
    return node;
  };
  Node* cats = add(root, u"cats");
  add(cats->kids, u"lion");
  add(add(cats->kids, u"leopard")->kids, u"cub");
  add(root, u"dogs");
  const Int kids = Int(MemberOffset(&Node::kids));
  l.setData(root, kids);
  EXPECT_EQ(l.elms, 5);
  EXPECT_EQ(Names(l), (std::vector<std::u16string>{u"cats", u"lion", u"leopard", u"cub", u"dogs"}));
  // The flags follow the pre-order indexes: cats 0, lion 1, leopard 2, cub 3, dogs 4. Leopard is
  // hidden, yet its child cub is still shown.
  const Bool treeVis[5] = {true, false, false, true, true};
  l.setData(root, kids, treeVis);
  EXPECT_EQ(Names(l), (std::vector<std::u16string>{u"cats", u"cub", u"dogs"})) << "children of hidden nodes";
  EXPECT_EQ(l.visToAbs(1), 3);
  // Sorted by name descending: shown flat, the map keeps the pre-order indexes.
  l.flags = LIST_SORTABLE;
  l.sortBy(0, 1);
  EXPECT_EQ(Names(l), (std::vector<std::u16string>{u"dogs", u"cub", u"cats"}));
  EXPECT_EQ(l.visToAbs(0), 4);
  EXPECT_EQ(l.visToAbs(1), 3);
}

// ---------------------------------------------------------------- sorting

TEST_F(GuiTest, ListSortByKeysDirectionsCursorAndGrouping) {
  AnimalColumns c;
  std::vector<Animal> herd = Herd();
  _List l;
  l.create().setColumns(c.cols, 3);
  l.setData(herd.data(), 5, Int(sizeof(Animal)));
  l.sortBy(0);
  EXPECT_EQ(Names(l), (std::vector<std::u16string>{u"aardvark", u"ant", u"lion", u"ostrich", u"zebra"}));
  l.cursor = 2;  // lion
  // Sorting by the column that is already primary turns its direction round, so a third call
  // brings the ascending order back.
  l.sortBy(0);
  EXPECT_EQ(Names(l), (std::vector<std::u16string>{u"zebra", u"ostrich", u"lion", u"ant", u"aardvark"}));
  EXPECT_EQ(Name(l, l.cursor), u"lion") << "the cursor stays on its element";
  l.sortBy(0);
  EXPECT_EQ(Names(l).front(), u"aardvark") << "twice restores";
  // A new column: primary ascending, the old primary second (the tie of 4 legs by name).
  l.sortBy(1);
  EXPECT_EQ(l.sortColumns[0], 1);
  EXPECT_EQ(l.sortColumns[1], 0);
  EXPECT_EQ(l.sortDirections[0], 0);
  // Ostrich has 2 legs and ant 6. The three with 4 legs fall between them in name order, which
  // comes from the old primary key.
  EXPECT_EQ(Names(l), (std::vector<std::u16string>{u"ostrich", u"aardvark", u"lion", u"zebra", u"ant"}));
  EXPECT_EQ(Name(l, l.cursor), u"lion");
  // The key table: the secondary swaps in, the tertiary moves along, an explicit direction.
  l.sortBy(2);  // (2, 1, 0)
  l.sortBy(0, 1);  // third: (0, 2, 1), descending
  EXPECT_EQ(std::vector<Int>(l.sortColumns, l.sortColumns + 3), (std::vector<Int>{0, 2, 1}));
  EXPECT_EQ(l.sortDirections[0], 1);
  // The directions travel with their columns: column 2 brings its 0 to the front and column 0
  // takes its 1 along to second place.
  l.sortBy(2);  // second: (2, 0, 1), its direction kept
  EXPECT_EQ(std::vector<Int>(l.sortColumns, l.sortColumns + 3), (std::vector<Int>{2, 0, 1}));
  EXPECT_EQ(l.sortDirections[0], 0);
  EXPECT_EQ(l.sortDirections[1], 1);
  // A negative column is ignored and the keys stay as they were.
  l.sortBy(-1);
  EXPECT_EQ(l.sortColumns[0], 2);

  // keep_cursor keeps the row number, not the element.
  l.cursor = 3;
  l.setData(herd.data(), 5, Int(sizeof(Animal)), nullptr, true);
  EXPECT_EQ(l.cursor, 3);
  // Row 3 no longer exists among two rows, so the cursor goes to -1 rather than to the last row.
  l.setData(herd.data(), 2, Int(sizeof(Animal)), nullptr, true);
  EXPECT_EQ(l.cursor, -1) << "past the new rows";
  l.setData(herd.data(), 5, Int(sizeof(Animal)));
  EXPECT_EQ(l.cursor, -1);

  // Grouping first, then the keys; without the sortable flag nothing moves.
  l.setMember(LIST_MEMBER_GROUP, Int(MemberOffset(&Animal::group)));
  l.flags |= LIST_GROUP;
  // Name becomes the single sort key, so any other order in the result must come from the group.
  l.sortColumns[0] = 0;
  l.sortColumns[1] = l.sortColumns[2] = -1;
  l.sortDirections[0] = 0;
  l.setData(herd.data(), 5, Int(sizeof(Animal)));
  // Group 0 holds ostrich, group 1 lion and zebra, group 2 aardvark and ant, with names ascending
  // inside each.
  EXPECT_EQ(Names(l), (std::vector<std::u16string>{u"ostrich", u"lion", u"zebra", u"aardvark", u"ant"}));
  // The sort keys are still set, but without the flag the rows keep the order of the source, where
  // zebra is first.
  l.flags = 0;
  l.setData(herd.data(), 5, Int(sizeof(Animal)));
  EXPECT_EQ(Names(l).front(), u"zebra");
}

// ---------------------------------------------------------------- layout and hits

TEST_F(GuiTest, ListRowsHitsWithAndWithoutHeaderAndTheRegionFit) {
  AnimalColumns c;
  std::vector<Animal> herd = Herd();
  Region r;
  r.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f));
  TheGui.desktop->addChild(&r);
  _List l;
  l.create().setColumns(c.cols, 3);
  r.addChild(&l);
  l.setData(herd.data(), 5, Int(sizeof(Animal)));
  EXPECT_FLOAT_EQ(r.vBar.length, 0.055f + 0.25f) << "the content size goes to the region";
  // Half a row, 0.025, plus the header's 0.055.
  EXPECT_FLOAT_EQ(r.vBar.stepAdd, -(0.025f + 0.055f));
  GuiCtx ctx;
  // The offset is the screen position of the content's top-left corner, so a point's depth in the
  // list is 0.5 minus its y.
  ctx.offset = Vec2(-0.5f, 0.5f);
  ctx.clip = ctx.client = Rect(-0.5f, -0.5f, 0.5f, 0.5f);
  EXPECT_EQ(l.rowAt(ctx, Vec2(0, 0.47f)), -1) << "the header";
  // 0.06 below the top is 0.005 past the header, hence row 0. The next probe lies one row height
  // lower.
  EXPECT_EQ(l.rowAt(ctx, Vec2(0, 0.44f)), 0);
  EXPECT_EQ(l.rowAt(ctx, Vec2(9, 0.44f - 0.05f)), 1) << "x is not tested";
  EXPECT_EQ(l.rowAt(ctx, Vec2(0, 0.5f - 0.055f - 0.25f - 0.001f)), -1) << "below the rows";
  // rowY counts downward from the content's top: 0.055 for the header and two rows of 0.05.
  EXPECT_FLOAT_EQ(l.rowY(2), 0.155f);
  // The third argument leaves the header out, so the rows move up by 0.055 and the content shrinks
  // to 5 * 0.05.
  l.setColumns(c.cols, 3, true);
  EXPECT_EQ(l.rowAt(ctx, Vec2(0, 0.49f)), 0) << "the first row at the origin";
  EXPECT_FLOAT_EQ(l.rowY(2), 0.1f);
  EXPECT_FLOAT_EQ(r.vBar.length, 0.25f);
  // Zoom scales the rows.
  l.zoom(2);
  EXPECT_FLOAT_EQ(l.rowHeight, 0.1f);
  // At twice the size, row 1 covers the depths from 0.1 to 0.2.
  EXPECT_EQ(l.rowAt(ctx, Vec2(0, 0.5f - 0.15f)), 1);
}

TEST_F(GuiTest, ListTilesFlowAndStartLinesAtGroups) {
  Image img;  // 100 x 50 pixels described, never created
  img.w = 100;
  img.h = 50;
  struct Pic {
    Image* image;
    UInt group;
  };
  std::vector<Pic> pics = {{&img, 1}, {&img, 1}, {&img, 2}, {&img, 2}, {&img, 2}};
  const ListColumn cols[1] = {ListColumn(DATA_IMAGE_PTR, 0, sizeof(void*), 0.2f, u"Pic")};
  Region r;
  r.create(Rect(0, -1, 0.55f, 0));  // 0.5 for the content
  _List l;
  l.create().setColumns(cols, 1, true);
  r.addChild(&l);
  l.flags = 0;
  l.layout = LIST_TILES;
  l.setData(pics.data(), 5, Int(sizeof(Pic)));
  EXPECT_FLOAT_EQ(l.contentWidth, 0.5f);
  ASSERT_EQ(l.tileRects.count, 5);
  // 100 px x 0.0015625 = 0.15625 wide, 0.078125 high: three to a line.
  EXPECT_FLOAT_EQ(l.tileRects[2].min.x, 0.3125f);
  // A fourth tile would end at 0.625, past the content width of 0.5, so it starts the second line.
  EXPECT_FLOAT_EQ(l.tileRects[3].min.x, 0);
  EXPECT_FLOAT_EQ(l.tileRects[3].max.y, -0.078125f);
  EXPECT_FLOAT_EQ(l.contentHeight, 0.15625f);
  l.setMember(LIST_MEMBER_GROUP, Int(MemberOffset(&Pic::group)));
  // With groups 1, 1, 2, 2, 2 the break now comes after two tiles, although a third would still
  // fit.
  l.flags = LIST_GROUP | LIST_GROUP_LINES;
  l.setData(pics.data(), 5, Int(sizeof(Pic)));
  EXPECT_FLOAT_EQ(l.tileRects[2].min.x, 0) << "a new group starts a line";
  EXPECT_FLOAT_EQ(l.tileRects[2].max.y, -0.078125f);
  GuiCtx ctx;
  ctx.offset = Vec2(0, 0);
  ctx.clip = ctx.client = Rect(0, -1, 0.5f, 0);
  // On the second line, which starts with tile 2, x 0.2 lies in the second tile, from 0.15625 to
  // 0.3125.
  EXPECT_EQ(l.rowAt(ctx, Vec2(0.2f, -0.1f)), 3);
  EXPECT_EQ(l.rowAt(ctx, Vec2(0.4f, -0.01f)), -1) << "beside the short first line";
  // The image column's header flips the layout.
  l.headerClicked(&l.columns[0]);
  EXPECT_EQ(l.layout, LIST_ROWS);
  // No picture stands behind the size set by hand, so it is taken back before img is destroyed.
  img.w = img.h = 0;
}

// ---------------------------------------------------------------- input

namespace {

class ListInputTest : public GuiInputTest {
 protected:
  void SetUp() override {
    GuiInputTest::SetUp();
    herd = Herd();
    region.create(Rect(-0.5f, -0.5f, 0.5f, 0));
    TheGui.desktop->addChild(&region);
    list.create().setColumns(cols.cols, 3);
    region.addChild(&list);
  }
  // The list and the region are fixture members and outlive this call, so they are deleted here,
  // child before parent, while the base fixture's set-up still stands.
  void TearDown() override {
    list.del();
    region.del();
    GuiInputTest::TearDown();
  }
  // One character a frame, delta seconds each.
  void Type(const char* t, float delta = 0.1f) {
    // InjectText takes a terminated string, so each character is wrapped in one. A failed ASSERT
    // here leaves this helper but not the calling test.
    for (; *t; t++) {
      const char c[2] = {*t, 0};
      ASSERT_TRUE(OS::InjectText(c));
      // Set before the frame runs, because the time allowed between typed characters is measured
      // with this delta.
      Clock.gameDelta = delta;
      GuiFrame(delta);
    }
  }
  std::vector<Animal> herd;
  AnimalColumns cols;
  Region region;
  _List list;
};

}  // namespace

TEST_F(ListInputTest, PageKeysMoveByTheRegionPageAndWrap) {
  std::vector<Animal> many(30, Animal{u"x", 1, 1, 0, nullptr});
  list.flags = 0;
  list.setData(many.data(), 30, Int(sizeof(Animal)));
  list.activate();
  ASSERT_EQ(TheGui.kbFocus, &list);
  Tap(OS::DIK_NEXT);
  // 0.445 / 0.05 = 8.9, cut to 8 whole rows.
  EXPECT_EQ(list.cursor, 8) << "(0.5 - 0.055) / 0.05, from -1 via 0";
  Tap(OS::DIK_NEXT);
  Tap(OS::DIK_NEXT);
  Tap(OS::DIK_NEXT);
  // The presses lead to 16, 24 and then 32, which is held at the last row, 29.
  EXPECT_EQ(list.cursor, 29) << "clamped";
  list.flags = LIST_WRAP;
  Tap(OS::DIK_NEXT);
  EXPECT_EQ(list.cursor, 7) << "37 wraps to 7";
  Tap(OS::DIK_PRIOR);
  // 7 - 8 = -1 wraps to the last row.
  EXPECT_EQ(list.cursor, 29);
  Tap(OS::DIK_DOWN);
  EXPECT_EQ(list.cursor, 0) << "wraps";
  Tap(OS::DIK_UP);
  EXPECT_EQ(list.cursor, 29);
  list.flags = 0;
  Tap(OS::DIK_DOWN);
  EXPECT_EQ(list.cursor, 29);
  Tap(OS::DIK_HOME);
  EXPECT_EQ(list.cursor, 0);
  Tap(OS::DIK_UP);
  EXPECT_EQ(list.cursor, 0);
  Tap(OS::DIK_END);
  EXPECT_EQ(list.cursor, 29);
  EXPECT_GT(region.vBar.wantedOffset(), 0) << "scrolled to the cursor";
}

TEST_F(ListInputTest, TypeToFindCollectsWithinItsTimer) {
  std::vector<Animal> names = {{u"abd", 0, 0, 0, nullptr}, {u"abcx", 0, 0, 0, nullptr}, {u"b", 0, 0, 0, nullptr}};
  list.flags = LIST_TYPE_FIND;
  list.setData(names.data(), 3, Int(sizeof(Animal)));
  list.activate();
  // Both abd and abcx begin with ab; the first match in row order wins.
  Type("ab");
  EXPECT_EQ(list.cursor, 0);
  Type("c", 0.5f);
  EXPECT_EQ(std::u16string(list.findText), u"abc");
  EXPECT_EQ(list.cursor, 1);
  GuiFrame(0);
  Clock.gameDelta = 1;
  GuiFrame(1);
  EXPECT_EQ(list.findLength, 0) << "0.9 s without typing clears it";
  // The search starts afresh. Added to the old abc, this letter would have matched no row.
  Type("b");
  EXPECT_EQ(list.cursor, 2);
  // Right Alt does not stop typing; 31 characters at most.
  Hold({OS::DIK_RMENU});
  // No time passes while the long text goes in, so the timer cannot clear it halfway.
  Clock.gameDelta = 0;
  Type("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 0);
  Release({OS::DIK_RMENU});
  EXPECT_EQ(list.findLength, 31);
  Hold({OS::DIK_LMENU});
  const Int before = list.findLength;
  // Cut back by hand to make room. With the text still full, the x would be refused for its length
  // and the check would say nothing about Alt.
  list.findLength = 1;
  list.findText[1] = 0;
  Type("x", 0);
  EXPECT_EQ(list.findLength, 1) << "left Alt held: no typing";
  Release({OS::DIK_LMENU});
  (void)before;
}

TEST_F(ListInputTest, ClicksHoverCursorModeAndTheDescription) {
  list.setMember(LIST_MEMBER_DESC, Int(MemberOffset(&Animal::desc)));
  list.setDesc(u"own");
  list.flags = 0;
  list.setData(herd.data(), 5, Int(sizeof(Animal)));
  // Row 2 lies from -0.155 to -0.205 below the region's top at 0.
  const Vec2 row2(0, -0.18f);
  MoveTo(row2);
  GuiFrame();
  GuiFrame();
  EXPECT_EQ(list.lit, 2);
  EXPECT_EQ(list.cursor, -1);
  EXPECT_EQ(std::u16string(list.tooltip()), u"king");
  Press(true, row2);
  GuiFrame();
  Press(false, row2);
  GuiFrame();
  EXPECT_EQ(list.cursor, 2);
  MoveTo(Vec2(0, -0.13f));  // row 1: no description
  GuiFrame();
  GuiFrame();
  // A lit row without a description shows nothing: neither the cursor row's text nor the list's
  // own steps in.
  EXPECT_EQ(list.tooltip(), nullptr);
  EXPECT_FALSE(list.tooltipAtOnce());
  list.flags |= LIST_DESC_AT_ONCE;
  EXPECT_TRUE(list.tooltipAtOnce());
  // 7 is past the five rows, so no valid row is lit and the tooltip falls back to the cursor at
  // row 2.
  list.lit = 7;
  EXPECT_EQ(std::u16string(list.tooltip()), u"king") << "the cursor row";
  // An offset of -1 takes the per-row descriptions away, which leaves the list's own text.
  list.setMember(LIST_MEMBER_DESC, -1);
  EXPECT_EQ(std::u16string(list.tooltip()), u"own");

  // Cursor mode 1: the cursor follows the mouse and leaves with it; disabled shows none.
  list.cursorMode = LIST_CURSOR_HOVER;
  MoveTo(row2);
  GuiFrame();
  EXPECT_EQ(list.cursor, 2);
  EXPECT_EQ(list.lit, -1);
  // Right of the region, whose edge is at 0.5.
  MoveTo(Vec2(0.9f, 0.5f));
  GuiFrame();
  EXPECT_EQ(list.cursor, -1);
  MoveTo(row2);
  GuiFrame();
  EXPECT_EQ(list.cursor, 2);
  // The mouse still rests on row 2, so the cursor is lost through the disabling alone.
  list.setDisabled(true);
  GuiFrame();
  EXPECT_EQ(list.cursor, -1);
}

TEST_F(ListInputTest, HeaderClickSortsAndCtrlWheelZooms) {
  list.setData(herd.data(), 5, Int(sizeof(Animal)));
  // The Name header at the region's top-left.
  const Vec2 header(-0.4f, -0.02f);
  MoveTo(header);
  GuiFrame();
  Press(true, header);
  GuiFrame();
  Press(false, header);
  GuiFrame();
  EXPECT_EQ(list.sortColumns[0], 0);
  EXPECT_EQ(Name(list, 0), u"aardvark");
  list.flags |= LIST_ZOOMABLE;
  MoveTo(Vec2(0, -0.2f));
  // The wheel zooms with Ctrl held and the pointer over the list; one step takes the factor from 1
  // to 1.2.
  Hold({OS::DIK_LCONTROL});
  GuiFrame();
  ASSERT_TRUE(OS::InjectMouseWheel(1, Px(0), Py(-0.2f)));
  GuiFrame();
  Release({OS::DIK_LCONTROL});
  EXPECT_NEAR(list.zoomValue, 1.2f, 1e-5f);
}
