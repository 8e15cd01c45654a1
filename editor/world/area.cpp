// Areas: neighbour links, loading and saving the area file, unloading and undo copies.

#include "editor/world/area.h"

#include <cstring>
#include <utility>

#include "editor/world/heightmap.h"
#include "editor/world/world_editor.h"
#include "editor/world/world_object.h"
#include "engine/core/chunk.h"
#include "engine/core/file_system.h"
#include "engine/core/memory.h"
#include "engine/core/number_text.h"
#include "engine/core/str.h"
#include "engine/math/scalar.h"
#include "engine/mesh/area_objects.h"

namespace OE {
namespace Edit {

namespace {

constexpr VecI2 NeighbourOffset[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr Int Opposite[8] = {AREA_RIGHT, AREA_LEFT, AREA_ABOVE, AREA_BELOW,
                             AREA_RIGHT_ABOVE, AREA_RIGHT_BELOW, AREA_LEFT_ABOVE, AREA_LEFT_BELOW};

constexpr Byte ChunkSignature[4] = {'C', 'H', 'N', 'K'};

// One chunk of an area file as read, before anything is taken over.
struct ReadChunk {
  Str name;
  UInt version = 0;
  ULong start = 0;  // of the body in the stream
  UInt size = 0;
};

// Walks the chunk headers of f (at its position, after the signature) and checks every body
// against the bytes there are. False for a damaged file.
Bool ListChunks(File& f, _Memc<ReadChunk>& out) {
  for (;;) {
    if (f.atEnd()) return true;
    Byte flag = 0;
    if (!f.get(&flag, 1)) return false;
    if (flag == 0) return true;
    if (flag != 1) return false;
    ReadChunk c;
    if (f.left() < 4) return false;
    UInt stored = UInt(f.getInt());
    ULong chars = stored & 0x7FFFFFFFu;
    if (chars * ((stored & 0x80000000u) ? 2 : 1) > f.left()) return false;
    if (!f.seek(Long(f.pos) - 4)) return false;
    f.getString(c.name);
    if (f.left() < 8 || !f.get(&c.version, 4) || !f.get(&c.size, 4)) return false;
    if (ULong(c.size) > f.left()) return false;
    c.start = f.pos;
    out.add(c);
    if (!f.skip(Long(c.size))) return false;
  }
}

// The records of an "Object" chunk (a count, then the objects) into the world objects, not
// placed yet; on failure nothing is added.
Bool ReadObjects(File& f, _Memc<WorldObject*>& out) {
  if (f.left() < 4) return false;
  const UInt count = UInt(f.getInt());
  if (ULong(count) > f.left()) return false;  // every record takes at least one byte
  const Int before = out.count;
  MemPool& pool = WorldEdit.worldObjects;
  for (UInt i = 0; i < count; i++) {
    WorldObject* o = static_cast<WorldObject*>(pool.addNew());
    out.add(o);
    if (!o->Object::load(f, nullptr)) {
      while (out.count > before) {
        pool.removeData(out[out.count - 1], false);
        out.removeLast();
      }
      return false;
    }
  }
  return true;
}

}  // namespace

AreaChunk::~AreaChunk() { Free(data); }

Area::Data::~Data() {
  delete areaPath;
  areaPath = nullptr;
  chunks.del();
}

Area::Area(const VecI2& xy) : x(xy.x), y(xy.y) {
  modTime.zero();
  link();
}

void Area::link() {
  if (WorldEdit.areaFind(xy()) != this) return;
  for (Int i = 0; i < 8; i++) {
    Area* n = WorldEdit.areaFind(VecI2(x + NeighbourOffset[i].x, y + NeighbourOffset[i].y));
    if (!n) continue;
    neighbours[i] = n;
    n->neighbours[Opposite[i]] = this;
  }
}

Area::~Area() {
  for (Int i = 0; i < 8; i++) {
    if (neighbours[i] && neighbours[i]->neighbours[Opposite[i]] == this)
      neighbours[i]->neighbours[Opposite[i]] = nullptr;
    neighbours[i] = nullptr;
  }
  unloadData(true);
  objects.del();
  buildList.del();
}

Vec2 Area::position() const {
  float s = WorldEdit.settings.areaSize;
  return Vec2(float(x) * s, float(y) * s);
}

Bool Area::needsSave() const {
  if (modified) return true;
  for (Int i = 0; i < objects.count; i++)
    if (objects[i] && objects[i]->selected) return true;
  return false;
}

float Area::height(float worldX, float worldZ) const {
  if (!heightmap) return 0;
  const Image& h = heightmap->heights;
  float s = WorldEdit.settings.areaSize;
  float px = (worldX / s - float(x)) * float(h.w - 1);
  float pz = (worldZ / s - float(y)) * float(h.h - 1);
  return h.pixelFLinear(px, pz, true) * s;
}

Str Area::FileName(const Str& folder, const VecI2& xy) {
  return folder + u"/Area/" + FormatInt(xy.x) + u", " + FormatInt(xy.y);
}

Bool Area::load() {
  if (loaded) return true;
  loaded = true;
  WorldEdit.areaDataCreator(data, *this);
  return loadFile(WorldEdit.tempFolder) || loadFile(WorldEdit.editFolder);
}

Bool Area::loadFile(const Str& folder) {
  if (!folder.length) return false;
  Str name = FileName(folder, xy());
  File f;
  if (!f.openReadOS(name)) return false;
  read(f);
  f.close();
  FileStat st;
  if (st.readOS(name) && Compare(st.modified, modTime) > 0) modTime = st.modified;
  return true;
}

Bool Area::read(File& f) {
  Byte sig[4];
  if (!f.get(sig, 4) || std::memcmp(sig, ChunkSignature, 4)) return false;
  _Memc<ReadChunk> list;
  if (!ListChunks(f, list)) return false;

  // Everything is read aside first: a chunk that fails leaves the area as it was.
  Game::AreaPath* path = nullptr;
  Heightmap* terrain = nullptr;
  _Memc<AreaChunk> kept;
  _Memc<WorldObject*> placed;  // read, placed once the whole file was read
  Bool ok = true;
  for (Int i = 0; i < list.count && ok; i++) {
    ReadChunk& c = list[i];
    Long savedSize = 0, savedPos = 0;
    if (!f.seek(Long(c.start))) {
      ok = false;
      break;
    }
    f.pushLimit(savedSize, savedPos, Long(c.size));
    Bool keep = false;
    if (c.name == "Heightmap") {
      if (c.version == 0) {
        // A heightmap that fails to read is not taken: its bytes are kept and written back
        // unchanged, until a new heightmap of the area replaces them.
        delete terrain;
        terrain = new Heightmap;
        if (!terrain->load(f)) {
          delete terrain;
          terrain = nullptr;
          keep = true;
        }
      }
    } else if (c.name == "Object") {
      // A damaged chunk places none of its objects and is kept as it was.
      if (c.version == 0) keep = !ReadObjects(f, placed);
    } else if (c.name == "AreaPath") {
      if (c.version == 0 && data) {
        delete path;
        path = new Game::AreaPath;
        // A resize that blocks regions past the 255th still gives a usable path.
        ok = path->load(f);
        if (ok) path->resize(WorldEdit.settings.pathRes);
      }
    } else {
      keep = data && data->keepChunk(f, c.name, c.version) == 1;
    }
    if (ok && keep) {
      AreaChunk& k = *kept.addNew();
      k.name = c.name;
      k.version = c.version;
      k.size = c.size;
      k.data = static_cast<Byte*>(Alloc(c.size));
      ok = f.seek(0) && f.get(k.data, Int(c.size));
    }
    f.popLimit(savedSize, savedPos);
  }
  if (!ok) {
    for (Int i = placed.count - 1; i >= 0; i--) WorldEdit.worldObjects.removeData(placed[i], false);
    delete terrain;
    delete path;
    return false;
  }
  if (terrain) {
    delete heightmap;
    heightmap = terrain;
  }
  for (Int i = 0; i < placed.count; i++) placed[i]->place();
  if (!data) {
    delete path;
    return true;
  }
  delete data->areaPath;
  data->areaPath = path;
  data->chunks.del();
  data->chunks = std::move(kept);
  return true;
}

Bool Area::write(File& f, Bool allObjects) {
  ChunkWriter w(f);
  const AreaChunk* keptHeightmap = nullptr;
  if (data) {
    for (Int i = 0; i < data->chunks.count; i++)
      if (data->chunks[i].name == "Heightmap") keptHeightmap = &data->chunks[i];
  }
  if (heightmap) {
    heightmap->save(*w.beginChunk(u"Heightmap", 0));
  } else if (keptHeightmap) {
    File* b = w.beginChunk(keptHeightmap->name, keptHeightmap->version);
    b->put(keptHeightmap->data, Int(keptHeightmap->size));
  }
  Bool leftOut = false;
  Int written = 0;
  for (Int i = 0; i < objects.count; i++) {
    if (!objects[i]) continue;
    if (!allObjects && objects[i]->selected)
      leftOut = true;
    else
      written++;
  }
  if (written) {
    File* b = w.beginChunk(u"Object", 0);
    b->putInt(written);
    for (Int i = 0; i < objects.count; i++)
      if (objects[i] && (allObjects || !objects[i]->selected)) objects[i]->save(*b, nullptr);
  }
  if (data && data->areaPath) data->areaPath->save(*w.beginChunk(u"AreaPath", 0));
  if (data) {
    data->saveChunks(w);
    // Kept chunks, a damaged "Object" chunk among them, go back as they were read.
    for (Int i = 0; i < data->chunks.count; i++) {
      const AreaChunk& c = data->chunks[i];
      if (&c == keptHeightmap) continue;
      w.beginChunk(c.name, c.version)->put(c.data, Int(c.size));
    }
  }
  w.endChunk();
  return leftOut;
}

Bool Area::save(const Str& folder) {
  Str name = FileName(folder, xy());
  File f;
  if (!folder.length || !f.openWrite(name)) return false;
  Bool leftOut = write(f, false);
  modified = leftOut;
  if (!modTime.isValid()) modTime.setEarliest();
  if (leftOut) {
    modTime.addSecond();
    modTime.addSecond();
  }
  Bool ok = f.close();
  SetFileModified(name, modTime);
  return ok;
}

Bool Area::saveTemp() { return save(WorldEdit.tempFolder); }

void Area::unloadData(Bool completely) {
  for (Int i = objects.count - 1; i >= 0; i--) {
    WorldObject* o = objects[i];
    if (!o) continue;
    if (!completely && o->selected) continue;
    objects.remove(i, true);
    o->areaCell = nullptr;  // taken out here: its destructor finds no area
    WorldEdit.worldObjects.removeData(o, true);
  }
  if (completely) objects.clear();
  delete heightmap;
  heightmap = nullptr;
  delete data;
  data = nullptr;
  loaded = false;
  if (completely) {
    modTime.zero();
    modified = false;
  }
}

void Area::saveIfNeeded() {
  if (loaded && needsSave()) saveTemp();
}

void Area::unload() {
  if (loaded && needsSave()) saveTemp();
  unloadData(false);
}

void Area::changed(Bool undo, const DateTime* time) {
  if (undo) saveUndo();
  modified = true;
  if (time)
    modTime = *time;
  else
    modTime.setNowUTC();
}

void Area::saveUndo() {
  WorldEdit.undoLock.enter();
  if (undoCopied) {
    WorldEdit.undoLock.leave();
    return;
  }
  undoCopied = true;
  AreaCopy& copy = *WorldEdit.areaCopies.addNew();
  WorldEdit.undoLock.leave();

  copy.xy = xy();
  copy.modTime = modTime;
  Bool wasLoaded = loaded;
  if (!wasLoaded) load();
  copy.file.openGrowingMemory(65536);
  write(copy.file, true);
  if (!wasLoaded) unloadData(false);
}

AreaCopy::~AreaCopy() {
  if (Area* a = WorldEdit.areaFind(xy)) a->undoCopied = false;
}

}  // namespace Edit
}  // namespace OE
