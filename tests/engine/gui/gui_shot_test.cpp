// Pictures of the GUI in the generated skin, drawn offscreen and compared with references.

#include "engine/app/mouse.h"
#include "engine/gui/gui.h"
#include "engine/app/app.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/region.h"
#include "engine/gui/slide_bar.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

// Gives the tests two ways to check drawing: shoot reads the whole back buffer for comparison with
// a reference picture, while record, used on single objects, counts their draws.
class GuiShot : public DrawTest {
 protected:
  // The back buffer after the GUI's draw over a grey screen.
  TestSupport::Picture shoot() {
    D.clear(Color(96, 104, 112, 255));
    TheGui.draw();
    // Empties the batch before the pixels are read back, so that no GUI drawing is still waiting
    // in it.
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
  // No input runs here, so the pressed and hovered looks are set directly through on and lit.
  pressed.on = 1;
  hovered.create(Rect(0.05f, -0.51f, 0.55f, -0.39f), u"Hovered");
  hovered.lit = 1;
  hovered.setDesc(u"A tooltip");
  Text text;
  text.create(Rect(0.65f, -0.5f, 1.25f, -0.05f), u"");
  text.setCode(u"Plain [col=c00000]red[/col] and [col=0060ff]blue[/col] text");
  text.splitMode = SPLIT_WORDS;
  // The casts give the braced list one element type, which the range loop needs.
  for (GuiObj* o : {static_cast<GuiObj*>(&push), static_cast<GuiObj*>(&pressed), static_cast<GuiObj*>(&hovered),
                    static_cast<GuiObj*>(&text)})
    w.addChild(o);
  TheGui.msgBox(u"Message", u"Something happened.\nA second line.");
  GuiMsgBox* box = TheGui.msgBoxAt(0);
  ASSERT_NE(box, nullptr);
  box->move(Vec2(0.55f, -0.35f));
  // The tooltip of the hovered button, shown once its delay passed.
  TheGui.descObject = &hovered;
  // Set directly, since no update runs to count the time up.
  TheGui.descTime = 1;
  // A point inside the hovered button, which covers x from -1.2 to -0.7 and y from about 0.335 to
  // 0.455 on the screen.
  TheMouse.pos = Vec2(-0.9f, 0.35f);
  EXPECT_TRUE(TestSupport::MatchesReference(shoot(), OE_TEST_DIR "/gui_shot.png"));
  // The button is a local, and TheGui must not keep pointing at it.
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
  // The two windows overlap, so the picture shows the one behind through the half-faded one, and
  // how the button inside fades with its window.
  front.alpha = 0.5f;
  EXPECT_TRUE(TestSupport::MatchesReference(shoot(), OE_TEST_DIR "/gui_fade_shot.png"));
}

// A smooth scroll draws a faded ghost of the thumb at its target, but not on a bar whose
// arrows leave the thumb no room.
TEST_F(GuiShot, SlideBarGhostNeedsRoomToMove) {
  ASSERT_NE(TheGui.images[GUI_IMAGE_BUTTON], nullptr);
  GuiCtx ctx;
  // The whole screen serves as clip and client area, so nothing of the bar is cut off and the
  // counts depend on the bar alone.
  ctx.clip = ctx.client = Rect(-D.w, -D.h, D.w, D.h);
  auto draws = [&](SlideBar& b, Bool smooth) {
    b.smooth = smooth;
    b.target = 6;
    DrawRecorder& rec = record();
    b.draw(ctx);
    // Ends the batch so that its draws have reached the recorder before they are counted.
    TheDrawBatch.end();
    return rec.draws.size();
  };
  // Both bars are 0.05 high. The second is only twice as long as that, which leaves no travel
  // between its arrows.
  for (float w : {1.0f, 0.1f}) {
    SlideBar b;
    b.create();
    b.setRect(Rect(-w / 2, -0.025f, w / 2, 0.025f));
    b.setRange(2, 10);
    // Variables in one declaration are initialised from left to right, so the count without smooth
    // scrolling is taken first on the same bar.
    const size_t still = draws(b, false), moving = draws(b, true);
    EXPECT_GT(still, 0u);
    if (b.travel() > 0) {
      EXPECT_GT(moving, still) << "the ghost";
    } else {
      EXPECT_EQ(moving, still) << "no ghost without room";
    }
  }
}

// A window with a scrolled region holding a form of text lines (one focused with a selection,
// one password), check boxes in their three looks, progress bars of both draw styles with
// text, and sliders.
TEST_F(GuiShot, FormInARegionWithValueWidgets) {
  ASSERT_NE(TheGui.images[GUI_IMAGE_CHECKBOX0], nullptr) << "the skin is in the engine pak";
  const Bool wasActive = TheApp.active();
  // The application's active state is global, so it is set here for the picture and put back at
  // the end.
  TheApp.setActive(true);
  Window w;
  w.create(Rect(-1.3f, -0.95f, 1.3f, 0.95f), u"Form");
  TheGui.desktop->addChild(&w);
  Region region;
  region.create(Rect(0.03f, -1.8f, 1.23f, -0.03f));
  w.addChild(&region);
  TextLine lines[20];
  for (int i = 0; i < 20; i++) {
    Str t = u"Line ";
    t += i;
    t += u" of the form";
    // The rows are 0.1 apart and the last ends at -1.99, while the region is only 1.77 high, so
    // the form has to scroll.
    lines[i].create(Rect(0.02f, -0.1f * float(i) - 0.09f, 1.05f, -0.1f * float(i) - 0.02f), t);
    region.addChild(&lines[i]);
  }
  lines[6].edit.protect = true;
  lines[6].set(u"secret");
  lines[9].setDisabled(true);
  // Called after all the lines are in and before the bar is set, so that halfway is measured on
  // the full form.
  region.virtualSize(nullptr);
  region.vBar.setOffsetNorm(0.5f);
  lines[5].activate();
  lines[5].edit.selStart = 2;
  lines[5].edit.cursor = 7;

  CheckBox boxes[3];
  for (int i = 0; i < 3; i++) {
    // Only the middle box starts checked. It is also lit below, and the third is switched to its
    // multi look, so no two are alike.
    boxes[i].create(i == 1);
    boxes[i].setRect(Rect(1.35f + 0.1f * float(i), -0.14f, 1.41f + 0.1f * float(i), -0.08f));
    w.addChild(&boxes[i]);
  }
  boxes[2].setMulti();
  boxes[1].lit = 1;
  Progress bars[2];
  for (int i = 0; i < 2; i++) {
    bars[i].create(i == 0 ? PROGRESS_PERCENT : 2);
    bars[i].drawStyle = i;
    bars[i].setRect(Rect(1.35f, -0.32f - 0.14f * float(i), 2.45f, -0.22f - 0.14f * float(i)));
    // 42.6 percent is not a whole number, so the picture also fixes how the text shows the
    // fraction.
    bars[i].set(i == 0 ? 0.426f : 0.5f);
    w.addChild(&bars[i]);
  }
  Slider sliders[2];
  for (int i = 0; i < 2; i++) {
    sliders[i].create();
    sliders[i].setRect(Rect(1.4f, -0.7f - 0.14f * float(i), 2.4f, -0.62f - 0.14f * float(i)));
    sliders[i].value = i == 0 ? 0.3f : 0.8f;
    w.addChild(&sliders[i]);
  }
  SlideBar bar;
  bar.create();
  bar.setRect(Rect(1.35f, -1.1f, 2.45f, -1.04f));
  bar.setRange(3, 10);
  bar.setOffset(2, true);
  // No update follows, so the bar is drawn just as this scroll request leaves it.
  bar.scroll(3, false);
  w.addChild(&bar);
  EXPECT_TRUE(TestSupport::MatchesReference(shoot(), OE_TEST_DIR "/gui_widgets_shot.png"));
  TheApp.setActive(wasActive);
}

// The image object draws in its own blend mode and puts the GUI's back; without an image only
// its outline.
TEST_F(GuiShot, ImageObjectBlendModeAndOutline) {
  ASSERT_NE(TheGui.images[GUI_IMAGE_BUTTON], nullptr);
  GuiCtx ctx;
  ctx.clip = ctx.client = Rect(-D.w, -D.h, D.w, D.h);
  GuiImage with, without;
  with.create(ImagePtr(TheGui.images[GUI_IMAGE_BUTTON]), Rect(-0.3f, -0.3f, 0.3f, 0.3f));
  with.alphaMode = ALPHA_ADD;
  without.create(ImagePtr(), Rect(-0.3f, -0.3f, 0.3f, 0.3f));
  // Starts from a mode that is neither the image's nor the GUI's, so finding ALPHA_BLEND
  // afterwards shows that draw set it. The mode in force before the call is not what comes back.
  D.alpha(ALPHA_NONE);
  DrawRecorder& rec = record();
  with.draw(ctx);
  TheDrawBatch.end();
  EXPECT_EQ(D.alphaMode, ALPHA_BLEND);
  // Saved before the list is cleared, because both objects are counted with the same recorder.
  const size_t both = rec.draws.size();
  rec.draws.clear();
  without.draw(ctx);
  TheDrawBatch.end();
  EXPECT_EQ(rec.draws.size(), 1u) << "the outline";
  EXPECT_EQ(both, 2u) << "the image and the outline";
}

namespace {

// Globals carry the results out of the draw function, which receives nothing but the viewport.
Int ViewportDraws = 0;
RectI SeenRect;
void DrawScene(Viewport& v) {
  ViewportDraws++;
  // Has to be read during the draw, because the viewport puts the screen's view back afterwards.
  SeenRect = D.viewRectI;
  EXPECT_FLOAT_EQ(D.viewNear, v.nearZ);
  // The scene's code moves the camera.
  Camera moved;
  moved.matrix.pos = Vec(9, 9, 9);
  // Left moved on purpose, so that the test can tell whether the viewport restores the camera.
  moved.set();
}

}  // namespace

TEST_F(GuiShot, ViewportDrawsInsideItsClipAndRestoresViewAndCamera) {
  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 50, Vec2(1, 1), 1);
  Camera start;
  start.matrix.pos = Vec(1, 2, 3);
  start.set();
  Viewport v;
  // Takes its near and far planes and field of view from the view current at this moment, so
  // D.view has to come first.
  v.create(DrawScene);
  EXPECT_EQ(v.type, GO_VIEWPORT);
  EXPECT_FLOAT_EQ(v.nearZ, 0.1f);
  EXPECT_FLOAT_EQ(v.farZ, 50);
  EXPECT_FLOAT_EQ(v.fov, 1);
  // Differs from the screen's 0.1, so that the check inside DrawScene shows whose value is in use.
  v.nearZ = 0.5f;
  v.setRect(Rect(-0.5f, -0.5f, 0.5f, 0.5f));
  ViewportDraws = 0;

  GuiCtx screen;
  screen.clip = screen.client = Rect(-D.w, -D.h, D.w, D.h);
  GuiCtx outside = screen;
  // Begins at 0.6, past the viewport's edge at 0.5, so the two do not overlap and the draw
  // function is not called.
  outside.clip = Rect(0.6f, 0.6f, 1, 1);
  v.draw(outside);
  EXPECT_EQ(ViewportDraws, 0) << "outside its clip";

  v.draw(screen);
  EXPECT_EQ(ViewportDraws, 1);
  // The area: the rectangle, its pixels shrunk by 1.5 from the clip only where it cuts.
  const RectI expected = D.screenToPixelI(Rect(-0.5f, -0.5f, 0.5f, 0.5f));
  EXPECT_EQ(SeenRect.min.x, expected.min.x);
  EXPECT_EQ(SeenRect.max.y, expected.max.y);
  EXPECT_EQ(D.viewRectI.max.x, D.resW) << "the view put back";
  EXPECT_FLOAT_EQ(D.viewNear, 0.1f);
  EXPECT_EQ(ActiveCamera.matrix.pos.x, 1) << "the camera put back";
  EXPECT_EQ(ViewMatrix.pos.x, 1);

  GuiCtx tight = screen;
  // Lies inside the viewport on all four sides, so every edge is cut and shrunk.
  tight.clip = Rect(-0.2f, -0.2f, 0.2f, 0.2f);
  v.draw(tight);
  // A pixel is 2 * D.w / D.resW wide, so 1.5 pixels are 3 * D.w / D.resW, and the same holds for
  // the height.
  const RectI shrunk = D.screenToPixelI(Rect(-0.2f + 3 * D.w / float(D.resW), -0.2f + 3 * D.h / float(D.resH), 0.2f - 3 * D.w / float(D.resW),
                                             0.2f - 3 * D.h / float(D.resH)));
  EXPECT_EQ(SeenRect.min.x, shrunk.min.x);
  EXPECT_EQ(SeenRect.max.x, shrunk.max.x);

  v.drawFunc = nullptr;
  v.draw(screen);
  // Still the two calls from the screen and tight draws: a null draw function is skipped.
  EXPECT_EQ(ViewportDraws, 2);
  // The active camera is global, so a default one replaces the position set by this test.
  Camera().set();
}
