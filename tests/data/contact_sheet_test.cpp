// Contact sheets: the start-up and menu pictures (every sprite of the cursor and menu lists,
// loaded with the game's sprite-list loader from the build's packs, the menu's background and
// logo) and the park's sprite lists, each sheet drawn in a grid on the off-screen display and
// compared with a reference picture written by make references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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

// The parts in a grid of columns x rows cells, each fitted into its cell with its proportions
// kept, over a dark green ground; the back buffer's picture.
TestSupport::Picture DrawGrid(const std::vector<Part>& parts, int columns, int rows) {
  D.clear(Color(40, 60, 40, 255));
  D.alpha(ALPHA_BLEND);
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
  return TestSupport::ReadPicture(TheRenderer.backBuffer.surface);
}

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

  TestSupport::Picture got = DrawGrid(parts, 4, 4);
  EXPECT_TRUE(TestSupport::MatchesReference(got, OE_SOURCE_DIR "/tests/data/contact_sheet.png"));
  cursors.clear();
  menu.clear();
  background.clear();
  logo.clear();
  LoadedPaks.clear();
}

// The park's lists, a sheet per group: every sprite of every list, in list order.
TEST_F(ContactSheet, ParkPicturesMatchTheReferences) {
  ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Desc.pak")));
  struct Sheet {
    const char* reference;
    std::vector<const char*> lists;
  };
  const Sheet sheets[] = {
      {"park_hud.png", {"Desc/HudGfx.dat", "Desc/MoodIcons.dat", "Desc/GpsSprites.dat"}},
      {"park_icons.png",
       {"Desc/PlantIcons.dat", "Desc/AnimalIcons.dat", "Desc/GfxFruits.dat", "Desc/ActionIcons.dat", "Desc/TouristIcons.dat"}},
      {"park_boards.png", {"Desc/BoardSprites.dat", "Desc/Tutorial0.dat"}},
      {"park_tutorial.png",
       {"Desc/Tutorial1.dat", "Desc/Tutorial2.dat", "Desc/Tutorial3.dat", "Desc/Tutorial4.dat", "Desc/Tutorial5.dat"}},
      {"park_map.png", {"Desc/MapSprites.dat", "Desc/MapUpgradesIcons.dat", "Desc/MapPhotos.dat"}},
      {"park_scenes.png", {"Desc/Cut-scene/Scene01.dat", "Desc/Cut-scene/Scene02.dat"}},
  };
  for (const Sheet& sheet : sheets) {
    SCOPED_TRACE(sheet.reference);
    _Memc<SVGame::Sprite> lists[5];
    ASSERT_LE(sheet.lists.size(), 5u);
    std::vector<Part> parts;
    for (size_t l = 0; l < sheet.lists.size(); l++) {
      ASSERT_TRUE(SVGame::LoadSpriteList(Str(sheet.lists[l]), lists[l])) << sheet.lists[l];
      for (Int i = 0; i < lists[l].count; i++) {
        SVGame::Sprite& s = lists[l][i];
        ASSERT_TRUE(s.image) << sheet.lists[l] << " " << i;
        parts.push_back({s.image, s.left, s.top, s.right, s.bottom});
      }
    }
    // Cells about as wide as high on the 16:10 sheet.
    int columns = int(std::ceil(std::sqrt(double(parts.size()) * 1.6))), rows = int((parts.size() + columns - 1) / columns);
    TestSupport::Picture got = DrawGrid(parts, columns, rows);
    EXPECT_TRUE(TestSupport::MatchesReference(got, std::string(OE_SOURCE_DIR "/tests/data/") + sheet.reference));
  }
  LoadedPaks.clear();
}
