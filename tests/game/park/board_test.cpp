// The game board without a display: the slide and the veil while a board comes in, the fade and
// shrink while it goes out, and which boards duck the music.
#include <gtest/gtest.h>

#include "engine/app/music.h"
#include "game/frame/sound_mgr.h"
#include "game/park/boat.h"
#include "game/park/game_board.h"
#include "tests/game/park/park_fixture.h"

using namespace OE;
using namespace SVGame;

namespace {

class Board : public ::testing::Test {
 protected:
  GameBoard board;
  Gplay::Boat boat;

  void SetUp() override {
    board.sprites.addCount(4);
    board.boat = &boat;
    Sounds.fadingIn = Sounds.fadingOut = false;
    Sounds.fadeSpeed = 1;
  }
  void TearDown() override {
    Sounds.fadingIn = Sounds.fadingOut = false;
    Music.play(nullptr);
  }
  void frames(int n) {
    park_test::FrameStep step(0.02f);
    for (int i = 0; i < n; i++) board.update();
  }
};

TEST_F(Board, ComesInWithSlideAndVeil) {
  boat.volume = 0.4f;
  board.show(0);
  EXPECT_EQ(boat.volume, 0) << "the boat's engine is silenced";
  EXPECT_EQ(board.showing, 1);
  EXPECT_EQ(board.shade, 0);
  frames(1);
  // Eased out: 20 of 500 ms already cover 1 - 0.96^3 of the way from 0.3 to 0.
  EXPECT_NEAR(board.sprites[0].y, 0.3f * 0.96f * 0.96f * 0.96f, 1e-5f);
  EXPECT_LT(board.shade, 128);
  EXPECT_EQ(board.titleStyle.color.a, Byte(board.sprites[0].alpha)) << "texts fade with the board";
  frames(24);  // 500 ms
  EXPECT_NEAR(board.sprites[0].y, 0.0f, 1e-6f);
  EXPECT_EQ(board.shade, 128);
  EXPECT_EQ(board.showing, 0) << "shown";
  EXPECT_EQ(board.active, 1);
}

TEST_F(Board, GoesOutWithFadeAndShrink) {
  board.show(1);
  frames(25);
  board.hide();
  EXPECT_EQ(board.hiding, 1);
  EXPECT_EQ(board.shade, 128);
  EXPECT_TRUE(Sounds.fadingIn);
  EXPECT_EQ(Sounds.fadeSpeed, 0.1f);
  EXPECT_EQ(Music.playlist, &Sounds.playlist) << "the playlist starts again";
  EXPECT_EQ(Music.fadeInTime, 10.0f);
  frames(10);
  EXPECT_LT(board.sprites[1].scaleX, 1.0f);
  EXPECT_LT(board.shade, 128);
  frames(20);
  EXPECT_EQ(board.hiding, 0);
  EXPECT_EQ(board.active, 0);
  EXPECT_NEAR(board.sprites[1].scaleX, 0.8f, 1e-4f);
  EXPECT_EQ(board.shade, 0);
}

TEST_F(Board, OnlyTheTimeUpBoardDucksTheMusic) {
  for (Int i : {0, 1, 3}) {
    board.show(i);
    EXPECT_FALSE(Sounds.fadingOut) << i;
  }
  board.show(2);
  EXPECT_TRUE(Sounds.fadingOut);
  EXPECT_EQ(Sounds.fadeSpeed, 0.5f);
  EXPECT_EQ(Sounds.musicVolume, 1.0f);
}

}  // namespace
