// A small program for the menus screenshot test: the display in a window and the GUI with a
// menu bar whose cascading menu is open (ticks, shortcuts, a sub-menu), an open combo box, a
// sorted list with a cursor and a lit row, the same list in the tile layout with group
// lines, and a tab bar; what the X server shows written as a PNG.
//   oe_menus_shot_child ENGINE.pak OUT.png
#include <memory>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/gui.h"
#include "engine/gui/menu.h"
#include "engine/gui/region.h"
#include "engine/gui/tabs.h"
#include "tests/support/window_shot_child.h"

const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

using namespace OE;

constexpr int W = 640, H = 480;

struct Animal {
  Str name;
  Int legs;
  float weight;
  UInt group;
  Image* picture;
};

struct Scene {
  MenuNode root;
  Window editor, animals, choices;
  Menu bar;
  Tabs tabs;
  ComboBox combo;
  Region rowsRegion, tilesRegion;
  _List rows, tiles;
  Animal herd[8];

  bool build() {
    Gui& g = TheGui;
    if (!g.images[GUI_IMAGE_CMENU] || !g.images[GUI_IMAGE_SHAPE_CHECK]) return false;
    // The menu bar: File (New Ctrl+N, Open, Grid ticked, a separator, Recent > two files), Edit, View.
    MenuNode& file = root.add(u"File");
    MenuNode& n = file.add(u"New");
    n.item.shortcut.modifiers = 1;
    n.item.shortcut.kind = SHORTCUT_CHARACTER;
    n.item.shortcut.key = 'n';
    file.add(u"Open");
    MenuNode& grid = file.add(u"Grid");
    grid.item.flag(MENU_TOGGLE).on = 1;
    file.add(u"");
    MenuNode& recent = file.add(u"Recent");
    recent.add(u"savanna.world");
    recent.add(u"river.world");
    root.add(u"Edit").add(u"Undo");
    root.add(u"View").add(u"Zoom");

    editor.create(Rect(-1.3f, -0.05f, -0.05f, 0.95f), u"Editor");
    g.desktop->addChild(&editor);
    bar.create(root);
    editor.addChild(&bar);
    const char* names[3] = {"Terrain", "Animals", "Paths"};
    tabs.create(names, 3).layout(Rect(0.05f, -0.85f, 1.2f, -0.75f), 0.01f);
    tabs.set(1, true);
    editor.addChild(&tabs);

    choices.create(Rect(-1.3f, -0.95f, -0.05f, -0.15f), u"Choices");
    g.desktop->addChild(&choices);
    combo.create(Rect(0.05f, -0.12f, 0.8f, -0.04f));
    static const char* kinds[4] = {"Grazers", "Hunters", "Birds", "Reptiles"};
    combo.setData(kinds, 4);
    combo.set(1, true);
    choices.addChild(&combo);

    animals.create(Rect(0.05f, -0.95f, 1.3f, 0.95f), u"Animals");
    g.desktop->addChild(&animals);
    const char16_t* animalNames[8] = {u"zebra", u"lion", u"ostrich", u"gnu", u"hyena", u"vulture", u"impala", u"crocodile"};
    const Int legs[8] = {4, 4, 2, 4, 4, 2, 4, 4};
    const float weight[8] = {300, 190, 100, 250, 60, 8, 50, 500};
    const UInt groups[8] = {1, 2, 3, 1, 2, 3, 1, 4};
    Image* pictures[4] = {g.images[GUI_IMAGE_CHECKBOX1], g.images[GUI_IMAGE_SHAPE_CHECK], g.images[GUI_IMAGE_ARROW_UP],
                          g.images[GUI_IMAGE_CHECKBOX2]};
    for (int i = 0; i < 8; i++) herd[i] = Animal{animalNames[i], legs[i], weight[i], groups[i], pictures[groups[i] - 1]};
    static ListColumn columns[4] = {
        ListColumn(&Animal::name, 0.4f, u"Name"), ListColumn(DATA_INT, MemberOffset(&Animal::legs), 4, 0.2f, u"Legs"),
        ListColumn(DATA_REAL, MemberOffset(&Animal::weight), 4, -2, u"Weight"),
        ListColumn(DATA_IMAGE_PTR, MemberOffset(&Animal::picture), sizeof(Image*), 0.1f, u"Pic")};
    columns[2].precision = 1;

    rowsRegion.create(Rect(0.03f, -0.9f, 1.2f, -0.03f));
    animals.addChild(&rowsRegion);
    rows.create().setColumns(columns, 4);
    rowsRegion.addChild(&rows);
    rows.cursorMode = LIST_CURSOR_ALWAYS;
    rows.setData(herd, 8, Int(sizeof(Animal)));
    rows.sortBy(1);  // legs, then
    rows.sortBy(1);  // descending
    rows.cursor = 2;
    rows.lit = 4;

    tilesRegion.create(Rect(0.03f, -1.8f, 1.2f, -0.95f));
    animals.addChild(&tilesRegion);
    tiles.create().setColumns(columns, 4, true);
    tilesRegion.addChild(&tiles);
    tiles.setMember(LIST_MEMBER_GROUP, Int(MemberOffset(&Animal::group)));
    tiles.flags = LIST_SORTABLE | LIST_GROUP | LIST_GROUP_LINES;
    tiles.tileAdd = 0.05f;
    tiles.cursorMode = LIST_CURSOR_ALWAYS;
    tiles.layout = LIST_TILES;
    tiles.setData(herd, 8, Int(sizeof(Animal)));
    tiles.cursor = 3;

    // The open combo box, then the open File menu with the Recent sub-menu beside its row.
    combo.button.on = 1;
    const Vec2 c = combo.absPos();
    combo.menu.pos(Vec2(c.x - combo.menu.margin, c.y - 0.08f));
    combo.menu.show();
    combo.menu.list.cursor = 2;
    CMenu& fileMenu = bar.elms[0].menu;
    const Vec2 b = bar.absPos();
    fileMenu.pos(Vec2(b.x - fileMenu.margin, b.y - (bar.rect.max.y - bar.rect.min.y)));
    fileMenu.activate();
    fileMenu.list.cursor = 4;
    CMenu* sub = fileMenu.items[4].subMenu;
    sub->pos(Vec2(fileMenu.itemRect.max.x, fileMenu.itemRect.max.y - fileMenu.list.rowY(4)));
    sub->show();
    sub->list.cursor = 0;
    bar.lit = 0;
    return true;
  }
};

std::unique_ptr<Scene> TheScene;

bool Prepare() {
  TheScene = std::make_unique<Scene>();
  return TheScene->build();
}

void DrawScene() {
  D.viewRect(nullptr);
  D.clear(Color(96, 104, 112, 255));
  TheGui.draw();
}

void Release() { TheScene.reset(); }

}  // namespace

int main(int argc, char** argv) {
  return TestSupport::ShotChildMain(argc, argv, {"oe_menus_shot_child", W, H, Prepare, DrawScene, Release});
}
