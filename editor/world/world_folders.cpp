// World folders and world files: new and opened worlds, the session's temp folder, the world
// settings, the global-object paks, flushing into the temp folder and the area list.

#include "editor/frame/editor_mode.h"
#include "editor/world/world_editor.h"
#include "engine/app/fatal.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/integer.h"
#include "engine/core/number_text.h"
#include "engine/core/pak.h"
#include "engine/core/path_part.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

// Moves a world's settings, global objects and area list between two folders: the world's edit
// folder and the session's temp folder. Opening or creating a world resets the editor, deletes the
// previous session's temp folder, then sets and creates the new one. Loading tries the temp folder
// first and falls back to the edit folder, while saveTemp writes to the temp folder. A pak that
// exists but can't be read is remembered in its kind, so that a later save merges into it instead
// of replacing it.
Str TempDate() {
  DateTime now;
  now.setNowUTC();
  return now.toFileNameText();
}

namespace {

Int Clamp(Int v, Int lo, Int hi) { return v < lo ? lo : v > hi ? hi : v; }

Str InExeFolder(const Str& name) {
  Str f = ExeFolder();
  f.tailSlash(true);
  return f + name;
}

// False for a plain file of that name as well as for a name that can't be read.
Bool IsFolder(const Str& name) {
  FileStat st;
  return st.readOS(name) && st.type == FSTAT_FOLDER;
}

Bool MakeFolder(const Str& name, Bool tree) {
  if (tree)
    FolderCreateTree(name);
  else
    FolderCreate(name);
  // The answer comes from the disk, not from the create call, so a folder that already exists
  // counts as success. createFolders relies on this, since OwnTempFolder has usually made the temp
  // folder already.
  return IsFolder(name);
}

// A session folder of this editor's own, made here: when another editor took the name in the
// same second (the folder exists, so making it fails), the next second's name.
Str OwnTempFolder(const Str& prefix) {
  DateTime t;
  t.setNowUTC();
  // Only the name moves on by a second; the loop doesn't wait.
  for (Int i = 0; i < 60; i++, t.addSecond()) {
    Str name = prefix + t.toFileNameText();
    if (FolderCreate(name)) return name;
  }
  // After 60 failed names this one is returned without having been made. createFolders then makes
  // it or ends the program.
  return prefix + TempDate();
}

}  // namespace

// With an empty world folder there is no edit folder either, so this session has nothing to fall
// back on. The sizes are set after settings.reset(), which would otherwise overwrite them.
void WorldEditor::newWorld(Int areaSize, Int heightmapRes, Int pathRes) {
  reset();
  if (tempFolder.length) FolderDelete(tempFolder);
  setFolders(Str(), OwnTempFolder(InExeFolder(u"World Editor Temp ")));
  createFolders();
  settings.reset();
  // Clamping comes before the cast to UInt, so a negative size becomes 32 instead of a huge
  // number.
  settings.areaSize = float(NextPowerOf2(UInt(Clamp(areaSize, 32, 128))));
  // The 1 is added after the rounding: a power of 64 gives a resolution of 65.
  settings.heightmapRes = Int(NextPowerOf2(UInt(Clamp(heightmapRes, 16, 128)))) + 1;
  settings.pathRes = Int(NextPowerOf2(UInt(Clamp(pathRes, 16, 64))));
}

// A world counts only if it has an Edit folder. Otherwise the path is dropped and the session runs
// on a temp folder alone, with a relative temp name taken from the program's folder.
void WorldEditor::openWorld(Str world, Str temp) {
  sessions.clearRows();
  if (world.length && IsFolder(world + u"/Edit")) {
    if (!temp.length) temp = OwnTempFolder(world + u"/Temp ");
  } else {
    world.clear();
    if (!temp.length) temp = OwnTempFolder(InExeFolder(u"World Editor Temp "));
    if (!IsAbsolutePath(temp.data)) temp = InExeFolder(temp);
  }
  // The requested temp folder is already the open one. Going on would delete the very folder that
  // is about to be opened.
  if (tempFolder.length && !ComparePath(temp.data, tempFolder.data)) return;
  reset();
  if (tempFolder.length) FolderDelete(tempFolder);
  setFolders(world, temp);
  createFolders();
  loadIfNeeded();
}

void OpenWorld(Str path) { WorldEdit.sessions.open(path); }

// An empty editFolder means there is no saved world; the loading and listing code tests its length
// before using it.
void WorldEditor::setFolders(const Str& world, const Str& temp) {
  worldFolder = world;
  editFolder = world.length ? world + u"/Edit" : Str();
  tempFolder = temp;
  UpdateTitle();
}

void WorldEditor::createFolders() {
  Bool ok = MakeFolder(tempFolder, true);
  // MakeFolder stands before "&& ok" so that it still runs when an earlier folder failed.
  ok = MakeFolder(tempFolder + u"/Area", false) && ok;
  ok = MakeFolder(tempFolder + u"/Global", false) && ok;
  if (!ok) {
    Str text = PickLanguageText(u"Error creating Folders in \"", 21, u"B\u0142\u0105d tworzenia folder\u00f3w w \"", 7,
                                u"Fehler beim Erstellen der Ordner in \"", 25,
                                u"\u041e\u0448\u0438\u0431\u043a\u0430 \u0441\u043e\u0437\u0434\u0430\u043d\u0438\u044f "
                                u"\u043f\u0430\u043f\u043e\u043a \u0432 \"",
                                22, u"Erro ao criar pastas em \"");
    Exit(text + tempFolder + u"\\\"");
  }
}

// Settings in the temp folder win, as they belong to the running session. When neither file
// exists, the values from reset() stay.
void WorldEditor::loadSettings() {
  settings.reset();
  if (tempFolder.length && settings.load(tempFolder + u"/Settings")) return;
  if (editFolder.length) settings.load(editFolder + u"/Settings");
}

// The flag is cleared last, after settings, kinds and water meshes are done; later calls then
// return at once.
void WorldEditor::loadIfNeeded() {
  if (!worldNotLoaded) return;
  loadSettings();
  for (Int i = 0; i < kinds.count; i++) loadKind(kinds[i]);
  BuildWaterMeshes();
  worldNotLoaded = false;
}

namespace {

Str KindPakName(const Str& folder, const Str& name) { return folder + u"/Global/" + name + u".pak"; }

// A pak that is there but could not be read (a missing one is an empty kind).
Bool Unreadable(const Str& folder, const Str& name) { return folder.length && FileExistsOS(KindPakName(folder, name)); }

}  // namespace

// One pak supplies the whole kind: the edit folder's is read only when the temp folder's is
// missing or fails, and the two are never merged here.
void WorldEditor::loadKind(ObjGlobalKind& kind) {
  if (!kind.pool) return;
  kind.unread.clear();
  if (!ReadKindPak(*kind.pool, kind.removed, tempFolder, kind.name)) {
    if (Unreadable(tempFolder, kind.name)) kind.unread = KindPakName(tempFolder, kind.name);
    // The edit pak is tried even when the temp pak was unreadable, but unread then keeps naming
    // the temp pak. With a damaged temp pak and a good edit pak, the objects come from the edit
    // pak.
    if (!ReadKindPak(*kind.pool, kind.removed, editFolder, kind.name) && !kind.unread.length &&
        Unreadable(editFolder, kind.name))
      kind.unread = KindPakName(editFolder, kind.name);
  }
  // unreadTold holds the last path reported, so loading the same unreadable pak again shows no
  // second message.
  if (kind.unread.length && !EqualPath(kind.unread.data, kind.unreadTold.data)) {
    kind.unreadTold = kind.unread;
    TheGui.msgBox(PickLanguageText(u"Error", 21, u"B\u0142\u0105d", 7, u"Fehler", 25, u"\u041e\u0448\u0438\u0431\u043a\u0430", 22, u"Erro"),
                  PickLanguageText(u"Can't read \"", 21, u"Nie mo\u017cna odczyta\u0107 \"", 7, u"Kann nicht gelesen werden: \"", 25,
                                   u"\u041d\u0435 \u0443\u0434\u0430\u0451\u0442\u0441\u044f \u043f\u0440\u043e\u0447\u0438\u0442\u0430\u0442\u044c \"", 22,
                                   u"N\u00e3o \u00e9 poss\u00edvel ler \"") +
                      kind.unread +
                      PickLanguageText(u"\": it is kept as it is", 21, u"\": zostaje bez zmian", 7, u"\": sie bleibt, wie sie ist", 25,
                                       u"\": \u043e\u043d \u043e\u0441\u0442\u0430\u0451\u0442\u0441\u044f \u043a\u0430\u043a \u0435\u0441\u0442\u044c", 22,
                                       u"\": fica como est\u00e1"));
  }
  FillKindList(kind);
}

Bool WorldEditor::ReadKindPak(MemPool& pool, Memb<ObjGlobalRemoved>& removed, const Str& folder, const Str& name) {
  // Without this test an empty folder would give a path starting at "/Global/".
  if (!folder.length) return false;
  Pak pak;
  return pak.load(KindPakName(folder, name)) && ReadKindPak(pool, removed, pak);
}

Bool WorldEditor::ReadKindPak(MemPool& pool, Memb<ObjGlobalRemoved>& removed, Pak& pak) {
  // What this pak adds is dropped again when it fails part-way, so that a fallback pak read
  // into the same kind cannot give two objects one UID.
  Int poolBefore = pool.count();
  Int removedBefore = removed.count;
  Bool ok = true;
  for (UInt i = 0; i < pak.rootCount && ok; i++) {
    PakEntry& e = pak.files[Int(i)];
    UID id;
    // A UID is written as 32 hex digits, so index 32 must hold the terminator. Folders and other
    // names are skipped without failing the pak.
    if (e.children || !id.parseHex(e.name) || e.name[32]) continue;
    // An entry with data is an object; an empty one records a removal and its time.
    if (e.size) {
      File f;
      ObjGlobal* o = static_cast<ObjGlobal*>(pool.addNew());
      // The object is already in the pool when loading starts, so the rollback below drops a
      // half-read one too.
      ok = f.openRead(pak, e) && o->load(f, id, e.modified);
    } else {
      ObjGlobalRemoved& r = *removed.addNew();
      r.uid = id;
      r.time = e.modified;
    }
  }
  if (!ok) {
    while (pool.count() > poolBefore) pool.removeLast();
    removed.setCount(removedBefore);
  }
  return ok;
}

// Returns true also when there was nothing to write; false means that the pak was not written.
Bool WorldEditor::WriteKindPak(MemPool& pool, Memb<ObjGlobalRemoved>& removed, const Str& folder, const Str& name,
                               const Str& unread) {
  if (!folder.length) return false;
  const Str target = KindPakName(folder, name);
  if (unread.length) {
    // The pak the kind could not read stays whole: only entries newer than its own go in.
    Pak old;
    if (!old.load(unread)) return false;
    auto newer = [&](const Str& entry, const DateTime& time) {
      const PakEntry* e = old.find(entry.data);
      // On equal times the old pak's entry stays. An entry the old pak lacks always goes in.
      return !e || Compare(time, e->modified) > 0;
    };
    Memb<PakFileUpdate> updates(32);
    for (Int i = 0; i < removed.count; i++) {
      const Str entry = removed[i].uid.toHex();
      if (!newer(entry, removed[i].time)) continue;
      // No data is attached, so the entry reads back as a removal.
      PakFileUpdate& u = *updates.addNew();
      u.name = entry;
      u.modified = removed[i].time;
    }
    for (Int i = 0; i < pool.count(); i++) {
      ObjGlobal& o = *static_cast<ObjGlobal*>(pool[i]);
      const Str entry = o.uid.toHex();
      if (!newer(entry, o.modTime)) continue;
      PakFileUpdate& u = *updates.addNew();
      u.name = entry;
      u.modified = o.modTime;
      u.data.openGrowingMemory(65536);
      o.save(u.data);
    }
    if (!updates.count) return true;
    // The target differs from unread when the edit folder's pak was the unreadable one: the merged
    // pak then goes to the given folder.
    return WritePakUpdate(old, updates, target);
  }
  Memb<PakSource> sources(32);
  for (Int i = 0; i < removed.count; i++) sources.addNew()->set(removed[i].uid.toHex(), nullptr, &removed[i].time);
  // The sources point to these streams, so they must live until pak.create() has run.
  Memb<File> streams(32);
  for (Int i = 0; i < pool.count(); i++) {
    ObjGlobal& o = *static_cast<ObjGlobal*>(pool[i]);
    File& f = *streams.addNew();
    f.openGrowingMemory(65536);
    o.save(f);
    sources.addNew()->set(o.uid.toHex(), &f, &o.modTime);
  }
  // An empty kind writes nothing: the pak it was read from, if any, stays.
  if (!sources.count) return true;
  Pak pak;
  Bool written = false;
  pak.create(sources, target, 0, nullptr, &written);
  return written;
}

void WorldEditor::saveTemp() {
  if (!tempFolder.length) return;
  settings.save(tempFolder + u"/Settings");
  for (Int i = 0; i < kinds.count; i++)
    if (kinds[i].pool) WriteKindPak(*kinds[i].pool, kinds[i].removed, tempFolder, kinds[i].name, kinds[i].unread);
}

namespace {

void SaveIfNeeded(Grid::Cell& cell, void*) {
  if (Area* a = static_cast<Area*>(cell.data)) a->saveIfNeeded();
}

void UnloadCompletely(Grid::Cell& cell, void*) {
  if (Area* a = static_cast<Area*>(cell.data)) a->unloadData(true);
}

}  // namespace

void WorldEditor::flush() {
  deselectAll();
  areas.grid.func(SaveIfNeeded, nullptr);
  saveTemp();
}

// Areas are saved before unloading, while their data is still there to write.
void WorldEditor::flushAndUnload() {
  flush();
  areas.grid.func(UnloadCompletely, nullptr);
}

// Merges the file names of both Area folders; an area present in both is listed once.
void WorldEditor::listAreas(_Memc<VecI2>& list) const {
  list.clear();
  const Str* folders[2] = {&tempFolder, &editFolder};
  for (const Str* folder : folders) {
    if (!folder->length) continue;
    for (FolderIterator it(*folder + u"/Area", Str()); it.next();) {
      if (it.stat.type != FSTAT_FILE) continue;
      // "x, y": two integers and nothing else.
      const Char* t = it.name.data;
      Int v[2];
      Bool ok = true;
      for (Int k = 0; k < 2 && ok; k++) {
        Int sign = 1;
        if (*t == u'-') {
          sign = -1;
          t++;
        }
        // At least one digit is required, so "-" or an empty name is rejected.
        if (*t < u'0' || *t > u'9') ok = false;
        Long n = 0;
        while (ok && *t >= u'0' && *t <= u'9') {
          n = n * 10 + (*t++ - u'0');
          // Checked after each digit, so n can't run away on long names. 2147483648 is refused,
          // with or without a minus sign.
          if (n > 0x7FFFFFFF) ok = false;
        }
        v[k] = Int(sign * n);
        if (k == 0 && ok) {
          if (t[0] == u',' && t[1] == u' ')
            t += 2;
          else
            ok = false;
        }
      }
      // Text left over after the second number disqualifies the name: "3, -2" gives (3, -2), but
      // "3, -2.bak" is ignored.
      if (ok && !*t) list.include(VecI2(v[0], v[1]));
    }
  }
}

// Points all views at the middle of the listed areas; with no areas the cameras stay as they are.
void WorldEditor::lookAtWorld() {
  _Memc<VecI2> list;
  listAreas(list);
  if (!list.count) return;
  VecI2 lo = list[0], hi = list[0];
  for (Int i = 1; i < list.count; i++) {
    lo.x = Min(lo.x, list[i].x), lo.y = Min(lo.y, list[i].y);
    hi.x = Max(hi.x, list[i].x), hi.y = Max(hi.y, list[i].y);
  }
  const float s = settings.areaSize;
  // Area x covers x * s to (x + 1) * s, hence the 1. Areas 0 to 2 at size 64 span 0 to 192, and (0
  // + 2 + 1) * 64 / 2 gives 96.
  const Vec2 centre(float(lo.x + hi.x + 1) * s / 2, float(lo.y + hi.y + 1) * s / 2);
  const float extent = float(Max(hi.x - lo.x, hi.y - lo.y) + 1) * s;
  // An extent of 192 gives 230.4; extents above about 333 stop at 400.
  const float dist = Min(Max(extent * 1.2f, 20.0f), 400.0f);
  for (Viewport4::View& v : views.views) {
    v.camera.at = Vec(centre.x, 0, centre.y);
    v.camera.dist = dist;
    v.camera.setSpherical();
  }
}

}  // namespace Edit
}  // namespace OE
