#pragma once

// Fills a level from the game's description files: camera modes, heads-up display, icon lists,
// the park world with its five areas and routes, the player's tasks and level settings, the
// game board and the tutorial's pictures. Every reader stops at its first failure, drops a
// message naming it and returns false; what was filled before stays.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/core/xml.h"
#include "engine/math/vec.h"
#include "game/park/world_object.h"

namespace SVGame {

class StateGame;
class GameCamera;
class GameBoard;

namespace Gplay {
class Area;
class AreaSector;
class Player;
class Tutorial;
class World;
}  // namespace Gplay

// Animal path files in reading order with the areas they serve.
struct AnimalPathFile {
  const char* file;
  OE::Int area;
};
constexpr AnimalPathFile ANIMAL_PATH_FILES[5] = {
    {"Desc/Path/PathMonkey.dat", 0}, {"Desc/Path/PathHippo.dat", 4}, {"Desc/Path/PathBird.dat", 3},
    {"Desc/Path/PathGiraffe.dat", 1}, {"Desc/Path/PathZebra.dat", 2}};
constexpr const char* ANIMAL_PATH_FALLBACK = "Desc/Path/PathHippo.dat";  // for the bird file
// The areas of a park and the fewest points of a route.
constexpr OE::Int PARK_AREAS = 5;
constexpr OE::Int PATH_MIN_POINTS = 4;
constexpr OE::Int BOAT_STOPS = 5;

struct GameLoader {
  // Empties what it fills, then loads everything in order; false at the first failure.
  static OE::Bool load(StateGame& game);

  static OE::Bool loadCamera(GameCamera& camera);
  static OE::Bool loadWorldData(Gplay::World& world);
  static OE::Bool loadArea(OE::XmlElement& entry, Gplay::Area& area);
  static OE::Bool loadAreaSector(OE::XmlElement& entry, Gplay::Area& area);
  static void loadSectorGrid(OE::XmlElement& grid, Gplay::AreaSector& sector);
  static OE::Bool loadAnimals(OE::XmlElement& entry, Gplay::Area& area);
  static OE::Bool loadPlant(OE::XmlElement& entry, Gplay::Area& area);
  static OE::Bool loadAssistant(OE::XmlElement& entry, Gplay::Area& area);
  static OE::Bool loadAreaPrices(OE::XmlElement& entry, Gplay::Area& area);
  static OE::Bool loadAnimalPaths(Gplay::World& world);
  static OE::Bool loadBoatPaths(Gplay::World& world);
  static OE::Bool loadPlayerData(Gplay::Player& player);
  static OE::Bool loadGameBoard(GameBoard& board);
  static OE::Bool loadTutorials(Gplay::Tutorial& tutorial);
  // The object entry's "path" loaded (or, with load false, recorded as the name) and its
  // transform applied when "position", "rotation" and "scale" are all there.
  static OE::Bool loadObjStatic(OE::XmlElement& entry, ObjStatic& obj, OE::Bool load);
  static OE::Bool loadObjAnim(OE::XmlElement& entry, ObjAnim& obj);
  // The save file: the park's state as the level needs it to continue (game/frame/save_file.cpp).
  static OE::Bool createSaveData(const OE::Str& path);
  static OE::Bool loadSaveData(const OE::Str& path);
  // "x", "y", "z" as floats; false when one is missing.
  static OE::Bool readVec(OE::XmlElement& entry, OE::Vec& v);
};

}  // namespace SVGame
