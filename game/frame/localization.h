#pragma once

// The game's texts, looked up by their line in the strings file, and the game's font and main
// text style, set up with them.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_style.h"

namespace SVGame {

struct Localization {
  struct Entry {
    OE::Str id;    // stored, never looked up
    OE::Str text;
  };

  // Entry i is line i of the strings file. Loading again appends.
  static OE::_Memc<Entry> table;

  // Reads StringsFile into the table, then loads GameFont and sets up GameTextStyle; false when
  // the file does not open or the font does not load (the table is filled then).
  static OE::Bool load();
  // Appends the entries of a strings file's text.
  static void parse(const OE::Str& content);
  // The text of entry index; empty for an index the table lacks.
  static OE::Str text(OE::Int index);
};

extern OE::Font GameFont;                         // "Fonts/Aklatanic.font"
extern constinit OE::TextStyle GameTextStyle;     // the menus', HUD's and cut-scenes' style

}  // namespace SVGame
