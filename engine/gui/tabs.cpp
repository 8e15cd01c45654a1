/*
 * Builds a tab bar from toggle buttons and keeps them in step with one selected index. A selection
 * changes in set(), which writes the on and disabled states into the buttons and queues the bar's
 * callback; toggle() and update() go through it. update() first lets the buttons take their input,
 * then looks for one whose state disagrees with the index. Drawing and hit tests reach just the
 * selected tab's page. The tabs are constructed and destroyed by hand inside their storage, so
 * MakeTabs and freeTabs must stay a matched pair.
 */
#include "engine/gui/tabs.h"

#include <new>

#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_style.h"

namespace OE {

Tabs::Tab::~Tab() { children.del(); }

// The child joins this tab's page but gets the bar as parent, which is why removeChild has to
// search the pages for it. A tab without a bar refuses the child.
Bool Tabs::Tab::addToContainer(GuiObj* child) {
  GuiObj* bar = parent;
  if (!bar) return false;
  children.add(child, bar);
  return true;
}

Tabs::~Tabs() { Tabs::del(); }

void Tabs::freeTabs() {
  // The tabs were made with placement new, so their destructors run here, before the storage is
  // released.
  for (Int i = 0; i < tabs.count; i++) tabs[i].~Tab();
  tabs.del();
}

void Tabs::del() {
  freeTabs();
  panel = nullptr;
  disableSelectedFlag = layoutMode = 0;
  spacing = 0;
  active = nullptr;
  func = nullptr;
  selected = -1;
  GuiObj::del();
}

namespace {

// Count tabs named from names (empty texts without them): toggle buttons of the bar that never
// take the keyboard focus.
template <class C>
void MakeTabs(Tabs& bar, const C* const* names, Int count) {
  bar.del();
  bar.type = GO_TABS;
  if (count < 0) count = 0;
  bar.tabs.setCount(count);
  for (Int i = 0; i < count; i++) {
    Tabs::Tab* t = new (&bar.tabs[i]) Tabs::Tab();
    t->create(names ? Str(names[i]) : Str());
    t->parent = &bar;
    t->mode = BUTTON_TOGGLE;
    t->kbFocus = 0;
  }
}

}  // namespace

Tabs& Tabs::create(const Char* const* names, Int count) {
  MakeTabs(*this, names, count);
  return *this;
}

Tabs& Tabs::create(const char* const* names, Int count) {
  MakeTabs(*this, names, count);
  return *this;
}

Tabs& Tabs::layout(const Rect& r, float space, Bool fitText) {
  setRect(r);
  spacing = space;
  const Int n = tabs.count;
  if (!n) return *this;
  const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  Bool row = layoutMode == 1;
  if (layoutMode == 0) {
    // How far a tab's width to height ratio is from 2.8, as a factor of at least 1. Four tabs in a
    // 4 by 0.4 bar have ratio 2.5 in a row (factor 1.12) and 40 in a column (about 14.3), so the
    // row wins. A tie gives a column.
    auto deviation = [](float p) { return p > 2.8f ? p / 2.8f : 2.8f / p; };
    const float rowP = (w / float(n)) / h, columnP = w / (h / float(n));
    row = deviation(columnP) > deviation(rowP);
  }
  if (row) {
    const float avail = w - float(n - 1) * spacing;
    if (fitText) {
      Mems<float> widths;
      widths.setCount(n);
      float total = 0;
      for (Int i = 0; i < n; i++) {
        TextStyle s = TheGui.textStyles[GUI_TS_BUTTON];
        s.size = tabs[i].textSize();
        widths[i] = s.textWidth(tabs[i].text);
        total += widths[i];
      }
      float x = r.min.x;
      for (Int i = 0; i < n; i++) {
        // Text widths of 0.1 and 0.3 share an available 0.8 as 0.2 and 0.6. If no tab has text to
        // measure, equal shares avoid a division by zero.
        const float tw = total > 0 ? avail * widths[i] / total : avail / float(n);
        tabs[i].setRect(Rect(x, r.min.y, x + tw, r.max.y));
        x += tw + spacing;
      }
    } else {
      const float c = avail / float(n);
      for (Int i = 0; i < n; i++) {
        const float x = r.min.x + float(i) * (c + spacing);
        tabs[i].setRect(Rect(x, r.min.y, x + c, r.max.y));
      }
    }
  } else {
    const float c = (h - float(n - 1) * spacing) / float(n);
    for (Int i = 0; i < n; i++) {
      // Y grows upwards, so tab 0 hangs from the top edge and later tabs follow below it.
      const float top = r.max.y - float(i) * (c + spacing);
      tabs[i].setRect(Rect(r.min.x, top - c, r.max.x, top));
    }
  }
  return *this;
}

Tabs& Tabs::set(Int index, Bool quiet) {
  // An index outside the tabs means no selection. Setting the index already held returns early, so
  // the callback is not queued again.
  if (index < 0 || index >= tabs.count) index = -1;
  if (index == selected) return *this;
  selected = index;
  for (Int i = 0; i < tabs.count; i++) {
    tabs[i].set(i == selected, false);
    tabs[i].disabled = i == selected && disableSelectedFlag;
  }
  if (!quiet && func) TheGui.addFuncCall(func, user);
  return *this;
}

Tabs& Tabs::toggle(Int index, Bool quiet) {
  return set(index == selected && !disableSelectedFlag ? -1 : index, quiet);
}

Tabs& Tabs::disableSelected(Bool on) {
  if (Bool(disableSelectedFlag) == on) return *this;
  disableSelectedFlag = on;
  for (Int i = 0; i < tabs.count; i++) tabs[i].disabled = i == selected && on;
  return *this;
}

Tabs& Tabs::setFunc(void (*f)(void*), void* u) {
  func = f;
  user = u;
  return *this;
}

Bool Tabs::removeChild(GuiObj* child) {
  Bool removed = false;
  for (Int i = 0; i < tabs.count; i++) removed |= tabs[i].children.remove(child);
  if (removed) child->parent = nullptr;
  if (active == child) active = nullptr;
  return removed;
}

void Tabs::setDesc(Str text) {
  GuiObj::setDesc(text);
  for (Int i = 0; i < tabs.count; i++) tabs[i].setDesc(text);
}

void Tabs::move(const Vec2& d) {
  GuiObj::move(d);
  for (Int i = 0; i < tabs.count; i++) tabs[i].move(d);
}

// ---------------------------------------------------------------- per frame

void Tabs::update(const GuiCtx& pc) {
  const GuiCtx c(pc, hidden, disabled);
  for (Int i = tabs.count - 1; i >= 0; i--) {
    if (i >= tabs.count) continue;
    tabs[i].update(c);
    // With tab 0 selected, a click on tab 2 leaves it on while the index is still 0; the mismatch
    // selects 2 and switches 0 off. Switching the selected tab off clears the selection.
    if (Bool(tabs[i].on) != (i == selected)) set(i == selected && !disableSelectedFlag ? -1 : i, false);
  }
  for (Int i = tabs.count - 1; i >= 0; i--) {
    // Pages of unselected tabs are updated too, but as hidden.
    GuiCtx page(pc, c.hidden || i != selected, false);
    tabs[i].children.update(page);
  }
}

void Tabs::draw(const GuiCtx& pc) {
  if (hidden || pc.hidden) return;
  D.clip(&pc.clip);
  if (panel) panel->draw(rect + pc.offset);
  for (Int i = 0; i < tabs.count; i++) tabs[i].draw(pc);
  if (selected >= 0 && selected < tabs.count) tabs[selected].children.draw(pc);
}

GuiObj* Tabs::test(const GuiCtx& pc, const Vec2& p) {
  if (hidden || pc.hidden || !Inside(p, pc.clip)) return nullptr;
  // The page is asked before the tabs and may be hit outside the bar's rectangle.
  if (selected >= 0 && selected < tabs.count)
    if (GuiObj* hit = tabs[selected].children.test(pc, p)) return hit;
  if (Inside(p, rect + pc.offset))
    for (Int i = tabs.count - 1; i >= 0; i--)
      if (GuiObj* hit = tabs[i].test(pc, p)) return hit;
  return nullptr;
}

void Tabs::findMouseOver(const GuiCtx& pc) {
  if (hidden || pc.hidden || !Inside(TheMouse.pos, pc.clip)) return;
  if (Inside(TheMouse.pos, rect + pc.offset))
    for (Int i = 0; i < tabs.count; i++) tabs[i].findMouseOver(pc);
  if (selected >= 0 && selected < tabs.count) tabs[selected].children.findMouseOver(pc);
}

}  // namespace OE
