// The harbour on the display's device: the boat waiting at its start, the pier and a queue of
// three tourists who walked there from the gate through the world's frames, with their wish
// bubbles (the wished area's HUD picture), mood bubbles (one tourist's mood has dropped) and
// queue bars at three fill levels. Compared with a reference picture that only make
// references writes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/app/draw_batch.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/random.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "game/frame/state_game.h"
#include "game/frame/settings.h"
#include "game/park/park_lists.h"
#include "game/park/world.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/game/park/park_fixture.h"
#include "tests/game/park/shot_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

using park_test::Whole;

class HarbourShot : public park_test::ShotTest<DisplayTest> {
 protected:
  park_test::ParkFiles files;
  World world;
  LevelValues savedLevel = Level;
  Random savedRandom = SharedRandom;
  Int savedMoods[3] = {MoodCount[0], MoodCount[1], MoodCount[2]};
  std::optional<park_test::FrameStep> frame;
  Int hudCount = 0;

  void SetUp() override {
    ShotTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    TheRenderer.mainType = TheRenderer.curType = RT_SIMPLE;
    SharedRandom = Random{3, 5, 7};
    frame.emplace(0.1f);
    hudCount = GameScreen.hud.graphics.count;
  }
  void TearDown() override {
    ClearInstances();
    world.clear();
    while (GameScreen.hud.graphics.count > hudCount) GameScreen.hud.graphics.removeLast();
    MaterialClear();
    TheRenderer.pass = 0;
    frame.reset();
    Level = savedLevel;
    SharedRandom = savedRandom;
    for (int i = 0; i < 3; i++) MoodCount[i] = savedMoods[i];
    ShotTest::TearDown();
  }

  // A 160 x 160 disc of the colour with a dark rim (a face has two dark eyes and a mouth), or
  // a square with a dark edge.
  ImagePtr icon(const char* name, Color c, bool face = false, bool square = false) {
    if (!face && !square) return disc(name, c, 160, 70);
    return picture(name, 160, 160, [&](int x, int y) {
      const float dx = float(x) - 79.5f, dy = float(y) - 79.5f, r2 = dx * dx + dy * dy;
      if (square) return (x < 10 || y < 10 || x > 149 || y > 149) ? Color(30, 30, 30, 255) : c;
      if (r2 > 79.5f * 79.5f) return Color(0, 0, 0, 0);
      if (r2 > 70.f * 70.f) return Color(30, 30, 30, 255);
      if (dy < -10 && dy > -35 && ((dx > 15 && dx < 35) || (dx < -15 && dx > -35))) return Color(30, 30, 30, 255);
      if (dy > 25 && dy < 35 && dx > -30 && dx < 30) return Color(30, 30, 30, 255);
      return c;
    });
  }
};

TEST_F(HarbourShot, QueueWithWishAndMoodBubblesAndQueueBarsMatchesTheReference) {
  // The icons: faces unhappy, neutral, happy, then the bubble; the HUD's area pictures.
  const Color faces[3] = {Color(220, 60, 50, 255), Color(230, 200, 60, 255), Color(90, 200, 80, 255)};
  const char* faceNames[3] = {"sad.gfx", "plain.gfx", "glad.gfx"};
  for (int i = 0; i < 3; i++) Whole(*TouristIcons.addNew(), icon(faceNames[i], faces[i], true));
  Whole(*TouristIcons.addNew(), icon("bubble.gfx", Color(250, 250, 250, 255)));
  const Color areas[5] = {Color(200, 120, 40, 255), Color(60, 120, 220, 255), Color(160, 80, 200, 255),
                          Color(40, 170, 160, 255), Color(200, 60, 120, 255)};
  while (GameScreen.hud.graphics.count < 5) GameScreen.hud.graphics.addNew();
  for (Int i = 0; i < 5; i++)
    Whole(GameScreen.hud.graphics[i], icon(("area" + std::to_string(i) + ".gfx").c_str(), areas[i], false, true));

  const Str visitor = files.animated("visitor", Vec4(0.9f, 0.3f, 0.2f, 1));
  const Str boatModel = files.animated("boat", Vec4(0.95f, 0.95f, 0.95f, 1));
  const Str pier = files.box("pier", Vec4(0.55f, 0.35f, 0.15f, 1));
  const Str water = files.box("water", Vec4(0.2f, 0.4f, 0.7f, 1));
  ObjAnim& look = *HumanModels.addNew();
  ASSERT_TRUE(look.load(visitor));
  for (float end : {1.f, 1.f, 0.3f, 0.3f, 0.3f, 0.3f, 1.f, 0.6f}) look.clips.add(AnimClip{0, end, 1, visitor + u".anim"});
  look.setScale(Vec(1.2f, 3.6f, 1.2f));
  world.areas.addCount(5);
  for (Int i = 0; i < 5; i++) world.areas[i].active = 1;
  ASSERT_TRUE(world.boat.body.load(boatModel));
  world.boat.body.clips.add(AnimClip{0, 5, 1, boatModel + u".anim"});
  world.boat.body.setScale(Vec(4, 2, 10));
  for (Int i = 0; i < 6; i++) world.boat.route.points.add(Vec(-12, 0, -366 + 10.f * float(i)));
  world.boat.route.buildSamples();
  ASSERT_TRUE(world.harbour.load(pier));
  ASSERT_TRUE(world.scenery.addNew()->load(water));
  world.scenery[0].setScale(Vec(80, 1, 60));
  world.scenery[0].setPosition(Vec(0, -1.2f, -350));
  world.init();
  world.harbour.setPosition(Vec(-2, -0.2f, -348));
  world.harbour.setScale(Vec(8, 0.4f, 4));

  D.view(RectI(0, 0, D.resW, D.resH), 0.1f, 400, Vec2(0, PI / 3), VIEW_FOV_Y);
  Camera cam;
  cam.setSpherical(Vec(8, 3, -350), 0, -0.35f, 0, 26).set();
  const float light[9] = {0, 0, 0, -0.3f, 0.8f, -0.5f, 0.9f, 0.85f, 0.8f};
  FindShaderParam("Light_dir")->setData(light, 36);
  FindShaderParam("AmbColor")->set(Vec4(0.35f, 0.35f, 0.35f, 1));

  // Three tourists walk from the gate to the queue one after the other; the first has waited
  // past 7/8 of its patience and is neutral now.
  Level.TouristNextTime = 500;
  Level.TouristQueueTime = 30000;
  Int waiting = 0;
  for (Int f = 0; f < 3000 && waiting < 3; f++) {
    world.update();
    waiting = 0;
    for (Int i = 0; i < world.tourists.count; i++) waiting += world.tourists[i].state == 4;
  }
  ASSERT_EQ(waiting, 3);
  for (Int i = 3; i < world.tourists.count; i++) world.tourists[i].frozen = 1;
  const UInt waited[3] = {27000, 15000, 4000};
  for (Int i = 0; i < 3; i++) {
    Tourist& t = world.tourists[i];
    ASSERT_EQ(t.state, 4);
    t.queueTimer = waited[i];
  }
  for (Int f = 0; f < 10; f++) world.update();  // the fades end; the first mood drops
  for (Int i = 0; i < 3; i++) world.tourists[i].queueHold = 1;
  for (Int f = 0; f < 10; f++) world.update();
  ASSERT_EQ(world.tourists[0].mood, 1u);
  ASSERT_EQ(world.tourists[1].mood, 2u);

  D.clear(Color(150, 190, 220, 255));
  TheRenderer.pass = RENDER_COLLECT;
  world.draw();
  TheRenderer.pass = RENDER_SOLID;
  D.depthWrite(true);
  D.depthFunc(D3DCMP_LESSEQUAL);
  DrawInstances();
  TheRenderer.pass = 0;

  // The icons over the 3D view, in screen units.
  D.beginScene();
  D.viewRect(nullptr);
  Matrix identity;
  identity.identity();
  MainShader.MatrixCam->set(identity);
  MainShader.MatrixProj->set(Matrix4(identity));
  D.depthFunc(D3DCMP_ALWAYS);
  D.alpha(ALPHA_BLEND);
  world.drawIcons();
  TheDrawBatch.flush();
  TheDrawBatch.clear();
  D.endScene();

  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(D3DDevice->GetBackBuffer(0, 0, 0, &back), D3D_OK);
  TestSupport::Picture p = TestSupport::ReadPicture(back);
  back->Release();
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/harbour_queue.png"));
}

}  // namespace
