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
#include "tests/game/park/description_texts.h"
#include "tests/game/park/park_fixture.h"
#include "tools/prtc_write/prtc_writer.h"

namespace park_test {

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
  }

  // A box model "<m>.mesh" in the tree.
  static void box(const std::string& m) {
    ParkFiles files;
    TempFolder::Remove(files.dir.path);
    files.dir.path = tree->path;
    files.box(m, OE::Vec4(0.5f, 0.5f, 0.5f, 1));
    files.dir.path.clear();
  }
  // The font, the boat's particles and the models that tests remove written again.
  static void restore() {
    write("Fonts/WetPaint.font", fonts::Font32({fonts::MakeGlyph(u'A', 20)}));
    for (const char* m : {"Obj/Bar", "Obj/Animal/Fish"})
      if (!std::filesystem::exists(path(std::string(m) + ".mesh"))) box(m);
    OE::File f;  // an emitter file without data
    if (f.openWrite(EngineName(path("Particle/Boat.particle")))) {
      PrtcWriter::Write(f, OE::Particles(), OE::Str(), false);
      f.flush();
      f.close();
    }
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
