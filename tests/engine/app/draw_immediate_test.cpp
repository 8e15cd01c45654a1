// Immediate drawing: the image forms, lines, quads and shadows, the screen-to-clip constant,
// and the screen fade between two application states.

#include "app_reset.h"
#include "engine/app/draw_immediate.h"
#include "engine/core/frame_clock.h"
#include "engine/gui/gui.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

namespace {

const Color kWhite(255, 255, 255, 255), kNone(0, 0, 0, 0);

// The (x, y, u, v) of vertex i of a textured draw.
struct Vtx {
  float x, y, u, v;
};
Vtx At(const RecordedDraw& d, int i) { return {d.v[i * 4], d.v[i * 4 + 1], d.v[i * 4 + 2], d.v[i * 4 + 3]}; }

}  // namespace

using ImmediateDraw = DrawTest;

// Padded textures: coordinates reach only the used part; transposed forms swap u and v.
TEST_F(ImmediateDraw, PaddedTextureCoordinates) {
  D3D9GlForcePow2(true);
  D.getCaps();
  Image padded, exact, tall;
  MakeImage(padded, 100, 50, [](int, int) { return kWhite; });
  MakeImage(exact, 128, 64, [](int, int) { return kWhite; });
  MakeImage(tall, 96, 100, [](int, int) { return kWhite; });
  D3D9GlForcePow2(false);
  D.getCaps();
  ASSERT_EQ(padded.hw_w, 128);
  ASSERT_EQ(padded.hw_h, 64);
  ASSERT_EQ(tall.hw_h, 128);
  DrawRecorder& rec = record();
  const Rect r(0, 0, 1, 1);
  padded.draw(r);
  exact.draw(r);
  tall.drawTransposed(kWhite, kNone, r);
  padded.drawPart(kWhite, kNone, 0, 1, 1, 1, 0.5f, 0, 1, 1);
  ASSERT_EQ(rec.draws.size(), 4u);
  Vtx br = At(rec.draws[0], 3);
  EXPECT_FLOAT_EQ(br.u, 0.78125f);
  EXPECT_FLOAT_EQ(br.v, 0.78125f);
  EXPECT_FLOAT_EQ(At(rec.draws[0], 0).x, 0);
  EXPECT_FLOAT_EQ(At(rec.draws[0], 0).y, 1) << "the strip starts at the top left";
  EXPECT_FLOAT_EQ(At(rec.draws[1], 3).u, 1);
  Vtx tr = At(rec.draws[2], 1), bl = At(rec.draws[2], 2);
  EXPECT_FLOAT_EQ(tr.u, 0);
  EXPECT_FLOAT_EQ(tr.v, 0.78125f);
  EXPECT_FLOAT_EQ(bl.u, 0.75f);
  EXPECT_FLOAT_EQ(bl.v, 0);
  EXPECT_FLOAT_EQ(At(rec.draws[3], 0).u, 0.5f * 0.78125f);
  EXPECT_FLOAT_EQ(At(rec.draws[3], 3).y, 0) << "y is the top edge";
}

// Colours with no alpha draw nothing while blending, and draw in other alpha modes.
TEST_F(ImmediateDraw, InvisibleColoursAreSkippedOnlyWhileBlending) {
  Image img;
  MakeImage(img, 4, 4, [](int, int) { return kWhite; });
  DrawRecorder& rec = record();
  const Rect r(0, 0, 1, 1);
  D.alpha(ALPHA_BLEND);
  img.drawTinted(kNone, kNone, r);
  img.drawFrame(kNone, kNone, r, 0.1f, 0.25f);
  img.drawTiled(kNone, kNone, r, 1);
  EXPECT_TRUE(rec.draws.empty());
  D.alpha(ALPHA_ADD);
  img.drawTinted(kNone, kNone, r);
  EXPECT_EQ(rec.draws.size(), 1u);
  // The billboard sets its alpha mode and leaves it.
  img.drawBillboard(kWhite, 1, 1, Vec(0, 0, 1), ALPHA_BLEND);
  EXPECT_EQ(D.alphaMode, ALPHA_BLEND);
}

// Fitting, the nine-slice grid and the shadows' rectangles.
TEST_F(ImmediateDraw, Geometry) {
  Image wide;
  MakeImage(wide, 8, 4, [](int, int) { return kWhite; });
  DrawRecorder& rec = record();
  wide.drawFit(Rect(0, 0, 100, 100));
  wide.drawFit(kWhite, kNone, Rect(100, 0, 0, 100));  // inverted in x: drawn flipped
  ASSERT_EQ(rec.draws.size(), 2u);
  Vtx tl = At(rec.draws[0], 0), brv = At(rec.draws[0], 3);
  EXPECT_FLOAT_EQ(tl.x, 0);
  EXPECT_FLOAT_EQ(tl.y, 75);
  EXPECT_FLOAT_EQ(brv.x, 100);
  EXPECT_FLOAT_EQ(brv.y, 25);
  EXPECT_FLOAT_EQ(At(rec.draws[1], 0).x, 100);
  EXPECT_FLOAT_EQ(At(rec.draws[1], 0).u, 0);

  // A border of 20 on a rectangle 30 wide and 100 high: 15 for the columns, 20 for the rows.
  rec.draws.clear();
  wide.drawFrame(kWhite, kNone, Rect(0, 0, 30, 100), 20, 0.25f);
  wide.drawBorder(kWhite, kNone, Rect(0, 0, 30, 100), 20, 0.25f);
  wide.drawBorderTransposed(kWhite, kNone, Rect(0, 0, 30, 100), 20, 0.25f);
  ASSERT_EQ(rec.draws.size(), 3u);
  EXPECT_EQ(rec.draws[0].ind.size(), 48u);
  EXPECT_EQ(rec.draws[1].ind.size(), 54u);
  const RecordedDraw& grid = rec.draws[1];
  EXPECT_FLOAT_EQ(At(grid, 1).x, 15);
  EXPECT_FLOAT_EQ(At(grid, 2).x, 15);
  EXPECT_FLOAT_EQ(At(grid, 4).y, 80);
  EXPECT_FLOAT_EQ(At(grid, 6).u, 0.75f);
  EXPECT_FLOAT_EQ(At(grid, 6).v, 0.25f);
  EXPECT_FLOAT_EQ(At(rec.draws[2], 6).u, 0.25f) << "transposed: (T[row], T[column])";
  EXPECT_FLOAT_EQ(At(rec.draws[2], 6).v, 0.75f);
  const uint16_t centre[6] = {5, 6, 9, 6, 10, 9};  // the fifth cell
  for (int i = 0; i < 6; i++) EXPECT_EQ(grid.ind[24 + i], centre[i]);
  // A negative width takes the border from the other side.
  rec.draws.clear();
  wide.drawBorder(kWhite, kNone, Rect(30, 0, 0, 100), 20, 0.25f);
  EXPECT_FLOAT_EQ(At(rec.draws[0], 1).x, 15);

  // Shadows: with offset 0 the drop shadow covers the shadow's rectangle; 1 moves it by size
  // to the right and down.
  TheGui.images[GUI_IMAGE_SHADOW] = &wide;
  rec.draws.clear();
  const Rect r(0, 0, 10, 10);
  DrawShadow(128, r, 2);
  DrawDropShadow(128, r, 2, 0);
  DrawDropShadow(128, r, 2, 1);
  TheGui.images[GUI_IMAGE_SHADOW] = nullptr;
  DrawShadow(128, r, 2);
  ASSERT_EQ(rec.draws.size(), 3u);
  EXPECT_EQ(rec.draws[0].ind.size(), 48u);
  for (int corner : {0, 15}) {
    EXPECT_FLOAT_EQ(At(rec.draws[1], corner).x, At(rec.draws[0], corner).x);
    EXPECT_FLOAT_EQ(At(rec.draws[1], corner).y, At(rec.draws[0], corner).y);
    EXPECT_FLOAT_EQ(At(rec.draws[2], corner).x, At(rec.draws[0], corner).x + 2);
    EXPECT_FLOAT_EQ(At(rec.draws[2], corner).y, At(rec.draws[0], corner).y - 2);
  }
  EXPECT_FLOAT_EQ(At(rec.draws[0], 0).x, -2);
  EXPECT_FLOAT_EQ(At(rec.draws[0], 0).y, 12);
}

// The screen-to-clip constant for the whole target and for a part of it.
TEST_F(ImmediateDraw, CoordsFollowTheView) {
  D.viewRect(nullptr);
  EXPECT_FLOAT_EQ(ShaderValue("Coords", 0), 1 / D.w);
  EXPECT_FLOAT_EQ(ShaderValue("Coords", 1), 1 / D.h);
  EXPECT_FLOAT_EQ(ShaderValue("Coords", 2), 0);
  EXPECT_FLOAT_EQ(ShaderValue("Coords", 3), 0);
  // The right half: its centre maps to the middle of the target, its right edge to +1.
  const RectI half(160, 0, 320, 240);
  D.viewRect(&half);
  const float cx = D.w / 2;
  EXPECT_NEAR(cx * ShaderValue("Coords", 0) + ShaderValue("Coords", 2), 0, 1e-6);
  EXPECT_NEAR(D.w * ShaderValue("Coords", 0) + ShaderValue("Coords", 2), 1, 1e-6);
  EXPECT_NEAR(D.h * ShaderValue("Coords", 1) + ShaderValue("Coords", 3), 1, 1e-6);
  D.viewRect(nullptr);
}

// Lines and quads on screen, and images: fitted, tiled and as a nine-slice frame.
TEST_F(ImmediateDraw, Pixels) {
  DrawLineH(Color(255, 0, 0, 255), sy(5.5f), sx(10), sx(20));
  DrawLineV(Color(0, 255, 0, 255), sx(5.5f), sy(10), sy(20));
  // A depth-tested quad in clip space (the camera constants are the identity).
  D.clearDepth();
  DrawQuad(Color(0, 0, 255, 255), Vec(0.5f, 0.5f, 0.5f), Vec(1, 0.5f, 0.5f), Vec(1, 1, 0.5f), Vec(0.5f, 1, 0.5f),
           true);
  D.depth(false);

  // A 2:1 white image fitted into a square: white in the middle half of the rows.
  ASSERT_NEAR(D.w / D.h, 320.0 / 240.0, 1e-5) << "square pixels";
  Image white;
  MakeImage(white, 16, 8, [](int, int) { return kWhite; });
  white.drawFit(px(20, 30, 60, 70));

  // Tiled: left half red, right half green, repeating every 16 pixels.
  Image halves;
  MakeImage(halves, 8, 8, [](int x, int) { return x < 4 ? Color(255, 0, 0, 255) : Color(0, 255, 0, 255); });
  const float repeat = 1 / (px(0, 0, 16, 16).max.x - px(0, 0, 16, 16).min.x);
  halves.drawTiled(kWhite, kNone, px(80, 30, 144, 40), repeat);

  // A nine-slice of a 30 x 30 image: corners red, edges green, centre blue; the frame leaves
  // the centre, the border fills it.
  Image nine;
  MakeImage(nine, 30, 30, [](int x, int y) {
    int edges = (x < 10 || x >= 20) + (y < 10 || y >= 20);
    return edges == 2 ? Color(255, 0, 0, 255) : edges == 1 ? Color(0, 255, 0, 255) : Color(0, 0, 255, 255);
  });
  const float border = px(0, 0, 20, 20).max.x - px(0, 0, 20, 20).min.x;
  nine.drawFrame(kWhite, kNone, px(160, 30, 220, 90), border, 1.0f / 3);
  nine.drawBorder(kWhite, kNone, px(240, 30, 300, 90), border, 1.0f / 3);
  read();

  EXPECT_EQ(rgb(15, 5), 0xFF0000u);
  EXPECT_EQ(rgb(15, 6), 0x000000u);
  EXPECT_EQ(rgb(5, 15), 0x00FF00u);
  // The quad covers clip x and y from 0.5 to 1: columns 240 to 319, rows 0 to 59.
  EXPECT_EQ(rgb(240, 2), 0x0000FFu);
  EXPECT_EQ(rgb(239, 2), 0x000000u);
  EXPECT_EQ(rgb(310, 59), 0x0000FFu);
  EXPECT_EQ(rgb(310, 60), 0x000000u);

  EXPECT_EQ(rgb(40, 40), 0xFFFFFFu);
  EXPECT_EQ(rgb(40, 59), 0xFFFFFFu);
  EXPECT_EQ(rgb(40, 38), 0x000000u);
  EXPECT_EQ(rgb(40, 61), 0x000000u);

  for (int tile = 0; tile < 4; tile++) {
    EXPECT_EQ(rgb(80 + tile * 16 + 3, 35), 0xFF0000u) << tile;
    EXPECT_EQ(rgb(80 + tile * 16 + 12, 35), 0x00FF00u) << tile;
  }

  EXPECT_EQ(rgb(165, 35), 0xFF0000u);
  EXPECT_EQ(rgb(190, 35), 0x00FF00u);
  EXPECT_EQ(rgb(165, 60), 0x00FF00u);
  EXPECT_EQ(rgb(190, 60), 0x000000u) << "the frame has no centre";
  EXPECT_EQ(rgb(215, 85), 0xFF0000u);
  EXPECT_EQ(rgb(270, 60), 0x0000FFu) << "the border has";
  EXPECT_EQ(rgb(245, 85), 0xFF0000u);
}

// A billboard spreads its four corners around the position (the camera constants are the
// identity: camera space is clip space) and multiplies the image by its colour.
TEST_F(ImmediateDraw, BillboardFacesTheCamera) {
  Image img;
  MakeImage(img, 4, 4, [](int, int) { return Color(255, 128, 0, 255); });
  D.clearDepth();
  img.drawBillboard(Color(255, 255, 255, 255), 0.25f, 0.5f, Vec(0, 0, 0.5f), ALPHA_NONE);
  D.depth(false);
  read();
  EXPECT_EQ(rgb(160, 120), 0xFF8000u);
  EXPECT_EQ(rgb(122, 63), 0xFF8000u) << "top-left corner: clip (-0.25, 0.5)";
  EXPECT_EQ(rgb(197, 176), 0xFF8000u);
  EXPECT_EQ(rgb(118, 120), 0x000000u);
  EXPECT_EQ(rgb(160, 58), 0x000000u);
}

namespace {

Color FadeFrom(255, 0, 0, 255), FadeTo(0, 0, 255, 255);
State FadeA([] { return Bool(true); }, [] { D.clear(FadeFrom); });
State FadeB([] { return Bool(true); }, [] { D.clear(FadeTo); });

}  // namespace

// Switching states with a fade: the last frame of the first state is copied and blended over
// the second state's frames as the fade runs.
TEST_F(ImmediateDraw, StateFadeShowsBothStatesMidway) {
  D.alpha(ALPHA_BLEND);
  CurrentState = RequestedState = &FadeA;
  ASSERT_TRUE(StateDraw());
  FadeB.set(1.0f);
  EXPECT_TRUE(TheRenderer.fadeCopyPending);
  ASSERT_TRUE(StateDraw());  // the frame of A is taken
  EXPECT_TRUE(TheRenderer.fadeActive);
  ASSERT_TRUE(StateUpdate());
  ASSERT_EQ(CurrentState, &FadeB);
  Clock.delta = 0.25f;
  TheRenderer.fadeUpdate();
  EXPECT_FLOAT_EQ(TheRenderer.fadeProgress, 0.25f);

  // The steps of the state draw, read before the frame is presented.
  D.viewRect(nullptr);
  FadeB.draw();
  TheRenderer.fadeDraw();
  read();
  for (int p : {0, 160 * 240 + 120, 320 * 240 - 1}) {
    const uint32_t c = pixels[size_t(p)];
    EXPECT_NEAR(double(c >> 16 & 0xFF), 191.0, 3.0) << "three quarters of A";
    EXPECT_NEAR(double(c & 0xFF), 64.0, 3.0) << "a quarter of B";
  }
  Clock.delta = 1;
  TheRenderer.fadeUpdate();
  EXPECT_FALSE(TheRenderer.fadeActive);
  CurrentState = nullptr;
  RequestedState = &StartState;
}

// The fade blends the old frame over the new one whatever alpha mode the new state's draw
// leaves, and leaves that mode as it found it.
TEST_F(ImmediateDraw, StateFadeBlendsWhateverAlphaModeTheStateLeft) {
  D.alpha(ALPHA_BLEND);
  D.clear(FadeFrom);
  TheRenderer.fade(1.0f, false);
  TheRenderer.fadeDraw();  // the frame of the old state is taken
  Clock.delta = 0.25f;
  TheRenderer.fadeUpdate();
  for (Byte mode : {Byte(ALPHA_NONE), Byte(ALPHA_ADD), Byte(ALPHA_MUL), Byte(ALPHA_BLEND)}) {
    SCOPED_TRACE(int(mode));
    D.clear(FadeTo);
    D.alpha(mode);
    TheRenderer.fadeDraw();
    EXPECT_EQ(D.alphaMode, mode);
    read();
    const uint32_t c = pixels[160 * 240 + 120];
    EXPECT_NEAR(double(c >> 16 & 0xFF), 191.0, 3.0) << "three quarters of the old frame";
    EXPECT_NEAR(double(c & 0xFF), 64.0, 3.0) << "a quarter of the new";
  }
  TheRenderer.fadeStop();
}
