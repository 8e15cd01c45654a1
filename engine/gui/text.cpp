/*
 * Parses text with inline colour and shadow codes, and implements the text object that draws and
 * stores the result. ParseTextCodes splits the source into plain characters and records that mark
 * where the look changes; setCode() copies both into the object, and draw() hands them to the
 * style together. The records hold pointers into the text's own buffer, so whatever replaces the
 * text must free or rebuild them. In a saved record these pointers become indexes, and load()
 * turns them back after checking them against the text.
 */
#include "engine/gui/text.h"

#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"

namespace OE {

// ---------------------------------------------------------------- inline codes

namespace {

// The value 0 to 15, or -1 for other characters. The terminating zero gives -1 too, which stops
// ReadHex at the end of the text.
Int HexDigit(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to max hex digits after the spaces at t; their values in digits.
Int ReadHex(const Char* t, Int max, Int* digits) {
  while (*t == ' ') t++;
  Int n = 0;
  while (n < max && HexDigit(t[n]) >= 0) {
    digits[n] = HexDigit(t[n]);
    n++;
  }
  return n;
}

// Three or four digits are one per channel, widened by 17 so that F becomes 255 and 8 becomes 136.
// Six or eight are pairs: FF8000 gives 255, 128, 0. Without alpha digits the colour is opaque, and
// another digit count gives white.
Color ParseColor(const Char* t) {
  Int d[8];
  switch (ReadHex(t, 8, d)) {
    case 3: return Color(Byte(d[0] * 17), Byte(d[1] * 17), Byte(d[2] * 17), 255);
    case 4: return Color(Byte(d[0] * 17), Byte(d[1] * 17), Byte(d[2] * 17), Byte(d[3] * 17));
    case 6: return Color(Byte(d[0] * 16 + d[1]), Byte(d[2] * 16 + d[3]), Byte(d[4] * 16 + d[5]), 255);
    case 8:
      return Color(Byte(d[0] * 16 + d[1]), Byte(d[2] * 16 + d[3]), Byte(d[4] * 16 + d[5]),
                   Byte(d[6] * 16 + d[7]));
    default: return Color(255, 255, 255, 255);
  }
}

// One digit 8 gives 136, the two digits 80 give 128, and no digits give full shadow.
Byte ParseShadow(const Char* t) {
  Int d[2];
  switch (ReadHex(t, 2, d)) {
    case 1: return Byte(d[0] * 17);
    case 2: return Byte(d[0] * 16 + d[1]);
    default: return 255;
  }
}

}  // namespace

// Works in one pass, with a stack each for the open colours and shadows. "a[col=F00]b[/col]c"
// becomes "abc" with two records: red set at index 1, and back to the style's colour at index 2.
void ParseTextCodes(const Str& text, Str& plain, _Memc<TextCode>& codes) {
  plain.clear();
  codes.clear();
  _Memc<Color> colors;
  _Memc<Byte> shadows;
  // Positions are kept as indexes until plain is complete.
  auto addCode = [&]() -> TextCode& {
    TextCode& c = *codes.addNew();
    if (codes.count == 1) {
      c.shadowMode = c.colorMode = TEXT_CODE_STYLE;
      c.shadow = 255;
      c.color = Color(255, 255, 255, 255);
    } else {
      // The previous record is looked up after addNew, since adding may move the list. The new
      // record inherits its state, so a code that changes the colour carries the shadow along, and
      // the other way round.
      const TextCode& p = codes[codes.count - 2];
      c.shadow = p.shadow;
      c.color = p.color;
      c.shadowMode = p.shadowMode == TEXT_CODE_STYLE ? TEXT_CODE_STYLE : TEXT_CODE_KEEP;
      c.colorMode = p.colorMode == TEXT_CODE_STYLE ? TEXT_CODE_STYLE : TEXT_CODE_KEEP;
    }
    // An index is stored in the pointer field for now, because plain's buffer can move while it
    // grows. The loop at the end turns it into a real pointer.
    c.position = reinterpret_cast<const Char*>(static_cast<uintptr_t>(plain.length));
    return c;
  };
  const Char* t = text.data;
  for (Int i = 0; t && t[i];) {
    if (t[i] != '[') {
      plain += t[i++];
      continue;
    }
    const Char* s = t + i + 1;
    Bool code = true;
    if (Starts(s, u"col=") || Starts(s, u"color=")) {
      const Char* eq = s;
      while (*eq != '=') eq++;
      TextCode& c = addCode();
      c.colorMode = TEXT_CODE_SET;
      c.color = ParseColor(eq + 1);
      colors.add(c.color);
    } else if (Starts(s, u"shd=") || Starts(s, u"shadow=")) {
      const Char* eq = s;
      while (*eq != '=') eq++;
      TextCode& c = addCode();
      c.shadowMode = TEXT_CODE_SET;
      c.shadow = ParseShadow(eq + 1);
      shadows.add(c.shadow);
    } else if (*s == '/') {
      TextCode& c = addCode();
      if (Starts(s + 1, u"col")) {
        // Closing drops the innermost colour and returns to the one around it, or to the style
        // when none is left. A closing code with nothing open also ends at the style.
        if (colors.count) colors.removeLast();
        if (colors.count) {
          c.colorMode = TEXT_CODE_RESTORE;
          c.color = colors[colors.count - 1];
        } else {
          c.colorMode = TEXT_CODE_STYLE;
          c.color = Color(255, 255, 255, 255);
        }
      } else if (Starts(s + 1, u"sh")) {
        if (shadows.count) shadows.removeLast();
        if (shadows.count) {
          c.shadowMode = TEXT_CODE_RESTORE;
          c.shadow = shadows[shadows.count - 1];
        } else {
          c.shadowMode = TEXT_CODE_STYLE;
          c.shadow = 255;
        }
      }
    } else {
      code = false;
    }
    if (!code) {
      // A bracket that starts no known code is ordinary text, so "[x]" is kept as written.
      plain += Char('[');
      i++;
      continue;
    }
    // Continue after the closing bracket; without one the rest is dropped.
    Int j = i + 1;
    while (t[j] && t[j] != ']') j++;
    // The record for the unclosed code has already been added and stays, at the end of plain.
    if (!t[j]) break;
    i = j + 1;
  }
  for (Int i = 0; i < codes.count; i++) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(codes[i].position);
    codes[i].position = plain.data ? plain.data + at : nullptr;
  }
}

// ---------------------------------------------------------------- text object

Text::~Text() {
  Text::del();
  text.del();
}

void Text::freeCodes() {
  Free(codes);
  codes = nullptr;
  codeCount = 0;
}

Text& Text::create(Str t, TextStyle* s) {
  del();
  type = GO_TEXT;
  text = t;
  style = s ? s : &TheGui.textStyles[GUI_TS_TEXT];
  return *this;
}

Text& Text::create(const Rect& r, Str t, TextStyle* s) {
  create(t, s);
  setRect(r);
  return *this;
}

// The text is taken literally here: brackets are not parsed, and the old records go because they
// point into the old text.
Text& Text::set(Str t) {
  freeCodes();
  text = t;
  return *this;
}

Text& Text::setCode(Str t) {
  _Memc<TextCode> list;
  Str plain;
  ParseTextCodes(t, plain, list);
  freeCodes();
  text = plain;
  if (list.count) {
    codes = static_cast<TextCode*>(Alloc(UInt(list.count) * UInt(sizeof(TextCode))));
    codeCount = list.count;
    // The positions are moved from the parsed copy into this text's buffer.
    for (Int i = 0; i < list.count; i++) {
      codes[i] = list[i];
      // The offset is the same in both copies, so a record 3 characters into plain ends up 3
      // characters into text. plain has to stay alive until this loop is done.
      codes[i].position = text.data + (list[i].position - plain.data);
    }
  }
  return *this;
}

Text& Text::clear() {
  freeCodes();
  text.clear();
  return *this;
}

void Text::del() {
  freeCodes();
  text.clear();
  splitMode = 0;
  style = nullptr;
  panel = nullptr;
  GuiObj::del();
}

void Text::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  const Rect r = rect + ctx.offset;
  D.clip(&ctx.clip);
  if (TheGui.textOutline.a) r.draw(TheGui.textOutline, false);
  if (panel) panel->draw(r);
  if (style && text.length) style->drawSplit(r, text.data, Int(splitMode), codes, codeCount);
}

// ---------------------------------------------------------------- saved record

void Text::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(3);
  f << Byte(splitMode);
  f.putString(text);
  // Style and panel are not owned, so their names are stored and load() looks them up again.
  const Char* styleName = style ? TextStyles.name(style) : nullptr;
  f.putString(styleName);
  const Char* panelName = panel ? GuiStyles.name(panel) : nullptr;
  f.putString(panelName);
  f.putInt(codeCount);
  for (Int i = 0; i < codeCount; i++) {
    const TextCode& c = codes[i];
    // Two 4-byte modes, the shadow byte, a 4-byte colour and a 4-byte index make the 17 bytes that
    // load() counts on. Changing these fields needs a new version number.
    f << UInt(c.shadowMode) << UInt(c.colorMode) << c.shadow << c.color;
    f.putInt(c.position && text.data ? Int(c.position - text.data) : 0);
  }
}

Bool Text::load(File& f) {
  del();
  if (!GuiObj::load(f)) {
    del();
    return false;
  }
  UInt ver = 0;
  f.getVarUInt(ver);
  if (ver > 3) {
    del();
    return false;
  }
  type = GO_TEXT;
  Str styleName, panelName;
  Bool ok = true;
  if (ver >= 2) {
    Byte split = 0;
    ok = f.left() >= 1;
    f >> split;
    splitMode = split;
    // The && chain stops at the first string that fails, and the failure is handled once, further
    // down.
    ok = ok && LoadStr(f, text) && LoadStr(f, styleName) && LoadStr(f, panelName);
  } else if (ver == 1) {
    ok = LoadStrOld16(f, text) && LoadStrOld16(f, styleName) && LoadStrOld16(f, panelName);
  } else {
    ok = LoadStrOld8(f, text) && LoadStrOld8(f, styleName) && LoadStrOld8(f, panelName);
  }
  if (ok && ver == 3) {
    Int n = 0;
    ok = f.left() >= 4;
    f >> n;
    // Never more records than the stream holds (17 bytes each).
    ok = ok && n >= 0 && ULong(n) * 17 <= f.left();
    if (ok && n) {
      codes = static_cast<TextCode*>(Alloc(UInt(n) * UInt(sizeof(TextCode))));
      for (Int i = 0; i < n; i++) {
        UInt sm = 0, cm = 0;
        Byte sh = 0;
        Color col(0, 0, 0, 0);
        Int at = 0;
        f >> sm >> cm >> sh >> col >> at;
        // A record pointing past the text is dropped.
        if (at < 0 || at > text.length) continue;
        // codeCount counts the records kept, so it can end up below n while the block still has
        // room for n.
        TextCode& c = codes[codeCount++];
        c.shadowMode = Int(sm);
        c.colorMode = Int(cm);
        c.shadow = sh;
        c.color = col;
        c.position = text.data ? text.data + at : nullptr;
      }
    }
  }
  if (!ok) {
    del();
    return false;
  }
  // An unknown or empty style name falls back to the default text style, while a missing panel
  // just stays null.
  style = styleName.length ? TextStyles.get(styleName) : nullptr;
  if (!style) style = &TheGui.textStyles[GUI_TS_TEXT];
  panel = panelName.length ? GuiStyles.get(panelName) : nullptr;
  return true;
}

}  // namespace OE
