// A list's cursor row drawn on the display inside its Region: the band shows the list's cursor
// colour over the Region's white, whatever colours the draws before it left behind.
#include <cmath>

#include "engine/app/draw_batch.h"
#include "engine/gui/gui.h"
#include "engine/gui/list.h"
#include "engine/gui/region.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

namespace {

struct Row {
  Str name;  // empty: the rows draw no text
};

class ListDraw : public DrawTest {};

// The channel of the band at share t of its width: the cursor colour at full alpha on the left
// fading to 0.6 of it on the right, blended over white.
double Expected(int channel, double t) {
  const double c[3] = {128, 176, 255};
  const double a = 112.0 / 255.0 * (1 - 0.4 * t);
  return 255 + (c[channel] - 255) * a;
}

}  // namespace

TEST_F(ListDraw, CursorBandKeepsItsColourAfterOtherDraws) {
  const ListColumn column(&Row::name, 0.5f, u"Name");
  Row rows[3];
  Region region;
  region.create(Rect(-0.8f, -0.6f, 0.8f, 0.6f));
  _List list;
  list.create();
  region.addChild(&list);
  list.setColumns(&column, 1, true);
  list.setElmHeight(0.2f);
  list.setData(rows, 3, Int(sizeof(Row)));
  list.cursorMode = LIST_CURSOR_ALWAYS;
  list.cursor = 1;
  ASSERT_TRUE(region.vBar.hidden || !region.vBar.scrollable) << "three rows fit: no bar over the band";

  GuiCtx screen;
  screen.clip = screen.client = Rect(-D.w, -D.h, D.w, D.h);
  const GuiCtx inner = region.ctx(screen);
  const float h = list.rowHeight;
  // Pixel edges of the band: the client width, the second row down from the content's top.
  auto pxX = [](float x) { return double(x + D.w) / (2 * D.w) * D.resW; };
  auto pxY = [](float y) { return double(D.h - y) / (2 * D.h) * D.resH; };
  const double x0 = pxX(inner.client.min.x), x1 = pxX(inner.client.max.x);
  const int yMid = int(pxY(inner.offset.y - 1.5f * h));
  const int yAbove = int(pxY(inner.offset.y - 0.5f * h)), yBelow = int(pxY(inner.offset.y - 2.5f * h));

  // What the draws before the list leave: the Region's own border colour (translucent black),
  // and besides it an added colour, as a tinted image draw leaves one.
  const struct {
    const char* left;
    Bool addedColour;
  } cases[] = {{"the region's border colour", false}, {"an added colour", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    D.alpha(ALPHA_NONE);
    D.clear(Color(255, 255, 255, 255));
    D.alpha(ALPHA_BLEND);
    TheDrawBatch.color(Color(255, 0, 0, 255));
    TheDrawBatch.colorAdd(c.addedColour ? Color(0, 96, 0, 0) : Color(0, 0, 0, 0));
    region.draw(screen);
    TheDrawBatch.end();
    read();
    for (double t : {0.05, 0.5, 0.95}) {
      const uint32_t p = at(int(x0 + t * (x1 - x0)), yMid);
      const int rgb[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
      for (int ch = 0; ch < 3; ch++)
        EXPECT_NEAR(rgb[ch], Expected(ch, t), 4.0) << "channel " << ch << " at " << t << " of the band";
    }
    EXPECT_EQ(rgb(int(x0 + 0.5 * (x1 - x0)), yAbove), 0xFFFFFFu) << "the row above stays white";
    EXPECT_EQ(rgb(int(x0 + 0.5 * (x1 - x0)), yBelow), 0xFFFFFFu) << "the row below stays white";
  }
  TheDrawBatch.color(Color(255, 255, 255, 255));
  TheDrawBatch.colorAdd(Color(0, 0, 0, 0));
}
