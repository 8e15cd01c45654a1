// The object mode, the "Object Position" and "Set Grid Size" windows and the drag scale rule.

#include "editor/world/object_mode.h"
#include "editor/world/tool_bar.h"
#include "engine/math/scalar.h"

#include "editor/frame/editor_mode.h"
#include "editor/world/edit_mode.h"
#include "editor/world/obj_list.h"
#include "editor/world/object_properties.h"
#include "editor/world/point_drag.h"
#include "editor/world/view_scope.h"
#include "editor/world/world_object.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/data_member.h"
#include "engine/core/fatal_error.h"
#include "engine/core/number_text.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

const Char* const PosRows[3] = {u"X", u"Y", u"Z"};
const Char* const ImageTabNames[1] = {u"Position"};

void RowChanged(void*) { ObjPos.rowChanged(); }
void OkChosen(void*) { ObjPos.ok(); }
void CancelChosen(void*) { ObjPos.cancel(); }

// Gives the origin when nothing is selected or the first entry is null, so the position rows
// always have something to show.
Vec FirstSelectedPos() {
  WorldEditor& w = WorldEdit;
  return w.selection.count && w.selection[0] ? w.selection[0]->matrix.pos : Vec(0, 0, 0);
}

// A negative zero counts as zero.
Bool AnyNonZero(const Vec& v) { return v.x != 0 || v.y != 0 || v.z != 0; }

}  // namespace

// ---------------------------------------------------------------- the mode

EditModeObject::EditModeObject() { name = u"Objects"; }

void EditModeObject::createWindows() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  // The enums have to be in the cache before the type menu is built, because the menu lists the
  // cached ones. The parameter rows in turn take their type lists from that menu.
  LoadEnums();
  BuildParamTypeMenu();
  ObjProps.create();
  ObjProps.hide();
  WorldEditor& w = WorldEdit;
  // The image tabs' first tab shows the Object Position window. Creating the tabs starts the
  // bar anew, off the desktop: it goes back on.
  if (!w.imageTabs.tabs.count) {
    w.imageTabs.create(ImageTabNames, 1);
    // In the view tabs' row after the image buttons, clear of the properties window.
    const Rect row = w.tabs2.rect;
    // Finds the right-most edge among the view tabs and the image buttons. If the tabs end at 0.5
    // and the last button at 0.8, the new tab starts at 0.82.
    float x = row.max.x;
    for (const ButtonImage& b : w.imageButtons) x = Max(x, b.rect.max.x);
    TextStyle style = TheGui.textStyles[GUI_TS_BUTTON];
    // The width is measured at the tab's own text size, so the tab fits its caption with 0.04 to
    // spare.
    style.size = w.imageTabs.tabs[0].textSize();
    x += 0.02f;
    w.imageTabs.layout(Rect(x, row.min.y, x + style.textWidth(ImageTabNames[0]) + 0.04f, row.max.y), 0);
    if (!w.imageTabs.parent) desktop->addChild(&w.imageTabs);
    w.imageTabs.hide();
  }
  ObjPos.create();
  desktop->addChild(&ObjPos);
  // The base class hide is called on purpose: it only hides, without going through the apply of
  // ObjectPos::hide.
  ObjPos.Window::hide();
  ObjGrid.create();
  desktop->addChild(&ObjGrid);
  ObjGrid.hide();
  ObjList.create();
  // As above, the base hide leaves out the brush window and the shader update that ObjList.hide
  // brings with it.
  ObjList.Window::hide();
  if (MainMenu.exists(u"Object")) MainMenu.show(u"Object", false);
}

// Entering the mode shows only the tabs and the properties; the position window follows from
// update and the list from the menu. Leaving hides every window of the mode.
void EditModeObject::set(Bool on) {
  if (MainMenu.exists(u"Object")) MainMenu.show(u"Object", on);
  WorldEditor& w = WorldEdit;
  if (on) {
    w.imageTabs.show();
    ObjProps.show();
  } else {
    w.imageTabs.hide();
    ObjProps.hide();
    ObjGrid.hide();
    ObjList.hide();
    // A move typed but not yet confirmed is carried out before the mode is left. apply zeroes the
    // pending move, so the apply inside hide finds nothing more to do.
    if (!ObjPos.hidden) ObjPos.apply();
    ObjPos.hide();
  }
}

namespace {

// Kept outside DragSelection so that the scale lasts from one step of a held drag to the next.
float ObjectDragScale = 1;

// The right button held over a view moves the selected objects as the water and waypoint modes
// move points: over the ground, each keeping its height above it; with Ctrl up and down.
void DragSelection() {
  WorldEditor& w = WorldEdit;
  if (!w.cursorOverView || !(TheMouse.buttons[1] & KEY_ON) || !w.selection.count) return;
  const Bool pushed = (TheMouse.buttons[1] & KEY_PUSHED) != 0;
  // Done only on the step in which the button goes down; doing it on each step of the drag would
  // throw away what the earlier steps had recorded.
  if (pushed) w.clearUndo();
  Viewport4::View* v = MouseView();
  if (!v) return;
  // Has to live until the function returns, as the scale and the movement below are worked out for
  // the view under the mouse.
  ViewScope scope(*v);
  UpdateDragScale(ObjectDragScale, w.selection[0]->matrix.pos, pushed);
  PointDrag d;
  d.compute(ObjectDragScale, false);
  const Bool vertical = TheKeyboard.ctrl;
  // A held but still mouse leaves the objects untouched, so setPosition is not called for nothing.
  if (vertical ? d.dy == 0 : d.move.x == 0 && d.move.z == 0) return;
  for (Int i = w.selection.count - 1; i >= 0; i--) {
    WorldObject* o = w.selection[i];
    const Vec at = o->matrix.pos;
    Vec to = at;
    if (vertical) {
      to.y += d.dy;
    } else {
      to.x += d.move.x;
      to.z += d.move.z;
      // Adds the difference in ground height between the two places. An object at height 11 over
      // ground at 10, moved to where the ground is 12, ends at 13 and stays 1 above it.
      to.y += w.heightAt(to) - w.heightAt(at);
    }
    o->setPosition(to);
  }
}

}  // namespace

void EditModeObject::update() {
  const WorldEditor& w = WorldEdit;
  // Decided anew on each update, so other code only has to change the mode or the selected tab.
  // Repeated show calls are harmless to typed text, because the rows are refreshed only when the
  // window was hidden.
  if (EditorMode == 2 && w.curEditMode == 1 && w.imageTabs.selected == 0)
    ObjPos.show();
  else
    ObjPos.hide();
  if (EditorMode == 2 && w.curEditMode == 1) DragSelection();
}

// ---------------------------------------------------------------- Object Position

void ObjectPos::create() {
  const float W = D.w, H = D.h;
  const float width = Max(0.35f, ToolTitleWidth(u"Object Position"));
  const float F = ToolFrame();  // the frame stays on the screen
  Window::create(Rect(W - F - width, -H + F, W - F, -H + F + 0.35f + ToolBarExtra()), u"Object Position");
  setBarHeight(ToolBarHeight());
  // refresh and rowChanged work only with exactly three rows, so rows from an earlier create must
  // not remain.
  rows.clear();
  textStyle = TheGui.textStyles[GUI_TS_TEXT];
  for (const Char* name : PosRows) rows.addNew()->create(DataMember(DATA_REAL, 0, 4), name);
  const Rect r = AddProperties(rows, *this, Vec2(0.03f, -0.03f), &textStyle, 0.15f);
  for (Int i = 0; i < rows.count; i++) rows[i].textLine.setFunc(RowChanged);
  // Both buttons are centred under the block of rows that AddProperties has just laid out.
  const float c = (r.min.x + r.max.x) / 2;
  okButton.create(Rect(c - 0.1f, -0.225f, c + 0.1f, -0.175f), u"OK");
  okButton.setFunc(OkChosen);
  cancelButton.create(Rect(c - 0.1f, -0.285f, c + 0.1f, -0.235f), u"Cancel");
  cancelButton.setFunc(CancelChosen);
  addChild(&okButton);
  addChild(&cancelButton);
  pendingMove = Vec(0, 0, 0);
}

void ObjectPos::hide() {
  if (!hidden) apply();
  Window::hide();
}

void ObjectPos::show() {
  if (hidden) refresh();
  Window::show();
}

void ObjectPos::refresh() {
  // A refresh that arrives while apply is moving objects is ignored. It would zero pendingMove
  // halfway through, and the remaining objects would stay where they are.
  if (applying) return;
  pendingMove = Vec(0, 0, 0);
  if (rows.count != 3) return;
  const Vec p = FirstSelectedPos();
  rows[0].set(p.x, true);
  rows[1].set(p.y, true);
  rows[2].set(p.z, true);
}

void ObjectPos::rowChanged() {
  if (rows.count != 3) return;
  const Vec typed(float(rows[0].asReal()), float(rows[1].asReal()), float(rows[2].asReal()));
  // The typed position is meant for the first selected object, and the others move by the same
  // difference. With the first at x 10 and 12 typed, an object at x 30 goes to 32. The difference
  // is taken afresh from the object's present place, so several edits before apply don't add up.
  pendingMove = typed - FirstSelectedPos();
}

void ObjectPos::apply() {
  if (!AnyNonZero(pendingMove)) return;
  applying = true;
  WorldEditor& w = WorldEdit;
  for (Int i = w.selection.count - 1; i >= 0; i--)
    if (WorldObject* o = w.selection[i]) o->setPosition(o->matrix.pos + pendingMove);
  // Cleared once used, so that hiding the window later doesn't move the objects a second time.
  pendingMove = Vec(0, 0, 0);
  applying = false;
}

// hide does the moving. The tab has to be switched off as well, since update shows the window
// again for as long as tab 0 is selected.
void ObjectPos::ok() {
  hide();
  WorldEdit.imageTabs.toggle(0, false);
}

void ObjectPos::cancel() {
  // Must come before hide, which would otherwise carry out the move being cancelled.
  pendingMove = Vec(0, 0, 0);
  hide();
  WorldEdit.imageTabs.toggle(0, false);
}

// ---------------------------------------------------------------- Set Grid Size

void ObjectGrid::create() {
  ClosableWindow::create(Rect(-0.3f, -0.25f, 0.3f, 0.25f),
                         PickLanguageText(u"Set Grid Size", 21, u"Ustaw rozmiar siatki", 7, u"Rastergr\u00f6\u00dfe festlegen", 25,
                                          u"\u0417\u0430\u0434\u0430\u0442\u044c \u0440\u0430\u0437\u043c\u0435\u0440 \u0441\u0435\u0442\u043a\u0438",
                                          22, u"Definir tamanho da grade"));
  const Str tip = PickLanguageText(u"Grid size (in meters)", 21, u"Rozmiar siatki (w metrach)", 7, u"Rastergr\u00f6\u00dfe (in Metern)",
                                   25, u"\u0420\u0430\u0437\u043c\u0435\u0440 \u0441\u0435\u0442\u043a\u0438 (\u0432 \u043c\u0435\u0442\u0440\u0430\u0445)",
                                   22, u"Tamanho da grade (em metros)");
  labels[0].create(Rect(0.04f, -0.1f, 0.24f, -0.04f), u"Horizontal");
  labels[1].create(Rect(0.04f, -0.18f, 0.24f, -0.12f), u"Vertical");
  horizontal.create(Rect(0.26f, -0.1f, 0.46f, -0.04f), u"1");
  vertical.create(Rect(0.26f, -0.18f, 0.46f, -0.12f), u"1");
  horizontal.setDesc(tip);
  vertical.setDesc(tip);
  alignHorizontal.create(true);
  alignHorizontal.setRect(Rect(0.49f, -0.1f, 0.55f, -0.04f));
  alignHorizontal.setDesc(u"Enable Horizontal Grid Aligning");
  alignVertical.create(false);
  alignVertical.setRect(Rect(0.49f, -0.18f, 0.55f, -0.12f));
  alignVertical.setDesc(u"Enable Vertical Grid Aligning");
  okButton.create(Rect(0.2f, -0.34f, 0.4f, -0.27f), u"OK");
  // There is nothing to store on OK: the sizes and switches live in the widgets themselves, so
  // closing the window is enough.
  okButton.setFunc(GuiObj::hideFunc, this);
  for (GuiObj* o : {static_cast<GuiObj*>(&labels[0]), static_cast<GuiObj*>(&labels[1]), static_cast<GuiObj*>(&horizontal),
                    static_cast<GuiObj*>(&vertical), static_cast<GuiObj*>(&alignHorizontal),
                    static_cast<GuiObj*>(&alignVertical), static_cast<GuiObj*>(&okButton)})
    addChild(o);
}

void ObjectGrid::activate() {
  // Read before the base call, which may change it. Only a window that was hidden gets its text
  // selected; activating one that is already open leaves the user's cursor alone.
  const Bool wasHidden = hidden != 0;
  GuiObj::activate();
  if (wasHidden) {
    // The vertical field keeps the keyboard if it has it; in every other case typing starts in the
    // horizontal one.
    TextLine& line = TheGui.kbFocus == &vertical ? vertical : horizontal;
    line.selectAll();
    line.activate();
  }
}

void ObjectGrid::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  const Keyboard& k = TheKeyboard;
  // Enter may arrive as a character or as a key code, and either closes the window. The key is
  // then eaten so that it doesn't also act elsewhere.
  if (TheGui.activeWindow == this && (k.character == 13 || k.key == OS::VK_RETURN)) {
    hide();
    TheKeyboard.eat(OS::DIK_RETURN);
  }
}

// ---------------------------------------------------------------- drag scale

Bool DragScale(float& scale) {
  const WorldEditor& w = WorldEdit;
  const Viewport4::View* v = w.views.current;
  // Tested before the first-person camera, so such a view gets scale 1 even while that camera is
  // on. In the first-person case scale is left exactly as the caller passed it.
  if (v && v->viewport.fovMode >= 3) {
    scale = 1;
    return false;
  }
  if (w.views.fpp) return true;
  scale = ActiveCamera.dist;
  return false;
}

}  // namespace Edit
}  // namespace OE
