/*
 * Checks the tree of GUI objects by calling it directly, with no injected input: the order of
 * children, changes during an update walk, hit tests, sizes, focus and positions. Probe takes the
 * place of real widgets where a test needs to choose the type code or act inside update, and Order
 * copies a child list into a vector for comparison. The fixture creates TheGui afresh for each
 * test, and the objects are locals linked in by addChild. A child's rectangle is relative to the
 * top-left corner of its parent's client area with y pointing up, so its y values are mostly
 * negative.
 */
#include <vector>

#include "engine/app/game_hooks.h"
#include "engine/gui/region.h"
#include "gui_fixture.h"

using namespace OE;

namespace {

// A plain object of any type code that records its updates and can run an action in them.
struct Probe : GuiObj {
  std::vector<Probe*>* log = nullptr;
  void (*action)(Probe*) = nullptr;
  // Gives the action something to work on, since a plain function pointer cannot capture.
  GuiObj* other = nullptr;

  // Returns the probe itself so that it can be set up and passed to addChild in one expression.
  Probe& make(Int t, const Rect& r = Rect(0, 0, 0, 0)) {
    type = t;
    rect = r;
    return *this;
  }
  void update(const GuiCtx&) override {
    if (log) log->push_back(this);
    if (action) action(this);
  }
};

std::vector<GuiObj*> Order(GuiObjChildren& list) {
  std::vector<GuiObj*> v;
  for (Int i = 0; i < list.count(); i++) v.push_back(list[i]);
  return v;
}

}  // namespace

TEST_F(GuiTest, ChildListKeepsLayersAndLevels) {
  Desktop& desk = *TheGui.desktop;
  Window a, b, c;
  a.create(u"a");
  b.create(u"b");
  c.create(u"c");
  b.setLevel(5);
  Probe plain, menu;
  plain.make(GO_BUTTON);
  menu.make(GO_CMENU);
  desk.addChild(&a);
  desk.addChild(&b);
  desk.addChild(&c);
  desk.addChild(&plain);
  desk.addChild(&menu);
  // The type decides the layer before the order of adding does: the button goes below the windows
  // and the menu above them. Among the windows, b with level 5 follows a and c, which kept the
  // default.
  EXPECT_EQ(Order(desk.children), (std::vector<GuiObj*>{&plain, &a, &c, &b, &menu}));
  EXPECT_EQ(a.parent, &desk);

  a.toFront();
  EXPECT_EQ(Order(desk.children), (std::vector<GuiObj*>{&plain, &c, &a, &b, &menu})) << "not past level 5";
  a.setLevel(10);
  // Raising the level moves the window past b at once, without another toFront.
  EXPECT_EQ(Order(desk.children), (std::vector<GuiObj*>{&plain, &c, &b, &a, &menu}));
  EXPECT_TRUE(desk.children.changed);

  // An object of type 0 is never added; removing an absent one reports false.
  Probe empty;
  static_cast<GuiObj&>(desk).addChild(&empty);
  EXPECT_EQ(desk.children.count(), 5);
  EXPECT_FALSE(desk.removeChild(&empty));
  // A message-box level stays above every window, even an activated one.
  Window box;
  box.create(u"box");
  box.setLevel(0x10000);
  desk.addChild(&box);
  c.activate();
  // Index 4 comes after the plain button and the three windows; only the menu is above the box.
  EXPECT_EQ(desk.children[4], &box);
  EXPECT_EQ(TheGui.activeWindow, &c);
}

TEST_F(GuiTest, ChildrenTakenOutAsOneBlockKeepTheOthersInOrder) {
  Region r;
  r.create(Rect(0, -1, 1, 0));
  // Sized once and never grown, because the region keeps pointers to the elements.
  std::vector<Probe> probes(6);
  for (Probe& p : probes) r.addChild(&p.make(GO_TEXT));
  r.setActiveChild(&probes[4]);
  Probe outside, elsewhere;
  outside.make(GO_TEXT);
  Region other;
  other.create(Rect(0, -1, 1, 0));
  other.addChild(&elsewhere.make(GO_TEXT));
  // Objects that are not children (one of another region) and an object listed twice.
  GuiObj* const gone[] = {&probes[4], &probes[0], &outside, &probes[2], &elsewhere, &probes[0]};
  // Of the six entries probes 4, 0 and 2 count. The repeated probe 0 is no longer a child by the
  // time it would count again.
  EXPECT_EQ(r.removeChildren(gone, 6), 3) << "the objects that are not children are skipped";
  EXPECT_EQ(Order(r.children), (std::vector<GuiObj*>{&probes[1], &probes[3], &probes[5]}));
  for (int i : {0, 2, 4}) EXPECT_EQ(probes[size_t(i)].parent, nullptr) << i;
  EXPECT_EQ(outside.parent, nullptr);
  EXPECT_EQ(elsewhere.parent, &other);
  EXPECT_EQ(Order(other.children), (std::vector<GuiObj*>{&elsewhere}));
  EXPECT_EQ(probes[1].parent, &r);
  EXPECT_EQ(r.activeChild(), nullptr) << "the active child went with the block";
  EXPECT_EQ(r.removeChildren(gone, 0), 0);
}

TEST_F(GuiTest, UpdateWalkUpdatesEachChildOnceWhenSiblingsChange) {
  Window w;
  w.create(Rect(-1, -1, 1, 1), u"w");
  TheGui.desktop->addChild(&w);
  std::vector<Probe*> log;
  Probe p[4], late;
  for (Probe& q : p) {
    q.make(GO_BUTTON);
    q.log = &log;
    w.addChild(&q);
  }
  late.make(GO_BUTTON);
  late.log = &log;
  // The second deletes the first and adds a new child at the end.
  p[0].other = &late;
  p[1].other = &p[0];
  // Must run only once: if the restarted walk came back to this probe, the first would be deleted
  // and the late one added a second time.
  p[1].action = [](Probe* self) {
    Probe* first = static_cast<Probe*>(self->other);
    GuiObj* parent = self->parent;
    first->del();
    parent->addChild(first->other);
  };
  GuiCtx ctx;
  w.update(ctx);
  // p[0] updated first, then p[1] (deletes p[0], adds late), the walk restarts and skips both.
  EXPECT_EQ(log, (std::vector<Probe*>{&p[0], &p[1], &p[2], &p[3], &late}));
}

TEST_F(GuiTest, HitTestTakesTheTopmostVisibleChild) {
  Desktop& desk = *TheGui.desktop;
  Window w;
  w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
  // Without the title bar the client area begins at the window's own top edge, which the points
  // below rely on.
  w.setBarVisible(false);
  Probe under, over, hidden;
  under.make(GO_BUTTON, Rect(0, -0.4f, 0.4f, 0));
  over.make(GO_BUTTON, Rect(0, -0.2f, 0.2f, 0));
  hidden.make(GO_BUTTON, Rect(0, -0.1f, 0.1f, 0));
  w.addChild(&under);
  w.addChild(&over);
  w.addChild(&hidden);
  // The first point tested, (0.05, -0.05) in client coordinates, lies in all three probes. The
  // hidden one was added last and would win if it were not skipped.
  hidden.hide();
  desk.addChild(&w);
  // Children are relative to the client's top-left corner (-0.5, 0.5).
  EXPECT_EQ(desk.test(Vec2(-0.45f, 0.45f)), &over);
  // In client coordinates this is (0.3, -0.3): beyond the 0.2 of over but within the 0.4 of under.
  EXPECT_EQ(desk.test(Vec2(-0.2f, 0.2f)), &under);
  EXPECT_EQ(desk.test(Vec2(0.4f, -0.4f)), &w);
  EXPECT_EQ(desk.test(Vec2(1.2f, 0.9f)), &desk);
  EXPECT_EQ(desk.test(Vec2(D.w + 2e-5f, 0)), &desk) << "the edge is grown by 3.5e-5";
  // 1e-4 is more than the edge grows by, so not even the desktop is hit and the result is null.
  EXPECT_EQ(desk.test(Vec2(D.w + 1e-4f, 0)), nullptr);
  w.hide();
  EXPECT_EQ(desk.test(Vec2(-0.45f, 0.45f)), &desk) << "nothing inside a hidden window is hit";
}

TEST_F(GuiTest, SizeAndResizeKeepTheTopLeftCorner) {
  Probe o;
  o.make(GO_BUTTON, Rect(0, -1, 1, 0));
  // A negative width becomes 0, while the height of 0.5 is measured down from the fixed top at 0.
  o.size(Vec2(-2, 0.5f));
  EXPECT_EQ(o.rect.min.x, 0);
  EXPECT_EQ(o.rect.max.x, 0);
  EXPECT_EQ(o.rect.max.y, 0);
  EXPECT_EQ(o.rect.min.y, -0.5f);
  o.size(Vec2(1, -3));
  EXPECT_EQ(o.rect.min.y, 0);
  o.rect = Rect(0, -1, 1, 0);
  o.resize(Vec2(-5, -5));
  EXPECT_EQ(o.rect.max.x, o.rect.min.x);
  EXPECT_EQ(o.rect.min.y, o.rect.max.y);
  // resize adds to the current size, which the call before stopped at 0 by 0 instead of letting it
  // go negative; size above sets it outright.
  o.resize(Vec2(0.5f, 0.25f));
  EXPECT_EQ(o.rect.max.x, 0.5f);
  EXPECT_EQ(o.rect.min.y, -0.25f);
  o.pos(Vec2(2, 3));
  EXPECT_EQ(o.rect.min.x, 2);
  EXPECT_EQ(o.rect.max.y, 3);
}

TEST_F(GuiTest, DeletingTheFocusedObjectMovesTheFocusToItsParent) {
  Window w;
  w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
  TheGui.desktop->addChild(&w);
  Button a, b;
  a.create(u"a");
  b.create(u"b");
  w.addChild(&a);
  w.addChild(&b);
  EXPECT_EQ(w.active, &a) << "the first child that can take the focus";
  b.activate();
  EXPECT_EQ(TheGui.kbFocus, &b);
  EXPECT_EQ(w.active, &b);
  EXPECT_EQ(TheGui.desktop->active, &w);
  EXPECT_EQ(TheGui.activeWindow, &w);
  // Set by hand because no mouse input runs in this fixture.
  TheGui.mouseFocus = TheGui.underMouse = TheGui.wheelTarget = &b;
  b.del();
  EXPECT_EQ(TheGui.kbFocus, &w);
  // The window does not choose a as its new active child, although a could take the focus.
  EXPECT_EQ(w.active, nullptr);
  EXPECT_EQ(TheGui.mouseFocus, nullptr);
  // The object under the mouse falls back to the parent, whereas the mouse focus and the wheel
  // target become null.
  EXPECT_EQ(TheGui.underMouse, &w);
  EXPECT_EQ(TheGui.wheelTarget, nullptr);
  w.del();
  EXPECT_EQ(TheGui.activeWindow, nullptr);
  EXPECT_EQ(TheGui.kbFocus, TheGui.desktop);
}

TEST_F(GuiTest, TabWalkWrapsSkipsAndGoesBackward) {
  Window w;
  w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
  TheGui.desktop->addChild(&w);
  Button b[5];
  for (Button& x : b) {
    x.create(u"x");
    w.addChild(&x);
  }
  // With 1 disabled and 3 hidden, the walk goes round 0, 2 and 4. The cases cover every step in
  // both directions, including the wrap from 4 to 0 and back.
  b[1].setDisabled(true);
  b[3].hide();
  struct {
    Int from;
    bool forward;
    Int to;
  } const cases[] = {{0, true, 2}, {2, true, 4}, {4, true, 0}, {0, false, 4}, {4, false, 2}, {2, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.forward ? " forward" : " backward"));
    b[c.from].activate();
    EXPECT_TRUE(w.children.switchFocus(&b[c.from], c.forward));
    EXPECT_EQ(TheGui.kbFocus, &b[c.to]);
  }
  // Without a highlight colour buttons do not take the Tab focus.
  TheGui.kbHighlight.a = 0;
  EXPECT_FALSE(w.children.switchFocus(&b[0], true));
  TheGui.kbHighlight.a = 255;
  Window one;
  one.create(u"one");
  Button only;
  only.create(u"only");
  one.addChild(&only);
  // With no other child to go to, the switch reports false.
  EXPECT_FALSE(one.children.switchFocus(&only, true));
}

TEST_F(GuiTest, AbsPosAndFocusQueries) {
  Window w;
  w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
  TheGui.desktop->addChild(&w);
  Button b;
  b.create(Rect(0.1f, -0.3f, 0.3f, -0.2f), u"b");
  w.addChild(&b);
  const Vec2 p = b.absPos();
  EXPECT_FLOAT_EQ(p.x, -0.4f);
  // Down from the window's top at 0.5: 0.055 for the title bar, then 0.2 to the button's top edge,
  // which gives 0.245.
  EXPECT_FLOAT_EQ(p.y, 0.5f - 0.055f - 0.2f);
  EXPECT_FLOAT_EQ(w.clientSize().y, 1 - 0.055f);
  float r = 0, d = 0;
  EXPECT_TRUE(b.extent(r, d));
  EXPECT_FLOAT_EQ(r, 0.3f);
  // The depth is the bottom edge, -0.3, with its sign turned.
  EXPECT_FLOAT_EQ(d, 0.3f);
  EXPECT_FALSE(TheGui.desktop->extent(r, d));
  EXPECT_EQ(b.findParent(GO_WINDOW), &w);
  // Reads the other way round from its name: it is true when the argument lies inside the object
  // it is called on.
  EXPECT_TRUE(w.hasAncestor(&b));
  EXPECT_FALSE(b.hasAncestor(&w));
  EXPECT_FALSE(w.hasAncestor(nullptr));
  EXPECT_FALSE(IsType(nullptr, GO_BUTTON));
  EXPECT_TRUE(b.canKbFocus());
  b.kbFocus = 0;
  EXPECT_FALSE(b.canKbFocus());
  EXPECT_TRUE(w.canKbFocus());
  // A window can hold the keyboard focus, yet this second query denies it, so the two must not be
  // swapped.
  EXPECT_FALSE(w.takesKbFocus());
}

// The input layer pulls in the application, which calls the game only through this table.
const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
