// Pictures of the GUI in the generated skin, drawn offscreen and compared with references.

#include "engine/app/mouse.h"
#include "engine/gui/gui.h"
#include "engine/gui/slide_bar.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

class GuiShot : public DrawTest {
 protected:
  // The back buffer after the GUI's draw over a grey screen.
  TestSupport::Picture shoot() {
    D.clear(Color(96, 104, 112, 255));
    TheGui.draw();
    TheDrawBatch.clear();
    return TestSupport::ReadPicture(TheRenderer.backBuffer.surface);
  }
};

}  // namespace

TEST_F(GuiShot, DesktopWithWindowButtonsTextTooltipAndMessageBox) {
  ASSERT_NE(TheGui.images[GUI_IMAGE_BUTTON], nullptr) << "the skin is in the engine pak";
  ASSERT_NE(TheGui.desktop, nullptr);
  Window w;
  w.create(Rect(-1.25f, -0.2f, 0.05f, 0.9f), u"Window");
  w.buttons[2].show();
  TheGui.desktop->addChild(&w);
  Button push, pressed, hovered;
  push.create(Rect(0.05f, -0.17f, 0.55f, -0.05f), u"Push");
  pressed.create(Rect(0.05f, -0.34f, 0.55f, -0.22f), u"Pressed");
  pressed.on = 1;
  hovered.create(Rect(0.05f, -0.51f, 0.55f, -0.39f), u"Hovered");
  hovered.lit = 1;
  hovered.setDesc(u"A tooltip");
  Text text;
  text.create(Rect(0.65f, -0.5f, 1.25f, -0.05f), u"");
  text.setCode(u"Plain [col=c00000]red[/col] and [col=0060ff]blue[/col] text");
  text.splitMode = SPLIT_WORDS;
  for (GuiObj* o : {static_cast<GuiObj*>(&push), static_cast<GuiObj*>(&pressed), static_cast<GuiObj*>(&hovered),
                    static_cast<GuiObj*>(&text)})
    w.addChild(o);
  TheGui.msgBox(u"Message", u"Something happened.\nA second line.");
  GuiMsgBox* box = TheGui.msgBoxAt(0);
  ASSERT_NE(box, nullptr);
  box->move(Vec2(0.55f, -0.35f));
  // The tooltip of the hovered button, shown once its delay passed.
  TheGui.descObject = &hovered;
  TheGui.descTime = 1;
  TheMouse.pos = Vec2(-0.9f, 0.35f);
  EXPECT_TRUE(TestSupport::MatchesReference(shoot(), OE_TEST_DIR "/gui_shot.png"));
  TheGui.descObject = nullptr;
}

TEST_F(GuiShot, WindowAtMidFade) {
  Window back, front;
  back.create(Rect(-1.2f, -0.8f, 0.2f, 0.6f), u"Behind");
  front.create(Rect(-0.6f, -0.5f, 1.0f, 0.8f), u"Fading");
  TheGui.desktop->addChild(&back);
  TheGui.desktop->addChild(&front);
  Button b;
  b.create(Rect(0.2f, -0.5f, 1.2f, -0.3f), u"Inside");
  front.addChild(&b);
  front.alpha = 0.5f;
  EXPECT_TRUE(TestSupport::MatchesReference(shoot(), OE_TEST_DIR "/gui_fade_shot.png"));
}

// A smooth scroll draws a faded ghost of the thumb at its target, but not on a bar whose
// arrows leave the thumb no room.
TEST_F(GuiShot, SlideBarGhostNeedsRoomToMove) {
  ASSERT_NE(TheGui.images[GUI_IMAGE_BUTTON], nullptr);
  GuiCtx ctx;
  ctx.clip = ctx.client = Rect(-D.w, -D.h, D.w, D.h);
  auto draws = [&](SlideBar& b, Bool smooth) {
    b.smooth = smooth;
    b.target = 6;
    DrawRecorder& rec = record();
    b.draw(ctx);
    TheDrawBatch.end();
    return rec.draws.size();
  };
  for (float w : {1.0f, 0.1f}) {
    SlideBar b;
    b.create();
    b.setRect(Rect(-w / 2, -0.025f, w / 2, 0.025f));
    b.setRange(2, 10);
    const size_t still = draws(b, false), moving = draws(b, true);
    EXPECT_GT(still, 0u);
    if (b.travel() > 0)
      EXPECT_GT(moving, still) << "the ghost";
    else
      EXPECT_EQ(moving, still) << "no ghost without room";
  }
}
