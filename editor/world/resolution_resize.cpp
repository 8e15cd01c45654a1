// The heightmap and path resize dialogs and the conversion of every area of the world.

#include "editor/world/resolution_resize.h"

#include "editor/world/world_editor.h"
#include "engine/core/integer.h"
#include "engine/core/number_text.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

// Lets the user pick a new heightmap or path resolution and carries it through the world. Both
// dialogs share one layout and one conversion, and each supplies its own setting, limits and
// choices through the virtual methods. The button leads to apply(), which empties the editor of
// loaded areas, stores the value and then loads area after area from the list. The store has to
// come before those loads, because they are what brings the areas to the new resolution.
const Char* const HeightmapChoices[3] = {u"32", u"64", u"128"};
const Char* const PathChoices[3] = {u"16", u"32", u"64"};

TextStyle& Style() {
  static TextStyle style;
  static Bool made = false;
  if (!made) {
    style = DefaultTextStyle;
    style.align = Vec2(1, 0);
    made = true;
  }
  return style;
}

void ResizeChosen(void* user) { static_cast<ResolutionResize*>(user)->apply(); }

}  // namespace

// The clamp comes first: with 32..128, a text of 500 is cut to 128 before the rounding.
Int ResolutionResize::Chosen(const Str& text, Int lo, Int hi) {
  Int v = TextToInt(text.data ? text.data : u"");
  if (v >= hi) v = hi;
  if (v <= lo) v = lo;
  return Int(NextPowerOf2(UInt(v)));
}

void ResolutionResize::createWindow(Str title, const Char* const* names) {
  const float w = 0.7f, h = 0.4f;
  ClosableWindow::create(Rect(-w / 2, -h / 2, w / 2, h / 2), title);
  buttons[2].show();
  hide();
  from.create(Rect(0.05f, -0.1f, 0.2f, -0.04f), u"From:", &Style());
  current.create(Rect(0.2f, -0.1f, 0.5f, -0.04f), u"", &Style());
  to.create(Rect(0.05f, -0.17f, 0.2f, -0.11f), u"To:", &Style());
  choices.create(Rect(0.2f, -0.17f, 0.5f, -0.11f));
  choices.setData(names, 3).set(0, true);
  const float cw = client.max.x - client.min.x, ch = client.max.y - client.min.y;
  resizeButton.create(Rect(cw / 2 - 0.175f, -ch + 0.05f, cw / 2 + 0.175f, -ch + 0.12f), u"Resize");
  resizeButton.setFunc(ResizeChosen, this);
  for (GuiObj* o : {static_cast<GuiObj*>(&from), static_cast<GuiObj*>(&current), static_cast<GuiObj*>(&to),
                    static_cast<GuiObj*>(&choices), static_cast<GuiObj*>(&resizeButton)})
    addChild(o);
  if (Desktop* desktop = TheGui.desktop) desktop->addChild(this);
}

void ResolutionResize::show() {
  // Read again on each opening, since the setting may have changed while the window was hidden.
  if (hidden) current.set(FormatInt(currentValue()));
  ClosableWindow::show();
}

void ResolutionResize::apply() {
  hide();
  const Int value = Chosen(choices.rowText(choices.selection), lo(), hi());
  // Picking the present resolution ends here, so the undo history and the loaded areas stay as
  // they are.
  if (value == currentValue()) return;
  WorldEditor& w = WorldEdit;
  w.clearUndo();
  w.flushAndUnload();
  store(value);
  _Memc<VecI2> list;
  w.listAreas(list);
  for (Int i = list.count - 1; i >= 0; i--) {
    Area* a = w.areaGet(list[i]);
    // An area that can't be had or loaded is skipped, and the conversion goes on with the rest.
    if (!a || !a->load()) continue;
    a->changed(false, nullptr);
    if (heightmaps())
      a->unload();
    else
      a->saveTemp();
  }
  w.loadedRectSet = false;  // the areas in view load again at the new resolution
}

void HeightmapResizeClass::create() { createWindow(u"Resize Heightmap", HeightmapChoices); }
// The setting counts samples, one more than the cells shown: 129 samples are 128 cells.
Int HeightmapResizeClass::currentValue() const { return WorldEdit.settings.heightmapRes - 1; }
void HeightmapResizeClass::store(Int value) {
  WorldEdit.settings.heightmapRes = value + 1;
  WorldEdit.setDetailReduction(WorldEdit.detailReduction);  // the levels a resolution allows
}

void PathResizeClass::create() { createWindow(u"Resize Paths", PathChoices); }
Int PathResizeClass::currentValue() const { return WorldEdit.settings.pathRes; }
void PathResizeClass::store(Int value) { WorldEdit.settings.pathRes = value; }

}  // namespace Edit
}  // namespace OE
