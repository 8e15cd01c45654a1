// A small description tree for the level loader: the models it loads by fixed names, a font,
// the sprite lists, and description files the tests rewrite as they need.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/file_system.h"
#include "game/frame/messages.h"
#include "platform/os/utf.h"
#include "tests/engine/graphics/font_fixture.h"
#include "tests/game/park/park_fixture.h"

namespace park_test {

// Five areas; area 0 has "extra" spliced into its entry.
inline std::string AreaEntry(int i, const std::string& extra = "") {
  const std::string n = std::to_string(i);
  return "<area name=\"Area" + n + "\"><center x=\"" + n + "\" y=\"2\" z=\"3\" yaw=\"0.5\" pitch=\"-1\"/>" + extra +
         "<level><from task=\"" + n + "\" price=\"100\" maintenance=\"" + std::to_string(10 * (i + 1)) + "\"/>"
         "<sector type=\"0\"><grid><p a=\"1\" b=\"2\" c=\"3\"/></grid></sector>"
         "<base><mesh path=\"Obj/Hut.mesh\"><position x=\"100\" y=\"0\" z=\"50\"/><rotation x=\"0\" y=\"0\" z=\"0\"/>"
         "<scale x=\"1\" y=\"1\" z=\"1\"/></mesh></base>"
         "<sector type=\"1\"><grid><p a=\"1\" b=\"2\" c=\"3\"/><q a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\"/>"
         "<r a=\"5\" b=\"6\" c=\"7\" d=\"-1\" e=\"1\" f=\"1\" g=\"-1\"/></grid></sector></level>"
         "<animal><mesh path=\"Anim/Animals/Lion\" speed=\"2\"><anim file=\"Anim/Animals/Lion.anim\" from=\"1.5\"/>"
         "<anim/></mesh></animal>"
         "<plant states=\"3.9\"><s id=\"0\"><time min=\"4\" max=\"6\"/><stage><mesh path=\"Obj/Hut.mesh\"/></stage>"
         "<stage/></s><s id=\"1\"/><s id=\"2\"/><extra id=\"9\"/></plant>"
         "<prices><plant cash=\"30\"/><water cash=\"5\"/><other cash=\"1\"/></prices>"
         "<harbour x=\"1\" y=\"2\" z=\"3\" ry=\"1\"/><well x=\"4\" col_lty=\"0.5\"/>"
         "<assistant><mesh path=\"Anim/People/Helper\"><position x=\"7\" y=\"0\" z=\"8\"/>"
         "<rotation x=\"0\" y=\"1\" z=\"0\"/><scale x=\"1\" y=\"1\" z=\"1\"/></mesh><celldisp a=\"1\" b=\"0\" c=\"2\"/>"
         "</assistant></area>";
}

inline std::string WorldFile(int areas = 5, const std::string& area0 = "") {
  std::string t = "<info/><data><ground><mesh path=\"Obj/Ground.mesh\"><position x=\"1\" y=\"2\" z=\"3\"/>"
                  "<rotation x=\"0\" y=\"0\" z=\"0\"/><scale x=\"2\" y=\"2\" z=\"2\"/></mesh><rock/></ground>"
                  "<human><man path=\"Anim/People/Man\"/><woman path=\"Anim/People/Man\"/></human>";
  for (int i = 0; i < areas; i++) t += AreaEntry(i, i == 0 ? area0 : "");
  return t + "</data>";
}

constexpr const char* CAMERA_FILE =
    "<Camera><mode><position x=\"-4\" y=\"40\" z=\"-354\"/><angle yaw=\"0.034\" pitch=\"-1.091\" roll=\"0\" dst=\"60\"/>"
    "<scroll speed=\"20\" time=\"500\"/><border x=\"0.05\" y=\"0.05\"/>"
    "<bound left=\"-100\" top=\"-200\" right=\"100\" bottom=\"-400\"/><zoom x=\"3.6\" step=\"5\"/></mode><other/></Camera>";

// Four points then the terminator, per animal file.
constexpr const char* PATH_FILE = "1 0 1 2 0 2 3 0 3 4 0 4 0 0 0";
constexpr const char* BOAT_FILE = "1 0 1 0  2 0 2 0  3 0 3 2  4 0 4 0  5 0 5 5  0 0 0 0";
constexpr const char* TASKS_FILE =
    "EarnCash 5000 Time 600000 Task 0 TaskStr \"Feed them\" AvailableArea 0 AvailableArea 1\n"
    "earncash = 100 Time 1000 Time 2000\n";
constexpr const char* SETTINGS_FILE =
    "TouristNextTime 1000 AnimalHungryTime2 30000 PlantStateTime3 8000 TicketPrice 20\n"
    "TouristNextTime 2000\n";

class LoaderTree : public ::testing::Test {
 protected:
  static inline TempFolder* tree = nullptr;
  std::vector<std::string> dropped;
  static inline std::vector<std::string>* sink = nullptr;

  static std::string path(const std::string& file) { return *tree / file; }

  static void SetUpTestSuite() {
    tree = new TempFolder;
    for (const char* d : {"Obj/Animal", "Anim/People", "Anim/Animals", "Fonts", "Desc/Path", "Particle"})
      std::filesystem::create_directories(path(d));
    for (const char* m : {"Obj/Hut", "Obj/Ground", "Obj/Harbour", "Obj/Well", "Obj/HarbourMain", "Obj/Animal/Duck",
                          "Obj/Animal/Fish", "Obj/Select", "Obj/Bar", "Obj/Souvenirs", "Obj/Wet"})
      box(m);
    ParkFiles files;
    TempFolder::Remove(files.dir.path);
    files.dir.path = tree->path;
    for (const char* a : {"Anim/People/Man", "Anim/People/Wet", "Anim/People/Helper", "Anim/Animals/Parrot",
                          "Anim/Animals/hyena", "Anim/Animals/Lion"})
      files.animated(a, OE::Vec4(1, 0, 0, 1));
    files.dir.path.clear();  // the suite's folder outlives the writer
    restore();
    write("Particle/Boat.particle", "particles");
  }

  // A box model "<m>.mesh" in the tree.
  static void box(const std::string& m) {
    ParkFiles files;
    TempFolder::Remove(files.dir.path);
    files.dir.path = tree->path;
    files.box(m, OE::Vec4(0.5f, 0.5f, 0.5f, 1));
    files.dir.path.clear();
  }
  // The font and the models that tests remove written again.
  static void restore() {
    write("Fonts/WetPaint.font", fonts::Font32({fonts::MakeGlyph(u'A', 20)}));
    for (const char* m : {"Obj/Bar", "Obj/Animal/Fish"})
      if (!std::filesystem::exists(path(std::string(m) + ".mesh"))) box(m);
  }
  static void TearDownTestSuite() {
    delete tree;
    tree = nullptr;
  }

  static void write(const std::string& file, const std::string& text) {
    std::ofstream(path(file), std::ios::binary | std::ios::trunc) << text;
  }
  static void write(const std::string& file, const std::vector<OE::Byte>& b) {
    std::ofstream out(path(file), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  static void remove(const std::string& file) { std::filesystem::remove(path(file)); }

  // A sprite list of n sprites whose frame counts are 0 to n - 1.
  static std::string spriteList(int n) {
    std::string t;
    for (int i = 0; i < n; i++) t += "Sprite { Frames " + std::to_string(i) + " }\n";
    return t;
  }

  // Every description file as the tests start from.
  void writeDescriptions() {
    write("Desc/World.dat", WorldFile());
    write("Desc/Camera.dat", CAMERA_FILE);
    for (const char* p : {"PathMonkey", "PathHippo", "PathBird", "PathGiraffe", "PathZebra"})
      write(std::string("Desc/Path/") + p + ".dat", PATH_FILE);
    write("Desc/Path/PathBoat.dat", BOAT_FILE);
    write("Desc/Tasks.dat", TASKS_FILE);
    write("Desc/LevelSetts.dat", SETTINGS_FILE);
    for (const char* l : {"HudGfx", "MoodIcons", "GpsSprites", "PlantIcons", "AnimalIcons", "GfxFruits",
                          "TouristIcons", "BoardSprites", "Tutorial0", "Tutorial1", "Tutorial2", "Tutorial3",
                          "Tutorial4", "Tutorial5"})
      write(std::string("Desc/") + l + ".dat", spriteList(4));
    write("Desc/ActionIcons.dat", spriteList(7));
  }

  static void Collect(const OE::Str& text) {
    if (sink) sink->push_back(OS::Utf16ToUtf8(text.data ? text.data : u""));
  }
  // Whether a dropped message contains the text.
  bool droppedAny(const std::string& part) const {
    for (const std::string& d : dropped)
      if (d.find(part) != std::string::npos) return true;
    return false;
  }

  void SetUp() override {
    writeDescriptions();
    OE::SetDataFolder(EngineName(tree->path + "/"));
    sink = &dropped;
    SVGame::SetMessageSink(Collect);
  }
  void TearDown() override {
    SVGame::SetMessageSink(nullptr);
    sink = nullptr;
    OE::SetDataFolder(u"");
  }
};

}  // namespace park_test
