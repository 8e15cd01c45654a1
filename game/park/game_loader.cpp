/*
 * Fills the whole game from its data files: camera modes, HUD, sprite lists, the world with its
 * areas and routes, the player's tasks and level settings, the board and the tutorial. load() runs
 * these stages in a fixed order, and the first one to return false ends the load. Element trees
 * describe the camera and the park, while routes, tasks and settings are read as plain tokens.
 * Pointers into an area are set again once the list of areas is complete, because adding an area
 * can move those already there.
 */
#include "game/park/game_loader.h"

#include <cmath>
#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "engine/core/text_file.h"
#include "engine/gui/gui.h"
#include "game/frame/game_camera.h"
#include "game/frame/hud.h"
#include "game/frame/messages.h"
#include "game/frame/state_game.h"
#include "game/park/game_board.h"
#include "game/park/park_lists.h"
#include "game/park/player.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"

namespace SVGame {

using namespace OE;
using namespace Gplay;

namespace {

// A string without data reads as empty here, so that comparing and converting never get a null
// pointer.
const Char* Text(const Str& s) { return s.data ? s.data : u""; }

Bool Named(const XmlElement& e, const Char8* name) { return Equal(Text(e.name), name); }

// The attribute's value as a float or an integer (half away from zero); 0 without a number.
float Real(const XmlAttribute& a) { return TextToReal(Text(a.value)); }
Int Integer(const XmlAttribute& a) { return TextToInt(Text(a.value)); }
// Truncated towards zero.
Int Truncated(const XmlAttribute& a) { return Int(std::trunc(Real(a))); }

// Reads the named attributes as floats; false (with the message) at the first missing one.
Bool ReadReals(XmlElement& e, std::initializer_list<const Char8*> names, float* out, const Str& message) {
  // out needs room for one value per name. Values in front of a missing attribute have already
  // been written when it returns false, so callers drop the whole result.
  for (const Char8* n : names) {
    XmlAttribute* a = e.findAttribute(n);
    if (!a) {
      DropMessage(message + n);
      return false;
    }
    *out++ = Real(*a);
  }
  return true;
}

// Reads the named attributes as floats; 0 for a missing one.
Vec RealsOrZero(XmlElement& e, const Char8* x, const Char8* y, const Char8* z) {
  Vec v(0, 0, 0);
  if (XmlAttribute* a = e.findAttribute(x)) v.x = Real(*a);
  if (XmlAttribute* a = e.findAttribute(y)) v.y = Real(*a);
  if (XmlAttribute* a = e.findAttribute(z)) v.z = Real(*a);
  return v;
}

// The next token as a number; false when no token is left.
Bool NextReal(TextFile& f, float& v) {
  // An empty token means the end of the file; v then keeps its old value.
  f.getToken();
  if (!f.text.length) return false;
  v = TextToReal(f.text.data);
  return true;
}

Bool NextInt(TextFile& f, Int& v) {
  f.getToken();
  if (!f.text.length) return false;
  v = TextToInt(f.text.data);
  return true;
}

// Built-in clips: start, end, speed.
struct Clip {
  float start, end, speed;
};
// Indexed by the vet's clip numbers: entry 5, {22.963, 24.819, 1}, is the treatment. An entry
// inserted in the middle would shift all that follow.
constexpr Clip VET_CLIPS[8] = {{0, 1.2f, 1.5f},       {1.634f, 9.47f, 1},   {11.46f, 12.6f, 1.5f},
                               {13.2f, 13.66f, 1.5f}, {13.66f, 17, 1},      {22.963f, 24.819f, 1},
                               {18.65f, 19.66f, 1.2f}, {25, 26.55f, 2.2f}};
constexpr Clip PARROT_CLIPS[2] = {{0, 2.372f, 1}, {2.372f, 13.333f, 1}};
constexpr Clip HYENA_CLIPS[3] = {{0, 1.336f, 4}, {2.672f, 4.662f, 1.5f}, {5.534f, 9.942f, 3}};

template <Int N>
void SetClips(ObjAnim& obj, const Char8* anim, const Clip (&clips)[N]) {
  // Replaces the clips instead of adding to them, so that the clip numbers start at 0 whatever the
  // object held before. All clips of a table share one animation.
  obj.clips.clear();
  for (const Clip& c : clips) {
    AnimClip* a = obj.clips.addNew();
    a->anim = anim;
    a->start = c.start;
    a->end = c.end;
    a->speed = c.speed;
  }
}

// A sprite list appended to; false (with the loader's message) when the file cannot be read.
Bool LoadList(const Char8* file, _Memc<Sprite>& list) {
  if (LoadSpriteList(file, list)) return true;
  DropMessage(Str("<GameLoader: load()> Can't load ") + file);
  return false;
}

void CopyIcon(Sprite& to, Int entry) {
  // An entry beyond the list leaves the target as it was, so ActionIcons has to be loaded before
  // the first call.
  if (entry < ActionIcons.count) to = ActionIcons[entry];
}

// The area's sectors pointed at its templates (the areas move while their list grows).
void LinkTemplates(Area& area) {
  for (Int l = 0; l < area.levels.count; l++) {
    AreaLevel& level = area.levels[l];
    for (Int s = 0; s < level.sectors.count; s++) {
      level.sectors[s].animalTemplates = &area.animalTemplates;
      level.sectors[s].plantTemplates = &area.plantTemplates;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Object entries

Bool GameLoader::readVec(XmlElement& e, Vec& v) {
  float r[3];
  if (!ReadReals(e, {"x", "y", "z"}, r, Str("Can't find appropriate params in node: ") + Text(e.name) + ": ")) return false;
  v = Vec(r[0], r[1], r[2]);
  return true;
}

namespace {

// The entry's transform when all three elements are there; false only for a missing
// coordinate.
Bool ReadTransform(XmlElement& e, Vec& pos, Vec& rot, Vec& scale, Bool& present) {
  XmlElement* p = e.findElement(u"position");
  XmlElement* r = e.findElement(u"rotation");
  XmlElement* s = e.findElement(u"scale");
  // One missing element discards the other two as well: the object keeps the transform it had, and
  // the load goes on.
  present = p && r && s;
  if (!present) {
    DropMessage(Str(e.name) + " doesn't contain orientation and scale info");
    return true;
  }
  return GameLoader::readVec(*p, pos) && GameLoader::readVec(*r, rot) && GameLoader::readVec(*s, scale);
}

}  // namespace

// With load false only the file name is stored and no mesh is read; scenery and level buildings
// use this, while plant stages load theirs at once.
Bool GameLoader::loadObjStatic(XmlElement& e, ObjStatic& obj, Bool load) {
  XmlAttribute* path = e.findAttribute(u"path");
  const Str file = path ? path->value : Str();
  if (load) {
    if (!obj.load(file)) {
      DropMessage(Str("<GameLoader: loadWorldData()> Can't load a file: ") + file);
      return false;
    }
  } else {
    obj.name = file;
  }
  Vec pos, rot, scale;
  Bool present;
  if (!ReadTransform(e, pos, rot, scale, present)) return false;
  if (present) {
    obj.setPosition(pos);
    obj.setRotation(rot);
    obj.setScale(scale);
  }
  return true;
}

Bool GameLoader::loadObjAnim(XmlElement& e, ObjAnim& obj) {
  XmlAttribute* path = e.findAttribute(u"path");
  const Str base = path ? path->value : Str();
  if (!obj.load(base)) {
    DropMessage(Str("<GameLoader: loadWorldData()> Can't load a file: ") + base);
    return false;
  }
  Vec pos, rot, scale;
  Bool present;
  if (!ReadTransform(e, pos, rot, scale, present)) return false;
  if (present) {
    obj.setPosition(pos);
    obj.setRotation(rot);
    obj.setScale(scale);
  }
  for (Int i = 0; i < e.children.count; i++) {
    XmlElement& c = e.children[i];
    // Clip attributes count by position, not by name: animation, start, end, speed. Those left out
    // become 0, and a node without attributes is skipped because the first one is read
    // unconditionally.
    if (!Named(c, "anim") || c.attributes.count == 0) continue;
    AnimClip* clip = obj.clips.addNew();
    clip->anim = c.attributes[0].value;
    clip->start = c.attributes.count > 1 ? Real(c.attributes[1]) : 0;
    clip->end = c.attributes.count > 2 ? Real(c.attributes[2]) : 0;
    clip->speed = c.attributes.count > 3 ? Real(c.attributes[3]) : 0;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Areas

void GameLoader::loadSectorGrid(XmlElement& grid, AreaSector& sector) {
  for (Int i = 0; i < grid.children.count; i++) {
    XmlElement& c = grid.children[i];
    const Int n = c.attributes.count;
    // Three values are a point alone, seven a point with the two corners of its icon rectangle,
    // again by position. The corner lists match the points by index only if every entry of the
    // grid has seven. Any other count is skipped, which also keeps v within its size.
    if (n != 3 && n != 7) continue;
    float v[7];
    for (Int k = 0; k < n; k++) v[k] = Real(c.attributes[k]);
    sector.points.add(Vec(v[0], v[1], v[2]));
    if (n == 7) {
      sector.iconTopLeft.add(Vec2(v[3], v[4]));
      sector.iconBottomRight.add(Vec2(v[5], v[6]));
    }
  }
}

Bool GameLoader::loadAreaSector(XmlElement& e, Area& area) {
  const Str where("<GameLoader: loadAreaSector()> ");
  XmlAttribute* type = e.findAttribute(u"type");
  if (!type) {
    DropMessage(where + "Can't find param: type");
    return false;
  }
  const Int t = Integer(*type);
  if (t < SECTOR_ANIMALS || t > SECTOR_EMPTY) {
    DropMessage(where + "Sector type out of range: " + t);
    return false;
  }
  if (area.levels.count == 0) return false;
  // The sector goes to the level added last, so LoadLevel() has to add its level before it reads
  // any sector.
  AreaLevel& level = area.levels[area.levels.count - 1];
  AreaSector& sector = *level.sectors.addNew();
  sector.type = t;
  XmlElement* grid = e.findElement(u"grid");
  if (!grid) {
    DropMessage(where + "Can't find node: grid");
    return false;
  }
  loadSectorGrid(*grid, sector);
  // Grid points are given relative to the building in x and z; y is left alone. With the building
  // at (100, 5, -50) the point (3, 0, 2) becomes (103, 0, -48). The level's base node therefore
  // has to come before its sectors in the file, or the position is not yet known.
  const Vec base = level.building.position;
  for (Int i = 0; i < sector.points.count; i++) {
    sector.points[i].x += base.x;
    sector.points[i].z += base.z;
  }
  return true;
}

Bool GameLoader::loadAnimals(XmlElement& e, Area& area) {
  for (Int i = 0; i < e.children.count; i++) {
    XmlElement& c = e.children[i];
    if (!Named(c, "mesh")) continue;
    Animal& a = *area.animalTemplates.addNew();
    if (!loadObjAnim(c, a.body)) return false;
    // Without the attribute the speed keeps the value a new Animal starts with.
    if (XmlAttribute* speed = c.findAttribute(u"speed")) a.speed = Real(*speed);
  }
  return true;
}

Bool GameLoader::loadPlant(XmlElement& e, Area& area) {
  const Str where("<GameLoader: loadPlant()> ");
  XmlAttribute* states = e.findAttribute(u"states");
  if (!states) {
    DropMessage(where + "Plant doesn't contain states param");
    return false;
  }
  const Int n = Truncated(*states);
  // The first n children are taken as the states whatever their names, so n must not run past the
  // list.
  if (n > e.children.count) {
    DropMessage(where + "Plant has fewer states than " + n);
    return false;
  }
  Plant& plant = *area.plantTemplates.addNew();
  for (Int i = 0; i < n; i++) {
    XmlElement& s = e.children[i];
    XmlAttribute* id = s.findAttribute(u"id");
    if (!id) {
      DropMessage(where + "Plant doesn't contain id param");
      return false;
    }
    const Int state = Truncated(*id);
    if (state < 0 || state > 2) {
      DropMessage(where + "Plant state id out of range: " + state);
      return false;
    }
    plant.addState(UInt(state));
    if (XmlElement* time = s.findElement(u"time")) {
      XmlAttribute* lo = time->findAttribute(u"min");
      XmlAttribute* hi = time->findAttribute(u"max");
      if (!lo || !hi) {
        DropMessage(where + "Can't find " + (lo ? "max" : "min"));
        return false;
      }
      // Finds the record that addState() made by its stage id. The file's values are multiplied by
      // 1000, so a min of 20 is stored as 20000.
      for (Int r = 0; r < plant.states.count; r++) {
        if (plant.states[r].stage != UInt(state)) continue;
        plant.states[r].minTime = Integer(*lo) * 1000;
        plant.states[r].maxTime = Integer(*hi) * 1000;
      }
    }
    for (Int k = 0; k < s.children.count; k++) {
      XmlElement& stage = s.children[k];
      if (!Named(stage, "stage")) continue;
      ObjStatic* model = plant.addStage(UInt(state));
      XmlElement* mesh = stage.findElement(u"mesh");
      // A stage without a mesh node is reported but does not stop the load, unlike a mesh that
      // fails to load.
      if (!mesh) {
        DropMessage(where + "Plant stage doesn't contain mesh node");
        continue;
      }
      if (!model || !loadObjStatic(*mesh, *model, true)) return false;
    }
  }
  return true;
}

Bool GameLoader::loadAssistant(XmlElement& e, Area& area) {
  for (Int i = 0; i < e.children.count; i++) {
    XmlElement& c = e.children[i];
    if (Named(c, "mesh")) {
      if (!loadObjAnim(c, area.assistant.body)) return false;
      // Home is wherever the mesh entry's transform put the assistant, so it is copied only after
      // loadObjAnim() has applied it.
      area.assistant.home = area.assistant.body.position;
    } else if (Named(c, "celldisp")) {
      if (c.attributes.count < 3) {
        DropMessage(Str("Can't find appropriate params in node: celldisp"));
        return false;
      }
      area.assistant.cellOffset = Vec(Real(c.attributes[0]), Real(c.attributes[1]), Real(c.attributes[2]));
    }
  }
  return true;
}

Bool GameLoader::loadAreaPrices(XmlElement& e, Area& area) {
  for (Int i = 0; i < e.children.count; i++) {
    XmlElement& c = e.children[i];
    XmlAttribute* cash = c.findAttribute(u"cash");
    // cash is required on every child, including those whose name is neither plant nor water.
    if (!cash) {
      DropMessage(Str("Can't find appropriate params in node: ") + Text(c.name));
      return false;
    }
    if (Named(c, "plant")) area.replantPrice = Integer(*cash);
    if (Named(c, "water")) area.waterPrice = Integer(*cash);
  }
  return true;
}

namespace {

Bool LoadLevel(XmlElement& e, Area& area) {
  const Str where("<GameLoader::loadArea()> ");
  AreaLevel& level = *area.levels.addNew();
  for (Int i = 0; i < e.children.count; i++) {
    XmlElement& c = e.children[i];
    if (Named(c, "from")) {
      static constexpr const Char8* KEYS[3] = {"task", "price", "maintenance"};
      static constexpr const Char8* WHAT[3] = {"task", "price", "maintenance cost"};
      // fields runs in the order of KEYS and WHAT: index 1 reads the attribute price into
      // level.price. All three are required.
      Int* fields[3] = {&level.upgradeTask, &level.price, &level.maintenance};
      for (Int k = 0; k < 3; k++) {
        XmlAttribute* a = c.findAttribute(KEYS[k]);
        if (!a) {
          DropMessage(where + "Can't find upgrade " + WHAT[k]);
          return false;
        }
        *fields[k] = Integer(*a);
      }
    } else if (Named(c, "base")) {
      for (Int k = 0; k < c.children.count; k++)
        if (Named(c.children[k], "mesh") && !GameLoader::loadObjStatic(c.children[k], level.building, false))
          return false;
    } else if (Named(c, "sector")) {
      if (!GameLoader::loadAreaSector(c, area)) return false;
    }
  }
  // Sector 0 holds the animals and sector 1 the plants: a level needs both.
  if (level.sectors.count < 2) {
    DropMessage(where + "Level with fewer than two sectors");
    return false;
  }
  return true;
}

Bool LoadPlaced(XmlElement& e, ObjStatic& obj, const Char8* mesh) {
  if (!obj.load(mesh)) {
    DropMessage(Str("<GameLoader: loadWorldData()> Can't load a file: ") + mesh);
    return false;
  }
  obj.setPosition(RealsOrZero(e, "x", "y", "z"));
  obj.setRotation(RealsOrZero(e, "rx", "ry", "rz"));
  return true;
}

}  // namespace

// Name and center are required and read first; the remaining children are dispatched by name and
// may come in any order, though the order inside a level matters. Unknown names are ignored, and
// the first failing child ends the area.
Bool GameLoader::loadArea(XmlElement& e, Area& area) {
  XmlAttribute* name = e.findAttribute(u"name");
  if (!name) {
    DropMessage(Str("Can't find appropriate params in node: ") + Text(e.name));
    return false;
  }
  area.name = name->value;
  XmlElement* center = e.findElement(u"center");
  if (!center) {
    DropMessage(Str("Can't find node: center"));
    return false;
  }
  float c[5];
  if (!ReadReals(*center, {"x", "y", "z", "yaw", "pitch"}, c, Str("Can't find appropriate params in node: center: ")))
    return false;
  area.center = Vec(c[0], c[1], c[2]);
  area.yaw = c[3];
  area.pitch = c[4];

  for (Int i = 0; i < e.children.count; i++) {
    XmlElement& ch = e.children[i];
    Bool ok = true;
    if (Named(ch, "level")) {
      ok = LoadLevel(ch, area);
    } else if (Named(ch, "animal")) {
      ok = loadAnimals(ch, area);
    } else if (Named(ch, "plant")) {
      ok = loadPlant(ch, area);
    } else if (Named(ch, "assistant")) {
      ok = loadAssistant(ch, area);
    } else if (Named(ch, "prices")) {
      ok = loadAreaPrices(ch, area);
    } else if (Named(ch, "harbour")) {
      ok = LoadPlaced(ch, area.harbour, "Obj/Harbour.mesh");
    } else if (Named(ch, "well")) {
      ok = LoadPlaced(ch, area.well, "Obj/Well.mesh");
      if (ok) {
        // Pairs each attribute with its field by index; a missing one becomes 0 and is not an
        // error.
        float* rect[4] = {&area.wellLeftTopX, &area.wellLeftTopY, &area.wellRightBottomX, &area.wellRightBottomY};
        static constexpr const Char8* KEYS[4] = {"col_ltx", "col_lty", "col_rbx", "col_rby"};
        for (Int k = 0; k < 4; k++) {
          XmlAttribute* a = ch.findAttribute(KEYS[k]);
          *rect[k] = a ? Real(*a) : 0;
        }
      }
    }
    if (!ok) return false;
  }
  // The park starts every area at its first level.
  if (area.levels.count == 0) {
    DropMessage(Str("<GameLoader::loadArea()> Area without levels: ") + area.name);
    return false;
  }
  // Runs after the loop so that the sectors of every level are covered; loadWorldData() links once
  // more when no area can move any longer.
  LinkTemplates(area);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Paths

Bool GameLoader::loadAnimalPaths(World& world) {
  // Each file holds triples of coordinates, and 0 0 0 closes a path; a point at the origin
  // therefore cannot be part of one. Six triples and a closing 0 0 0 give one path of six points.
  // Points after the last closing triple are not used.
  for (const AnimalPathFile& entry : ANIMAL_PATH_FILES) {
    TextFile f;
    Str name = entry.file;
    if (!f.openRead(name)) {
      // Only area 3 may use the fallback file; for any other area a file that does not open ends
      // the load.
      if (entry.area != 3 || !f.openRead(ANIMAL_PATH_FALLBACK)) {
        DropMessage(Str("<GameLoader: loadAnimalPaths()> Can't open ") + name);
        return false;
      }
      name = ANIMAL_PATH_FALLBACK;
    }
    if (entry.area >= world.areas.count) return false;
    Area& area = world.areas[entry.area];
    _Memc<Vec> points;
    for (;;) {
      Vec p;
      if (!NextReal(f, p.x) || !NextReal(f, p.y) || !NextReal(f, p.z)) break;
      if (p.x != 0 || p.y != 0 || p.z != 0) {
        points.add(p);
        continue;
      }
      // A path that is too short is reported and dropped, and reading goes on with the next one.
      if (points.count < PATH_MIN_POINTS) {
        DropMessage(Str("<GameLoader: loadAnimalPaths()> Path of fewer than four points in ") + name);
      } else {
        // Every level of the area gets its own copy, so an upgraded area has its paths at once and
        // occupied is kept per level.
        for (Int l = 0; l < area.levels.count; l++) {
          if (AreaSector* s = area.levels[l].animalSector()) {
            OutsidePath& path = *s->outsidePaths.addNew();
            path.points = points;
            path.occupied = 0;
          }
        }
      }
      points.clear();
    }
  }
  return true;
}

Bool GameLoader::loadBoatPaths(World& world) {
  Int stops[BOAT_STOPS];
  // A stop that the file never marks stays at route point 1.
  for (Int& s : stops) s = 1;
  TextFile f;
  if (!f.openRead(u"Desc/Path/PathBoat.dat")) {
    DropMessage(Str("<GameLoader: loadBoatPaths()> Can't open ") + "Desc/Path/PathBoat.dat");
    return false;
  }
  _Memc<Vec> points;
  for (;;) {
    Vec p;
    Int n;
    // All four numbers are read before the end is tested, so the closing 0 0 0 needs a fourth
    // number too. At that line the route is taken over and reading ends, so anything behind it is
    // ignored.
    if (!NextReal(f, p.x) || !NextReal(f, p.y) || !NextReal(f, p.z) || !NextInt(f, n)) break;
    if (p.x != 0 || p.y != 0 || p.z != 0) {
      points.add(p);
      if (n < 0 || n > BOAT_STOPS) {
        DropMessage(Str("<GameLoader: loadBoatPaths()> Stop number out of range: ") + n);
        return false;
      }
      // Stop numbers count from 1 and 0 marks an ordinary point: a 3 on the sixth point sets
      // stops[2] to 5.
      if (n != 0) stops[n - 1] = points.count - 1;
      continue;
    }
    Path& route = world.boat.route;
    route.points = points;
    // Progress goes back to the start together with the new points; the samples are built last,
    // once the points are stored.
    route.distance = 0;
    route.sampleIndex = 0;
    route.segment = 0;
    route.atEnd = 0;
    route.buildSamples();
    world.boat.stopPoints.setCount(BOAT_STOPS);
    for (Int i = 0; i < BOAT_STOPS; i++) world.boat.stopPoints[i] = stops[i];
    break;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Camera modes

Bool GameLoader::loadCamera(GameCamera& camera) {
  XmlDocument doc;
  if (!doc.load(u"Desc/Camera.dat") || doc.elements.count == 0 || !Named(doc.elements[0], "camera")) {
    DropMessage(Str("Can't load file: ") + "Desc/Camera.dat");
    return false;
  }
  XmlElement& root = doc.elements[0];
  const Str missing("Camera: Can't find param: ");
  for (Int i = 0; i < root.children.count; i++) {
    XmlElement& m = root.children[i];
    if (!Named(m, "mode")) continue;
    XmlElement* parts[6];
    static constexpr const Char8* NAMES[6] = {"position", "angle", "scroll", "border", "bound", "zoom"};
    // The order of NAMES fixes the indexes used below, where parts[5] is the zoom; a mode lacking
    // one of the six fails the whole load.
    for (Int k = 0; k < 6; k++) {
      parts[k] = m.findElement(NAMES[k]);
      if (!parts[k]) {
        DropMessage(missing + NAMES[k]);
        return false;
      }
    }
    GameCameraMode mode;
    // Fields that the file does not set start at zero.
    std::memset(&mode, 0, sizeof(mode));
    float pos[3], angle[4], scroll[2], border[2], bound[4], step;
    if (!ReadReals(*parts[0], {"x", "y", "z"}, pos, missing) ||
        !ReadReals(*parts[1], {"yaw", "pitch", "roll", "dst"}, angle, missing) ||
        !ReadReals(*parts[2], {"speed", "time"}, scroll, missing) ||
        !ReadReals(*parts[3], {"x", "y"}, border, missing) ||
        !ReadReals(*parts[4], {"left", "top", "right", "bottom"}, bound, missing) ||
        !ReadReals(*parts[5], {"step"}, &step, missing))
      return false;
    // x is read on its own because zoomMax is a whole number, while ReadReals() delivers floats.
    XmlAttribute* zoom = parts[5]->findAttribute(u"x");
    if (!zoom) {
      DropMessage(missing + "x");
      return false;
    }
    mode.pos = mode.startPos = Vec(pos[0], pos[1], pos[2]);
    mode.yaw = angle[0];
    mode.pitch = angle[1];
    mode.roll = angle[2];
    mode.dist = angle[3];
    mode.scrollSpeed = scroll[0];
    mode.scrollTime = scroll[1];
    mode.borderX = border[0];
    mode.borderY = border[1];
    mode.boundLeft = bound[0];
    mode.boundTop = bound[1];
    mode.boundRight = bound[2];
    mode.boundBottom = bound[3];
    mode.zoomMax = Integer(*zoom);
    mode.zoomStep = 0;
    mode.zoomStepSize = step;
    camera.modes.add(mode);
  }
  DropMessage(Str("Camera modes loaded: ") + camera.modes.count);
  // Comes after the loop because the modes have to be in the list before one can be chosen.
  camera.setMode(0);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tasks and level settings

namespace {

// Level-settings keys: the field written (counted from 0 in the record's 29) and, for the
// keys that also write a maximum, its field and what is added to the value.
struct SettingKey {
  const Char8* key;
  Int field;
  Int maxField;  // -1 none
  Int add;
};
// The field numbers follow the layout of LevelSettings, and together with the maxima they cover
// all 29 fields. AnimalHungryTime1 with 20000 writes 20000 to field 6 and 30000 to field 11. Field
// 0 has a second role: its key opens a new record.
constexpr SettingKey SETTING_KEYS[] = {
    {"TouristNextTime", 0, -1, 0},      {"TouristQueueTime", 1, -1, 0},     {"AnimalNext", 2, -1, 0},
    {"AnimalOutsideTime1", 3, -1, 0},   {"AnimalOutsideTime2", 4, -1, 0},   {"AnimalOutsideTime3", 5, -1, 0},
    {"AnimalHungryTime1", 6, 11, 10000}, {"AnimalHungryTime2", 7, 12, 10000}, {"AnimalHungryTime3", 8, 13, 10000},
    {"AnimalHungryTime4", 9, 14, 10000}, {"AnimalHungryTime5", 10, 15, 10000}, {"AnimalSickTime", 16, -1, 0},
    {"AnimalToSickTime", 17, -1, 0},    {"PlantStateTime1", 18, 21, 5000},  {"PlantStateTime2", 19, 22, 5000},
    {"PlantStateTime3", 20, 23, 5000},  {"ParrotFlyTimeMin", 24, -1, 0},    {"ParrotFlyTimeMax", 25, -1, 0},
    {"HyenaWalkTimeMin", 26, -1, 0},    {"HyenaWalkTimeMax", 27, -1, 0},    {"TicketPrice", 28, -1, 0}};

// Treats the record as a plain array of Int, so LevelSettings may hold only Int fields, in the
// order of the table's numbers; a field of another size would shift the rest.
Int* Field(LevelSettings& r, Int i) { return reinterpret_cast<Int*>(&r) + i; }

// EarnCash opens a task, and the other keys fill in the task opened last. The same goes one step
// down: Task adds an item, and TaskStr gives its text to the item added last. The order of the
// words in the file thus decides where a value lands, which is why a key that comes too early is
// an error.
Bool ReadTasks(TextFile& f, Gplay::Player& player) {
  const Str where("<GameLoader: loadPlayerData()> ");
  while (f.nextWord() && f.text.length) {
    const Str key = f.text;
    const Bool start = Equal(key.data, "EarnCash");
    const Bool known = start || Equal(key.data, "Time") || Equal(key.data, "Task") || Equal(key.data, "TaskStr") ||
                       Equal(key.data, "AvailableArea");
    // Unknown words are skipped one at a time, so values that follow them are skipped in the same
    // way.
    if (!known) continue;
    if (!start && player.tasks.count == 0) {
      DropMessage(where + key + " before the first EarnCash");
      return false;
    }
    if (start) {
      const Int v = f.getInt();
      Task& t = *player.tasks.addNew();
      t.cashGoals.add(v);
      t.inTime = 1;
      continue;
    }
    Task& t = player.tasks[player.tasks.count - 1];
    if (Equal(key.data, "TaskStr")) {
      if (t.items.count == 0) {
        DropMessage(where + "TaskStr before the task's first Task");
        return false;
      }
      t.items[t.items.count - 1].text = f.getQuoted();
      continue;
    }
    const Int v = f.getInt();
    if (Equal(key.data, "Time")) {
      t.timeLimit = UInt(v);
      t.elapsed = 0;
    } else if (Equal(key.data, "Task")) {
      TaskItem& item = *t.items.addNew();
      item.kind = v;
      item.value = 1;
      item.done = 1;
    } else {
      // May occur several times in a task; each one adds an area.
      t.availableAreas.add(v);
    }
  }
  return true;
}

Bool ReadSettings(TextFile& f, Gplay::Player& player) {
  const Str where("<GameLoader: loadPlayerData()> ");
  while (f.nextWord() && f.text.length) {
    const SettingKey* k = nullptr;
    for (const SettingKey& s : SETTING_KEYS)
      if (Equal(f.text.data, s.key)) k = &s;
    if (!k) continue;
    // TouristNextTime opens the next record and has to be its first key; keys in front of it would
    // go to the record before.
    if (k->field == 0) {
      LevelSettings& r = *player.settings.addNew();
      // A key the file leaves out reads as 0.
      std::memset(&r, 0, sizeof(r));
    } else if (player.settings.count == 0) {
      DropMessage(where + k->key + " before the first TouristNextTime");
      return false;
    }
    const Int v = f.getInt();
    LevelSettings& r = player.settings[player.settings.count - 1];
    *Field(r, k->field) = v;
    if (k->maxField >= 0) *Field(r, k->maxField) = v + k->add;
  }
  return true;
}

}  // namespace

// Tasks and settings are appended to the player's lists, so load() has to empty them first;
// otherwise a second attempt could leave entries twice.
Bool GameLoader::loadPlayerData(Gplay::Player& player) {
  const Str where("<GameLoader: loadPlayerData()> ");
  {
    TextFile f;
    if (!f.openRead(u"Desc/Tasks.dat")) {
      DropMessage(where + "Can't load file " + "Desc/Tasks.dat");
      return false;
    }
    if (!ReadTasks(f, player)) return false;
  }
  {
    TextFile f;
    if (!f.openRead(u"Desc/LevelSetts.dat")) {
      DropMessage(where + "Can't load file " + "Desc/LevelSetts.dat");
      return false;
    }
    if (!ReadSettings(f, player)) return false;
  }
  if (!player.load(u"Obj/Select.mesh")) {
    DropMessage(Str("Can't load") + "Obj/Select.mesh");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Board and tutorial

Bool GameLoader::loadGameBoard(GameBoard& board) {
  const Str where("<GameLoader: loadGameBoard()> Can't load file: ");
  if (!LoadSpriteList(u"Desc/BoardSprites.dat", board.sprites)) {
    DropMessage(where + "Desc/BoardSprites.dat");
    return false;
  }
  if (!board.font.load(u"Fonts/WetPaint.font")) {
    DropMessage(where + "Fonts/WetPaint.font");
    return false;
  }
  // The style is copied from the GUI and then pointed at the board's own font, and textStyle is
  // copied afterwards so that it shares that font. Both keep the font's address, so the board has
  // to stay in place. Sizes and colours here are only starting values: GameBoard::draw() sets them
  // again whenever it draws the board.
  board.titleStyle = TheGui.textStyles[7];
  board.titleStyle.shade = 255;
  board.titleStyle.color = Color(200, 200, 200, 255);
  board.titleStyle.size = Vec2(0.1f, 0.1f);
  board.titleStyle.font = &board.font;
  board.textStyle = board.titleStyle;
  board.textStyle.size = Vec2(0.05f, 0.05f);
  return true;
}

Bool GameLoader::loadTutorials(Tutorial& tutorial) {
  if (!LoadList("Desc/Tutorial0.dat", tutorial.frame)) return false;
  static constexpr const Char8* PAGES[TUTORIAL_PAGES] = {"Desc/Tutorial1.dat", "Desc/Tutorial2.dat", "Desc/Tutorial3.dat",
                                                         "Desc/Tutorial4.dat", "Desc/Tutorial5.dat"};
  // pages[i] comes from the file numbered i + 1, file 0 being the frame.
  for (Int i = 0; i < TUTORIAL_PAGES; i++)
    if (!LoadList(PAGES[i], tutorial.pages[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The world

Bool GameLoader::loadWorldData(World& world) {
  const Str file("Desc/World.dat");
  const Str where("<GameLoader: loadWorldData()> ");
  XmlDocument doc;
  if (!doc.load(file)) {
    DropMessage(Str("Can't load file: ") + file);
    return false;
  }
  XmlElement* data = doc.findElement(u"data");
  if (!data) {
    DropMessage(Str("Can't find node: data in file: ") + file);
    return false;
  }
  // Optional, unlike the human node. The scenery is only named here; its meshes are not read, as
  // load is false.
  if (XmlElement* ground = data->findElement(u"ground")) {
    for (Int i = 0; i < ground->children.count; i++) {
      XmlElement& c = ground->children[i];
      if (!Named(c, "mesh")) continue;
      ObjStatic& o = *world.scenery.addNew();
      if (!loadObjStatic(c, o, false)) return false;
      XmlAttribute* shadow = c.findAttribute(u"shadow");
      o.nearShadow = shadow && Equal(Text(shadow->value), "near");
    }
  }
  XmlElement* human = data->findElement(u"human");
  if (!human) {
    DropMessage(where + "Can't find human node");
    return false;
  }
  // Every child becomes a model whatever its name, so the order in the file is the order in
  // HumanModels.
  for (Int i = 0; i < human->children.count; i++)
    if (!loadObjAnim(human->children[i], *HumanModels.addNew())) return false;
  if (!LoadSpriteList(u"Desc/TouristIcons.dat", TouristIcons)) {
    DropMessage(where + "Can't load a file: " + "Desc/TouristIcons.dat");
    return false;
  }
  for (Int i = 0; i < data->children.count; i++) {
    XmlElement& c = data->children[i];
    if (Named(c, "area") && !loadArea(c, *world.areas.addNew())) return false;
  }
  // Every other part of the park counts on its five areas.
  if (world.areas.count != PARK_AREAS) {
    DropMessage(Str(where) + "Park with " + world.areas.count + " areas in file: " + file);
    return false;
  }
  // Needs the finished areas: animal paths are handed to the animal sectors of their levels.
  if (!loadAnimalPaths(world) || !loadBoatPaths(world)) return false;
  if (!world.boat.setLevel(1)) return false;
  if (!world.boat.wake.load(u"Particle/Boat.particle")) {
    DropMessage(where + "Can't load a file: " + "Particle/Boat.particle");
    return false;
  }
  world.boat.wake.reset();

  world.bar.building.load(u"Obj/Bar.mesh");
  world.bar.building.setPosition(Vec(24, 7, -335));
  world.souvenirs.load(u"Obj/Souvenirs.mesh");
  world.souvenirs.setPosition(Vec(-38, 6, -338));
  world.vet.building.load(u"Obj/Wet.mesh");
  world.vet.building.setPosition(Vec(35, 6, -310));
  world.vet.person.load(u"Anim/People/Wet");
  SetClips(world.vet.person, "Anim/People/Wet.anim", VET_CLIPS);

  static constexpr const Char8* FIXED[3] = {"Obj/HarbourMain.mesh", "Obj/Animal/Duck.mesh", "Obj/Animal/Fish.mesh"};
  ObjStatic* fixed[3] = {&world.harbour, &world.ducks[0], &world.fish[0]};
  for (Int i = 0; i < 3; i++) {
    if (!fixed[i]->load(FIXED[i])) {
      DropMessage(where + "Can't load a file: " + FIXED[i]);
      return false;
    }
  }
  // The first duck and the first fish are loaded from file and the rest copied from them, so the
  // loads above must have succeeded.
  for (Int i = 1; i < WORLD_DUCKS; i++) world.ducks[i] = world.ducks[0];
  for (Int i = 1; i < WORLD_FISH; i++) world.fish[i] = world.fish[0];

  world.buildDuckPaths();
  world.init();

  for (Int i = 0; i < PARK_AREAS; i++) {
    Area& area = world.areas[i];
    // From here on no area is added, so addresses into them hold: the templates are linked again,
    // and the assistant, parrot and hyena get their pointers only now. The sectors handed to the
    // assistant are those the area returns at this moment.
    LinkTemplates(area);
    area.assistant.area = &area;
    area.assistant.plantSector = area.plantSector();
    area.assistant.animalSector = area.animalSector();
    area.parrot.area = &area;
    area.parrot.body.load(u"Anim/Animals/Parrot");
    SetClips(area.parrot.body, "Anim/Animals/Parrot.anim", PARROT_CLIPS);
    CopyIcon(area.parrot.icon, 6);
    area.hyena.area = &area;
    area.hyena.body.load(u"Anim/Animals/hyena");
    SetClips(area.hyena.body, "Anim/Animals/hyena.anim", HYENA_CLIPS);
    CopyIcon(area.hyena.icon, 6);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The whole load

Bool GameLoader::load(StateGame& game) {
  // A retried stage starts from nothing: what an earlier (failed) load filled goes first.
  game.world.clear();
  ActionIcons.clear();
  game.player.tasks.clear();
  game.player.settings.clear();
  game.camera.modes.clear();
  game.camera.currentMode = 0;
  game.hud.clear();
  game.hud.font.del();
  game.hud.graphics.clear();
  game.hud.moodIcons.clear();
  game.hud.gps.sprites.clear();
  game.board.clear();
  game.tutorial.clear();

  if (!loadCamera(game.camera)) return false;
  if (!game.hud.load()) return false;
  game.hud.init();
  // These lists come before the world, because loadWorldData() copies entry 6 of ActionIcons to
  // the parrots and hyenas.
  if (!LoadList("Desc/PlantIcons.dat", PlantIcons) || !LoadList("Desc/AnimalIcons.dat", AnimalIcons) ||
      !LoadList("Desc/GfxFruits.dat", GfxFruits) || !LoadList("Desc/ActionIcons.dat", ActionIcons))
    return false;
  if (!loadWorldData(game.world)) return false;
  if (!loadPlayerData(game.player)) return false;
  if (!loadGameBoard(game.board)) return false;
  if (!loadTutorials(game.tutorial)) return false;
  CopyIcon(game.world.bar.icon, 3);
  CopyIcon(game.world.vet.icon, 4);
  // The water can at the pointer shows the care icon's picture; it grows in when the well is
  // clicked and shrinks away when the water is given or poured out.
  Sprite& can = game.player.waterCanSprite;
  // The copy replaces the whole sprite, so the scale, alpha and flags that hide the can have to be
  // set after it. With no fade running and alphaDone set, it stays hidden until something starts a
  // tween.
  CopyIcon(can, 1);
  can.scaleX = can.scaleY = 0;
  can.alpha = 0;
  can.color.a = 0;
  can.alphaDone = true;
  can.fadingIn = can.fadingOut = false;
  return true;
}

}  // namespace SVGame
