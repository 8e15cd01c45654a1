#pragma once

// The world build: turns the edited world into the game's area data. A full-screen state with
// the progress window runs the build on a thread of its own in fixed stages (terrain,
// embedding, mesh overlays, water, waypoints); each stage's per-area work runs on one worker
// per core. Output: "Settings", "Area/x, y" chunk files and "Waypoint/" files in the output
// folder.

#include <atomic>

#include "editor/world/world_object.h"
#include "engine/app/state.h"
#include "engine/core/array.h"
#include "engine/core/chunk.h"
#include "engine/core/file.h"
#include "engine/core/grid.h"
#include "engine/core/lock.h"
#include "engine/core/str.h"
#include "engine/core/thread.h"
#include "engine/math/plane.h"
#include "engine/math/rect.h"
#include "engine/mesh/area_objects.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/phys_body.h"

namespace OE {

struct MeshOverlay;
struct WaterMesh;

namespace Edit {

struct Area;

// An object to clip into the areas its box touches.
struct BuildEmbed {
  MeshPtr mesh;
  MaterialPtr material;
  PhysBodyPtr phys;
  Matrix matrix;

  void set(const WorldObject& o);  // its mesh, material, body and final matrix
  void del();
};

// A mesh overlay: the unit box (-1 .. 1) placed by the matrix projects the material.
struct BuildOverlay {
  MaterialPtr material;
  Matrix matrix;

  void set(const WorldObject& o);
};

// Bit of a water index naming a river (without it, a lake).
constexpr UInt BUILD_RIVER = 0x80000000u;

// ---- the build's shared state
extern Thread BuildThreadObj;
extern State BuildState;
extern State* BuildReturn;     // where the build state goes when the run ends
extern Str BuildOutput;        // ends with a separator
extern Bool BuildAll;          // the rectangles become the bounds of the area files found
extern RectI BuildRect;        // the areas the terrain stage visits (edges inclusive)
extern RectI BuildLimit;       // the areas that get output files
extern std::atomic<UInt> BuildTotal, BuildDone;
extern CriticalSection BuildLock;
extern Memb<BuildEmbed> BuildEmbeds;
extern Memb<BuildOverlay> BuildOverlays;
extern Int BuildWorkers;              // workers of a stage; 0 or less: one per core
extern void (*BuildAfterBlock)();     // called after each terrain block, when set
extern Str BuildFailure;              // the first file or area that could not be written
extern Str BuildRefused;              // lines of waypoint names refused as file names
extern Bool BuildFinished;            // the last run showed "Done"
extern _Memc<VecI2> BuildOpened;      // the areas whose output file this run has emptied

// The build thread was asked to stop, or writing failed.
Bool BuildStopped();
// Records a file or area that could not be written and stops the run.
void BuildFail(const Str& what);

Bool BuildStateInit();
void BuildStateShut();
Bool BuildStateUpdate();
// Clears the screen and draws the GUI (the progress window).
void ProgressStateDraw();
// The whole build in one pass; always false.
Bool BuildThread(Thread& thread);
// The run itself; true when it reached "Done".
Bool BuildRun();

// "World/Build" (the whole world) and "World/Build Loaded Areas".
void StartBuild(Bool loadedOnly);
// Registers the object-type companion the build recognises ("OBJ_MESH_OVERLAY").
void AddBuildCreators();

// Grid callbacks of the run.
void BuildResetArea(Grid::Cell& cell, void* user);
void BuildAreaWindow(Grid::Cell& cell, void* window);  // RectI*: loads inside, unloads outside
void BuildAddIndex(Grid::Cell& cell, void* index);     // UInt*

// ---- per-area output
// The area's output file: output + "Area/x, y".
Str BuildAreaFile(const VecI2& xy);
// Opens the area's output file for appending, emptied on the run's first open; false (and the
// run failing) when it cannot be opened.
Bool BuildOpenArea(const VecI2& xy, File& f);
// Appends chunks to the area's output file: write(ChunkWriter&) begins each one; a failed
// close fails the run. Nothing is written when the file cannot be opened.
template <class Write>
void BuildAppendChunks(const VecI2& xy, Write write) {
  File f;
  if (!BuildOpenArea(xy, f)) return;
  ChunkWriter w;
  w.append(f);
  write(w);
  w.endChunk();
  w.file = nullptr;
  if (!f.close()) BuildFail(BuildAreaFile(xy));
}
// An area's stage done: its list emptied and the run's progress counted.
void BuildAreaDone(Area& area);
// The four side planes of an area's square; clipping keeps what lies inside.
void BuildAreaPlanes(const VecI2& xy, Plane planes[4]);
Bool BuildReachesBeyond(const WorldObject& o, const Area& area, const Box& box);

void BuildTerrainArea(Area& area, Int thread, void* scratch, void* user);
void BuildEmbedArea(Grid::Cell& cell, void* user);
void BuildOverlayArea(Grid::Cell& cell, void* user);
void BuildWaterArea(Grid::Cell& cell, void* user);

// Splits, in three passes, every mesh of more than 12,000 vertices whose box is at least 4.0
// long on its longest axis through its box centre across that axis.
void BuildSplitMeshes(Memb<Mesh>& meshes);

Bool BuildSaveEmbedObjects(File& f, const Memb<Game::AreaObj>& records);
Bool BuildLoadEmbedObjects(File& f, Memb<Game::AreaObj>& records);
Bool BuildSaveGrass(File& f, const Memb<Game::AreaEmbed>& records);
Bool BuildSaveOverlays(File& f, const Memb<MeshOverlay>& overlays);
Bool BuildSaveWater(File& f, const Memb<WaterMesh>& surfaces);
// A waypoint's name as a file name inside "Waypoint/": the invalid characters removed; empty
// for a name left empty or of dots only.
Str BuildWaypointFileName(const Str& name);
// What overlays are projected onto, from an area output file: the meshes of its "Mesh" and
// "Terrain" chunks and the records of its "Embed Object" chunks (damaged chunks add nothing).
void BuildReadTargets(File& f, MeshGroup& group, Memb<Game::AreaObj>& embedded);

}  // namespace Edit
}  // namespace OE
