// The level loader's description readers: the first byte picks the file the rest becomes.
// 0 "Desc/World.dat" (every "area" entry of its "data" read into an area of its own, with the
// ground and human entries), 1 "Desc/Camera.dat", 2 "Desc/Tasks.dat" and "Desc/LevelSetts.dat"
// (the same text), 3 the five animal path files and the boat's path file (the same text).
// No model files exist, so every model load fails the way a missing file does.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "fuzz/support/target.h"
#include "game/frame/define_globals.h"
#include "game/frame/game_camera.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "game/park/player.h"
#include "game/park/world.h"

namespace {

void Write(const std::string& file, const uint8_t* data, size_t size) {
  std::ofstream out(OEFuzz::TempFolder() + "/" + file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

FUZZ_TARGET(data, size) {
  static bool folder = [] {
    std::filesystem::create_directories(OEFuzz::TempFolder() + "/Desc/Path");
    OE::SetDataFolder(OE::Str((OEFuzz::TempFolder() + "/").c_str()));
    return true;
  }();
  (void)folder;
  if (size == 0) return;
  const uint8_t pick = data[0] % 4;
  data++;
  size--;
  using namespace SVGame;
  switch (pick) {
    case 0: {
      Write("Desc/World.dat", data, size);
      OE::XmlDocument doc;
      if (!doc.load(u"Desc/World.dat")) return;
      OE::XmlElement* root = doc.findElement(u"data");
      if (!root) return;
      Gplay::World world;
      for (OE::Int i = 0; i < root->children.count; i++) {
        OE::XmlElement& e = root->children[i];
        if (OE::Equal(e.name.data ? e.name.data : u"", "area")) {
          GameLoader::loadArea(e, *world.areas.addNew());
        } else {
          for (OE::Int k = 0; k < e.children.count; k++) {
            ObjStatic obj;
            GameLoader::loadObjStatic(e.children[k], obj, false);
            ObjAnim anim;
            GameLoader::loadObjAnim(e.children[k], anim);
          }
        }
      }
      break;
    }
    case 1: {
      Write("Desc/Camera.dat", data, size);
      GameCamera camera;
      GameLoader::loadCamera(camera);
      break;
    }
    case 2: {
      Write("Desc/Tasks.dat", data, size);
      Write("Desc/LevelSetts.dat", data, size);
      Gplay::Player player;
      GameLoader::loadPlayerData(player);
      break;
    }
    default: {
      for (const AnimalPathFile& f : ANIMAL_PATH_FILES) Write(f.file, data, size);
      Write("Desc/Path/PathBoat.dat", data, size);
      Gplay::World world;
      for (OE::Int a = 0; a < PARK_AREAS; a++) {
        Gplay::AreaLevel& level = *world.areas.addNew()->levels.addNew();
        level.sectors.addCount(2);
      }
      GameLoader::loadAnimalPaths(world);
      GameLoader::loadBoatPaths(world);
      break;
    }
  }
  HumanModels.clear();
}
