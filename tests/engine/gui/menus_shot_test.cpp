// The menus, a combo box, lists in both layouts and a tab bar, drawn in a real X window (under
// Xvfb) with the generated skin, match the reference picture within a small tolerance.
#include "tests/support/window_shot.h"

TEST(MenusShot, MenuBarCascadeComboListsAndTabsMatchTheReference) {
  std::string out = OE_BINARY_DIR "/menus_shot.png";
  std::vector<uint8_t> got;
  int w = 0, h = 0;
  TestSupport::ShootAndCompare(OE_MENUS_SHOT_CHILD, out, OE_SOURCE_DIR "/tests/engine/gui/menus_shot.png", got, w, h);
  if (HasFatalFailure()) return;
  // The list's cursor colour (128, 176, 255) at 112 of 255 over the white region shows.
  bool cursor = false;
  for (size_t i = 0; i + 3 < got.size(); i += 4)
    cursor |= std::abs(got[i] - 199) <= 12 && std::abs(got[i + 1] - 220) <= 12 && got[i + 2] >= 245;
  EXPECT_TRUE(cursor) << "a cursor row";
}
