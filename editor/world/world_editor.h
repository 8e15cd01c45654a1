#pragma once

// The world editor's main object: the grid of areas of the open world, its settings and
// folders, the cursor, the four views, the edit modes, the world objects and the world-global
// objects, the undo copies and the world editor's windows. One global instance, WorldEdit.

#include "editor/frame/viewport4.h"
#include "editor/world/area.h"
#include "editor/world/edit_mode.h"
#include "editor/world/lake_river.h"
#include "editor/world/obj_global.h"
#include "editor/world/small_windows.h"
#include "editor/world/waypoint.h"
#include "editor/world/world_sessions.h"
#include "editor/world/world_object.h"
#include "engine/core/grid.h"
#include "engine/core/lock.h"
#include "engine/core/pool.h"
#include "engine/app/connection.h"
#include "engine/app/display.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/value_widgets.h"
#include "engine/mesh/world_settings.h"

namespace OE {

struct Enum;
struct Pak;

namespace Edit {

struct EnvironmentWindow;

// The progress window of the synchronisation, restore and build runs. When a run ends it
// stays in front with the run's last text for a few seconds, or until it is clicked, so that
// the outcome is seen.
struct ProgressWindow : Window {
  float lingering = 0;  // seconds left to show after a run; 0 while a run shows it

  void show() override;
  // The run ended: shown for `seconds` more.
  void linger(float seconds = 3);
  void update(const GuiCtx& ctx) override;
};

struct WorldEditor {
  // Draws the cursor information over the views. It covers the screen but takes no mouse: the
  // main menu, the tabs and the views under it get it.
  struct Custom : GuiCustom {
    void update(const GuiCtx& ctx) override;  // the per-frame driver (world_driver.cpp)
    void draw(const GuiCtx& ctx) override;
    GuiObj* test(const GuiCtx&, const Vec2&) override { return nullptr; }
    void findMouseOver(const GuiCtx&) override {}
  };

  using AreaDataCreator = void (*)(Area::Data*& slot, Area& area);

  Bool cursorOverView = false;
  Bool cursorValid = false;
  Vec cursorPos{0, 0, 0};
  VecI2 cursorArea{0, 0};
  Vec2 strokeStart{0, 0}, strokeEnd{0, 0};
  GridOf<Area> areas{CreateArea, DeleteArea};
  Bool worldNotLoaded = false;
  Bool fullRebuild = true;
  Byte physOptions[3] = {0, 0, 0};
  Str tempFolder;
  Str worldFolder;
  Str editFolder;
  Byte detailReduction = 0;  // halvings of the heightmaps before the terrain build (read: detail())
  Int curEditMode = -1;
  Int pathBrushSize = 0;
  float meshWarningTime = 0;
  RectI worldLimits{-581130733, -581130733, 581130733, 581130733};  // the area grid's whole reach
  RectI loadedRect{0, 0, 0, 0};
  Viewport4 views;
  GoTo goTo;
  NewWorld newWorldWindow;
  MiniMap miniMap;
  WindowIO dialogs[10];
  ShaderTech* brushTech = nullptr;
  ShaderTech* brushOutlineTech = nullptr;
  CriticalSection shaderHookLock;
  Game::WorldSettings settings;
  AreaDataCreator areaDataCreator = CreateAreaData;
  Int selectionChangeDepth = 0;
  Enum* objTypeEnum = nullptr;
  Memb<WorldObject*> selection{32};
  Memb<WorldObject*> storeList{32};
  MemPool worldObjects{Int(sizeof(WorldObject)), 32, ElementConstructor<WorldObject>(),
                       ElementDestructor<WorldObject>()};
  _Memc<ObjClassCreator> creators;  // by object type index; empty entries allowed
  Memb<ObjGlobalKind> kinds{8};
  // Lakes, rivers and waypoints with the water and waypoint modes' hover and selection; the
  // lists and pointers before the pools, whose objects take themselves off them.
  Memb<ObjGlobal*> lakeList{32}, riverList{32}, waypointList{32};
  Lake* lakeHover = nullptr;
  Int lakeHoverOutline = -1, lakeHoverPoint = -1;
  Lake* lakeSel = nullptr;
  Int lakeSelOutline = -1, lakeSelPoint = -1;
  River* riverHover = nullptr;
  Int riverHoverPoint = -1;
  River* riverSel = nullptr;
  Int riverSelPoint = -1;
  Waypoint* waypointHover = nullptr;
  Int waypointHoverPoint = -1;
  Waypoint* waypointSel = nullptr;
  Int waypointSelPoint = -1;
  MemPool lakes{Int(sizeof(Lake)), 32, ElementConstructor<Lake>(), ElementDestructor<Lake>()};
  MemPool rivers{Int(sizeof(River)), 32, ElementConstructor<River>(), ElementDestructor<River>()};
  MemPool waypoints{Int(sizeof(Waypoint)), 32, ElementConstructor<Waypoint>(), ElementDestructor<Waypoint>()};
  ProgressWindow progressWindow;
  OE::Text progressText;
  Progress progressBar;
  SyncConnect syncConnect;
  SyncRestore syncRestore;
  Connection connection;
  Custom custom;
  Tabs modeTabs;
  Tabs tabs2;
  TabsImage imageTabs;
  ButtonImage imageButtons[2];
  GuiObj* envWindow = nullptr;  // the EnvironmentWindow (owned), null until created
  _Memc<EditMode*> editModes;
  WorldEditSessions sessions;
  CriticalSection undoLock;
  Memb<AreaCopy> areaCopies{32};

  WorldEditor();
  ~WorldEditor();
  WorldEditor(const WorldEditor&) = delete;
  WorldEditor& operator=(const WorldEditor&) = delete;

  // ---- areas
  // The area, created on demand (the grid attaches a new cell after its constructor ran, so
  // a new area links with its neighbours here).
  Area* areaGet(const VecI2& xy);
  Area* areaFind(const VecI2& xy) const { return areas.find(xy); }
  // The grid cell of an area, created (with its area) when missing.
  Grid::Cell* areaCell(const VecI2& xy);
  VecI2 areaAt(const Vec& pos) const;
  RectI areaRect(const Rect& r) const;  // Floor of each coordinate over the area size
  Matrix areaMatrix(const VecI2& area) const;
  float heightAt(const Vec2& xz) const;
  float heightAt(const Vec& pos) const { return heightAt(Vec2(pos.x, pos.z)); }
  // Runs func on every area of rect on worker threads; each worker gets a scratch block.
  using AreaThreadFunc = void (*)(Area& area, Int thread, void* scratch, void* user);
  void areasMtFunc(const RectI& rect, AreaThreadFunc func, void* user, Int threads);
  void clearUndo();
  void reset();
  void del();
  void visible(Bool on);
  void setEditMode(Int index);
  void editObjectFile(Str path);
  void setShaders();
  void progress(float done);
  void progress(Int done, Int total);
  void progressTextSet(Str text);
  Int objTypeIndex(Str name);
  // The cursor information's lines, as drawn.
  void infoLines(_Memc<Str>& lines) const;
  // The detail reduction, kept within 0 .. log2(heightmap resolution - 1) - 2 when set and read.
  Int maxDetailReduction() const;
  Byte detail() const;
  void setDetailReduction(Int reduction);
  // The views' lock and first-person flags, with their "WE View" items and image buttons.
  void setViewSwitches(Bool locked, Bool firstPerson);
  void createSmallWindows();
  void deleteSmallWindows();

  // ---- folders and world files
  void newWorld(Int areaSize, Int heightmapRes, Int pathRes);
  void openWorld(Str world, Str temp);
  void setFolders(const Str& world, const Str& temp);
  void createFolders();
  void loadSettings();
  void loadIfNeeded();
  void loadKind(ObjGlobalKind& kind);
  static Bool ReadKindPak(MemPool& pool, Memb<ObjGlobalRemoved>& removed, const Str& folder, const Str& name);
  // The entries of a loaded pak; what it added is dropped again when it fails part-way.
  static Bool ReadKindPak(MemPool& pool, Memb<ObjGlobalRemoved>& removed, Pak& pak);
  // Writes nothing for a kind without entries. With unread (a pak of the kind that could not
  // be read) the pak written is that one's entries with the kind's own merged in, each
  // replacing the entry of its name only when newer; nothing is written when none is.
  static Bool WriteKindPak(MemPool& pool, Memb<ObjGlobalRemoved>& removed, const Str& folder, const Str& name,
                           const Str& unread = Str());
  void saveTemp();
  void flush();
  void flushAndUnload();
  void listAreas(_Memc<VecI2>& list) const;
  // The views' cameras over the middle of the world's areas, far enough to see them all (a
  // world without areas leaves them as they are).
  void lookAtWorld();
  // Sets the render globals from the environment window (environment_window.cpp).
  void applyEnvironment(EnvironmentWindow& window);
  void deleteEnvironmentWindow();
  // ---- selection (world_selection.cpp)
  void setSelected(WorldObject* o, Bool on);
  void deselectAll();
  // Around a run that writes the selection into its areas and reads them again (the build,
  // the synchronisation, the restore): the selected objects are remembered by their area and
  // their stored form, and afterwards the loaded objects that match are selected again (one for
  // each remembered; an object the run removed or changed stays unselected).
  void keepSelection();
  void restoreSelection();
  void endSelectionChange();
  void beginObjectEdit();
  // Puts the current undo step back: every area copy and global-object copy (world_undo.cpp).
  void undo();

  // ---- the per-frame driver (world_driver.cpp)
  using View = Viewport4::View;
  Bool loadedRectSet = false;  // the loaded rectangle was set since the reset
  void update();
  // The ray from a view's camera through a screen position (direction of length 1).
  Bool viewRay(const View& v, const Vec2& screen, Vec& origin, Vec& dir) const;
  // The first point along the ray where it meets the ground of heightAt, within range.
  Bool groundHit(const Vec& origin, const Vec& dir, float range, Vec& hit) const;
  float sampleSize() const;  // world units between heightmap samples
  // The visible world object whose final-matrix box the ray meets first, or null.
  WorldObject* pick(const Vec& origin, const Vec& dir) const;
  // The areas around each shown view's camera target out to its far distance: one rectangle
  // per view into out; their count.
  Int viewReaches(RectI (&out)[4]) const;
  // The rectangle around all of them.
  RectI viewsRect() const;
  // Sets the loaded rectangle from the views; the areas within a view's reach load, the others
  // unload (not every area of the rectangle between views far apart).
  void updateLoadedRect();
  RectI loadedReach[4];  // the reaches the areas were loaded for
  Int loadedReaches = 0;
  // Builds the terrain mesh of every loaded area of rect whose heightmap has none.
  void buildTerrain(const RectI& rect);
  Box areaBox(const Area& a) const;
  // The loaded areas in the current frustum.
  void visibleAreas(_Memc<Area*>& out) const;
  // Flushes and copies the session folder into the world's "Edit" folder; false on failure
  // (reported in a message box) or while a world never saved waits for its folder.
  Bool saveInPlace();
  // Flushes the world into the session folder, keeping the selection of loaded areas.
  void flushKeepingSelection();
  // After a flush: whether a save would change the world, that is, whether the session holds a
  // file the world's "Edit" folder lacks or holds otherwise (edits, and what a synchronisation
  // brought since the last save). A world never saved counts when it has areas or global
  // objects.
  Bool unsavedChanges();

  static void CreateArea(Grid::Cell& cell, const VecI2& xy);
  static void DeleteArea(Grid::Cell& cell);
  static void CreateAreaData(Area::Data*& slot, Area& area);
};

inline constexpr Int AREA_SCRATCH_SIZE = 1996920;  // bytes of each areasMtFunc worker's block

extern WorldEditor WorldEdit;

// The world views' render callback.
void DrawWorldView(Viewport& viewport);

// The editor frame's open-by-type for worlds.
void OpenWorld(Str path);

// The view flags the technique hook reads (main menu "WE View").
extern Bool ViewTextures, ViewNoMaterial, ViewMaterialCount;

// The technique hook of the world editor's views and its installation.
ShaderTech* GetWorldEditorShader(Int mode, const Material* const* materials, UInt flags, Int lod, Byte tess);
MeshTechHook SetWorldEditorShaderHooks();
void RestoreShaderHooks(MeshTechHook previous);
// Makes one brush tool the only active one; whether any is.
void ExclusiveBrushTool(Int tool);
Bool BrushToolActive();

// The creation step: the menus first (before the main menu is made), then the rest.
void AddWorldEditorMenus(MenuNode& root);
// The imports' and resizes' items of the "Heightmap" element and the "Path" element.
void AddTerrainToolMenus(MenuNode& root, MenuNode& heightmap);
void CreateWorldEditor();
void DeleteWorldEditor();

// The date part of a temp folder name: the current UTC time as "2012-05-31 14,07,09".
Str TempDate();

}  // namespace Edit
}  // namespace OE
