#pragma once

// The map screen's information panel at the right edge: a title or title picture, labels with
// description lines and values, three level dots, an action button and a close button, fading
// in and out; or, in message mode, a message panel with three lines and a closing line.

#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/text_style.h"
#include "game/frame/sprite.h"

namespace SVGame {

// The mouse lies on the sprite (edges included).
OE::Bool MouseOver(const Sprite& s);

class MapPanel {
 public:
  static constexpr float FADE_SPEED = 500;  // alpha units per second
  static constexpr OE::Int LEVEL_DOTS = 3;

  Sprite panel;  // its alpha drives the whole panel
  Sprite messagePanel;
  Sprite actionButton;
  Sprite closeButton;
  Sprite titlePicture;
  Sprite dotEmpty, dotFull;
  OE::Byte showLevel = 1;
  OE::Int level = 0;  // full dots minus one
  OE::Str title;
  OE::Str lines[3];
  OE::Str values[3];  // beside labels 62, 65 and 64
  OE::TextStyle styles[5];  // 0 title, 1 labels, 2 lines, 3 values, 4 message lines
  OE::Byte visible = 0;
  OE::Byte clicked = 0;  // the action button, this frame
  OE::Byte showAction = 0;
  OE::Byte titleAsPicture = 1;
  OE::Byte messageMode = 0;

  virtual ~MapPanel() = default;

  // Fades in (the message panel in message mode); nothing when shown already.
  void show();
  // Fades out; nothing when hidden already.
  void hide();
  // Layout, hover and clicks of the information panel; once per frame.
  void update();
  void draw();
  void drawTexts();

 private:
  // The sprite show and hide fade.
  Sprite& faded() { return messageMode ? messagePanel : panel; }
  // Hover and click of a button; true for a click while the panel's fade is done.
  OE::Bool button(Sprite& b);
};

}  // namespace SVGame
