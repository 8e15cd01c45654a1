// The water edit mode: the "Lakes" and "Rivers" kinds, the "Water Modes" and water material
// windows, hovering lake and river points, selecting, picking materials and dragging.

#include "editor/world/water_mode.h"
#include "editor/world/tool_bar.h"

#include "editor/frame/editor_mode.h"
#include "editor/world/edit_mode.h"
#include "editor/world/point_drag.h"
#include "editor/world/view_scope.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image_cache.h"
#include "engine/gui/gui.h"
#include "engine/gui/list.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

// Lets the user pick, drag and re-texture lakes and rivers in the world view. Each update hovers
// the point nearest the mouse, then a left click either selects it or, with a pick button down,
// moves a material between the water and the material window, and a held right button drags the
// selection. Hover and selection live in WorldEdit, where lake and river are kept exclusive, so
// choosing one clears the other. The material window edits through one pointer, aimed at its own
// temporary copy or at a cached material. createWindows must run first, as it builds both windows
// and the dialog that the menu commands open.
float LakeDragScale = 1, RiverDragScale = 1;

namespace {

constexpr Int MATERIAL_DIALOG = 9;  // the world editor's material file dialog
// Floor for river widths. Widths are scaled by a factor, so one that reached zero could never be
// dragged wide again.
constexpr float MIN_RIVER_WIDTH = 0.01f;

Str Lang(const Char* en, const Char* pl, const Char* de, const Char* ru, const Char* pt) {
  return PickLanguageText(en, 21, pl, 7, de, 25, ru, 22, pt);
}

// Any selection other than tab 1 counts as the lake tab and drops the river hover and selection;
// tab 1 drops the lake's.
void TabChosen(void*) {
  WorldEditor& w = WorldEdit;
  if (WaterModes.tabs.selected != 1) {
    w.riverHover = nullptr;
    w.riverSel = nullptr;
  } else if (WaterModes.tabs.selected == 1) {
    w.lakeHover = nullptr;
    w.lakeSel = nullptr;
  }
}

// ---- the material window's rows

struct RowSpec {
  const Char* label;
  // Byte offset of the member inside WaterMaterial; the row reads and writes the material through
  // it.
  UInt offset;
  // Makes the row a three-float vector shown as a colour; the range and drag fields below are then
  // ignored.
  Bool colour;
  // Each limit counts only when its flag is set, so a max of 0 beside a false maxOn means no upper
  // limit.
  Bool minOn, maxOn;
  double min, max;
  // Selects drag mode 1 instead of 0 for the row.
  Bool scaled;
  float step;
};

// A template because the table mixes float and vector members, whose member pointers have
// different types.
template <typename M>
UInt Off(M WaterMaterial::*m) {
  return MemberOffset(m);
}

// The image of a row: 0 colour, 1 normal, 2 reflection.
Image* RowImage(const WaterMaterial& m, Int which) {
  return which == 0 ? m.colorImg() : which == 1 ? m.normalImg() : m.reflImg();
}

// Gives an empty text for a missing record as well as for an image the cache has no name for, so a
// row can always show the result.
Str ImageText(const void* record, Int which) {
  const Char* name = record ? Images.name(RowImage(*static_cast<const WaterMaterial*>(record), which)) : nullptr;
  return Str(name ? name : u"");
}

// Replaces one of the three images. setImages takes them together, so the other two are read back
// and passed unchanged: with which = 1 the call gets the old colour, the new normal and the old
// reflection. An empty text skips the lookup.
void SetImage(void* record, const Char* text, Int which) {
  if (!record) return;
  WaterMaterial& m = *static_cast<WaterMaterial*>(record);
  ImagePtr image;
  if (text && *text) image.get(Str(text));
  Image* set[3] = {m.colorImg(), m.normalImg(), m.reflImg()};
  set[which] = image.image;
  m.setImages(set[0], set[1], set[2]);
}

// A row's text and set callbacks carry no image index, so each image gets its own pair of wrappers
// that fix it.
Str DiffuseText(const void* r) { return ImageText(r, 0); }
Str NormalText(const void* r) { return ImageText(r, 1); }
Str ReflText(const void* r) { return ImageText(r, 2); }
void SetDiffuse(void* r, const Char* t) { SetImage(r, t, 0); }
void SetNormal(void* r, const Char* t) { SetImage(r, t, 1); }
void SetRefl(void* r, const Char* t) { SetImage(r, t, 2); }

// ---- the "File" menu and the dialog

void NewChosen(void*) { WaterParams.newMaterial(); }
// Saving and loading go through the dialog, which was created with DialogSave and DialogLoad as
// the callbacks that receive the chosen path.
void SaveChosen(void*) { WorldEdit.dialogs[MATERIAL_DIALOG].save(); }
void LoadChosen(void*) { WorldEdit.dialogs[MATERIAL_DIALOG].load(); }
void ReloadChosen(void*) { WaterParams.reload(); }
void OverwriteChosen(void*) { WaterParams.overwrite(); }
void DialogSave(Str path, void*) { WaterParams.saveAs(path); }
void DialogLoad(Str path, void*) { WaterParams.loadFrom(path); }

// The data folder's name of a path chosen in the dialog.
Str DataName(const Str& path) {
  const Str folder = GetDataFolder();
  // The full path is returned when either text is empty, when the path does not start with the
  // data folder, or when nothing follows the folder.
  const Char* rest = folder.length && path.length ? SkipStartPath(path.data, folder.data) : static_cast<const Char*>(nullptr);
  return rest && *rest ? Str(rest) : path;
}

}  // namespace

// ---------------------------------------------------------------- "Water Modes"

void SelectWaterTab(Int tab) {
  // The tabs have no entries until the window is created, so the switch is skipped then; the hover
  // and selection below are cleared either way.
  if (WaterModes.tabs.tabs.count) WaterModes.tabs.set(tab, true);
  WorldEditor& w = WorldEdit;
  if (tab == 0) {
    w.riverHover = nullptr;
    w.riverSel = nullptr;
  } else {
    w.lakeHover = nullptr;
    w.lakeSel = nullptr;
  }
}

// Places the window at the right edge of the screen, directly under the main menu, and sizes it
// from its translated texts.
void WaterEdit::create() {
  const Rect bar = MainMenu.rect;
  // An empty menu rectangle has no height, so the window then hangs from the top of the screen.
  const float top = bar.max.y > bar.min.y ? bar.max.y : D.h;
  const Str title = Lang(u"Water Modes", u"Tryby wody", u"Wassermodi",
                         u"\u0420\u0435\u0436\u0438\u043c\u044b \u0432\u043e\u0434\u044b", u"Modos de \u00e1gua");
  const Str lake = Lang(u"Lake", u"Jezioro", u"See", u"\u041e\u0437\u0435\u0440\u043e", u"Lago");
  const Str river = Lang(u"River", u"Rzeka", u"Fluss", u"\u0420\u0435\u043a\u0430", u"Rio");
  const Char* names[2] = {lake.data, river.data};
  // The tabs' text grows with their height (the client area's, 0.125, less the insets): the
  // window is made wide enough for both names whole, each with a little room at its sides.
  const float tabHeight = 0.17f - 0.045f - 0.02f;
  TextStyle s = TheGui.textStyles[GUI_TS_BUTTON];
  s.size *= tabHeight;
  float cell = 0;
  for (const Char* n : names) cell = Max(cell, s.textWidth(n) + 0.3f * tabHeight);
  // Both tabs get the width of the longer name. The added 0.02 is the two side insets of 0.01 used
  // in the layout below.
  const float width = Max(Max(0.27f, ToolTitleWidth(title)), 2 * cell + 0.02f);
  // The extra bar height is added at the bottom so the client area keeps its 0.125: with a bar of
  // 0.06 the extra is 0.015 and the window is 0.185 high.
  Window::create(Rect(D.w - ToolFrame() - width, top - 0.17f - ToolBarExtra(), D.w - ToolFrame(), top), title);
  setBarHeight(ToolBarHeight());
  flags |= WIN_DEACTIVATE_ON_LEAVE;
  tabs.create(names, 2);
  // Children sit in the client area's frame: x from its left edge, y down from its top.
  const float cw = client.max.x - client.min.x, ch = client.max.y - client.min.y;
  // With a client height of 0.125 the tabs run from -0.115 to -0.01, which is the 0.105 their text
  // was measured at; change the insets and tabHeight together.
  tabs.layout(Rect(0.01f, -ch + 0.01f, cw - 0.01f, -0.01f));
  tabs.setFunc(TabChosen);
  tabs.set(0, true);
  tabs.disableSelected(true);
  addChild(&tabs);
}

// ---------------------------------------------------------------- the material window

void WaterParamsEditor::create() {
  // A provisional rectangle; the real one is set once the rows have been laid out and their extent
  // is known.
  Window::create(Rect(0, 0, 1, 1), u"");
  setLevel(1);
  setBarHeight(ToolBarHeight());
  flags |= WIN_ACTIVATE_ON_HOVER | WIN_DEACTIVATE_ON_LEAVE;

  using WM = WaterMaterial;
  const RowSpec specs[] = {
      {u"Density Underwater", Off(&WM::underDensity), false, true, true, 0, 1, false, 1},
      {u"Density Underwater Add", Off(&WM::underDensityAdd), false, true, true, 0, 1, false, 1},
      {u"Scale Diffuse", Off(&WM::scaleDif), false, true, false, 0, 0, true, 1},
      {u"Scale Normal", Off(&WM::scaleNrm), false, true, false, 0, 0, true, 1},
      {u"Scale Bump", Off(&WM::scaleBump), false, true, false, 5, 0, true, 1},
      {u"Roughness", Off(&WM::rough), false, true, true, 0, 3, false, 1},
      {u"Reflection Power (fake)", Off(&WM::reflFake), false, true, true, 0, 1, false, 0.5f},
      {u"Refraction of Underwater", Off(&WM::underRefr), false, true, true, 0, 0.04, false, 0.02f},
      {u"Specular", Off(&WM::specular), false, true, false, 0, 0, false, 1},
      {u"Fresnel Term Power", Off(&WM::fresnelPow), false, true, false, 0, 0, false, 1},
      {u"Fresnel Term Roughness", Off(&WM::fresnelRough), false, true, false, 0, 0, false, 1},
      {u"Fresnel Term Color", Off(&WM::fresnelColor), true, false, false, 0, 0, false, 1},
      {u"Color", Off(&WM::color), true, false, false, 0, 0, false, 1},
      {u"Color of Underwater Surface", Off(&WM::underSurfaceColor), true, false, false, 0, 0, false, 1},
      {u"Color of Underwater Depths", Off(&WM::underDepthsColor), true, false, false, 0, 0, false, 1},
  };
  // Keeps a repeated create from adding the rows a second time.
  rows.clear();
  for (const RowSpec& s : specs) {
    Property& p = *rows.addNew();
    // A colour covers three floats, 12 bytes, and the other rows a single float of 4; the table's
    // flag must match the member's type, or the row would touch its neighbours.
    p.create(s.colour ? DataMember(DATA_VEC, s.offset, 12) : DataMember(DATA_REAL, s.offset, 4), s.label);
    if (s.colour) {
      p.setColor();
      continue;
    }
    p.minOn = s.minOn;
    p.maxOn = s.maxOn;
    p.min = s.min;
    p.max = s.max;
    p.dragMode = s.scaled ? 1 : 0;
    p.dragSpeed = s.step;
  }
  const struct {
    const Char* label;
    Str (*text)(const void*);
    void (*set)(void*, const Char*);
  } images[3] = {{u"Diffuse", DiffuseText, SetDiffuse}, {u"Normal", NormalText, SetNormal}, {u"Fake Reflection", ReflText, SetRefl}};
  for (const auto& im : images) {
    // Offset and size are zero because image rows work through the two functions, which receive
    // the material itself.
    DataMember m(DATA_STR, 0, 0);
    m.textFunc = im.text;
    m.setFunc = im.set;
    rows.addNew()->create(m, im.label);
  }

  textStyle = DefaultTextStyle;
  textStyle.align = Vec2(1, 0);
  textStyle.size = Vec2(0.035f, 0.035f);
  // The value column wide enough for the image names ("water/reflection.gfx") to show whole.
  const Rect r = AddProperties(rows, *this, Vec2(0.02f, -0.13f), &textStyle, 0.4f);
  // The rows extend downwards from the client area's top, so their lowest y is negative. The bar
  // lies above that area and is added: a lowest y of -0.8 and a bar of 0.045 give 0.865.
  const float wide = r.max.x + 0.02f, high = -r.min.y + 0.02f + barHeight;
  // Sits in the bottom right corner, kept in by the frame's width on both sides.
  setRect(Rect(D.w - ToolFrame() - wide, -D.h + ToolFrame(), D.w - ToolFrame(), -D.h + ToolFrame() + high));

  MenuNode root;
  const Str file = Lang(u"File", u"Plik", u"Datei", u"\u0424\u0430\u0439\u043b", u"Arquivo");
  MenuNode& f = root.add(file);
  f.add(Lang(u"New", u"Nowy", u"Neu", u"\u041d\u043e\u0432\u044b\u0439", u"Novo")).item.userFunc = NewChosen;
  CMenuItem& save = f.add(Lang(u"Save", u"Zapisz", u"Speichern", u"\u0421\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c", u"Salvar")).item;
  save.userFunc = SaveChosen;
  // The function key codes are consecutive, so this is F2, and the Load shortcut below is F3.
  save.kbsc(KeyShortcut{0, SHORTCUT_VIRTUAL_KEY, UShort(OS::VK_F1 + 1)});
  CMenuItem& load = f.add(Lang(u"Load", u"Wczytaj", u"Laden", u"\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c", u"Carregar")).item;
  load.userFunc = LoadChosen;
  load.kbsc(KeyShortcut{0, SHORTCUT_VIRTUAL_KEY, UShort(OS::VK_F1 + 2)});
  f.add(u"Reload").item.userFunc = ReloadChosen;
  CMenuItem& over = f.add(Lang(u"Overwrite", u"Nadpisz", u"\u00dcberschreiben", u"\u041f\u0435\u0440\u0435\u0437\u0430\u043f\u0438\u0441\u0430\u0442\u044c",
                               u"Sobrescrever")).item;
  over.userFunc = OverwriteChosen;
  over.desc(Lang(u"Overwrite changes", u"Nadpisz zmiany", u"\u00c4nderungen \u00fcberschreiben",
                 u"\u041f\u0435\u0440\u0435\u0437\u0430\u043f\u0438\u0441\u0430\u0442\u044c \u0438\u0437\u043c\u0435\u043d\u0435\u043d\u0438\u044f",
                 u"Sobrescrever altera\u00e7\u00f5es"));
  menu.create(root);
  addChild(&menu);

  const Char* picks[3] = {u"Get From", u"Apply To", u"Set Default"};
  pickTabs.create(picks, 3);
  // Half the client width: children are placed from the client's left edge, so its position on the
  // screen is subtracted.
  const float cx = (client.min.x + client.max.x) / 2 - client.min.x;
  // The buttons end at -0.112, leaving 0.018 before the first row at -0.13; moving either means
  // checking the other.
  pickTabs.layout(Rect(cx - 0.275f, -0.112f, cx + 0.275f, -0.068f), 0.01f);
  pickTabs.setDesc(u"");
  pickTabs.tab(0).setDesc(u"Enable \"Get From\" Button and then click on a Lake or River to get its material");
  pickTabs.tab(1).setDesc(u"Enable \"Apply To\" Button and then click on a Lake or River to apply material");
  pickTabs.tab(2).setDesc(
      u"Enable \"Set Default\" Button and then click on a Lake or River to set its material to default one.\n\n"
      u"Default material is not taken from a file,\nbut from the main 'Water' class object (also known as Ocean in "
      u"Environment Options).");
  addChild(&pickTabs);

  WorldEdit.dialogs[MATERIAL_DIALOG].create(WATER_MATERIAL_EXT, GetDataFolder(), Str(), DialogLoad, DialogSave);
  hide();
  // Comes after the rows are built, because it fills them from the new material.
  newMaterial();
}

// Starts from a copy of the default water material, so edits to the unsaved one leave the default
// untouched.
void WaterParamsEditor::newMaterial() {
  temp = WaterMtrlDefault;
  current = &temp;
  refresh();
}

// Null stands for water without a material of its own and starts a fresh temporary one. Otherwise
// the window points at the given material itself, not a copy, so edits go straight into it.
void WaterParamsEditor::setMaterial(WaterMaterial* m) {
  if (!m) {
    newMaterial();
    return;
  }
  current = m;
  refresh();
}

// An empty name marks a material with no file behind it; reload and overwrite use that to fall
// back to the dialog.
Str WaterParamsEditor::currentName() const {
  if (!current || current == &temp) return Str();
  const Char* name = WaterMaterials.name(current);
  return Str(name ? name : u"");
}

// Call after current is repointed or its values are replaced: update copies the rows back into
// current, so rows left from the previous material could overwrite it.
void WaterParamsEditor::refresh() {
  const Str name = currentName();
  setTitle(Str(u"Water Editor - ") + (name.length ? name : Str(u"Temp")));
  for (Int i = 0; i < rows.count; i++) rows[i].toGui(current);
}

void WaterParamsEditor::update(const GuiCtx& ctx) {
  Window::update(ctx);
  if (!current) return;
  for (Int i = rows.count - 1; i >= 0; i--) rows[i].fromGui(current);
}

void WaterParamsEditor::saveAs(Str path) {
  if (!current) return;
  const Str name = DataName(path);
  // A failed save leaves the window on the material it had, still unsaved if it was the temporary
  // one.
  if (!current->save(path)) return;
  // The saved file is the material from now on: the cache's element, loaded from it.
  if (WaterMaterial* m = WaterMaterials.get(name)) setMaterial(m);
}

void WaterParamsEditor::loadFrom(Str path) {
  // If the cache returns nothing, the present material stays in the window.
  if (WaterMaterial* m = WaterMaterials.get(DataName(path))) setMaterial(m);
}

void WaterParamsEditor::reload() {
  const Str name = currentName();
  if (!name.length) {
    WorldEdit.dialogs[MATERIAL_DIALOG].load();
    return;
  }
  // Loads into the same object, so the pointer stays valid and water using this material keeps it;
  // the rows are then refilled.
  current->load(name);
  refresh();
}

void WaterParamsEditor::overwrite() {
  const Str name = currentName();
  if (!name.length) {
    WorldEdit.dialogs[MATERIAL_DIALOG].save();
    return;
  }
  Str folder = GetDataFolder();
  // The cache name is relative to the data folder, while saving here uses the full path, so the
  // folder is put back in front.
  current->save(folder + name);
}

// ---------------------------------------------------------------- the mode

void EditModeWater::createWindows() {
  WorldEditor& w = WorldEdit;
  // Each kind is registered with its element size, constructor, destructor and copy functions; the
  // lists hand out untyped elements, which Hover casts back to Lake and River.
  RegisterGlobalKind(u"Lakes", w.lakes, w.lakeList, Int(sizeof(Lake)), ElementConstructor<Lake>(),
                     ElementDestructor<Lake>(), Lake::Copy, Lake::Restore);
  RegisterGlobalKind(u"Rivers", w.rivers, w.riverList, Int(sizeof(River)), ElementConstructor<River>(),
                     ElementDestructor<River>(), River::Copy, River::Restore);
  Desktop* desktop = TheGui.desktop;
  // Without a desktop the kinds above are still registered, but neither window nor the material
  // dialog is created.
  if (desktop) {
    WaterModes.create();
    desktop->addChild(&WaterModes);
    WaterModes.hide();
    WaterParams.create();
    desktop->addChild(&WaterParams);
    WaterParams.hide();
  }
  if (MainMenu.exists(u"Water")) MainMenu.show(u"Water", false);
}

void EditModeWater::set(Bool on) {
  if (MainMenu.exists(u"Water")) MainMenu.show(u"Water", on);
  for (Window* win : {static_cast<Window*>(&WaterModes), static_cast<Window*>(&WaterParams)}) {
    if (on)
      win->show();
    else
      win->hide();
  }
}

namespace {

// Finds the one lake or river point nearest the mouse on the screen. The old hover is cleared
// before the early returns, so leaving the mode or the views leaves nothing hovered.
void Hover() {
  WorldEditor& w = WorldEdit;
  w.lakeHover = nullptr;
  w.lakeHoverOutline = w.lakeHoverPoint = -1;
  w.riverHover = nullptr;
  w.riverHoverPoint = -1;
  if (w.curEditMode != WATER_MODE_INDEX) return;
  Viewport4::View* v = MouseView();
  if (!v) return;
  // PosToScreen needs this view and its camera active; both are put back on every way out.
  ViewScope scope(*v);
  const Vec2 mouse = TheMouse.pos;
  Bool any = false;
  float best = 0;
  // Counting down with a strict comparison means that of two points equally far from the mouse,
  // the one with the higher index wins.
  for (Int l = w.lakeList.count - 1; l >= 0; l--) {
    Lake& lake = *static_cast<Lake*>(w.lakeList[l]);
    for (Int o = lake.outlines.count - 1; o >= 0; o--)
      for (Int i = lake.outlines[o].count - 1; i >= 0; i--) {
        Vec2 s;
        if (!PosToScreen(lake.outlines[o][i], s)) continue;
        const float d = Dist(s, mouse);
        if (!any || d < best) {
          any = true;
          best = d;
          w.lakeHover = &lake;
          w.lakeHoverOutline = o;
          w.lakeHoverPoint = i;
        }
      }
  }
  for (Int r = w.riverList.count - 1; r >= 0; r--) {
    River& river = *static_cast<River*>(w.riverList[r]);
    for (Int i = river.points.count - 1; i >= 0; i--) {
      Vec2 s;
      if (!PosToScreen(river.points[i].pos, s)) continue;
      const float d = Dist(s, mouse);
      // A river point must lie within its own reach and beat the best lake point so far: with a
      // lake point at 0.03, a river point in reach at 0.02 takes the hover and clears the lake's.
      if (d < RIVER_HOVER_REACH && (!any || d < best)) {
        any = true;
        best = d;
        w.riverHover = &river;
        w.riverHoverPoint = i;
        w.lakeHover = nullptr;
        w.lakeHoverOutline = w.lakeHoverPoint = -1;
      }
    }
  }
  // Lake points had no limit in their loop, so the winner's distance is checked here. The indices
  // may keep old values, so read them only while the matching pointer is set.
  if (any && best > LAKE_HOVER_REACH) {
    w.lakeHover = nullptr;
    w.riverHover = nullptr;
  }
}

void Click() {
  WorldEditor& w = WorldEdit;
  WaterParamsEditor& params = WaterParams;
  ObjGlobal* hovered = w.lakeHover ? static_cast<ObjGlobal*>(w.lakeHover) : static_cast<ObjGlobal*>(w.riverHover);
  WaterMaterial* hoveredMaterial = w.lakeHover ? w.lakeHover->material : w.riverHover ? w.riverHover->material : nullptr;
  switch (params.pickTabs.selected) {
    case WATER_PICK_GET:
      // Water with no material of its own passes null, which opens a fresh copy of the default.
      if (hovered) params.setMaterial(hoveredMaterial);
      break;
    case WATER_PICK_APPLY:
      // The temporary material has no name and is overwritten by the next New, so water must not
      // be made to refer to it.
      if (params.current == &params.temp) {
        TheGui.msgBox(u"Information", u"Please save the material first");
        break;
      }
      if (w.lakeHover) {
        w.lakeHover->setMaterial(params.current);
        w.lakeHover->changed();
      } else if (w.riverHover) {
        w.riverHover->setMaterial(params.current);
        w.riverHover->changed();
      }
      break;
    case WATER_PICK_DEFAULT:
      if (w.lakeHover) {
        w.lakeHover->setMaterial(nullptr);
        w.lakeHover->changed();
      } else if (w.riverHover) {
        w.riverHover->setMaterial(nullptr);
        w.riverHover->changed();
      }
      break;
    default:
      // With no pick button down a click selects. A click on empty space clears both selections,
      // and SelectWaterTab drops the other kind, so a lake and a river are not selected together.
      w.lakeSel = w.lakeHover;
      if (w.lakeSel) {
        SelectWaterTab(0);
        w.lakeSelOutline = w.lakeHoverOutline;
        w.lakeSelPoint = w.lakeHoverPoint;
      } else {
        w.riverSel = w.riverHover;
        if (w.riverSel) {
          SelectWaterTab(1);
          w.riverSelPoint = w.riverHoverPoint;
        }
      }
  }
}

void Move(Vec& p, const Vec& d) { p += d; }

// Ctrl+Shift moves the whole lake, Ctrl+Alt changes its depth, Ctrl shifts its height, Shift moves
// the selected outline, and no key moves the single point.
void DragLake(Lake& l, Bool pushed) {
  WorldEditor& w = WorldEdit;
  // The stored indices can outlive the outline or point they named, so both are checked before
  // use.
  if (w.lakeSelOutline < 0 || w.lakeSelOutline >= l.outlines.count) return;
  _Memc<Vec>& sel = l.outlines[w.lakeSelOutline];
  if (w.lakeSelPoint < 0 || w.lakeSelPoint >= sel.count) return;
  l.saveUndo();
  UpdateDragScale(LakeDragScale, sel[w.lakeSelPoint], pushed);
  PointDrag d;
  d.compute(LakeDragScale, false);
  const Keyboard& k = TheKeyboard;
  // The two-key combinations must be tested before Ctrl alone, which would otherwise catch them.
  if (k.ctrl && k.shift) {
    for (Int o = 0; o < l.outlines.count; o++)
      for (Int i = 0; i < l.outlines[o].count; i++) Move(l.outlines[o][i], d.move);
  } else if (k.ctrl && k.alt) {
    // A positive dy makes the lake shallower, down to zero: a depth of 2 with a dy of 0.5 becomes
    // 1.5.
    l.depth = Max(l.depth - d.dy, 0.0f);
  } else if (k.ctrl) {
    for (Int o = 0; o < l.outlines.count; o++)
      for (Int i = 0; i < l.outlines[o].count; i++) l.outlines[o][i].y += d.dy;
  } else if (k.shift) {
    for (Int i = 0; i < sel.count; i++) Move(sel[i], d.move);
  } else {
    Move(sel[w.lakeSelPoint], d.move);
  }
  l.changed();
}

// Keys differ from the lake's: Ctrl+Shift changes the height of all points, Ctrl that of the
// selected one, Shift moves the whole river, and Alt scales the width, of all points when Shift is
// held too.
void DragRiver(River& r, Bool pushed) {
  WorldEditor& w = WorldEdit;
  if (w.riverSelPoint < 0 || w.riverSelPoint >= r.points.count) return;
  r.saveUndo();
  River::Point& sel = r.points[w.riverSelPoint];
  UpdateDragScale(RiverDragScale, sel.pos, pushed);
  PointDrag d;
  d.compute(RiverDragScale, false);
  // Horizontal and vertical mouse movement add up to one factor, so widths change in proportion
  // and points keep their relative widths until the minimum stops them.
  const float factor = ScaleFactor(d.raw.x + d.raw.y);
  const Keyboard& k = TheKeyboard;
  if (k.ctrl && k.shift) {
    for (Int i = 0; i < r.points.count; i++) r.points[i].pos.y += d.dy;
  } else if (k.ctrl && k.alt) {
    r.depth = Max(r.depth - d.dy, 0.0f);
  } else if (k.ctrl) {
    sel.pos.y += d.dy;
  } else if (k.shift && k.alt) {
    for (Int i = 0; i < r.points.count; i++) r.points[i].width = Max(r.points[i].width * factor, MIN_RIVER_WIDTH);
  } else if (k.shift) {
    for (Int i = 0; i < r.points.count; i++) Move(r.points[i].pos, d.move);
  } else if (k.alt) {
    // With a width of 0.02 and a factor of 0.4 the product 0.008 is raised to 0.01.
    sel.width = Max(sel.width * factor, MIN_RIVER_WIDTH);
  } else {
    Move(sel.pos, d.move);
  }
  r.changed();
}

}  // namespace

void EditModeWater::update() {
  WorldEditor& w = WorldEdit;
  // The tab window gives way while a pick button is down, since clicks then pass materials instead
  // of selecting.
  if (WaterParams.pickTabs.selected < 0)
    WaterModes.show();
  else
    WaterModes.hide();
  Hover();
  if (!w.cursorOverView) return;
  // The click is handled before the drag, so a selection made in this update is the one dragged.
  if (TheMouse.buttons[0] & KEY_PUSHED) Click();
  if (TheMouse.buttons[1] & KEY_ON) {
    const Bool pushed = (TheMouse.buttons[1] & KEY_PUSHED) != 0;
    // Runs once per drag, on the push and ahead of the first saveUndo; clearing on each update
    // would discard what the drag had saved.
    if (pushed) w.clearUndo();
    Viewport4::View* v = MouseView();
    if (!v) return;
    // Hover's scope has already ended, so the drag needs the view under the mouse made active
    // again.
    ViewScope scope(*v);
    if (w.lakeSel) DragLake(*w.lakeSel, pushed);
    if (w.riverSel) DragRiver(*w.riverSel, pushed);
  }
}

}  // namespace Edit
}  // namespace OE
