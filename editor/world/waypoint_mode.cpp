// The waypoint edit mode: the "Waypoints" kind, the "Waypoint Properties" window, hovering and
// selecting waypoint points and dragging them, optionally onto the terrain.

#include "editor/world/waypoint_mode.h"

#include "editor/frame/editor_mode.h"
#include "editor/world/edit_mode.h"
#include "editor/world/point_drag.h"
#include "editor/world/tool_bar.h"
#include "editor/world/view_scope.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file_name.h"
#include "engine/gui/gui.h"
#include "engine/render/camera.h"

namespace OE {
namespace Edit {

float WaypointDragScale = 1;

namespace {

Str Lang(const Char* en, const Char* pl, const Char* de, const Char* ru, const Char* pt) {
  return PickLanguageText(en, 21, pl, 7, de, 25, ru, 22, pt);
}

void Apply(void*) { WaypointProps.apply(); }

Str LoopNames[3];
const Char* LoopNameTexts[3];  // the combo box keeps the array

// The existence test comes first, so a menu without this item simply means no aligning.
Bool Aligning() { return MainMenu.exists(u"Waypoint/Heightmap Aligning") && MainMenu.get(u"Waypoint/Heightmap Aligning"); }

}  // namespace

// ---------------------------------------------------------------- the window

void WaypointsEdit::create() {
  // The names are filled in once and then left alone, because the combo box keeps an array of
  // pointers into their text. Their order is the meaning of the stored loop mode: 0 single, 1
  // loop, 2 ping-pong.
  if (!LoopNames[0].length) {
    LoopNames[0] = Lang(u"Single", u"Pojedynczy", u"Einmal", u"\u041e\u0434\u0438\u043d\u043e\u0447\u043d\u044b\u0439", u"\u00danico");
    LoopNames[1] = Lang(u"Loop", u"P\u0119tla", u"Schleife", u"\u0426\u0438\u043a\u043b", u"Repetir");
    LoopNames[2] = Lang(u"Ping-Pong", u"Tam i z powrotem", u"Hin und her", u"\u0422\u0443\u0434\u0430-\u043e\u0431\u0440\u0430\u0442\u043d\u043e",
                        u"Vai e volta");
  }
  Window::create(Rect(D.w - ToolFrame() - 0.6f, D.h - 0.25f, D.w - ToolFrame(), D.h),
                 Lang(u"Waypoint Properties", u"W\u0142a\u015bciwo\u015bci punktu trasy", u"Wegpunkt-Eigenschaften",
                      u"\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 \u043c\u0430\u0440\u0448\u0440\u0443\u0442\u0430",
                      u"Propriedades do ponto de passagem"));
  if (TheGui.desktop) TheGui.desktop->addChild(this);
  flags |= WIN_DEACTIVATE_ON_LEAVE;
  const float w = client.max.x - client.min.x;
  name.create(Rect(0.02f, -0.09f + 0.02f, w - 0.02f, -0.02f));
  name.setFunc(Apply, this);
  name.setDesc(Lang(u"Name", u"Nazwa", u"Name", u"\u0418\u043c\u044f", u"Nome"));
  addChild(&name);
  loopMode.create(Rect(0.02f, -0.17f + 0.02f, w - 0.02f, -0.08f - 0.02f));
  for (Int i = 0; i < 3; i++) LoopNameTexts[i] = LoopNames[i].data;
  loopMode.setData(LoopNameTexts, 3);
  loopMode.set(0, true);
  loopMode.setFunc(Apply, this);
  loopMode.setDesc(Lang(u"Loop mode", u"Tryb p\u0119tli", u"Schleifenmodus", u"\u0420\u0435\u0436\u0438\u043c \u0446\u0438\u043a\u043b\u0430",
                        u"Modo de repeti\u00e7\u00e3o"));
  addChild(&loopMode);
}

// Runs on each left click over a view, after the selection has been set. Without a selection the
// controls go back to an empty name and the first loop mode.
void WaypointsEdit::refresh() {
  const Waypoint* p = WorldEdit.waypointSel;
  if (p) {
    name.set(p->name, true);
    loopMode.set(Int(p->loopMode), true);
  } else {
    name.clear(true);
    loopMode.set(0, true);
  }
}

// Writes both controls to the selected waypoint, whichever of them changed. A combo box selection
// outside 0 to 2 leaves the loop mode as it was. The name is stored without its invalid
// characters, while the text line keeps what was typed.
void WaypointsEdit::apply() {
  Waypoint* p = WorldEdit.waypointSel;
  if (!p) return;
  const Int mode = loopMode.selection;
  if (mode >= 0 && mode < 3) p->loopMode = Byte(mode);
  p->name = RemoveInvalidNameChars(name.text);
}

// Visibility is decided anew on each update from the editor mode, the edit mode and the selection,
// so code that changes the selection need not show or hide the window itself.
void WaypointsEdit::update(const GuiCtx& ctx) {
  Window::update(ctx);
  const WorldEditor& w = WorldEdit;
  if (EditorMode == 2 && w.curEditMode == WAYPOINT_MODE_INDEX && w.waypointSel)
    show();
  else
    hide();
}

// ---------------------------------------------------------------- the mode

void EditModeWaypoint::createWindows() {
  WorldEditor& w = WorldEdit;
  RegisterGlobalKind(u"Waypoints", w.waypoints, w.waypointList, Int(sizeof(Waypoint)), ElementConstructor<Waypoint>(),
                     ElementDestructor<Waypoint>(), Waypoint::Copy, nullptr);
  WaypointProps.create();
  WaypointProps.hide();
  if (MainMenu.exists(u"Waypoint")) MainMenu.show(u"Waypoint", false);
}

// Leaving the mode hides the window at once; entering it does not show the window, since its own
// update does that when a waypoint is selected.
void EditModeWaypoint::set(Bool on) {
  if (MainMenu.exists(u"Waypoint")) MainMenu.show(u"Waypoint", on);
  if (!on) WaypointProps.hide();
}

namespace {

// Finds the point nearest to the mouse on the screen among all waypoints. Both loops run backwards
// and only a strictly smaller distance replaces the best, so of two points at the same distance
// the one with the higher index wins.
void Hover() {
  WorldEditor& w = WorldEdit;
  // Cleared before the early returns, so no hover from a former frame survives when the mouse
  // leaves the views.
  w.waypointHover = nullptr;
  w.waypointHoverPoint = -1;
  if (w.curEditMode != WAYPOINT_MODE_INDEX) return;
  Viewport4::View* v = MouseView();
  if (!v) return;
  ViewScope scope(*v);
  Bool any = false;
  float best = 0;
  for (Int p = w.waypointList.count - 1; p >= 0; p--) {
    Waypoint& wp = *static_cast<Waypoint*>(w.waypointList[p]);
    for (Int i = wp.points.count - 1; i >= 0; i--) {
      Vec2 s;
      if (!PosToScreen(wp.points[i].pos, s)) continue;
      const float d = Dist(s, TheMouse.pos);
      if (!any || d < best) {
        any = true;
        best = d;
        w.waypointHover = &wp;
        w.waypointHoverPoint = i;
      }
    }
  }
  // The reach is tested once, on the winner: a distance of exactly 0.1 still hovers. Only the
  // pointer is cleared here, so the point index means something only while waypointHover is set.
  if (any && best > WAYPOINT_HOVER_REACH) w.waypointHover = nullptr;
}

// The modifier keys choose the motion: Ctrl changes height instead of moving the point, and Shift
// applies the motion to the whole waypoint instead of the selected point. Both together raise or
// lower all points.
void Drag(Waypoint& p, Bool pushed) {
  WorldEditor& w = WorldEdit;
  const Int sel = w.waypointSelPoint;
  // The point index is kept apart from the waypoint and can be -1 or past the end of its points,
  // so it is checked before each use as an index.
  if (sel < 0 || sel >= p.points.count) return;
  // The undo state is taken before any point moves.
  p.saveUndo();
  UpdateDragScale(WaypointDragScale, p.points[sel].pos, pushed);
  PointDrag d;
  d.compute(WaypointDragScale, true);
  const Bool align = Aligning();
  const Keyboard& k = TheKeyboard;
  if (k.ctrl && k.shift) {
    for (Int i = 0; i < p.points.count; i++) p.points[i].pos.y += d.dy;
  } else if (k.ctrl) {
    p.points[sel].pos.y += d.dy;
  } else if (k.shift) {
    for (Int i = 0; i < p.points.count; i++) {
      Vec& pos = p.points[i].pos;
      pos += d.move;
      // Read after the move, so the height belongs to the point's new place and replaces whatever
      // height the move gave it. The Ctrl branches skip this, as it would cancel their change of
      // height.
      if (align) pos.y = w.heightAt(pos);
    }
  } else {
    Vec& pos = p.points[sel].pos;
    pos += d.move;
    if (align) pos.y = w.heightAt(pos);
  }
  // Moved points make the running distances stale; this recomputes them.
  p.changed();
}

}  // namespace

void EditModeWaypoint::update() {
  WorldEditor& w = WorldEdit;
  // Runs before the cursor test, so that the hover is also cleared while the mouse is outside the
  // views.
  Hover();
  if (!w.cursorOverView) return;
  if (TheMouse.buttons[0] & KEY_PUSHED) {
    // A click with nothing in reach copies the null hover and thus deselects.
    w.waypointSel = w.waypointHover;
    w.waypointSelPoint = w.waypointHoverPoint;
    WaypointProps.refresh();
  }
  // Runs on each frame the right button is held, but clears the undo only on the push, so one drag
  // is not split by its later frames. It moves the selected point, not the hovered one, so a drag
  // may start anywhere in a view.
  if (TheMouse.buttons[1] & KEY_ON) {
    const Bool pushed = (TheMouse.buttons[1] & KEY_PUSHED) != 0;
    if (pushed) w.clearUndo();
    if (!w.waypointSel) return;
    Viewport4::View* v = MouseView();
    if (!v) return;
    ViewScope scope(*v);
    Drag(*w.waypointSel, pushed);
  }
}

}  // namespace Edit
}  // namespace OE
