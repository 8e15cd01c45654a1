// A contact sheet of the start-up and menu pictures: every sprite of the cursor and menu
// lists (loaded with the game's sprite-list loader from the build's packs), the menu's
// background and logo, drawn in a grid on the off-screen display and compared with a
// reference picture written by make references.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/pak.h"
#include "engine/graphics/image_cache.h"
#include "game/frame/sprite.h"
#include "tests/engine/app/draw_fixture.h"
#include "tests/support/offscreen_shot.h"

using namespace OE;

namespace {

class ContactSheet : public DrawTest {
 protected:
  void prepare() override {
    D.resW = 1024;
    D.resH = 640;
  }
};

// One picture part: an image and its texture rectangle.
struct Part {
  Image* image;
  float left, top, right, bottom;
};

}  // namespace

TEST_F(ContactSheet, StartUpAndMenuPicturesMatchTheReference) {
  ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Desc.pak")));
  std::vector<Part> parts;
  ImagePtr background(Str(u"Image/BackgroundW.gfx")), logo(Str(u"Image/Logo.gfx"));
  ASSERT_TRUE(background && logo);
  parts.push_back({background, 0, 0, 1, 1});
  parts.push_back({logo, 0, 0, 1, 1});
  _Memc<SVGame::Sprite> cursors, menu;
  ASSERT_TRUE(SVGame::LoadSpriteList(u"Desc/Cursors.dat", cursors));
  ASSERT_TRUE(SVGame::LoadSpriteList(u"Desc/MenuSprites.dat", menu));
  for (_Memc<SVGame::Sprite>* list : {&cursors, &menu})
    for (Int i = 0; i < list->count; i++) {
      SVGame::Sprite& s = (*list)[i];
      ASSERT_TRUE(s.image) << i;
      parts.push_back({s.image, s.left, s.top, s.right, s.bottom});
    }
  ASSERT_EQ(parts.size(), 2u + 1u + 11u);

  // Four columns, four rows; each part fitted into its cell with its proportions kept.
  D.clear(Color(40, 60, 40, 255));
  D.alpha(ALPHA_BLEND);
  const int columns = 4, rows = 4;
  float cw = 2 * D.w / columns, ch = 2 * D.h / rows, margin = 0.03f;
  for (size_t k = 0; k < parts.size(); k++) {
    const Part& p = parts[k];
    float pw = (p.right - p.left) * p.image->w, ph = (p.bottom - p.top) * p.image->h;
    float scale = std::min((cw - 2 * margin) / pw, (ch - 2 * margin) / ph);
    float w = pw * scale, h = ph * scale;
    float x = -D.w + cw * float(k % columns) + (cw - w) / 2;
    float y = D.h - ch * float(k / columns) - (ch - h) / 2;
    p.image->drawPart(Color(255, 255, 255, 255), Color(0, 0, 0, 0), x, y, w, h, p.left, p.top, p.right, p.bottom);
  }
  TheDrawBatch.flush();
  TestSupport::Picture got = TestSupport::ReadPicture(TheRenderer.backBuffer.surface);
  EXPECT_TRUE(TestSupport::MatchesReference(got, OE_SOURCE_DIR "/tests/data/contact_sheet.png"));
  cursors.clear();
  menu.clear();
  background.clear();
  logo.clear();
  LoadedPaks.clear();
}
