/*
 * Reads the strings file into a table, one entry for each line break, and hands the texts out by
 * line number. The same load also prepares the game's font and main text style, so it has to run
 * before either is used. It copies the GUI's text style, which therefore must be set up earlier.
 */
#include "game/frame/localization.h"

#include "engine/core/text_file.h"
#include "engine/gui/gui.h"
#include "game/frame/data_files.h"
#include "game/frame/messages.h"

namespace SVGame {

using namespace OE;

// Constant initialisation gives the style a defined state before run-time initialisers start;
// load() fills in the real values.
constinit TextStyle GameTextStyle(nullptr);

namespace {

// The characters from start to end without the blanks.
Str WithoutBlanks(const Str& s, Int start, Int end) {
  Str out;
  for (Int i = start; i < end; i++)
    if (s.data[i] != u' ') out += s.data[i];
  return out;
}

// The text between the first and the second double quote of s[start, end); everything after
// the quote with only one, nothing with none.
Str Quoted(const Str& s, Int start, Int end) {
  Int open = start;
  while (open < end && s.data[open] != u'"') open++;
  if (open >= end) return Str();
  Int close = open + 1;
  while (close < end && s.data[close] != u'"') close++;
  Str out;
  for (Int i = open + 1; i < close; i++) out += s.data[i];
  return out;
}

}  // namespace

// The line `A B = "Hi"` becomes id `AB` and text `Hi`. A line without '=' still takes an entry
// when its line break is met, which keeps index and line number equal.
void Localization::parse(const Str& content) {
  Str id;
  Int start = 0;
  for (Int i = 0; i < content.length; i++) {
    const Char c = content.data[i];
    if (c == u'=') {
      id = WithoutBlanks(content, start, i);
      start = i + 1;
    } else if (c == u'\n') {
      Entry& e = *table.addNew();
      e.id = id;
      e.text = Quoted(content, start, i);
      start = i + 1;
    }
  }
}

Bool Localization::load() {
  TextFile f;
  if (!f.openRead(StringsFile)) {
    DropMessage(Str("Can't open localization table: ") + StringsFile);
    return false;
  }
  Str content;
  while (!f.atEnd()) AppendChar(content, f.getChar());
  // The table is filled before the font is tried, so texts can be looked up even when load()
  // returns false for the font.
  parse(content);

  if (!GameFont.load(Str(u"Fonts/Aklatanic.font"))) return false;
  GameTextStyle = TheGui.textStyles[GUI_TS_TEXT];
  GameTextStyle.font = &GameFont;
  GameTextStyle.size = Vec2(0.08f, 0.08f);
  GameTextStyle.color = Color(255, 255, 255, 255);
  GameTextStyle.shadow = 128;
  GameTextStyle.shade = 240;
  return true;
}

Str Localization::text(Int index) {
  if (index < 0 || index >= table.count) return Str();
  return table[index].text;
}

}  // namespace SVGame
