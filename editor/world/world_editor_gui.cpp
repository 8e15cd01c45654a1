// The world editor's GUI: the creation step (menus, tabs, the cursor information, the progress
// window, the edit modes), showing and hiding, switching edit modes, the cursor information
// lines and the progress setters.

#include <cstdint>

#include "editor/frame/editor_mode.h"
#include "editor/world/edit_mode.h"
#include "editor/world/environment_window.h"
#include "editor/world/global_commands.h"
#include "editor/world/obj_list.h"
#include "editor/world/object_properties.h"
#include "editor/world/sync_client.h"
#include "editor/world/water_mode.h"
#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
#include "editor/world/world_build.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/app/mouse.h"
#include "engine/core/enum.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "engine/core/integer.h"
#include "engine/core/number_text.h"
#include "engine/gui/gui.h"
#include "engine/graphics/text_style.h"
#include "engine/render/clouds.h"

namespace OE {
namespace Edit {

// Builds the world editor's menus, views, tabs and windows, and turns clicks on them into calls on
// the one WorldEdit object. Small callbacks receive an index through their user pointer and pass
// it on. State that shows in several controls, such as the edit mode, the view switches and the
// detail reduction, goes through one setter that stores the value and then brings the controls
// into line. Creation ends with the editor hidden; visible then switches the views, the tabs and
// the current mode together. The progress setters change their widgets under the GUI lock.
Bool ViewTextures = true;
Bool ViewNoMaterial = true;
Bool ViewMaterialCount = false;

namespace {

// The number itself travels in the pointer, so there is nothing to allocate or free; the pointer
// must not be dereferenced.
void* AsUser(Int i) { return reinterpret_cast<void*>(std::intptr_t(i)); }
Int FromUser(void* user) { return Int(reinterpret_cast<std::intptr_t>(user)); }

const Char* const WorldElements[3] = {u"World", u"WE View", u"WE Edit"};
const Char* const ViewNames[2] = {u"One View", u"Four Views"};
constexpr Int DETAIL_ITEMS = 6;  // reductions 0 .. 5 (the most a resolution of 129 allows)

void ModeTabChosen(void*) { WorldEdit.setEditMode(WorldEdit.modeTabs.selected); }
void ModeItemChosen(void* user) { WorldEdit.setEditMode(FromUser(user)); }
void ViewOptionChosen(void*) { WorldEdit.setShaders(); }
void ViewsChosen(void*) {
  // One view: the one last used.
  WorldEdit.views.selected = WorldEdit.tabs2.selected == 1 ? -1 : WorldEdit.views.currentIndex();
  WorldEdit.views.setRect(WorldEdit.views.rect);  // one view takes the whole area, four its quarters
  // The hidden flag of custom stands for the whole editor here: without the test, a change of tab
  // while the editor is hidden would bring the views up.
  if (!WorldEdit.custom.hidden) WorldEdit.views.visible(true);
}
// The views' two switches, in "WE View" and as the image buttons beside the view tabs, kept
// alike.
void LockChosen(void*) { WorldEdit.setViewSwitches(MainMenu.get(u"WE View/Lock Views"), WorldEdit.views.fpp != 0); }
void FirstPersonChosen(void*) {
  // setViewSwitches takes both flags, so the one that did not change is passed back as the views
  // hold it.
  WorldEdit.setViewSwitches(WorldEdit.views.locked != 0, MainMenu.get(u"WE View/First Person"));
}
void SwitchPushed(void* user) {
  // Index 0 is the lock and 1 is first person. The button does not touch the views itself: it sets
  // the matching menu item, whose callback reads the item and calls setViewSwitches.
  const Int i = FromUser(user);
  MainMenu.set(i ? u"WE View/First Person" : u"WE View/Lock Views", WorldEdit.imageButtons[i].on != 0);
}
const Char* const SwitchImages[2] = {u"Gui/view_lock.gfx", u"Gui/view_fpp.gfx"};
const Char* const SwitchTips[2] = {u"Lock Views: the four cameras move and zoom together",
                                   u"First Person: the camera turns about its eye"};

void DetailChosen(void* user) { WorldEdit.setDetailReduction(FromUser(user)); }
void NewChosen(void*) { WorldEdit.newWorldWindow.activate(); }
void GoToChosen(void*) { WorldEdit.goTo.show(); }
void MiniMapChosen(void*) {
  WorldEdit.miniMap.show();
  WorldEdit.miniMap.activate();
}
void EnvironmentChosen(void*) {
  // The menu is made before the window, so the item may exist while envWindow is still null.
  if (WorldEdit.envWindow) WorldEdit.envWindow->show();
}
void SaveChosen(void*) { WorldEdit.saveInPlace(); }
void UndoChosen(void*) { WorldEdit.undo(); }

Str DetailItem(Int i) { return Str(u"WE View/Detail Reduction/") + FormatInt(i); }

}  // namespace

// ---------------------------------------------------------------- creation

void AddWorldEditorMenus(MenuNode& root) {
  MenuNode& world = root.add(u"World");
  // The modes' items, in index order.
  const EditMode* modes[5] = {&ModeHeightmap, &ModeObject, &ModePath, &ModeWaypoint, &ModeWater};
  // The index stored in an item goes straight to setEditMode, so this array must keep the same
  // order as the editModes list filled in CreateWorldEditor.
  for (Int i = 0; i < 5; i++) {
    MenuNode& n = world.add(modes[i]->name);
    n.item.flag(MENU_TOGGLE);
    n.item.userFunc = ModeItemChosen;
    n.item.user = AsUser(i);
  }
  world.add(u"New").item.userFunc = NewChosen;
  world.add(u"Go To").item.userFunc = GoToChosen;
  world.add(u"Mini Map").item.userFunc = MiniMapChosen;
  world.add(u"Save").item.userFunc = SaveChosen;
  world.add(u"Build").item.userFunc = [](void*) { StartBuild(false); };
  world.add(u"Build Loaded Areas").item.userFunc = [](void*) { StartBuild(true); };
  world.add(u"Connect").item.userFunc = [](void*) { WorldEdit.syncConnect.show(); };
  world.add(u"Synchronize").item.userFunc = [](void*) { StartSync(false); };
  world.add(u"Synchronize Loaded Areas").item.userFunc = [](void*) { StartSync(true); };
  world.add(u"Restore").item.userFunc = [](void*) { FillRestoreWindow(); };

  MenuNode& view = root.add(u"WE View");
  // The views start textured, with the heightmaps that have no material (as the flags do).
  const struct {
    const Char* name;
    Byte on;
  } options[4] = {{u"Cursor Position Information", 0}, {u"Textures", 1}, {u"Heightmaps with no Material", 1},
                  {u"Heightmaps number of Materials", 0}};
  for (const auto& o : options) {
    MenuNode& n = view.add(o.name);
    n.item.flag(MENU_TOGGLE);
    n.item.on = o.on;
    n.item.userFunc = ViewOptionChosen;
  }
  MenuNode& objects = view.add(u"Objects");
  Enum* types = nullptr;
  // Without the enum file the "Objects" submenu is still made, but stays empty.
  if (FileExists(u"Enum/obj_type.enum")) types = EnumCache.get(u"Enum/obj_type.enum");
  if (types)
    for (Int i = 0; i < types->count; i++) objects.add(Str(types->elements[i].name)).item.flag(MENU_TOGGLE);
  // The views' two flags: the cameras moving together, turning about the eye.
  MenuNode& lock = view.add(u"Lock Views");
  lock.item.flag(MENU_TOGGLE);
  lock.item.userFunc = LockChosen;
  MenuNode& fpp = view.add(u"First Person");
  fpp.item.flag(MENU_TOGGLE);
  fpp.item.userFunc = FirstPersonChosen;
  view.add(u"Environment").item.userFunc = EnvironmentChosen;
  MenuNode& detail = view.add(u"Detail Reduction");
  // The six items are made whatever the heightmap resolution is. One beyond the current limit can
  // be chosen, and setDetailReduction then moves the tick to the limit: at a resolution of 65,
  // choosing 5 ticks 4.
  for (Int i = 0; i < DETAIL_ITEMS; i++) {
    MenuNode& n = detail.add(FormatInt(i));
    n.item.flag(MENU_TOGGLE);
    n.item.userFunc = DetailChosen;
    n.item.user = AsUser(i);
  }
  root.add(u"WE Edit").add(u"Undo").item.userFunc = UndoChosen;
  // The heightmap mode's menu, shown while that mode is.
  MenuNode& heightmap = root.add(u"Heightmap");
  for (const Char* name : {u"Affect Objects", u"Affect Waypoints"}) heightmap.add(name).item.flag(MENU_TOGGLE);
  AddTerrainToolMenus(root, heightmap);
  AddGlobalObjectMenus(root);
  AddObjectMenu(root);
}

void ProgressWindow::show() {
  // Ends a countdown left from an earlier run, which would otherwise hide the window in the middle
  // of the new one.
  lingering = 0;
  Window::show();
  windowsToFront();  // in front of the editor's other windows
}

void ProgressWindow::linger(float seconds) {
  // A window that is already closed stays closed when its run ends.
  if (hidden) return;
  lingering = seconds;
  windowsToFront();
}

void ProgressWindow::update(const GuiCtx& ctx) {
  Window::update(ctx);
  // A lingering of 0 means that a run is still showing the window, so neither time nor a click
  // closes it here. After linger(3), frames of 0.5 seconds hide it on the sixth update.
  if (hidden || lingering <= 0) return;
  lingering -= Clock.delta;
  const Bool clicked = (TheMouse.buttons[0] & KEY_PUSHED) && TheGui.mouseFocusWindow == this;
  if (lingering <= 0 || clicked) {
    lingering = 0;
    hide();
  }
}

void CreateWorldEditor() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  WorldEditor& w = WorldEdit;
  AddBuildCreators();

  // The edit modes in index order.
  w.editModes.clear();
  // The list points at the global mode objects and does not own them. Its order gives the indices
  // written as plain numbers elsewhere: editObjectFile uses 1 for ModeObject and infoLines uses 2
  // for ModePath.
  for (EditMode* m : {static_cast<EditMode*>(&ModeHeightmap), static_cast<EditMode*>(&ModeObject),
                      static_cast<EditMode*>(&ModePath), static_cast<EditMode*>(&ModeWaypoint),
                      static_cast<EditMode*>(&ModeWater)})
    w.editModes.add(m);

  // The views: four, or one over the whole area.
  w.views.selected = -1;
  for (Int i = 0; i < 4; i++) {
    Viewport4::View& v = w.views.views[i];
    // The view's address is the callback's user pointer, so the views array has to stay in place
    // as long as the viewports exist.
    v.viewport.create(DrawWorldView, &v);
    v.viewport.nearZ = 0.25f;
    v.viewport.farZ = 512;  // also the reach of the loaded rectangle around the camera target
    v.viewport.fov = 0.9f;
    v.viewport.frameColor = Color(0, 0, 0, 255);
    // The four cameras differ in one angle, 0, 0.6, 1.2 and 1.8, so that the views start with
    // different pictures of the same point.
    v.camera.setSpherical(Vec(0, 0, 0), 0.6f * float(i), -0.6f, 0, 60);
    desktop->addChild(&v.viewport);
  }
  w.views.current = &w.views.views[0];
  // The views end 0.15 below the top of the screen, where the mode tabs have their lower edge.
  w.views.setRect(Rect(-D.w, -D.h, D.w, D.h - 0.15f));

  w.custom.create(nullptr);
  w.custom.setRect(Rect(-D.w, -D.h, D.w, D.h));
  desktop->addChild(&w.custom);

  const Char* names[5];
  // The count 5 is written out here, in the array above and in the create call below; another mode
  // needs all three changed, and the array in AddWorldEditorMenus as well.
  for (Int i = 0; i < 5; i++) names[i] = w.editModes[i]->name.data;
  w.modeTabs.create(names, 5);
  w.modeTabs.setFunc(ModeTabChosen);
  w.modeTabs.layout(Rect(-D.w + 0.1f, D.h - 0.15f, -D.w + 0.9f, D.h - 0.1f), 0, true);
  desktop->addChild(&w.modeTabs);
  w.tabs2.create(ViewNames, 2);
  w.tabs2.setFunc(ViewsChosen);
  w.tabs2.layout(Rect(-D.w + 0.1f, D.h - 0.2f, -D.w + 0.6f, D.h - 0.15f), 0, true);
  // Tab 1 is "Four Views", which agrees with the views.selected of -1 set above.
  w.tabs2.set(1, true);
  desktop->addChild(&w.tabs2);
  w.imageTabs.create(static_cast<const Char* const*>(nullptr), 0);
  desktop->addChild(&w.imageTabs);
  // The image buttons in the view tabs' row, after them (not over the views): the views' two
  // switches of "WE View", Lock Views and First Person.
  for (Int i = 0; i < 2; i++) {
    ButtonImage& b = w.imageButtons[i];
    b.create(u"");
    b.mode = BUTTON_TOGGLE;
    b.image.get(SwitchImages[i]);
    b.desc = SwitchTips[i];
    b.setFunc(SwitchPushed, AsUser(i));
    // Placed from the rectangle tabs2 got in its layout, so this has to follow that call. The
    // buttons start 0.01 and 0.07 to the right of the tabs and are 0.05 wide, which leaves 0.01
    // between them.
    const float x = w.tabs2.rect.max.x + 0.01f + 0.06f * float(i);
    b.setRect(Rect(x, w.tabs2.rect.min.y, x + 0.05f, w.tabs2.rect.max.y));
    desktop->addChild(&b);
  }
  w.setViewSwitches(w.views.locked != 0, w.views.fpp != 0);  // the items and buttons as the views are

  // Over the editors' windows (under the message boxes), tall enough for its bar.
  w.progressWindow.create(Rect(-0.5f, -0.12f, 0.5f, 0.12f), u"Progress");
  w.progressWindow.setLevel(0x100);
  // Child positions count from the window's top left corner, with y negative downwards. The text
  // takes -0.02 to -0.08 and the bar -0.1 to -0.16, within the window's height of 0.24.
  w.progressText.create(Rect(0.02f, -0.08f, 0.98f, -0.02f), u"");
  w.progressBar.create();
  w.progressBar.setRect(Rect(0.02f, -0.16f, 0.98f, -0.1f));
  w.progressWindow.addChild(&w.progressText);
  w.progressWindow.addChild(&w.progressBar);
  desktop->addChild(&w.progressWindow);
  w.progressWindow.hide();

  w.createSmallWindows();
  auto* env = new EnvironmentWindow;
  env->create();
  desktop->addChild(env);
  env->hide();
  // Stored as a plain GuiObj, which is why visible casts it back to EnvironmentWindow.
  w.envWindow = env;

  for (Int i = 0; i < w.editModes.count; i++) w.editModes[i]->createWindows();
  // Comes last because it reaches the tabs, the small windows, the environment window and the
  // modes, which must exist by then.
  w.visible(false);
}

void DeleteWorldEditor() {
  WorldEditor& w = WorldEdit;
  w.deleteSmallWindows();
  w.deleteEnvironmentWindow();
  w.progressWindow.del();
  for (ButtonImage& b : w.imageButtons) {
    b.image.clear();
    b.del();
  }
  w.imageTabs.del();
  w.tabs2.del();
  w.modeTabs.del();
  w.custom.del();
  for (Viewport4::View& v : w.views.views) v.viewport.del();
  w.views.current = nullptr;
  w.editModes.clear();
  // If the old index stayed, choosing the same mode after a new creation would return early in
  // setEditMode and never switch it on.
  w.curEditMode = -1;
  // The water material window's unnamed material refers to images of the display's image
  // cache: released with the editor, it keeps no reference for a later display's cache to
  // count down.
  WaterParams.temp.del();
  WaterParams.current = nullptr;
}

// ---------------------------------------------------------------- showing and switching

void WorldEditor::visible(Bool on) {
  // The "Heightmap" menu is not in this list, since it belongs to its mode and not to the editor
  // as a whole.
  for (const Char* e : WorldElements)
    if (MainMenu.exists(e)) MainMenu.show(e, on);
  views.visible(on);
  for (GuiObj* o : {static_cast<GuiObj*>(&custom), static_cast<GuiObj*>(&modeTabs), static_cast<GuiObj*>(&tabs2),
                    static_cast<GuiObj*>(&imageButtons[0]), static_cast<GuiObj*>(&imageButtons[1])}) {
    if (on)
      o->show();
    else
      o->hide();
  }
  modeTabs.disabled = !on;
  // curEditMode is kept while the editor is hidden, so showing it again brings back the mode that
  // was in use.
  if (curEditMode >= 0 && curEditMode < editModes.count && editModes[curEditMode]) editModes[curEditMode]->set(on);
  if (on) {
    Clouds.vol.set(ImagePtr(), ImagePtr());
    if (auto* env = static_cast<EnvironmentWindow*>(envWindow)) {
      env->setDisabled(false);
      // The first showing fills the window from the scene. From then on keeps is set and the
      // window's own values are applied to the scene instead, so the user's settings outlast a
      // switch to another editor.
      if (!env->keeps) env->fromScene();
      env->keeps = true;
      applyEnvironment(*env);
    }
    if (sessions.rows.count()) sessions.activate();
    for (Int i = worldObjects.count() - 1; i >= 0; i--) static_cast<WorldObject*>(worldObjects[i])->createInstance();
  } else {
    // Of these windows, sessions alone is brought back by the branch above, and just when it has
    // rows.
    goTo.hide();
    newWorldWindow.hide();
    miniMap.hide();
    syncConnect.hide();
    syncRestore.hide();
    sessions.hide();
    if (envWindow) {
      envWindow->setDisabled(true);
      envWindow->hide();
    }
  }
}

void WorldEditor::setEditMode(Int i) {
  // Makes a repeated choice harmless, including one that comes back from the tabs or menu items
  // set below.
  if (i == curEditMode) return;
  // The old mode is switched off while curEditMode still names it, and the new one is switched on
  // after the change. An index outside the list, such as -1, leaves no mode on and no menu item
  // ticked.
  if (curEditMode >= 0 && curEditMode < editModes.count && editModes[curEditMode]) editModes[curEditMode]->set(false);
  curEditMode = i;
  modeTabs.set(i, true);
  if (i >= 0 && i < editModes.count && editModes[i]) editModes[i]->set(true);
  for (Int m = 0; m < editModes.count; m++) {
    Str item = Str(u"World/") + editModes[m]->name;
    if (MainMenu.exists(item)) MainMenu.set(item, m == i, true);
  }
  setShaders();
}

void WorldEditor::editObjectFile(Str path) {
  // The file name is taken over after a successful load alone; the selection is dropped and object
  // mode, index 1, entered either way.
  if (ObjProps.templ.load(path)) ObjProps.setFileName(path);
  deselectAll();
  setEditMode(1);
  SetMode(2);
}

Int WorldEditor::maxDetailReduction() const {
  // A resolution of 129 gives 128, whose highest bit is 7, and so a limit of 5; 33 gives 3. A
  // resolution of 0 or 1 is counted as 1 and comes out negative, which the next line raises to 0.
  Int levels = HighestBit(UInt(settings.heightmapRes > 1 ? settings.heightmapRes - 1 : 1)) - 2;
  return levels > 0 ? levels : 0;
}

Byte WorldEditor::detail() const {
  // The stored value may date from a larger resolution. It is limited on reading and left
  // unchanged, so a stored 5 reads as 4 at a resolution of 65 and as 5 again at 129.
  Int m = maxDetailReduction();
  return Byte(detailReduction < m ? detailReduction : m);
}

void WorldEditor::setViewSwitches(Bool locked, Bool firstPerson) {
  // The flags are written before the controls, so whatever reads the views while the controls
  // change finds the new state.
  views.locked = locked ? 1 : 0;
  views.fpp = firstPerson ? 1 : 0;
  if (MainMenu.exists(u"WE View/Lock Views")) MainMenu.set(u"WE View/Lock Views", locked, true);
  if (MainMenu.exists(u"WE View/First Person")) MainMenu.set(u"WE View/First Person", firstPerson, true);
  imageButtons[0].set(locked, true);
  imageButtons[1].set(firstPerson, true);
}

void WorldEditor::setDetailReduction(Int r) {
  Int m = maxDetailReduction();
  // The range is applied before the cast, because -1 as a Byte would become 255. With a limit of
  // 5, -1 is stored as 0 and 7 as 5, and the ticks below follow the stored value.
  detailReduction = Byte(r < 0 ? 0 : r > m ? m : r);
  for (Int i = 0; i < DETAIL_ITEMS; i++)
    if (MainMenu.exists(DetailItem(i))) MainMenu.set(DetailItem(i), i == detailReduction, true);
}

// ---------------------------------------------------------------- cursor information

void WorldEditor::infoLines(_Memc<Str>& lines) const {
  lines.clear();
  if (MainMenu.exists(u"WE View/Cursor Position Information") && MainMenu.get(u"WE View/Cursor Position Information")) {
    Str l = u"Cursor: ";
    // Without a valid cursor the line is still added with its label alone, so the lines under it
    // do not jump up and down.
    if (cursorValid) {
      l = l + FormatReal(cursorPos.x, 3, 0) + u", " + FormatReal(cursorPos.y, 3, 0) + u", " + FormatReal(cursorPos.z, 3, 0) +
          u" (" + FormatInt(cursorArea.x) + u", " + FormatInt(cursorArea.y) + u")";
    }
    lines.add(l);
  }
  if (views.fpp) lines.add(Str(u"Fpp"));
  if (!views.locked) lines.add(Str(u"Unlocked"));
  // Index 2 is the path mode, whose brush size is shown.
  if (curEditMode == 2)
    lines.add(PickLanguageText(u"Size: ", 21, u"Rozmiar: ", 7, u"Gr\u00f6\u00dfe: ", 25,
                               u"\u0420\u0430\u0437\u043c\u0435\u0440: ", 22, u"Tamanho: ") +
              FormatInt(pathBrushSize));
}

void WorldEditor::Custom::draw(const GuiCtx& ctx) {
  if (ctx.hidden || hidden) return;
  D.clip(nullptr);
  TextStyle style = DefaultTextStyle;
  style.align = Vec2(1, -1);
  style.size = Vec2(0.045f, 0.045f);
  _Memc<Str> lines;
  WorldEdit.infoLines(lines);
  // Starts at the lower edge of the view tabs, so the lines move along if that row is laid out
  // elsewhere.
  Vec2 at(-D.w + 0.01f, WorldEdit.tabs2.rect.min.y);
  for (Int i = 0; i < lines.count; i++) {
    // A dark plate under the line keeps it legible over a light sky or ground.
    Rect(at.x - 0.005f, at.y - 0.05f, at.x + style.textWidth(lines[i]) + 0.005f, at.y).draw(Color(0, 0, 0, 150), true);
    style.draw(at, lines[i].data);
    at.y -= 0.055f;
  }
}

// ---------------------------------------------------------------- progress

void WorldEditor::progress(float done) {
  // The lock is held until hold goes out of scope at the return, so the bar does not change while
  // other code holds the GUI lock.
  SectionHold hold(TheGui.lock);
  progressBar.set(done);
}

void WorldEditor::progress(Int done, Int total) {
  SectionHold hold(TheGui.lock);
  progressBar.set(done, total);
}

void WorldEditor::progressTextSet(Str text) {
  SectionHold hold(TheGui.lock);
  progressText.set(text);
}

// ---------------------------------------------------------------- object types

Int WorldEditor::objTypeIndex(Str name) {
  // The enum is loaded on the first call that finds its file and then kept, so later changes to
  // the file are not seen here. Until that succeeds, each call writes the header and looks again,
  // and returns -1.
  if (!objTypeEnum) {
    Str folder = GetDataFolder();
    WriteEnumsHeader(folder + u"Enum");
    if (FileExists(u"Enum/obj_type.enum")) objTypeEnum = EnumCache.get(u"Enum/obj_type.enum");
    if (!objTypeEnum) return -1;
  }
  return objTypeEnum->find(NarrowStr(name).data);
}

}  // namespace Edit
}  // namespace OE
