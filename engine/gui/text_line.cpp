/*
 * Implements a single-line edit box whose text, cursor, selection and horizontal scroll must agree
 * with one another. Each update first applies the keyboard edits if the line has the focus, then
 * lets a pointer held on it place the cursor or drag a selection. Measuring, hit testing and
 * drawing share TextArea, Style and shownText, so a click lands on the character that is seen.
 * Changes to the text are cut to the length limit, and the callback is queued through the manager
 * rather than called directly.
 */
#include "engine/gui/text_line.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"

namespace OE {

namespace {

// Measuring and drawing get a valid string even when the text has no buffer.
const Char* OrEmpty(const Char* t) { return t ? t : u""; }

}  // namespace

TextLine::~TextLine() { TextLine::del(); }

void TextLine::resetFields() {
  kbFocus = 1;
  highlight = 0;
  background = border = Color(0, 0, 0, 0);
  dragReady = 0;
  maxLen = -1;
  scroll = 0;
  func = nullptr;
  text.clear();
  edit.overwrite = false;
  edit.protect = false;
  edit.cursor = 0;
  edit.selStart = -1;
}

void TextLine::del() {
  resetFields();
  GuiObj::del();
}

TextLine& TextLine::create(Str t) {
  del();
  background = Color(255, 255, 255, 255);
  border = Color(0, 0, 0, 112);
  kbFocus = 1;
  highlight = 1;
  rect = Rect(0, -0.05f, 0.4f, 0);
  type = GO_TEXTLINE;
  set(t, true);
  return *this;
}

TextLine& TextLine::create(const Rect& r, Str t) {
  create(t);
  setRect(r);
  return *this;
}

TextLine& TextLine::setFunc(void (*f)(void*), void* u) {
  func = f;
  user = u;
  return *this;
}

// With a limit of 5, a text of 8 characters and the cursor at 7, both end at 5. A selection start
// of -1, meaning no selection, is left alone.
void TextLine::cutToMax() {
  if (maxLen < 0 || text.length <= maxLen) return;
  text.clip(maxLen);
  if (edit.cursor > maxLen) edit.cursor = maxLen;
  if (edit.selStart > maxLen) edit.selStart = maxLen;
}

TextLine& TextLine::set(Str t, Bool quiet) {
  // The cut comes before the comparison, so a string that differs from the current text just
  // beyond the limit counts as no change and queues no call.
  if (maxLen >= 0 && t.length > maxLen) t.clip(maxLen);
  if (Equal(OrEmpty(t.data), OrEmpty(text.data), true)) return *this;
  text = t;
  scroll = 0;
  if (edit.cursor > text.length) edit.cursor = text.length;
  if (edit.cursor < 0) edit.cursor = 0;
  edit.selStart = -1;
  if (!quiet && func) TheGui.addFuncCall(func, user);
  return *this;
}

TextLine& TextLine::maxLength(Int max) {
  if (max < 0) max = -1;
  if (max == maxLen) return *this;
  maxLen = max;
  cutToMax();
  return *this;
}

TextLine& TextLine::selectAll() {
  if (text.length) {
    edit.selStart = 0;
    edit.cursor = text.length;
  }
  return *this;
}

// Selects up to the first dot: "photo.tar.gz" selects "photo". With no dot, or with the dot in
// first place as in ".cfg", the whole text is selected.
TextLine& TextLine::selectFileName() {
  Int dot = -1;
  for (Int i = 0; i < text.length; i++)
    if (text.data[i] == u'.') {
      dot = i;
      break;
    }
  if (dot > 0) {
    edit.selStart = 0;
    edit.cursor = dot;
  } else {
    selectAll();
  }
  return *this;
}

const Str& TextLine::shownText() const {
  if (!edit.protect) return text;
  // The mask lives in the manager and is rebuilt on each call, so the returned reference holds its
  // content just until another protected line asks. It is as long as the text, so cursor indexes
  // fit both.
  Str& mask = TheGui.passwordText;
  mask.clear();
  mask.reserve(text.length);
  for (Int i = 0; i < text.length; i++) mask += Char(TheGui.passwordChar);
  return mask;
}

Rect TextLine::TextArea(const Rect& r) {
  Rect a = r;
  a.extend(-0.005f);
  return a;
}

TextStyle TextLine::Style(const Rect& r) {
  TextStyle s = TheGui.textStyles[GUI_TS_TEXTLINE];
  const Rect a = TextArea(r);
  s.size *= a.max.y - a.min.y;
  return s;
}

float TextLine::cursorX(Int cursor) const {
  const Str& shown = shownText();
  const TextStyle s = Style(rect);
  return s.textWidth(OrEmpty(shown.data), cursor) + scroll;
}

TextLine& TextLine::setCursor(Int position) {
  if (position < 0) position = 0;
  if (position > text.length) position = text.length;
  edit.cursor = position;
  // A cursor outside the view is brought to its middle. With W 0.4 and the cursor at 0.5, the
  // scroll drops by 0.3 and the cursor lands at 0.2. Scroll is capped at 0 so that no gap opens
  // before the text.
  const float w = cursorX(position), W = rect.max.x - rect.min.x;
  if (w < 0) {
    scroll = scroll - w + W / 2;
    if (scroll > 0) scroll = 0;
  } else if (w >= W - 0.03f) {
    scroll -= w - W / 2;
  }
  return *this;
}

// ---------------------------------------------------------------- per frame

void TextLine::update(const GuiCtx& ctx) {
  if (disabled || ctx.disabled) return;
  Gui& g = TheGui;
  if (g.kbFocus == this) {
    const Int before = edit.cursor;
    const Bool changed = EditTextByKeys(text, edit);
    if (changed) {
      // The cut must precede setCursor, which scrolls to the final cursor position.
      cutToMax();
      if (func) g.addFuncCall(func, user);
    }
    if (changed || edit.cursor != before) setCursor(edit.cursor);
  }

  Byte bits = 0;
  Vec2 pos(0, 0);
  const Bool have = PointerOn(this, pos, bits);
  if (!have || !text.length) {
    // Letting go of the line arms dragging again. A double click disarms it, so that holding the
    // second press does not disturb the word it selected.
    dragReady = 1;
    return;
  }

  const Rect area = TextArea(rect + ctx.offset);
  const TextStyle style = Style(rect);
  const Str& shown = shownText();
  const Char* t = OrEmpty(shown.data);
  // The same scroll and 0.0025 inset as in draw(), so that x is measured from where the text
  // starts.
  const float x = pos.x - (area.min.x + scroll + 0.0025f);
  const Bool dbl = (bits & KEY_DOUBLE) != 0;
  Int index = style.charIndexAt(t, x, !dbl);
  if (index < 0) index = 0;
  if (index > shown.length) index = shown.length;

  if (dbl) {
    edit.cursor = edit.selStart = index;
    // Past the end, the last character decides the kind. In "ab cd" a double click on index 4
    // grows both ways over the letters and selects 3 to 5, "cd". A masked text is one run and is
    // selected whole.
    const Int at = index < shown.length ? index : shown.length - 1;
    const Int kind = CharType(t[at]);
    while (edit.selStart > 0 && CharType(t[edit.selStart - 1]) == kind) edit.selStart--;
    while (edit.cursor < shown.length && CharType(t[edit.cursor]) == kind) edit.cursor++;
    if (edit.selStart == edit.cursor) edit.selStart = -1;
    dragReady = 0;
    return;
  }
  if (!dragReady) return;
  if (bits & KEY_PUSHED) {
    edit.selStart = -1;
    edit.cursor = index;
  } else if (index != edit.cursor) {
    // The first move away from the pressed position fixes the selection start: press at 2, drag to
    // 5, and the selection runs from 2 to 5. Later moves change just the cursor.
    if (edit.selStart < 0) edit.selStart = edit.cursor;
    edit.cursor = index;
  }
  // While the pointer is held, the view glides by a step per frame instead of jumping to the
  // middle as setCursor() does.
  const float w = cursorX(edit.cursor), W = rect.max.x - rect.min.x, step = 2 * Clock.gameDelta;
  if (w < 0) {
    scroll += step;
    if (scroll > 0) scroll = 0;
  } else if (w >= W - 0.03f) {
    scroll -= step;
  }
}

void TextLine::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  const Rect r = rect + ctx.offset;
  if (!Overlap(r, ctx.clip)) return;
  Gui& g = TheGui;
  // Inside a combo box the line's own disabled flag does not grey it; just the context's does.
  const Bool greyed = IsType(parent, GO_COMBOBOX) ? ctx.disabled != 0 : (disabled || ctx.disabled);
  D.clip(&ctx.clip);
  if (background.a) {
    Color c = background;
    if (greyed) {
      c = Lerp(c, Color(128, 128, 128, c.a), 0.13f);
      c.a = background.a;
    }
    r.draw(c, true);
  }
  if (border.a) r.draw(border, false);
  const Rect area = TextArea(r);
  // The narrower clip keeps scrolled text off the margin. The full clip comes back for the focus
  // highlight, which surrounds the whole line.
  const Rect clip = area & ctx.clip;
  D.clip(&clip);
  TextStyle style = Style(r);
  const Bool focused = g.kbFocus == this;
  if (focused && !greyed) style.edit = &edit;
  const Str& shown = shownText();
  style.draw(area.min.x + scroll + 0.0025f, (area.min.y + area.max.y) * 0.5f, OrEmpty(shown.data));
  if (highlight && focused) {
    D.clip(&ctx.clip);
    g.drawKbHighlight(r);
  }
}

// ---------------------------------------------------------------- saved record

void TextLine::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(4);
  f << highlight << background << border << Byte(edit.protect ? 1 : 0) << maxLen;
  f.putString(text);
}

Bool TextLine::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  // highlight .. password (or the scroll offset of the oldest records).
  const Int fixed = ver >= 3 ? 14 : ver == 2 ? 10 : 13;
  // The fixed part is checked as a whole before reading: 14 bytes with flags, colours and limit,
  // 10 without the limit, and 13 when a 4-byte scroll stood in place of the password byte.
  if (ver > 4 || f.left() < ULong(fixed)) {
    del();
    return false;
  }
  type = GO_TEXTLINE;
  Byte password = 0;
  f >> highlight >> background >> border;
  if (ver >= 2) f >> password;
  if (ver >= 3) f >> maxLen;
  if (ver <= 1) f >> scroll;
  // Records before version 4 hold red and blue the other way round.
  if (ver < 4) {
    SwapRedBlue(background);
    SwapRedBlue(border);
  }
  edit.protect = password != 0;
  const Bool ok = ver >= 2 ? LoadStr(f, text) : ver == 1 ? LoadStrOld16(f, text) : LoadStrOld8(f, text);
  if (!ok) {
    del();
    return false;
  }
  return true;
}

}  // namespace OE
