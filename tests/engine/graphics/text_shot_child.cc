// A small program for the text screenshot test: the display in a window, one line of text
// with its shadow and a selection drawn with the default font, presented, and what the X
// server shows of the window written as a PNG.
//   oe_text_shot_child ENGINE.pak OUT.png
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/app/keyboard.h"
#include "engine/app/text_edit.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"
#include "tests/support/window_shot_child.h"

const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

constexpr int W = 400, H = 120;

void DrawScene() {
  using namespace OE;
  D.viewRect(nullptr);
  D.clear(Color(70, 110, 150, 255));
  D.alpha(ALPHA_BLEND);
  TheApp.isActive = true;
  TheKeyboard.caretHidden = false;

  TextStyle s;
  s.size = Vec2(0.5f, 0.5f);
  s.align = Vec2(1, 0);  // right of the point, centred on it vertically
  s.color = Color(255, 240, 200, 255);
  s.shadow = 255;
  TextEdit edit;
  edit.selStart = 4;
  edit.cursor = 9;
  s.edit = &edit;
  s.draw(-D.w + 0.12f, 0, u"Savanora AV");
}

}  // namespace

int main(int argc, char** argv) {
  return TestSupport::ShotChildMain(
      argc, argv,
      {"oe_text_shot_child", W, H, [] { return OE::DefaultFont.glyphs.count != 0; }, DrawScene, nullptr});
}
