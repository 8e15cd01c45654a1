// An open context menu, drawn on the display with the skin of the engine pak: a ticked toggle
// item and a sub-menu's arrow stand out from the panel, an unticked item's check cell stays blank.
#include <algorithm>

#include "engine/gui/cmenu.h"
#include "engine/gui/gui.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

namespace {

class MenuDraw : public DrawTest {
 protected:
  void prepare() override {
    D.resW = 640;
    D.resH = 480;
  }

  // Pixel column or row of a screen position.
  static int Px(float x) { return int((x + D.w) / (2 * D.w) * float(D.resW)); }
  static int Py(float y) { return int((D.h - y) / (2 * D.h) * float(D.resH)); }

  // The lowest brightness (the smallest of r, g, b) inside the screen rectangle r.
  int darkest(const Rect& r) const {
    int low = 255;
    for (int y = std::max(Py(r.max.y), 0); y < std::min(Py(r.min.y), D.resH); y++)
      for (int x = std::max(Px(r.min.x), 0); x < std::min(Px(r.max.x), D.resW); x++) {
        const uint32_t c = at(x, y);
        low = std::min({low, int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)});
      }
    return low;
  }
};

}  // namespace

TEST_F(MenuDraw, TickedItemAndSubMenuArrowStandOutFromThePanel) {
  ASSERT_NE(TheGui.images[GUI_IMAGE_CMENU], nullptr) << "the skin is in the engine pak";
  ASSERT_NE(TheGui.images[GUI_IMAGE_SHAPE_CHECK], nullptr);
  MenuNode root;
  root.add(u"Grid").item.flag(MENU_TOGGLE).on = 1;
  root.add(u"Snap").item.flag(MENU_TOGGLE);
  root.add(u"Recent").add(u"a");
  CMenu m;
  m.create();
  m.create(root, false);
  m.pos(Vec2(-0.5f, 0.5f));
  m.hidden = 0;
  GuiCtx ctx;
  ctx.clip = ctx.client = Rect(-D.w, -D.h, D.w, D.h);
  D.alpha(ALPHA_BLEND);
  m.draw(ctx);
  TheDrawBatch.end();
  read();
  ASSERT_FALSE(HasFatalFailure());

  const float h = m.list.rowHeight, top = m.itemRect.max.y;
  ASSERT_EQ(m.list.columns.count, 4);
  ASSERT_FALSE(m.list.columns[0].header.hidden) << "the check column is shown";
  ASSERT_FALSE(m.list.columns[3].header.hidden) << "an item has a sub-menu";
  const Rect& on = m.list.columns[0].header.rect;
  const Rect& arrow = m.list.columns[3].header.rect;
  auto cell = [&](const Rect& column, int row) {
    return Rect(m.itemRect.min.x + column.min.x, top - float(row + 1) * h, m.itemRect.min.x + column.max.x,
                top - float(row) * h);
  };
  // The arrow cell of an item without a sub-menu shows the light panel alone.
  const int panel = darkest(cell(arrow, 0));
  EXPECT_GT(panel, 200);
  EXPECT_LT(darkest(cell(on, 0)), panel - 100) << "the tick of the ticked item";
  EXPECT_GT(darkest(cell(on, 1)), panel - 30) << "no tick on the unticked item";
  EXPECT_LT(darkest(cell(arrow, 2)), panel - 100) << "the sub-menu's arrow";
}
