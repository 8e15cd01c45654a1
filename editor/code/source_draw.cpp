// A source's draw: the selection, the bracket pair around the cursor and the flash of a
// jumped-to row under the rows; the cursor, the call tip of the call the cursor stands in and
// the information box beside the suggestion popup over them. Both boxes are built anew every
// frame from the cursor and the list, never from the mouse.

#include <algorithm>

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "editor/code/expr.h"
#include "editor/code/parser.h"
#include "editor/code/source.h"
#include "editor/code/visibility.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_style.h"
#include "engine/gui/text.h"

namespace OE {
namespace Edit {

namespace {

constexpr Int TIP_PIXELS = 24;        // boxes keep this distance from what they belong to
constexpr Int INFO_MAX_PIXELS = 520;  // the information box's widest
constexpr float BOX_GROW = 0.01f;
constexpr Color BOX_FILL(255, 255, 255, 255);
constexpr Color BOX_OUTLINE(0, 0, 0, 112);

Int BracketClass(Int kind) {
  if (kind == TOKEN_COMMENT) return 1;
  if (kind == TOKEN_STRING || kind == TOKEN_CHAR) return 2;
  return 0;
}

Bool IsOpening(Char c) { return c == u'{' || c == u'(' || c == u'['; }
Bool IsClosing(Char c) { return c == u'}' || c == u')' || c == u']'; }

Char Partner(Char c) {
  switch (c) {
    case u'{': return u'}';
    case u'}': return u'{';
    case u'(': return u')';
    case u')': return u'(';
    case u'[': return u']';
    default: return u'[';
  }
}

float Pixels(Int n) { return D.pixelToScreenSize(VecI2(n, n)).x; }

// The candidates reduced by signature: of equal ones the earlier goes, unless the later has a
// body (a definition), which then goes; the rest by score, best first.
void ReduceBySignature(_Memc<Candidate>& list) {
  for (Int j = list.count - 1; j > 0; j--) {
    if (j >= list.count) continue;
    for (Int k = 0; k < j; k++) {
      if (!list[k].func || !list[j].func || !sameSignature(*list[k].func, *list[j].func)) continue;
      if (list[j].func->modifiers & MODIF_FUNC_BODY)
        list.remove(j, true);
      else
        list.remove(k, true);
      break;
    }
  }
  std::stable_sort(list.elements(), list.elements() + list.count,
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
}

// A box of text with colour codes: measured, wrapped at its width, drawn on white.
struct TextBox {
  Str plain;
  _Memc<TextCode> codes;
  float width = 0, height = 0;

  void set(const Str& text, float max_width) {
    ParseTextCodes(text, plain, codes);
    width = 0;
    for (Int start = 0; start <= plain.length;) {
      Int end = start;
      while (end < plain.length && plain.data[end] != u'\n') end++;
      const float w = InfoStyle.textWidth(plain.data + start, end - start);
      if (w > width) width = w;
      start = end + 1;
    }
    if (width > max_width) width = max_width;
    const Int lines = plain.length ? InfoStyle.lineCount(plain.data, splitWidth(), SPLIT_WORDS) : 0;
    height = lines * InfoStyle.space.y * InfoStyle.size.y;
  }
  // The widest line measured must not wrap: the splitter counts the space at a break.
  float splitWidth() const { return width + InfoStyle.textWidth(u" ") + Pixels(1); }
  void draw(const Vec2& top_left) const {
    const Rect r(top_left.x, top_left.y - height, top_left.x + width, top_left.y);
    Rect frame = r;
    frame.extend(BOX_GROW);
    frame.draw(BOX_FILL, true);
    frame.draw(BOX_OUTLINE, false);
    if (!plain.length) return;
    SplitTextLines(SplitLineBuffer, plain.data, InfoStyle, splitWidth(), SPLIT_WORDS);
    InfoStyle.drawLines(r, SplitLineBuffer, codes.elements(), codes.count);
  }
};

}  // namespace

void Source::fillRange(const GuiCtx& c, VecI2 a, VecI2 b, Int extra, Color color) const {
  const float w = CellWidth(), h = LineHeight();
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
  auto row = [&](Int y, float x0, float x1) {
    const float top = c.offset.y - y * h;
    Rect(x0, top - h, x1, top).draw(color, true);
  };
  const float right = c.client.max.x;
  if (a.y == b.y) {
    row(a.y, c.offset.x + a.x * w, c.offset.x + (b.x + extra) * w);
    return;
  }
  row(a.y, c.offset.x + a.x * w, right);
  const Int first = std::max(a.y + 1, firstVisibleRow() - 1), last = std::min(b.y - 1, lastVisibleRow() + 1);
  for (Int y = first; y <= last; y++) row(y, c.offset.x, right);
  row(b.y, c.offset.x, c.offset.x + (b.x + extra) * w);
}

Bool Source::bracketPair(VecI2& start, VecI2& match) const {
  if (cursor.y < 0 || cursor.y >= lineCount()) return false;
  start = cursor;
  Char ch = charAt(start);
  if (!IsOpening(ch) && !IsClosing(ch)) {
    start.x--;
    ch = charAt(start);
    if (!IsOpening(ch) && !IsClosing(ch)) return false;
  }
  const Int cls = BracketClass(kindAt(start));
  const Char other = Partner(ch);
  const Char open = IsOpening(ch) ? ch : other, close = IsOpening(ch) ? other : ch;
  Int count = 0;
  VecI2 p = start;
  match = VecI2(-1, -1);
  if (IsOpening(ch)) {
    for (stepFwd(p); p.y < lineCount(); stepFwd(p)) {
      const Char c = charAt(p);
      if ((c != open && c != close) || BracketClass(kindAt(p)) != cls) continue;
      count += c == open ? 1 : -1;
      if (count < 0) {
        match = p;
        break;
      }
    }
  } else {
    for (;;) {
      const VecI2 before = p;
      stepBack(p);
      if (p.y < 0 || (p == before)) break;
      const Char c = charAt(p);
      if ((c == open || c == close) && BracketClass(kindAt(p)) == cls) {
        count += c == open ? 1 : -1;
        if (count > 0) {
          match = p;
          break;
        }
      }
    }
  }
  return true;
}

Str Source::callTip(Int& name_token) {
  name_token = -1;
  Int ti;
  if (!tokenAt(cursor, ti)) return Str();
  // The called name: the first identifier inside an open parenthesis, walking back.
  Int fi = -1, d = 0;
  for (Int k = ti; k >= 0; k--) {
    const Token& t = *tokens[k];
    if (t.is('{') || t.is('}') || t.is(';')) return Str();
    if (t.is('(')) d++;
    if (t.is(')')) d--;
    if (d > 0 && t.kind == TOKEN_IDENTIFIER) {
      fi = k;
      break;
    }
  }
  if (fi < 0 || fi + 1 >= tokens.count) return Str();
  const Token& f = *tokens[fi];
  const Token& after = *tokens[fi + 1];
  if (!after.is('(') && !after.is('<') && !after.is(TemplateOpen)) return Str();
  parseFunctionAtCursor();
  Symbol* s = exprSymbolAt(fi, true);
  if (!s) return Str();
  if (s->kind != SYMBOL_FUNC && s->kind != SYMBOL_FUNC_LIST && !s->isVariable() && s->kind != SYMBOL_CLASS)
    return Str();

  // The arguments after the first "(": split at commas of depth 0, each typed.
  Int open = fi + 1;
  while (open < tokens.count && !tokens[open]->is('(')) {
    if (EndsStatement(*tokens[open])) return Str();
    open++;
  }
  if (open >= tokens.count) return Str();
  _Memc<Expr> args;
  _Memc<Int> starts;
  {
    Int depth = 0, from = open + 1;
    Bool any = false;
    auto add = [&](Int first, Int last) {
      Expr& e = *args.addNew();
      starts.add(first);
      if (last >= first) evaluate(first, last, e, -1, false);
    };
    Int k = open + 1;
    for (; k < tokens.count - 1; k++) {
      const Token& t = *tokens[k];
      if (t.is('(') || t.is('[') || t.is(TemplateOpen)) depth++;
      if (t.is(')') || t.is(']') || t.is(TemplateClose)) depth--;
      if (depth < 0 || EndsStatement(t)) break;
      if (depth == 0 && t.is(',')) {
        add(from, k - 1);
        any = true;
        from = k + 1;
      }
    }
    if (k > from || any) add(from, k - 1);
  }
  Int current = -1;
  for (Int i = 0; i < starts.count; i++)
    if (starts[i] <= ti + 1) current = i;

  // The functions to show.
  _Memc<Candidate> list;
  const Expr* a = args.count ? &args[0] : nullptr;
  auto constructors = [&](Symbol* cls) {
    SymbolPtr ctors = findSymbol(cls->path + cls->name);
    if (ctors && ctors->kind == SYMBOL_FUNC_LIST) AddCandidates(list, ctors->overloads, a, args.count, nullptr, false);
  };
  Bool as_variable = s->isVariable();
  if (!as_variable && (s->kind == SYMBOL_FUNC || s->kind == SYMBOL_FUNC_LIST) && f.declaration) {
    Symbol* own = f.symbol && f.symbol->kind == SYMBOL_FUNC ? f.symbol() : s;
    if (own->params.count || (own->modifiers & MODIF_FUNC_BODY)) return Str();
    as_variable = true;
  }
  if (as_variable) {
    Int ptr = 0;
    Symbol* cls = SymbolType::final(s, ptr, nullptr);
    if (!cls || cls->kind != SYMBOL_CLASS) return Str();
    if (f.declaration) {
      constructors(cls);
    } else {
      SymbolPtr call = FindChild(Str(u"()"), cls, true, true, NewStamp());
      if (call && call->kind == SYMBOL_FUNC_LIST) AddCandidates(list, call->overloads, a, args.count, nullptr, true);
    }
  } else if (s->kind == SYMBOL_FUNC) {
    AddCandidate(list, s, a, args.count, nullptr, false);
  } else if (s->kind == SYMBOL_FUNC_LIST) {
    AddCandidates(list, s->overloads, a, args.count, nullptr, false);
  } else {
    const Bool own_name = f.is(s->name) && f.scope == s;
    const Bool member = fi >= 2 && tokens[fi - 1]->is('.') && tokens[fi - 2]->is(f);
    const Bool dtor = fi >= 3 && tokens[fi - 2]->is('.') && tokens[fi - 1]->is('~') && tokens[fi - 3]->is(f);
    if (own_name || member || dtor) return Str();
    constructors(s);
  }
  ReduceBySignature(list);
  if (!list.count) return Str();
  name_token = fi;
  Str text;
  for (Int i = 0; i < list.count; i++) {
    if (i) text += u'\n';
    text += list[i].score == list[0].score ? u"[col=000F]" : u"[col=0008]";
    text += list[i].func->callTipText(current);
    text += list[i].func->infoText();
    text += u"[/col]";
  }
  return text;
}

Str Source::infoBoxText(Symbol* s) const {
  if (!s) return Str();
  _Memc<Candidate> funcs;
  if (s->kind == SYMBOL_FUNC_LIST) {
    for (Int i = 0; i < s->overloads.count; i++)
      if (s->overloads[i] && s->overloads[i]->definitions) funcs.addNew()->func = s->overloads[i]();
    ReduceBySignature(funcs);
    if (funcs.count == 1) s = funcs[0].func;
  }
  const Str indent(u"   ");
  Str t(u"[col=000F]Type:\n");
  t += indent;
  t += kindName(*s);
  if (s->kind != SYMBOL_FUNC_LIST) {
    t += u"\n\nDefinition:\n";
    t += indent;
    t += s->definitionText();
  }
  if (s->kind != SYMBOL_KEYWORD && s->kind != SYMBOL_PREPROC) {
    t += u"\n\nFull name:\n";
    t += indent;
    t += fullName(*s);
  }
  const Str comment = s->helpText();
  if (comment.length) {
    t += u"\n\nComments:\n";
    t += indent;
    t += comment;
  }
  if (s->kind == SYMBOL_FUNC_LIST) {
    t += u"\n\nFunctions:";
    for (Int i = 0; i < funcs.count; i++) {
      t += u'\n';
      t += indent;
      t += funcs[i].func->callTipText(-1);
      t += funcs[i].func->infoText();
    }
  }
  t += u"[/col]";
  return t;
}

void Source::draw(const GuiCtx& pc) {
  if (hidden || pc.hidden) return;
  const GuiCtx c = ctx(pc);
  const float w = CellWidth(), h = LineHeight();
  auto cellTop = [&](const VecI2& p) { return Vec2(c.offset.x + p.x * w, c.offset.y - p.y * h); };
  auto cell = [&](const VecI2& p, Color color) {
    const Vec2 t = cellTop(p);
    Rect(t.x, t.y - h, t.x + w, t.y).draw(color, true);
  };

  // The region's own background first, then the highlights under the rows.
  D.clip(&pc.clip);
  if (style) style->draw(rect + pc.offset);
  D.clip(&c.clip);
  if (hasSelection()) fillRange(c, sel, cursor, 0, Theme[THEME_SELECTION]);
  VecI2 start, match;
  if (bracketPair(start, match)) {
    cell(start, Theme[THEME_BRACKET]);
    if (match.y >= 0) {
      cell(match, Theme[THEME_BRACKET]);
      fillRange(c, start, match, 1, Theme[THEME_BRACKET]);
    }
  }
  if (flash_line >= 0 && flash_line < lineCount() && flash_time > 0) {
    const float top = c.offset.y - flash_line * h;
    const float alpha = 0.5f * (flash_time > 1 ? 1.0f : flash_time);
    Rect(c.client.min.x, top - h, c.client.max.x, top).draw(Color(0, 255, 255, Byte(alpha * 255 + 0.5f)), true);
  }

  // The rows, the bars and the popup.
  D.clip(&pc.clip);
  corner.draw(pc);
  hBar.draw(pc);
  vBar.draw(pc);
  children.draw(c);

  D.clip(&c.clip);
  const Bool keys = hasKeyboard();
  if (keys && TheApp.active() && !TheKeyboard.caretHidden) {
    Vec2 p = cellTop(cursor);
    p.x += Pixels(1);
    if (Overwrite)
      CodeStyle.drawCursorBlock(p, h, -1);
    else
      DrawCaret(Theme[TOKEN_IDENTIFIER], p, h);
  }

  // The information box beside the popup, for the selected suggestion's symbol (placed first:
  // the call tip keeps clear of it).
  TextBox info;
  Vec2 info_at(0, 0);
  if (suggestionSelected() && !sug_list.hidden) {
    Symbol* s = suggestions[sug_list.cursor].symbol();
    const Str text = infoBoxText(s);
    if (text.length) {
      info.set(text, Pixels(INFO_MAX_PIXELS));
      const Rect popup = sug_region.rect + c.offset;
      info_at = Vec2(popup.max.x + Pixels(TIP_PIXELS), popup.max.y);
      if (info_at.x + info.width >= D.w) {
        const float left = popup.min.x - Pixels(TIP_PIXELS) - info.width;
        if (left >= rect.min.x + pc.offset.x) info_at.x = left;
      }
    }
  }

  // The call tip under the called name, or under the popup while it is shown.
  if (keys && !(cursor == tip_closed_at)) {
    Int fi;
    const Str tip = callTip(fi);
    if (tip.length && fi >= 0) {
      TextBox box;
      box.set(tip, 0.9f * (c.client.max.x - c.client.min.x));
      const Token& f = *tokens[fi];
      const VecI2 at(f.column, f.line ? f.line->index : 0);
      Vec2 p = cellTop(at);
      p.y -= Pixels(TIP_PIXELS);
      // Never over the row being typed: below the cursor's row when the call spans rows or the
      // rows are taller than the gap.
      const float below = cellTop(cursor).y - h - Pixels(2);
      if (p.y > below) p.y = below;
      if (!sug_region.hidden) p.y = sug_region.rect.min.y + c.offset.y - Pixels(TIP_PIXELS);
      if (p.x + box.width > c.client.max.x) p.x = c.client.max.x - Pixels(TIP_PIXELS) - box.width;
      if (info.width > 0) {
        // Clear of the information box's frame: moved left of it, else below it, else above the
        // called name's row (the popup and the box lie below that row).
        const float g = 2 * BOX_GROW;
        auto clear = [&](const Vec2& q) {
          return q.x + box.width + g <= info_at.x || q.x >= info_at.x + info.width + g ||
                 q.y - box.height - g >= info_at.y || q.y <= info_at.y - info.height - g;
        };
        if (!clear(p)) {
          const float left = info_at.x - g - box.width;
          if (left >= c.client.min.x + BOX_GROW)
            p.x = left;
          else if (info_at.y - info.height - g - Pixels(TIP_PIXELS) - box.height >= c.client.min.y)
            p.y = info_at.y - info.height - g - Pixels(TIP_PIXELS);
          else
            p.y = cellTop(at).y + Pixels(TIP_PIXELS) + box.height;
        }
      }
      box.draw(p);
    }
  }
  if (info.width > 0) info.draw(info_at);
}

}  // namespace Edit
}  // namespace OE
