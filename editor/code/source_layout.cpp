// A source's layout: its rows placed in fixed cells, the virtual size with half a view of
// slack, the scroll bars' steps, scrolling to the cursor and going to a line.

#include "editor/code/code_style.h"
#include "editor/code/source.h"
#include "engine/app/display.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

// The visible size of a region's content.
float ViewWidth(const Region& r) { return r.content.max.x - r.content.min.x; }
float ViewHeight(const Region& r) { return r.content.max.y - r.content.min.y; }

// Slack when a ratio lands a hair off a whole number of cells.
Int CeilCells(float v) { return Ceil(v - 0.0001f); }
Int TruncCells(float v) { return TruncToInt(v + 0.0001f); }

}  // namespace

void Source::layoutLines() {
  const float h = LineHeight();
  Bool added = false;
  for (Int i = lineCount() - 1; i >= 0; i--) {
    Line& l = line(i);
    l.colored = false;
    if (l.GuiObj::parent != this) {
      l.Text::create(Str(), &CodeStyle);
      Region::addChild(static_cast<Text*>(&l));
      added = true;
    }
    const float w = CodeStyle.textWidth(static_cast<const Str&>(l));
    l.GuiObj::rect = Rect(0, -(i + 1) * h, w, -i * h);
  }
  // The popup stays the last child: drawn over the rows and the first to take a click.
  if (added && children.count() && children[children.count() - 1] != &sug_region) {
    const Bool hidden = sug_region.hidden;
    GuiObj* const was_active = active;
    Region::removeChild(&sug_region);
    Region::addChild(&sug_region);
    sug_region.hidden = hidden;
    active = was_active;
  }
}

void Source::setVirtualSize() {
  float right = 0, down = 0;
  for (Int i = children.count() - 1; i >= 0; i--) {
    const GuiObj* c = children[i];
    float r = 0, d = 0;
    if (!c || c->hidden || c == &sug_region || !c->extent(r, d)) continue;
    if (r > right) right = r;
    if (d > down) down = d;
  }
  down += ViewHeight(*this) / 2;
  const Vec2 size(right, down);
  virtualSize(&size);
  hBar.setOffset(scroll.x * CellWidth(), true);
  vBar.setOffset(scroll.y * LineHeight(), true);
}

void Source::setScrollOptions(Bool immediate_scroll) {
  for (SlideBar* b : {&hBar, &vBar}) {
    if (immediate_scroll)
      b->scrollOptions(0, 7 * LineHeight(), true);
    else
      b->scrollOptions(0.5f, 0, false);
  }
}

void Source::place(const Rect& r) {
  setRect(r);
  layoutLines();
  setVirtualSize();
  sug_list.setElmHeight(LineHeight());
  sug_list.elmPadding(CodeStyle.size.y, 0);
  popup_margin = D.pixelToScreenSize(VecI2(16, 16)).x;
}

void Source::refresh() {
  layoutLines();
  setVirtualSize();
}

void Source::scrollToCursor(Bool center, Bool immediate) {
  const float h = LineHeight(), w = CellWidth();
  const float vh = ViewHeight(*this), vw = ViewWidth(*this);
  // A view not laid out yet has no rows to fit the cursor into.
  if (h > 0 && vh > 0) {
    if (center) {
      const float y = cursor.y * h;
      vBar.scrollFit(y - vh / 2, y + vh / 2, immediate);
    } else {
      const Int first = CeilCells(vBar.offset / h);
      const Int last = TruncCells((vBar.offset + vh) / h);
      if (cursor.y < first)
        vBar.scrollFit(cursor.y * h, immediate);
      else if (cursor.y + 1 > last)
        vBar.scrollFit((cursor.y + 1) * h, immediate);
    }
  }
  if (w > 0 && vw > 0) {
    const Int first = CeilCells(hBar.offset / w);
    const Int last = TruncCells((vw + hBar.offset) / w);
    if (cursor.x < first)
      hBar.scrollFit(cursor.x * w, true);
    else if (cursor.x + 1 > last)
      hBar.scrollFit((cursor.x + 8) * w, true);
  }
  scroll.x = w > 0 ? hBar.wantedOffset() / w : 0;
  scroll.y = h > 0 ? vBar.wantedOffset() / h : 0;
}

Int Source::firstVisibleRow() const {
  const float h = LineHeight();
  return h > 0 ? CeilCells(vBar.offset / h) : 0;
}

Int Source::lastVisibleRow() const {
  const float h = LineHeight();
  return h > 0 ? TruncCells((vBar.offset + ViewHeight(*this)) / h) : 0;
}

Bool Source::cursorVisible() const {
  const float h = LineHeight(), w = CellWidth();
  if (h <= 0 || w <= 0) return false;
  const Int top = CeilCells(vBar.offset / h), bottom = TruncCells((vBar.offset + ViewHeight(*this)) / h);
  const Int left = CeilCells(hBar.offset / w), right = TruncCells((hBar.offset + ViewWidth(*this)) / w);
  return cursor.y >= top && cursor.y + 1 <= bottom && cursor.x >= left && cursor.x + 1 <= right;
}

void Source::gotoLine(Int row, Bool immediate) {
  // The list belongs to the word at the cursor, which the jump leaves.
  closeSuggestions();
  flash_line = row;
  flash_time = 1.0f;
  cursor.y = row < 0 || !lineCount() ? 0 : row >= lineCount() ? lineCount() - 1 : row;
  scrollToCursor(true, immediate);
}

}  // namespace Edit
}  // namespace OE
