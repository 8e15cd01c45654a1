// The GUI manager created on the screen extents of an 800 x 600 window, without a display
// (skin images and fonts are absent: nothing is drawn), and the same on the real input layer.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/gui/gui.h"
#include "tests/engine/app/input_fixture.h"

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OE::D.w = 800.0f / 600.0f;
    OE::D.h = 1;
    OE::D.resW = 800;
    OE::D.resH = 600;
    OE::TheGui.create();
  }
  void TearDown() override {
    OE::TheGui.del();
    OE::D.w = OE::D.h = 0;
    OE::D.resW = OE::D.resH = 0;
  }
};

class GuiInputTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    OE::D.resW = 800;
    OE::D.resH = 600;
    OE::TheGui.create();
  }
  void TearDown() override {
    OE::TheGui.del();
    OE::D.resW = OE::D.resH = 0;
    InputTest::TearDown();
  }

  // Client pixel of a screen position of the 800 x 600 window.
  static int Px(float x) { return int((x + OE::D.w) / (2 * OE::D.w) * 799 + 0.5f); }
  static int Py(float y) { return int((OE::D.h - y) / (2 * OE::D.h) * 599 + 0.5f); }
  void MoveTo(const OE::Vec2& p) { ASSERT_TRUE(OS::InjectMousePosition(Px(p.x), Py(p.y))); }
  void Press(bool down, const OE::Vec2& p) { ASSERT_TRUE(OS::InjectMouseButton(0, down, Px(p.x), Py(p.y))); }
  // One frame: the devices, then the GUI's update; delta seconds on the clock.
  void GuiFrame(float delta = 0) {
    Frame(now += 1);
    OE::Clock.delta = delta;
    OE::TheGui.update();
    EndFrame();
  }
  // A key down for one frame and up in the next.
  void Tap(OE::Int dik) {
    Key(dik, true);
    GuiFrame();
    Key(dik, false);
    GuiFrame();
  }
  // The mouse moved to p, then a frame with the left button down and one with it up.
  void Click(const OE::Vec2& p) {
    MoveTo(p);
    GuiFrame();
    Press(true, p);
    GuiFrame();
    Press(false, p);
    GuiFrame();
  }
};

// Bytes written by a save.
template <class Save>
std::vector<OE::Byte> Saved(Save save) {
  OE::File f;
  f.openGrowingMemory(256);
  save(f);
  std::vector<OE::Byte> out(size_t(f.size));
  f.seek(0);
  if (!out.empty()) f.get(out.data(), OE::Int(out.size()));
  return out;
}

// A file reading the bytes.
inline void OpenBytes(OE::File& f, const std::vector<OE::Byte>& bytes) {
  f.openMemory(bytes.data(), OE::Int(bytes.size()));
}
