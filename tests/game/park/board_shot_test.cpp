// The game board drawn on the off-screen display with the game's board font from the data
// pack: the task board with two goal lines compared with a reference that only make references
// writes, and board 1, whose picture beside line 2 and line 2 itself appear only with a text.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "engine/graphics/image_cache.h"
#include "game/frame/frame_time.h"
#include "game/frame/localization.h"
#include "game/frame/settings.h"
#include "game/park/game_board.h"
#include "game/park/game_loader.h"
#include "game/park/player.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/game/park/shot_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;
using namespace SVGame;

namespace {

class BoardShot : public park_test::ShotTest<DrawTest> {
 protected:
  GameBoard board;
  Gplay::Player player;

  void SetUp() override {
    ShotTest::SetUp();
    if (HasFatalFailure()) return;
    auto& table = Localization::table;
    table.del();
    for (Int i = 0; i < 20; i++) table.addNew()->text = Str("Text ") + i;
    // The game's board font, read from the data pack without mounting it.
    Pak desc;
    ASSERT_TRUE(desc.load(Str(OE_BINARY_DIR "/Data/Desc.pak")));
    PakEntry* entry = desc.find(u"Fonts/WetPaint.font");
    ASSERT_NE(entry, nullptr);
    File f;
    ASSERT_TRUE(f.openRead(desc, *entry));
    ASSERT_TRUE(board.font.load(f));
    board.titleStyle = board.textStyle = TextStyle();  // the default style, as the GUI's
    board.titleStyle.font = board.textStyle.font = &board.font;
    board.player = &player;
    for (Int i = 0; i < 4; i++) {
      Sprite& s = *board.sprites.addNew();
      s.image = image(("board" + std::to_string(i) + ".gfx").c_str(), i);
      s.right = s.bottom = 1;
    }
    board.icon = board.sprites[3];
  }
  void TearDown() override {
    board.sprites.clear();
    board.icon.image = nullptr;
    Localization::table.del();
    ShotTest::TearDown();
  }
  // An opaque picture: a light board of 512 x 320 with a dark edge, or for 3 a red square of
  // 32 x 32.
  ImagePtr image(const char* name, Int kind) {
    const int w = kind == 3 ? 32 : 512, h = kind == 3 ? 32 : 320;
    return picture(name, w, h, [kind, w, h](int x, int y) {
      if (kind == 3) return Color(220, 40, 40, 255);
      const bool edge = x < 8 || y < 8 || x >= w - 8 || y >= h - 8;
      return edge ? Color(90, 60, 30, 255) : Color(240, 220, 170, 255);
    });
  }
  // The board shown and come in, then drawn on black.
  TestSupport::Picture shot(Int i) {
    board.show(i);
    park_test_frames();
    D.clear(Color(20, 60, 20, 255));
    D.alpha(ALPHA_BLEND);
    board.draw();
    TheDrawBatch.flush();
    return TestSupport::ReadPicture(TheRenderer.backBuffer.surface);
  }
  void park_test_frames() {
    const float d = FrameDelta;
    const UInt ms = FrameMs;
    FrameDelta = 0.02f;
    FrameMs = 20;
    for (int k = 0; k < 30; k++) board.update();
    FrameDelta = d;
    FrameMs = ms;
  }
};

}  // namespace

TEST_F(BoardShot, TaskBoardWithTwoGoalLinesMatchesTheReference) {
  Gplay::Task& t = *player.tasks.addNew();
  t.texts.add(Str("Earn 5000"));
  t.texts.add(Str("in ten minutes"));
  const TestSupport::Picture got = shot(0);
  EXPECT_EQ(board.shade, 128);
  EXPECT_TRUE(TestSupport::MatchesReference(got, OE_TEST_DIR "/board_shot.png"));
}

TEST_F(BoardShot, LineTwoOfBoardOneBringsItsPicture) {
  for (Int k : {0, 1, 3}) board.lines[k] = Str("Line ") + k;
  const TestSupport::Picture empty = shot(1);
  board.sprites[3].image = nullptr;  // a sprite 3 that could not be seen anyway
  const TestSupport::Picture without = shot(1);
  EXPECT_EQ(empty.rgba, without.rgba) << "an empty line 2 draws neither sprite 3 nor the line";
  board.sprites[3].image = board.icon.image;
  board.lines[2] = Str("Line 2");
  const TestSupport::Picture with = shot(1);
  EXPECT_NE(empty.rgba, with.rgba);
}
