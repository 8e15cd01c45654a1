#pragma once

// The world's square areas: the record in the main object's grid with its eight neighbour
// links, the editor-side data with the path grid and the chunks the editor does not read,
// the area file ("CHNK" chunks in the Area folder, named "x, y"), and the undo copies.

#include "engine/core/array.h"
#include "engine/core/date_time.h"
#include "engine/core/file.h"
#include "engine/core/str.h"
#include "engine/math/vec.h"

namespace OE {

struct ChunkWriter;

namespace Game {
struct AreaPath;
}

namespace Edit {

struct Heightmap;
struct WorldObject;

// A chunk the editor keeps unread and writes back as it was.
struct AreaChunk {
  UInt version = 0;
  UInt size = 0;
  Str name;
  Byte* data = nullptr;  // engine allocator

  ~AreaChunk();
};

// Neighbour slots: left, right, below, above, then the four corners.
enum : Int {
  AREA_LEFT, AREA_RIGHT, AREA_BELOW, AREA_ABOVE,
  AREA_LEFT_BELOW, AREA_LEFT_ABOVE, AREA_RIGHT_BELOW, AREA_RIGHT_ABOVE,
};

struct Area {
  struct Data {
    Area* owner;
    Game::AreaPath* areaPath = nullptr;
    _Memc<AreaChunk> chunks;

    explicit Data(Area& owner) : owner(&owner) {}
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    // Hooks for subclasses; the base does nothing with them.
    virtual void hook3(void* a, void* b, void* c) {}
    virtual void hook4(void* a, void* b, void* c, void* d) {}
    virtual Int query() { return 0; }
    virtual void hookFirst() {}
    virtual void hookSecond() {}
    // 1 keeps an unknown chunk (its bytes are written back on the next save).
    virtual Int keepChunk(File& f, const Str& name, UInt version) { return 1; }
    // Writes this data's own chunks before the kept ones.
    virtual void saveChunks(ChunkWriter& writer) {}
    // Writes chunks into the world build's area file.
    virtual void buildChunks(ChunkWriter& writer) {}
    virtual ~Data();
  };

  Bool loaded = false;
  Bool modified = false;
  Bool listed = false;
  Bool undoCopied = false;
  Int x = 0, y = 0;
  DateTime modTime;
  Data* data = nullptr;
  Heightmap* heightmap = nullptr;
  Area* neighbours[8] = {};
  _Memc<WorldObject*> objects;
  _Memc<UInt> buildList;

  // Links with the existing neighbours (link) when the main object's grid cell of xy already
  // holds this area.
  explicit Area(const VecI2& xy);
  ~Area();
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  // Links this area and each existing neighbour both ways, when the grid's cell holds it.
  void link();
  VecI2 xy() const { return VecI2(x, y); }
  Vec2 position() const;  // world x and z of the corner
  Bool needsSave() const;
  // Terrain height at world x, z (0 without a heightmap).
  float height(float worldX, float worldZ) const;
  // A new heightmap, when the area has none, painted with the material brush's material.
  void createHeightmap(Bool matchNeighbours, Bool undo);
  // The renderer's draw of blend kind 7: a loaded area's terrain for the brush overlay, an
  // area not loaded as a flat quad over its square.
  void draw() const;

  Bool load();
  Bool loadFile(const Str& folder);
  // False when the stream is no chunk file or is damaged; nothing is taken from a damaged one.
  Bool read(File& f);
  // True when selected objects were left out (allObjects false).
  Bool write(File& f, Bool allObjects);
  Bool save(const Str& folder);
  Bool saveTemp();
  void unloadData(Bool completely);
  void saveIfNeeded();
  void unload();
  void changed(Bool undo, const DateTime* time);
  void saveUndo();

  // The area file's name inside folder: folder + "/Area/x, y".
  static Str FileName(const Str& folder, const VecI2& xy);
};

// Undo copy of one area: its complete area file in memory.
struct AreaCopy {
  VecI2 xy{0, 0};
  DateTime modTime;
  File file;

  ~AreaCopy();  // clears the area's undo-copied flag
};

}  // namespace Edit
}  // namespace OE
