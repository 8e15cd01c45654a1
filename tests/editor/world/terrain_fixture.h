#pragma once

// The fixture world (3 x 3 areas of 32 m, 33 x 33 samples one metre apart, objects on the
// ground) opened and loaded on the offscreen display for the terrain tools' tests, with the
// brush set to a hard circle and helpers that run one frame with the cursor and the buttons.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/world/brush.h"
#include "editor/world/heightmap.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "tests/editor/suite/editor_display_fixture.h"

class TerrainFixture : public EditorDisplayTest {
 public:
  static constexpr OE::Int N = 32;  // samples per area side minus one
  enum : OE::Byte { LEFT = 1, RIGHT = 2, BOTH = 3 };

  std::vector<std::vector<float>> saved;

  void SetUp() override {
    using namespace OE;
    using namespace OE::Edit;
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    const Str fixtures(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES));
    SetDataFolder(fixtures + u"/");
    WorldEdit.openWorld(fixtures + u"/World/Savanna", EngineName(dir / "Session"));
    ASSERT_EQ(WorldEdit.settings.areaSize, 32);
    for (Int y = 0; y < 3; y++)
      for (Int x = 0; x < 3; x++) ASSERT_TRUE(WorldEdit.areaGet(VecI2(x, y))->load());
    WorldEdit.buildTerrain(RectI(0, 0, 2, 2));
    ASSERT_TRUE(area(1, 1).heightmap && area(1, 1).heightmap->mesh.parts.count);
    WorldEdit.curEditMode = 0;
    Brush.shapeTabs.set(0, true);
    Brush.patternOn.set(false, true);
    Brush.size = 3, Brush.soft = 0, Brush.reach = 1, Brush.strength = 0.01f;
    Brush.angleSin = 0, Brush.angleCos = 1;
    Clock.frameCounter = 1;
    Clock.gameTime = 100;
    save();
  }
  void TearDown() override {
    using namespace OE;
    using namespace OE::Edit;
    TheMouse.buttons[0] = TheMouse.buttons[1] = 0;
    TheKeyboard.alt = false;
    WorldEdit.cursorValid = WorldEdit.cursorOverView = false;
    WorldEdit.curEditMode = -1;
    Brush.strokeHad = false;
    WorldEdit.del();
    EditorDisplayTest::TearDown();
  }
  OE::Edit::Area& area(OE::Int x, OE::Int y) { return *OE::Edit::WorldEdit.areaFind(OE::VecI2(x, y)); }
  float& h(OE::Int x, OE::Int y, OE::Int i, OE::Int j) { return area(x, y).heightmap->height(i, j); }
  // The sample at whole world metres (x, z), read in the area that holds it inside.
  float& at(OE::Int x, OE::Int z) { return h(x / N, z / N, x % N, z % N); }
  void save() {
    saved.clear();
    for (OE::Int k = 0; k < 9; k++) {
      const OE::Image& img = area(k % 3, k / 3).heightmap->heights;
      saved.emplace_back(reinterpret_cast<const float*>(img.data), reinterpret_cast<const float*>(img.data) + (N + 1) * (N + 1));
    }
  }
  void restore() {
    for (OE::Int k = 0; k < 9; k++)
      std::memcpy(area(k % 3, k / 3).heightmap->heights.data, saved[size_t(k)].data(), saved[size_t(k)].size() * 4);
  }
  float was(OE::Int x, OE::Int z) const { return saved[size_t((z / N) * 3 + x / N)][size_t((z % N) * (N + 1) + x % N)]; }
  bool sameAsSaved() {
    for (OE::Int k = 0; k < 9; k++)
      if (std::memcmp(area(k % 3, k / 3).heightmap->heights.data, saved[size_t(k)].data(), saved[size_t(k)].size() * 4))
        return false;
    return true;
  }
  // The mouse buttons held this frame (pushed when newly held) and the cursor at world (x, z)
  // over the view; then the stroke from the driver.
  void input(float x, float z, OE::Byte buttons) {
    using namespace OE;
    for (Int b = 0; b < 2; b++) {
      const bool on = buttons & (1 << b);
      const bool held = TheMouse.buttons[b] & KEY_ON;
      TheMouse.buttons[b] = on ? Byte(KEY_ON | (held ? 0 : KEY_PUSHED)) : 0;
    }
    Edit::WorldEdit.cursorValid = Edit::WorldEdit.cursorOverView = true;
    Edit::WorldEdit.cursorPos = Vec(x, Edit::WorldEdit.heightAt(Vec2(x, z)), z);
    Edit::WorldEdit.cursorArea = Edit::WorldEdit.areaAt(Edit::WorldEdit.cursorPos);
    Edit::Brush.updateStroke();
  }
  void nextFrame() {
    OE::Clock.frameCounter++;
    OE::Clock.gameTime += 0.02f;
  }
};
