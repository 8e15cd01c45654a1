// The editors' icon tab bar draws an icon on each tab that has one, on the display.
#include "engine/gui/edit_widgets.h"
#include "engine/gui/gui.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

namespace {

class EditWidgetsDraw : public DrawTest {};

}  // namespace

// Counts recorded draw calls instead of reading pixels, so the skin's look does not matter.
TEST_F(EditWidgetsDraw, TabsImageDrawsIconsOnTheTabsThatHaveOne) {
  Image* icon = TheGui.images[GUI_IMAGE_SHAPE_CHECK];
  ASSERT_NE(icon, nullptr) << "the skin is in the engine pak";
  const char* names[3] = {"a", "b", "c"};
  Edit::TabsImage t;
  t.create(names, 3).layout(Rect(-0.6f, 0.5f, 0.6f, 0.6f));
  GuiCtx ctx;
  ctx.clip = ctx.client = Rect(-D.w, -D.h, D.w, D.h);
  // Draws the bar with the given number of icons and returns its draw calls; the batch is ended
  // first so that queued drawing is counted too.
  auto draws = [&](Int icons) {
    t.images.clear();
    for (Int i = 0; i < icons; i++) t.images.add(icon);
    DrawRecorder& rec = record();
    t.draw(ctx);
    TheDrawBatch.end();
    return rec.draws.size();
  };
  const size_t none = draws(0), one = draws(1), two = draws(2);
  EXPECT_GT(one, none);
  // Two icons must add twice what one adds, which holds only if the second tab draws its own.
  EXPECT_EQ(two - none, 2 * (one - none)) << "icons on the first two of three tabs";
  t.images.clear();
  t.images.add(nullptr);
  t.images.add(icon);
  DrawRecorder& rec = record();
  t.draw(ctx);
  TheDrawBatch.end();
  EXPECT_EQ(rec.draws.size(), one) << "a null image draws nothing";
}
