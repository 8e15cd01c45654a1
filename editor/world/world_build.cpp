/*
 * Runs the world build as an application state that starts a thread, shows its progress and
 * returns to the editor when the thread ends. The run flushes the world to files, finds the areas,
 * builds terrain in blocks, then handles embedded objects, overlays, water and waypoints. The
 * middle three stages first add record indexes to each touched area's list on the build thread,
 * and then let workers process the areas from those lists. Failures from any thread meet in one
 * flag and one text under a lock; the run checks the flag between stages, and the state reports
 * the text once the thread has stopped.
 */
#include "editor/world/world_build.h"

#include "editor/frame/editor_state.h"
#include "editor/world/lake_river.h"
#include "editor/world/waypoint.h"
#include "editor/world/world_editor.h"
#include "engine/app/cpu.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "engine/mesh/waypoint.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

constinit State BuildState(BuildStateUpdate, ProgressStateDraw, BuildStateInit, BuildStateShut);
constinit State* BuildReturn = nullptr;
constinit Bool BuildAll = false;
constinit RectI BuildRect{0, 0, 0, 0};
constinit RectI BuildLimit{0, 0, 0, 0};
constinit std::atomic<UInt> BuildTotal{0}, BuildDone{0};
constinit Int BuildWorkers = 0;
void (*BuildAfterBlock)() = nullptr;
constinit Bool BuildFinished = false;

namespace {

// Atomic because BuildStopped reads it without taking the lock that BuildFail holds while setting
// it.
constinit std::atomic<Bool> Failed{false};

Str Text(Str en, Str pl, Str de, Str ru, Str pt) { return PickLanguageText(en, 21, pl, 7, de, 25, ru, 22, pt); }

void Progress(Str text) { WorldEdit.progressTextSet(text); }

Int Workers() {
  if (BuildWorkers > 0) return BuildWorkers;
  return CpuCores() > 0 ? CpuCores() : 1;
}

// Detection: the area files of the temporary folder, then of the edit folder.
struct Detect {
  Bool any = false;
  RectI bounds{0, 0, 0, 0};
};

// Finds the areas to build and the rectangle around them. An area may have a file in both folders,
// so its listed flag makes it count only once towards the total. When no file is found, the bounds
// stay at 0, 0 to 0, 0, which as an inclusive rectangle is the single area 0, 0.
void DetectAreas(Detect& d) {
  _Memc<VecI2> files;
  WorldEdit.listAreas(files);
  for (Int i = 0; i < files.count; i++) {
    const VecI2 xy = files[i];
    if (!BuildAll && !Inside(xy, BuildRect)) continue;
    if (d.any) {
      d.bounds.include(xy);
    } else {
      d.bounds = RectI(xy, xy);
      d.any = true;
    }
    Area* a = WorldEdit.areaGet(xy);
    if (a && !a->listed) {
      a->listed = true;
      BuildTotal++;
    }
  }
}

// The blocks of 8 by 8 areas in serpentine rows.
void TerrainStage() {
  // Only a window of areas is loaded at a time, which bounds the memory a large world needs.
  // Reversing the direction on each row starts a row beside the end of the last one, so
  // neighbouring windows share areas that stay loaded. For x from 0 to 19 the first row has blocks
  // 0-7, 8-15 and 16-19, and the second 12-19, 4-11 and 0-3.
  RectI previous;
  // Starting from the rectangle of all grid cells makes the first pass unload whatever the editor
  // had loaded elsewhere. An empty grid gives an empty rectangle instead.
  if (!WorldEdit.areas.grid.cellRect(previous)) previous = RectI(0, 0, -1, -1);
  const RectI r = BuildRect;
  Bool forward = true;
  for (Int y = r.min.y; y <= r.max.y; y += 8, forward = !forward) {
    for (Int x = forward ? r.min.x : r.max.x; forward ? x <= r.max.x : x >= r.min.x; x += forward ? 8 : -8) {
      RectI block = forward ? RectI(x, y, x + 7, y + 7) : RectI(x - 7, y, x, y + 7);
      block &= r;
      // The window has a border of one area around the block, so the neighbours of the block's
      // outer areas are loaded while it is built; the border areas themselves are not built in
      // this step.
      RectI window = block;
      window.extend(1);
      // The first pass unloads the old window's areas that the new one lacks, and the second loads
      // the new window. With the second alone, areas left behind would stay in memory.
      WorldEdit.areas.grid.func(previous, BuildAreaWindow, &window);
      WorldEdit.areas.grid.func(window, BuildAreaWindow, &window);
      WorldEdit.areasMtFunc(block, BuildTerrainArea, nullptr, Workers());
      previous = window;
      if (BuildAfterBlock) BuildAfterBlock();
    }
  }
}

// Adds the record's index to the areas under its box.
void AddIndexes(const Box& box, UInt index) {
  const float s = WorldEdit.settings.areaSize;
  // Rounding down keeps negative coordinates right: with an area size of 32, a box from -5 to 40
  // covers areas -1 to 1, whereas cutting off the fraction would lose area -1.
  RectI r(Floor(box.min.x / s), Floor(box.min.z / s), Floor(box.max.x / s), Floor(box.max.z / s));
  if (!BuildAll) r &= BuildLimit;
  if (r.min.x > r.max.x || r.min.y > r.max.y) return;
  WorldEdit.areas.create(r, BuildAddIndex, &index);
}

// Must run before a stage adds its indexes, because BuildAddIndex raises the total as it fills the
// lists; zeroing the counters later would lose that count.
void StageStart(Str text) {
  Progress(text);
  WorldEdit.progress(0.0f);
  BuildTotal = 0;
  BuildDone = 0;
}

void EmbedStage() {
  StageStart(Text(u"Embedding Objects", u"Osadzanie obiekt\u00f3w", u"Objekte einbetten",
                  u"\u0412\u0441\u0442\u0440\u0430\u0438\u0432\u0430\u043d\u0438\u0435 \u043e\u0431\u044a\u0435\u043a\u0442\u043e\u0432",
                  u"A incorporar objetos"));
  for (Int i = BuildEmbeds.count - 1; i >= 0; i--) {
    BuildEmbed& e = BuildEmbeds[i];
    Box box;
    // An object without a box touches no area and is left out, but it keeps its slot, so the other
    // indexes still match their records.
    if (!ObjectBox(e.mesh, e.phys, box)) continue;
    box *= e.matrix;
    AddIndexes(box, UInt(i));
  }
  // Starts only after all lists are filled, so the workers never meet a list that is still
  // growing.
  WorldEdit.areas.grid.mtFunc(BuildEmbedArea, nullptr, Workers());
}

void OverlayStage() {
  StageStart(Text(u"Applying Mesh Overlays", u"Nak\u0142adanie nak\u0142adek siatek", u"Mesh-Overlays anwenden",
                  u"\u041d\u0430\u043b\u043e\u0436\u0435\u043d\u0438\u0435 \u043d\u0430\u043a\u043b\u0430\u0434\u043e\u043a",
                  u"A aplicar sobreposi\u00e7\u00f5es"));
  for (Int i = BuildOverlays.count - 1; i >= 0; i--) {
    BuildOverlay& o = BuildOverlays[i];
    if (!o.material) continue;
    Box box(Vec(-1, -1, -1), Vec(1, 1, 1));
    box *= o.matrix;
    AddIndexes(box, UInt(i));
  }
  WorldEdit.areas.grid.mtFunc(BuildOverlayArea, nullptr, Workers());
}

// Rebuilds a water body's surface and adds its index to the areas it covers (within the limit
// rectangle unless the whole world is built).
template <typename T>
void AddWater(T& body, UInt index) {
  RectI r = body.areaRange;
  if (!BuildAll) r &= BuildLimit;
  if (r.min.x > r.max.x || r.min.y > r.max.y) return;
  // The surface is rebuilt here, on the build thread, before the workers start on the areas that
  // refer to it. Bodies outside the limit have returned already and cost nothing.
  body.buildMesh();
  WorldEdit.areas.create(r, BuildAddIndex, &index);
}

void WaterStage() {
  StageStart(Text(u"Applying Water", u"Nak\u0142adanie wody", u"Wasser anwenden",
                  u"\u041d\u0430\u043b\u043e\u0436\u0435\u043d\u0438\u0435 \u0432\u043e\u0434\u044b", u"A aplicar \u00e1gua"));
  WorldEditor& w = WorldEdit;
  for (Int i = w.lakes.count() - 1; i >= 0; i--) AddWater(*static_cast<Lake*>(w.lakes[i]), UInt(i));
  // Lakes and rivers share the areas' lists, so the top bit tells them apart: lake 3 is stored as
  // 3, river 3 as 0x80000003.
  for (Int i = w.rivers.count() - 1; i >= 0; i--)
    AddWater(*static_cast<River*>(w.rivers[i]), UInt(i) | BUILD_RIVER);
  w.areas.grid.mtFunc(BuildWaterArea, nullptr, Workers());
}

void WaypointStage() {
  Progress(Text(u"Saving Waypoints", u"Zapisywanie punkt\u00f3w", u"Wegpunkte speichern",
                u"\u0421\u043e\u0445\u0440\u0430\u043d\u0435\u043d\u0438\u0435 \u0442\u043e\u0447\u0435\u043a",
                u"A gravar pontos de passagem"));
  WorldEditor& w = WorldEdit;
  w.progress(0.0f);
  const Str folder = BuildOutput + u"Waypoint/";
  FolderCreate(folder);
  // Waypoints are not tied to areas, so all of them are written, even when only the loaded areas
  // are built.
  for (Int i = 0; i < w.waypoints.count(); i++) {
    const Waypoint& p = *static_cast<const Waypoint*>(w.waypoints[i]);
    const Str name = BuildWaypointFileName(p.name);
    if (!name.length) {
      // A refused name is only noted for the closing message: the other waypoints are still
      // written and the run can still reach its end.
      SectionHold hold(BuildLock);
      BuildRefused += Str(u"Waypoint \"") + p.name + u"\": " +
                      Text(u"not a file name", u"nieprawid\u0142owa nazwa pliku", u"kein Dateiname",
                           u"\u043d\u0435\u0434\u043e\u043f\u0443\u0441\u0442\u0438\u043c\u043e\u0435 \u0438\u043c\u044f \u0444\u0430\u0439\u043b\u0430",
                           u"nome de ficheiro inv\u00e1lido") +
                      u"\n";
      continue;
    }
    // The cast reaches the game record's own save by path, which the editor waypoint's save hides;
    // the editor's name and base record stay out of the file.
    if (!static_cast<const Game::Waypoint&>(p).save(folder + name)) BuildFail(folder + name);
  }
}

}  // namespace

// ---------------------------------------------------------------- shared records

void BuildEmbed::set(const WorldObject& o) {
  mesh = o.mesh;
  material = o.material;
  phys = o.physBody;
  o.finalMatrix(matrix);
}

void BuildEmbed::del() {
  mesh.clear();
  material.clear();
  phys.clear();
}

void BuildOverlay::set(const WorldObject& o) {
  material = o.material;
  o.finalMatrix(matrix);
}

// ---------------------------------------------------------------- failures and stops

Str BuildWaypointFileName(const Str& name) {
  Str s = RemoveInvalidNameChars(name);
  // The first character that is not a dot accepts the name, so ".a" passes. An empty name or ".."
  // falls through, as it would name a folder rather than a file in it.
  for (Int i = 0; i < s.length; i++)
    if (s.data[i] != u'.') return s;
  return Str();
}

Bool BuildStopped() { return BuildThreadObj.stopRequest || Failed; }

// Workers may fail at the same time, so the lock lets just the first one store its text; later
// failures keep that text and leave the flag set.
void BuildFail(const Str& what) {
  SectionHold hold(BuildLock);
  if (!Failed) BuildFailure = what;
  Failed = true;
}

// ---------------------------------------------------------------- grid callbacks

void BuildResetArea(Grid::Cell& cell, void*) {
  // Leftovers of an earlier run would spoil the counts: a listed area is not counted again, and an
  // area whose list is not empty adds nothing to the total.
  if (Area* a = static_cast<Area*>(cell.data)) {
    a->listed = false;
    a->buildList.clear();
  }
}

void BuildAreaWindow(Grid::Cell& cell, void* window) {
  Area* a = static_cast<Area*>(cell.data);
  if (!a) return;
  if (Inside(a->xy(), *static_cast<const RectI*>(window)))
    a->load();
  else if (a->loaded)
    a->unloadData(true);
}

void BuildAddIndex(Grid::Cell& cell, void* index) {
  Area* a = static_cast<Area*>(cell.data);
  if (!a) return;
  // An area counts when it gets its first index, so the total is the number of areas with work,
  // not of records: three objects in one area add 1.
  if (!a->buildList.count) BuildTotal++;
  a->buildList.add(*static_cast<const UInt*>(index));
}

// ---------------------------------------------------------------- the run

Bool BuildRun() {
  WorldEditor& w = WorldEdit;
  Failed = false;
  BuildFailure.clear();
  BuildRefused.clear();
  BuildFinished = false;
  // An area's output file is emptied on its first open in a run and appended to afterwards, so
  // this list must start empty or old chunks would stay in the files.
  BuildOpened.clear();
  BuildEmbeds.clear();
  BuildOverlays.clear();

  Progress(Text(u"Flushing Temporary Data", u"Zapisywanie danych tymczasowych", u"Tempor\u00e4re Daten speichern",
                u"\u0421\u043e\u0445\u0440\u0430\u043d\u0435\u043d\u0438\u0435 \u0432\u0440\u0435\u043c\u0435\u043d\u043d\u044b\u0445 \u0434\u0430\u043d\u043d\u044b\u0445",
                u"A gravar dados tempor\u00e1rios"));
  // Comes before the detection, which goes by the area files: areas changed only in memory must be
  // on disk to be found and read back.
  w.flush();
  w.areas.grid.func(BuildResetArea, nullptr);

  Progress(Text(u"Detecting Existing Areas", u"Wykrywanie istniej\u0105cych obszar\u00f3w", u"Vorhandene Bereiche erkennen",
                u"\u041f\u043e\u0438\u0441\u043a \u0441\u0443\u0449\u0435\u0441\u0442\u0432\u0443\u044e\u0449\u0438\u0445 \u043e\u0431\u043b\u0430\u0441\u0442\u0435\u0439",
                u"A detetar \u00e1reas existentes"));
  BuildTotal = 0;
  BuildDone = 0;
  Detect d;
  DetectAreas(d);
  // A whole-world build learns its rectangles only here; a build of the loaded areas had them set
  // by StartBuild.
  if (BuildAll) BuildRect = BuildLimit = d.bounds;

  FolderCreateTree(BuildOutput);  // a first build into the world's folder finds none
  {
    File f;
    const Str name = BuildOutput + u"Settings";
    // Closing is part of the test because buffered data may fail to reach the disk only then.
    if (!f.openWrite(name) || !w.settings.save(f) || !f.close()) {
      BuildFail(name);
      return false;
    }
  }
  FolderCreate(BuildOutput + u"Area");

  if (BuildStopped()) return false;
  Progress(Text(u"Generating Terrain", u"Generowanie terenu", u"Gel\u00e4nde erzeugen",
                u"\u0421\u043e\u0437\u0434\u0430\u043d\u0438\u0435 \u043b\u0430\u043d\u0434\u0448\u0430\u0444\u0442\u0430",
                u"A gerar terreno"));
  TerrainStage();
  if (BuildStopped()) return false;
  EmbedStage();
  if (BuildStopped()) return false;
  // Needs the two stages before it: overlays are projected onto the terrain and embedded objects
  // read back from the area output files.
  OverlayStage();
  if (BuildStopped()) return false;
  WaterStage();
  if (BuildStopped()) return false;
  WaypointStage();
  if (BuildStopped()) return false;
  Progress(PickLanguageText(u"Done", 21, u"Gotowe", 7, u"Fertig", 25, u"\u0413\u043e\u0442\u043e\u0432\u043e"));
  w.progress(1.0f);
  // Reached only when no stage failed or was stopped; each earlier return leaves the flag false.
  BuildFinished = true;
  return true;
}

Bool BuildThread(Thread&) {
  BuildRun();
  return false;
}

// ---------------------------------------------------------------- the state

Bool BuildStateInit() {
  WorldEditor& w = WorldEdit;
  // A run stopped before its thread starts runs nothing: it must not leave the last run's "Done".
  BuildFinished = false;
  w.keepSelection();  // the run's flush deselects every object
  {
    SectionHold hold(TheGui.lock);
    w.progressWindow.show();
    w.progressText.set(Str());
    w.progressBar.set(0.0f);
  }
  // Started last, when the progress window is ready for the texts the run sends.
  BuildThreadObj.start(BuildThread, 0, 0, 0, nullptr, false);
  return true;
}

void BuildStateShut() {
  // The thread goes first, since the lines below clear records and unload areas that it and its
  // workers use.
  BuildThreadObj.shutdown(-1);
  BuildEmbeds.clear();
  BuildOverlays.clear();
  WorldEdit.areas.grid.func(
      [](Grid::Cell& cell, void*) {
        if (Area* a = static_cast<Area*>(cell.data)) a->unloadData(true);
      },
      nullptr);
  // The views show the world again at once: the areas around their cameras are read back from
  // the files the run flushed them to.
  WorldEdit.loadedRectSet = false;
  // With the flag still set, unchanged cameras would make this return early and leave the areas
  // just unloaded missing from the views.
  WorldEdit.updateLoadedRect();
  // Undoes keepSelection from the state's start, once the areas are loaded again.
  WorldEdit.restoreSelection();
  SectionHold hold(TheGui.lock);
  WorldEdit.progressWindow.linger();  // the run's last text stays a moment
}

Bool BuildStateUpdate() {
  if (BuildThreadObj.handle && BuildThreadObj.running) {
    // Waits about a 24th of a second per update, leaving the processor to the build.
    SleepMs(41);
  } else {
    Str text = BuildRefused;
    if (Failed && BuildFailure.length)
      text += Text(u"Can't write \"", u"Nie mo\u017cna zapisa\u0107 \"", u"Kann nicht schreiben: \"",
                   u"\u041d\u0435 \u0443\u0434\u0430\u0451\u0442\u0441\u044f \u0437\u0430\u043f\u0438\u0441\u0430\u0442\u044c \"",
                   u"N\u00e3o \u00e9 poss\u00edvel escrever \"") +
              BuildFailure + u"\"";
    if (text.length)
      TheGui.msgBox(Text(u"Error", u"B\u0142\u0105d", u"Fehler", u"\u041e\u0448\u0438\u0431\u043a\u0430", u"Erro"), text);
    // Cleared after the message, so that a further update of this state does not show it again.
    BuildFailure.clear();
    BuildRefused.clear();
    if (BuildReturn) BuildReturn->set(0.5f);
  }
  // Escape only asks: the run ends where it next checks BuildStopped, and until then this state
  // goes on.
  if (TheKeyboard.states[OS::DIK_ESCAPE] & KEY_PUSHED) BuildThreadObj.requestStop();
  return true;
}

void ProgressStateDraw() {
  D.clear(Color(0, 0, 0, 0));
  TheGui.draw();
}

// ---------------------------------------------------------------- starting

void StartBuild(Bool loadedOnly) {
  WorldEditor& w = WorldEdit;
  BuildReturn = &EditorState;
  // A world without a folder of its own is built inside the temporary folder.
  BuildOutput = (w.worldFolder.length ? w.worldFolder : w.tempFolder) + u"/Build/";
  if (loadedOnly) {
    BuildAll = false;
    BuildRect = BuildLimit = w.loadedRect;
  } else {
    BuildAll = true;
  }
  BuildState.set(0.5f);
}

void AddBuildCreators() {
  // Without the enum file the creator is not registered, and neither is it when the type is
  // missing from the enum.
  if (!FileExists(u"Enum/obj_type.enum")) return;  // no object types to look up
  const Int index = WorldEdit.objTypeIndex(Str(u"OBJ_MESH_OVERLAY"));
  if (index < 0) return;
  WorldEdit.creators(index) = [](ObjClass*& instance) { instance = new ObjDecal; };
}

}  // namespace Edit
}  // namespace OE
