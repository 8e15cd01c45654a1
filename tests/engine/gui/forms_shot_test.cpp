// The file dialog over a prepared folder and a property window whose colour row has its picker
// open, drawn in a real X window (under Xvfb), match the reference picture within a small
// tolerance.
#include "tests/support/window_shot.h"

TEST(FormsShot, FileDialogAndPropertyWindowWithPickerMatchTheReference) {
  std::string out = OE_BINARY_DIR "/forms_shot.png";
  std::vector<uint8_t> got;
  int w = 0, h = 0;
  TestSupport::ShootAndCompare(OE_FORMS_SHOT_CHILD, out, OE_SOURCE_DIR "/tests/engine/gui/forms_shot.png", got, w, h);
}
