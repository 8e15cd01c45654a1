/*
 * Runs a drop-down choice from a toggle button and a menu that is placed on the desktop, not
 * inside the combo box. Pushing the button calls OpenClose, which positions and activates the menu
 * or hides it. A pick comes back as a path through Choice to choose, while arrow keys, the wheel
 * and calling code go through set; both paths update the selection and the button text and queue
 * func. The button and menu hold pointers to this object, so they are wired after being created or
 * loaded.
 */
#include "engine/gui/combo_box.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/core/frame_clock.h"
#include "engine/core/path_part.h"
#include "engine/gui/gui.h"
#include "engine/gui/text_line.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {

namespace {

// The button's function: the menu opened under the combo box or closed.
void OpenClose(void* user) {
  ComboBox* c = static_cast<ComboBox*>(user);
  CMenu& m = c->menu;
  if (c->button.on) {
    // Opens with no row under the cursor, whatever was left from the last time.
    m.list.cursor = -1;
    const Vec2 p = c->absPos();
    // Moving left by the margin lines the menu's contents up with the button's edge, and
    // subtracting the height puts it at the bottom edge.
    m.pos(Vec2(p.x - m.margin, p.y - (c->rect.max.y - c->rect.min.y)));
    m.activate();
  } else {
    m.hide();
  }
}

// The menu's function: the top-level row selected, the leaf's name shown.
void Choice(Str path, void* user) {
  // For Shapes/Circle the row is looked up as Shapes and the button shows Circle, so a pick inside
  // a sub-menu selects its top-level row.
  static_cast<ComboBox*>(user)->choose(FirstPathPart(path), Str(FileNamePart(path.data ? path.data : u"")));
}

// The one-column set-ups of the text arrays: a pointer to 8-bit or to wide text.
const ListColumn* TextColumn(Bool wide) {
  // Statics, so the columns outlive any combo box whose list uses them.
  static ListColumn narrow(DATA_CHAR8_PTR, 0, sizeof(void*), -1, Str());
  static ListColumn full(DATA_CHAR_PTR, 0, sizeof(void*), -1, Str());
  return wide ? &full : &narrow;
}

const Char* OrEmpty(const Str& s) { return s.data ? s.data : u""; }

}  // namespace

ComboBox::~ComboBox() { ComboBox::del(); }

void ComboBox::del() {
  button.del();
  menu.del();
  kbFocus = flags = 0;
  func = nullptr;
  lit = 0;
  selection = 0;
  arrowShape = 5;
  GuiObj::del();
}

void ComboBox::wireButton() {
  button.setFunc(OpenClose, this);
  // The button is in no child list, so this class passes on update, drawing, hit tests and moves
  // itself.
  button.parent = this;
}

void ComboBox::wireMenu() {
  menu.setFunc(Choice, this);
  if (TheGui.desktop) TheGui.desktop->addChild(&menu);
  menu.owner = this;
}

ComboBox& ComboBox::create() {
  del();
  type = GO_COMBOBOX;
  flags = 1;
  // No row is selected yet; 0 would mean the first one.
  selection = -1;
  button.create(Str());
  wireButton();
  button.mode = BUTTON_TOGGLE;
  button.textAlign = 1;
  // The combo box takes the keyboard focus in place of its button, since update compares the focus
  // with this.
  button.kbFocus = 0;
  kbFocus = 1;
  menu.create();
  wireMenu();
  return *this;
}

ComboBox& ComboBox::create(const Rect& r) {
  create();
  setRect(r);
  return *this;
}

// Rebuilds the menu alone and leaves the button, selection and shown text as they are, so one of
// the other create calls must come first to set up the button.
ComboBox& ComboBox::create(const MenuNode& node, Bool hideCheck) {
  menu.create();
  menu.create(node, hideCheck);
  wireMenu();
  return *this;
}

ComboBox& ComboBox::setFunc(void (*f)(void*), void* u) {
  func = f;
  user = u;
  return *this;
}

ComboBox& ComboBox::setData(const char* const* texts, Int count) {
  menu.setColumns(TextColumn(false), 1, true);
  // The elements are pointers, hence the step of sizeof(void*).
  menu.list.setData(texts, count, Int(sizeof(void*)));
  return *this;
}

ComboBox& ComboBox::setData(const Char* const* texts, Int count) {
  menu.setColumns(TextColumn(true), 1, true);
  menu.list.setData(texts, count, Int(sizeof(void*)));
  return *this;
}

ComboBox& ComboBox::setData(const void* data, Int count, const Bool* visible, Bool keepCursor) {
  menu.list.setData(data, count, 64, visible, keepCursor);
  return *this;
}

ComboBox& ComboBox::setColumns(const ListColumn* columns, Int count, Bool headerHidden) {
  menu.setColumns(columns, count, headerHidden);
  return *this;
}

ComboBox& ComboBox::clear() {
  menu.list.clear();
  return *this;
}

Str ComboBox::rowText(Int row) const {
  const ListColumn* c = menu.nameColumn();
  if (!c) return Str();
  // Rows count visible entries, so the index is converted to its data record before the text is
  // read.
  return c->member.asText(menu.list.visToData(row), c->precision);
}

Int ComboBox::findRow(const Str& text) const {
  // With equal texts at rows 1 and 4 the result is 4.
  for (Int r = rows() - 1; r >= 0; r--)
    if (Equal(OrEmpty(rowText(r)), OrEmpty(text))) return r;
  return -1;
}

ComboBox& ComboBox::set(Int index, Bool quiet) {
  // With three rows, set(3) clears the selection just as set(-1) does.
  if (index < -1 || index >= rows()) index = -1;
  if (index == selection) return *this;
  selection = index;
  button.text.clear();
  if (index != -1 && menu.nameColumn()) button.text = rowText(index);
  if (!quiet && func) TheGui.addFuncCall(func, user);
  return *this;
}

ComboBox& ComboBox::set(Str text, Bool showOther, Bool quiet) {
  const Int row = findRow(text);
  if (row >= 0) return set(row, quiet);
  if (Equal(OrEmpty(text), OrEmpty(button.text), true)) return *this;
  // No row has this text, so nothing is selected; showOther decides whether the button still
  // displays it.
  selection = -1;
  if (showOther)
    button.text = text;
  else
    button.text.clear();
  if (!quiet && func) TheGui.addFuncCall(func, user);
  return *this;
}

ComboBox& ComboBox::choose(Str rowName, Str shown) {
  const Int row = findRow(rowName);
  // The text is compared as well because two leaves of one sub-menu share a row: going from
  // Shapes/Circle to Shapes/Square keeps the row but must still be reported.
  if (row != selection || !Equal(OrEmpty(shown), OrEmpty(button.text), true)) {
    selection = row;
    button.text = shown;
    if (func) TheGui.addFuncCall(func, user);
  }
  return *this;
}

void ComboBox::setDesc(Str text) {
  GuiObj::setDesc(text);
  button.setDesc(text);
}

void ComboBox::setRect(const Rect& r) {
  button.setRect(r);
  // Plain data follows the width of the combo box, while menus built from items keep their own
  // columns. The count test protects column 0 when there is none.
  if (menu.list.columns.count && !menu.items.count) menu.list.columnWidth(0, r.max.x - r.min.x);
  GuiObj::setRect(r);
}

void ComboBox::move(const Vec2& d) {
  GuiObj::move(d);
  button.move(d);
}

// ---------------------------------------------------------------- per frame

void ComboBox::update(const GuiCtx& pc) {
  Gui& g = TheGui;
  Keyboard& k = TheKeyboard;
  // Read before the button updates, so a button pushed on in this frame is not switched off below
  // before its menu has become the open one.
  const Bool wasOn = button.on != 0;
  const GuiCtx c(pc, hidden, disabled);
  button.update(c);
  if (c.hidden) return;
  const Bool enabled = !c.disabled;
  if (enabled) {
    const Int n = rows();
    if (g.kbFocus == this) {
      // From -1, Down selects row 0, but Up never returns to -1. With three rows Down stops at 2,
      // and the wheel keeps the same limits.
      if (k.key == OS::VK_UP && selection > 0) set(selection - 1, false);
      if (k.key == OS::VK_DOWN && selection < n - 1) set(selection + 1, false);
    }
    if (g.wheelTarget == this) {
      if (TheMouse.wheel > 0 && selection > 0) set(selection - 1, false);
      if (TheMouse.wheel < 0 && selection < n - 1) set(selection + 1, false);
    }
    // The menu can close without the button being pushed, so the button is switched off once the
    // open menu no longer belongs to this combo box.
    if (wasOn && !(g.openMenu && menu.hasAncestor(g.openMenu))) button.set(false, true);
    if (g.kbFocus == this && (k.states[OS::DIK_RETURN] & KEY_PUSHED)) {
      // Consumed so that the same press is not also used by something updated later.
      k.eat(OS::DIK_RETURN);
      button.set(!button.on, false);
    }
  }
  const Bool hover = g.mouseFocus && hasAncestor(g.mouseFocus);
  // With a frame time of 0.02 the step is 0.2, so lit takes five frames from 0 to 1.
  AdjustSat(lit, enabled && (hover || button.on), 10 * Clock.delta);
}

void ComboBox::draw(const GuiCtx& pc) {
  const GuiCtx c(pc, hidden, disabled);
  if (c.hidden) return;
  Rect r = rect + c.offset;
  Rect cull = r;
  // The shadow reaches past the rectangle and would vanish too early if the bare rectangle were
  // tested.
  if (button.shadow) cull.extend(button.shadowSize);
  if (!Overlap(cull, c.clip)) return;
  Gui& g = TheGui;
  D.clip(&c.clip);
  D.alignToPixel(r);
  button.drawBody(r);
  // The arrow takes a square at the right end: for a 0.4 by 0.05 box the side is 0.05 and the
  // centre lies 0.025 from the edge.
  const float s = Min(r.max.x - r.min.x, r.max.y - r.min.y);
  g.drawShape(arrowShape, Vec2(r.max.x - s / 2, r.min.y + s / 2), s);
  if (g.kbFocus == this) g.drawKbHighlight(r);
  // Long text is cut off before the arrow's square.
  const Rect textClip = c.clip & Rect(r.min.x, r.min.y, r.max.x - s, r.max.y);
  D.clip(&textClip);
  if (button.text.length) button.drawText(r);
}

GuiObj* ComboBox::test(const GuiCtx& pc, const Vec2& p) {
  if (hidden || pc.hidden) return nullptr;
  if (!Inside(p, (rect + pc.offset) & pc.clip)) return nullptr;
  const GuiCtx c(pc, hidden, disabled);
  GuiObj* hit = button.test(c, p);
  return hit ? hit : this;
}

void ComboBox::findMouseOver(const GuiCtx& pc) {
  if (hidden || pc.hidden) return;
  if (!Inside(TheMouse.pos, (rect + pc.offset) & pc.clip)) return;
  // Set before the button is asked, so the button can replace it.
  TheGui.underMouse = this;
  if (flags & 1) TheGui.wheelTarget = this;
  button.findMouseOver(GuiCtx(pc, hidden, disabled));
}

// ---------------------------------------------------------------- saved record

void ComboBox::save(File& f) {
  GuiObj::save(f);
  f.putVarUInt(1);
  // Two bytes and a four-byte integer, the 6 bytes that load checks for. The rows are not saved.
  f << kbFocus << flags << selection;
  button.save(f);
}

Bool ComboBox::load(File& f) {
  UInt ver = 0;
  if (!LoadRecordStart(*this, f, ver)) return false;
  type = GO_COMBOBOX;
  Bool ok = false;
  if (ver == 1) {
    ok = f.left() >= 6;
    if (ok) f >> kbFocus >> flags >> selection;
  } else if (ver == 0) {
    // Version 0 has 10 bytes here: two flag bytes, four skipped and the selection. A text line
    // follows that must be read to reach the button, then is dropped.
    ok = f.left() >= 10;
    if (ok) {
      f >> kbFocus >> flags;
      f.skip(4);
      f >> selection;
      TextLine dropped;
      ok = dropped.load(f);
    }
  }
  ok = ok && button.load(f);
  if (!ok) {
    // A failed load leaves an emptied object, not a half-filled one.
    del();
    return false;
  }
  wireButton();
  // The menu starts without rows, so the caller has to supply them again for the loaded selection
  // to refer to something.
  menu.create();
  wireMenu();
  return true;
}

}  // namespace OE
