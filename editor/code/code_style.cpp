#include "editor/code/code_style.h"

namespace OE {
namespace Edit {

namespace {

constexpr Color THEME_START[THEME_COLORS] = {
    Color(255, 255, 255, 255),  // kind 0 takes no colour
    Color(0, 0, 0, 0),          // kind 1 never occurs
    Color(0, 0, 0, 255),        // operator
    Color(0, 0, 255, 255),      // keyword
    Color(0, 0, 0, 255),        // identifier and the insert cursor
    Color(0, 128, 0, 255),      // comment
    Color(163, 21, 21, 255),    // string
    Color(163, 21, 21, 255),    // character
    Color(0, 0, 0, 255),        // number
    Color(0, 0, 255, 255),      // preprocessor
    Color(51, 153, 255, 255),   // selection
    Color(64, 128, 255, 40),    // bracket highlight
};

struct ThemeInit {
  ThemeInit() {
    for (Int i = 0; i < THEME_COLORS; i++) Theme[i] = THEME_START[i];
  }
};

}  // namespace

Color Theme[THEME_COLORS];
static ThemeInit TheThemeInit;

constinit TextStyle CodeStyle(nullptr);
constinit TextStyle InfoStyle(nullptr);

void SetCodeStyle() {
  CodeStyle = TextStyle();
  CodeStyle.mode = TEXT_FIXED;
  CodeStyle.space.x = CODE_CELL_FACTOR;
  // Dark text on a white page: the default style's shadow would blur it with a dark halo.
  CodeStyle.shadow = 0;
  InfoStyle = TextStyle();
  InfoStyle.align = Vec2(1, -1);
  InfoStyle.shadow = 0;
}

}  // namespace Edit
}  // namespace OE
