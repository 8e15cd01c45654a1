#pragma once

// The fixture world drawn as the screenshot program draws it (one view from above the middle
// area) in a mode of the caller's choice, for the checks that a brush stroke shows in the
// next picture of the same session: a hard circular brush, one frame of input with the cursor
// on the ground and the buttons held, and the drawn colour at a point of the world.

#include <algorithm>

#include "editor/world/brush.h"
#include "editor/world/view_scope.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "engine/render/camera.h"
#include "tests/editor/suite/editor_shot_fixture.h"

class BrushShotTest : public EditorShotTest {
 protected:
  enum : OE::Byte { LEFT = 1, RIGHT = 2 };

  bool prepareEditor() override {
    return ::EditorShot::PrepareWorld(OE::Str(reinterpret_cast<const OE::Char8*>(OE_EDITOR_FIXTURES)));
  }
  void SetUp() override {
    EditorShotTest::SetUp();
    if (HasFatalFailure()) return;
    OE::Edit::BrushClass& b = OE::Edit::Brush;
    b.shapeTabs.set(0, true);
    b.patternOn.set(false, true);
    b.size = 6, b.soft = 0, b.reach = 1, b.strength = 1;
    b.angleSin = 0, b.angleCos = 1;
  }
  void TearDown() override {
    OE::TheMouse.buttons[0] = OE::TheMouse.buttons[1] = 0;
    OE::Edit::Brush.strokeHad = false;
    OE::Edit::WorldEdit.cursorValid = OE::Edit::WorldEdit.cursorOverView = false;
    EditorShotTest::TearDown();
  }

  // The ground at the middle of area (1, 1).
  static OE::Vec middle() {
    const OE::Edit::WorldEditor& w = OE::Edit::WorldEdit;
    const float c = 1.5f * w.settings.areaSize;
    return OE::Vec(c, w.heightAt(OE::Vec2(c, c)), c);
  }
  // The buttons held this frame (pushed when newly held) and the cursor on the ground at
  // world (x, z) over the view; then the stroke from the driver.
  static void input(float x, float z, OE::Byte buttons) {
    using namespace OE;
    for (Int b = 0; b < 2; b++) {
      const bool on = buttons & (1 << b), held = TheMouse.buttons[b] & KEY_ON;
      TheMouse.buttons[b] = on ? Byte(KEY_ON | (held ? 0 : KEY_PUSHED)) : 0;
    }
    Edit::WorldEditor& w = Edit::WorldEdit;
    w.cursorValid = w.cursorOverView = true;
    w.cursorPos = Vec(x, w.heightAt(Vec2(x, z)), z);
    w.cursorArea = w.areaAt(w.cursorPos);
    Edit::Brush.updateStroke();
    Clock.frameCounter++;
  }
  // The picture's colour at a point of the world, drawn now with the brush circle far from it
  // (its tint would hide the terrain's own colour).
  OE::Color drawnAt(const OE::Vec& at) {
    using namespace OE;
    Edit::WorldEditor& w = Edit::WorldEdit;
    const Vec cursor = w.cursorPos;
    w.cursorPos = Vec(-1e4f, 0, -1e4f);
    Edit::Brush.setOverlay();
    const TestSupport::Picture p = Shoot();
    w.cursorPos = cursor;
    Edit::Brush.setOverlay();
    Vec2 s;
    {
      Edit::ViewScope scope(Edit::WorldEdit.views.views[0]);
      s = PosToScreen(at);
    }
    const int x = int((s.x + D.w) / (2 * D.w) * float(p.w)), y = int((D.h - s.y) / (2 * D.h) * float(p.h));
    EXPECT_TRUE(x >= 0 && y >= 0 && x < p.w && y < p.h) << at.x << ", " << at.z;
    const uint8_t* c = p.at(std::clamp(x, 0, p.w - 1), std::clamp(y, 0, p.h - 1));
    return Color(c[0], c[1], c[2], 255);
  }
};
