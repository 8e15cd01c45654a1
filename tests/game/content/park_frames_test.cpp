// The shipped park on the forward path: every model of the park's pack drawn once, each of its
// parts with a real technique (the first model without one named), and the park seen from
// the overview and from each area's view point at each of the three levels, and the harbour at
// the first task's start in the game's own frame, against reference pictures written by make
// references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/core/frame_clock.h"
#include "engine/core/pak.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader.h"
#include "engine/math/random.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "engine/render/lights.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"
#include "engine/render/water.h"
#include "game/frame/game_camera.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "platform/os/utf.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"
#include "tools/shader_pack/pack.h"

using namespace TestSupport;
using namespace OE;

namespace {

std::string Utf8(const Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

// The techniques the shader sources still mark as placeholders, as "File: Name", read with
// the packer's own reader and laid out as the packer lays them out (patterns expanded).
std::set<std::string> PlaceholderTechniques() {
  std::set<std::string> out;
  const std::string folder = OE_SOURCE_DIR "/data/shaders/";
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".glsl" && e.path().filename() != "common.glsl") paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  paths.insert(paths.begin(), folder + "common.glsl");
  Pack::Sources sources;
  std::string error;
  for (const std::string& p : paths) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!Pack::Parse(p, text.str(), sources, error)) {
      ADD_FAILURE() << error;
      return out;
    }
  }
  for (const Pack::FileSource& source : sources.files) {
    Pack::FileOut file;
    if (!Pack::Build(sources, source, file, error)) {
      ADD_FAILURE() << source.name << ": " << error;
      continue;
    }
    for (const Pack::TechOut& t : file.techs)
      if (t.placeholder) out.insert(file.name + ": " + t.name);
  }
  return out;
}

// The shader file a technique belongs to, as "File: Name".
std::string TechniqueName(const ShaderTech* t) {
  for (Int i = 0; i < ShaderCache.elms(); i++) {
    Shader& s = ShaderCache[i];
    if (s.techs.count && t >= &s.techs[0] && t < &s.techs[0] + s.techs.count)
      return Utf8(ShaderCache.elm(i).name) + ": " + t->name.data;
  }
  return std::string("(no file): ") + t->name.data;
}

// Why a mesh cannot draw on the forward path, empty when every part of every level of detail
// with render data has a forward set or a blend technique and none of the techniques it holds
// is a placeholder.
std::string TechniqueFault(const Mesh& m, const std::set<std::string>& placeholders) {
  for (Int l = 0; l < m.lodCount(); l++) {
    const MeshLod& lod = m.lod(l);
    for (Int p = 0; p < lod.parts.count; p++) {
      const MeshPart& part = lod.parts[p];
      if (!part.render.flags) continue;
      const std::string where = "LOD " + std::to_string(l) + " part " + std::to_string(p);
      if (!part.forwardSet && !part.tech[MESH_MODE_BLEND]) return where + " has no forward technique";
      std::vector<const ShaderTech*> techs(part.tech, part.tech + MESH_MODES);
      if (part.forwardSet) techs.insert(techs.end(), part.forwardSet->tech, part.forwardSet->tech + FORWARD_SLOTS);
      if (part.blendLightSet)
        techs.insert(techs.end(), part.blendLightSet->tech, part.blendLightSet->tech + BLEND_LIGHT_SLOTS);
      for (const ShaderTech* t : techs)
        if (t && placeholders.count(TechniqueName(t))) return where + " draws with the placeholder " + TechniqueName(t);
    }
  }
  return "";
}

// ---- the frames

// What the render callback draws: one model, or the park's places (ground, areas, main
// harbour; the bar, stall and vet's building once built) in the world's order, without the
// things that move about in it (tourists, boat, ducks, fish).
Mesh* Model = nullptr;
const AnimatedSkeleton* ModelSkeleton = nullptr;
bool DrawPark = false;

void AddSun() {
  LightDir sun;
  sun.vol = 0;
  sun.volParams[0] = 1, sun.volParams[1] = 0.5f;
  sun.dir = Vec(-0.45f, -1, -0.6f);
  sun.dir.normalize();
  sun.color = Vec(0.6f, 0.58f, 0.5f);
  sun.add(false, 0);
}

void Render() {
  if (TheRenderer.pass == RENDER_COLLECT) {
    AddSun();
    if (Model) {
      if (ModelSkeleton) Model->draw(*ModelSkeleton);
      else Model->draw(Matrix().identity(), Vec(0, 0, 0), Vec(0, 0, 0), !TheRenderer.additiveLight);
    }
    if (DrawPark) {
      SVGame::Gplay::World& w = SVGame::GameScreen.world;
      for (Int i = 0; i < w.scenery.count; i++) w.scenery[i].draw();
      for (Int i = 0; i < w.areas.count; i++) w.areas[i].draw();
      if (w.bar.built) w.bar.building.draw();
      if (w.souvenirsBuilt) w.souvenirs.draw();
      if (w.vet.bought) w.vet.building.draw();
      w.harbour.draw();
    }
  }
}

// One forward frame into the back buffer, seen from `at` turned by yaw and pitch from dist
// away, read back as RGBA.
Picture Frame(const Vec& at, float yaw, float pitch, float dist, float farZ) {
  Clock.delta = Clock.gameDelta = 1.0f / 60;
  Clock.gameTime = Clock.appTime = 1.0f;
  SharedRandom.s0 = 1, SharedRandom.s1 = 8, SharedRandom.s2 = 18;
  D.beginScene();
  TheRenderer.type(RT_FORWARD);
  D.edgeDetectMode = 0;
  D.shadowMode(0);
  D.bloomScale(0);
  // Nothing carried from frame to frame: no eye adaptation, no motion blur.
  D.hdr(false);
  D.motionMode(0);
  D.ambientMode(0);
  // The frame's one light is its own sun: with the menu's sun, whose light asks for a shadow,
  // each forward frame came out brighter than the one before.
  Sun.image.clear();
  D.ambientColor(Vec(0.25f, 0.25f, 0.27f));
  // The display's own field of view, as the game leaves it.
  D.viewRect(nullptr);
  D.viewRange(farZ);
  Camera cam;
  cam.setSpherical(at, yaw, pitch, 0, dist).set();
  TheRenderer(Render);
  Picture p = ReadPicture(TheRenderer.backBuffer.surface);
  D.endScene();
  return p;
}

// The picture shrunk to w x h by averaging the pixels that fall into each.
Picture Shrink(const Picture& big, int w, int h) {
  Picture small;
  small.w = w, small.h = h;
  small.rgba.assign(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int x0 = x * big.w / w, x1 = std::max(x0 + 1, (x + 1) * big.w / w);
      const int y0 = y * big.h / h, y1 = std::max(y0 + 1, (y + 1) * big.h / h);
      for (int c = 0; c < 3; c++) {
        unsigned sum = 0;
        for (int yy = y0; yy < y1; yy++)
          for (int xx = x0; xx < x1; xx++) sum += big.at(xx, yy)[c];
        small.rgba[(size_t(y) * w + x) * 4 + c] = uint8_t(sum / unsigned((x1 - x0) * (y1 - y0)));
      }
    }
  return small;
}

// The tile copied into the sheet at column and row.
void Place(Picture& sheet, const Picture& tile, int column, int row) {
  for (int y = 0; y < tile.h; y++)
    std::copy_n(&tile.rgba[size_t(y) * tile.w * 4], size_t(tile.w) * 4,
                &sheet.rgba[((size_t(row) * tile.h + y) * sheet.w + size_t(column) * tile.w) * 4]);
}

constexpr int TILE_W = 320, TILE_H = 200;

}  // namespace

TEST(ParkFrames, EveryModelDrawsWithARealTechnique) {
  if (!InGameChild()) {
    GameSandbox box;
    EXPECT_TRUE(box.run()) << box.output;
    return;
  }
  const std::set<std::string> placeholders = PlaceholderTechniques();
  ASSERT_FALSE(HasFailure());
  GameHarness game;
  ASSERT_TRUE(game.start());
  {
    TheWater.ocean = 0;
    Sky.enabled = 0;

    // Every model the park's pack ships, by name, each loaded into a mesh of its own as the
    // park's objects load them.
    Pak pak;
    ASSERT_TRUE(pak.load(u"Data/Desc.pak"));
    std::vector<std::pair<std::string, std::unique_ptr<Mesh>>> models;
    for (Int i = 0; i < pak.files.count; i++) {
      const std::string name = Utf8(pak.entryPath(i));
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".mesh") != 0) continue;
      auto mesh = std::make_unique<Mesh>();
      ASSERT_TRUE(mesh->load(Str(OS::Utf8ToUtf16(name).c_str()))) << name;
      models.push_back({name, std::move(mesh)});
    }
    std::sort(models.begin(), models.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_GE(models.size(), 60u);

    TheRenderer.type(RT_FORWARD);
    for (auto& model : models) model.second->setShader();
    for (auto& [name, mesh] : models) {
      const std::string fault = TechniqueFault(*mesh, placeholders);
      ASSERT_EQ(fault, "") << "the first model that cannot draw: " << name;
    }

    // Each drawn once from the front and above, framed by its box: its pixels differ from the
    // empty frame's.
    const Picture empty = Frame(Vec(0, 0, 0), 0.6f, -0.35f, 5, 100);
    ASSERT_FALSE(empty.rgba.empty());
    for (auto& [name, mesh] : models) {
      SCOPED_TRACE(name);
      const float radius = std::max(mesh->box.size().length() * 0.5f, 0.1f);
      AnimatedSkeleton pose;
      if (mesh->skeleton) {
        pose.create(mesh->skeleton, 1, Matrix().identity());
        pose.updateMatrix(Matrix().identity());
      }
      Model = mesh.get();
      ModelSkeleton = mesh->skeleton ? &pose : nullptr;
      const Picture p = Frame(mesh->box.center(), 0.6f, -0.35f, radius * 1.6f, radius * 8 + 10);
      Model = nullptr;
      ModelSkeleton = nullptr;
      ASSERT_EQ(p.rgba.size(), empty.rgba.size());
      size_t changed = 0;
      for (size_t i = 0; i < p.rgba.size(); i += 4)
        changed += std::abs(p.rgba[i] - empty.rgba[i]) + std::abs(p.rgba[i + 1] - empty.rgba[i + 1]) +
                       std::abs(p.rgba[i + 2] - empty.rgba[i + 2]) >
                   24;
      EXPECT_GT(changed * 2000, p.rgba.size() / 4) << "the model draws (almost) nothing";
    }
  }
  // The renderer's draw lists keep their room until the program ends, so the live-block
  // count after drawing is not asked.
  (void)game.stop();
}

// One sheet per level: the overview, then the five areas' view points, each area at that
// level (bought for the first).
TEST(ParkFrames, OverviewAndAreasAtEachLevelMatchTheReferences) {
  if (!InGameChild()) {
    GameSandbox box;
    EXPECT_TRUE(box.run()) << box.output;
    return;
  }
  GameHarness game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(SVGame::GameLoader::load(SVGame::GameScreen));
  SVGame::Gplay::World& w = SVGame::GameScreen.world;
  ASSERT_EQ(w.areas.count, 5);
  ASSERT_GE(SVGame::GameScreen.camera.modes.count, 1);
  const float dist = SVGame::GameScreen.camera.modes[0].dist;
  // What the save reader does: the ground's meshes loaded by the names the loader recorded,
  // each area placed at its index.
  for (Int i = 0; i < w.scenery.count; i++) ASSERT_TRUE(w.scenery[i].load(w.scenery[i].name)) << i;
  for (Int a = 0; a < w.areas.count; a++) w.areas[a].index = a;
  TheWater.ocean = 1;
  TheWater.planePos = Vec(0, 0, 0);
  TheWater.planeNrm = Vec(0, 1, 0);
  TheWater.offset = Vec2(0, 0);
  Sky.enabled = 0;
  DrawPark = true;
  for (int level = 0; level < 3; level++) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    for (Int a = 0; a < w.areas.count; a++) {
      ASSERT_TRUE(w.areas[a].upgrade()) << "area " << a;
      ASSERT_EQ(w.areas[a].currentLevel, level);
    }
    Picture sheet;
    sheet.w = 3 * TILE_W, sheet.h = 2 * TILE_H;
    sheet.rgba.assign(size_t(sheet.w) * sheet.h * 4, 255);
    const Picture overview =
        Frame(Vec(SVGame::OVERVIEW_X, SVGame::OVERVIEW_Y, SVGame::OVERVIEW_Z), SVGame::OVERVIEW_YAW,
              SVGame::OVERVIEW_PITCH, dist, 1500);
    ASSERT_FALSE(overview.rgba.empty());
    Place(sheet, Shrink(overview, TILE_W, TILE_H), 0, 0);
    for (Int a = 0; a < w.areas.count; a++) {
      const SVGame::Gplay::Area& area = w.areas[a];
      Place(sheet, Shrink(Frame(area.center, area.yaw, area.pitch, dist, 1500), TILE_W, TILE_H), (a + 1) % 3,
            (a + 1) / 3);
    }
    EXPECT_TRUE(MatchesReference(sheet, OE_TEST_DIR "/park_level" + std::to_string(level + 1) + ".png"));
  }
  DrawPark = false;
  w.clear();
  (void)game.stop();
}

// A contact sheet per model group (animals; people and boats; plants; buildings and props):
// each model the park's pack ships drawn close up from a three-quarter view in the park's sun,
// in name order, four to a row. Plants show their growth stages and withered bed (their
// wilting stages only bend them); the areas' buildings show at their last level.
TEST(ParkFrames, ModelGroupsMatchTheirContactSheets) {
  if (!InGameChild()) {
    GameSandbox box;
    EXPECT_TRUE(box.run()) << box.output;
    return;
  }
  GameHarness game;
  ASSERT_TRUE(game.start());
  {
    TheWater.ocean = 0;
    Sky.enabled = 0;
    struct Group {
      const char* sheet;
      std::vector<std::string> prefixes;
    };
    const Group groups[] = {
        {"models_animals", {"Anim/Animals/", "Obj/Animal/"}},
        {"models_people", {"Anim/People/", "Anim/Boat"}},
        {"models_plants", {"Obj/Plant/"}},
        {"models_buildings", {"Obj/Area/", "Obj/Bar", "Obj/Harbour", "Obj/Souvenirs", "Obj/Well", "Obj/Wet", "Obj/Select"}},
    };
    Pak pak;
    ASSERT_TRUE(pak.load(u"Data/Desc.pak"));
    std::vector<std::string> names;
    for (Int i = 0; i < pak.files.count; i++) {
      std::string name = Utf8(pak.entryPath(i));
      std::replace(name.begin(), name.end(), '\\', '/');
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".mesh") == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    TheRenderer.type(RT_FORWARD);
    for (const Group& g : groups) {
      SCOPED_TRACE(g.sheet);
      std::vector<std::string> members;
      for (const std::string& n : names) {
        const bool in = std::any_of(g.prefixes.begin(), g.prefixes.end(), [&](const std::string& p) { return n.rfind(p, 0) == 0; });
        const bool wilting = n.find("Wilt") != std::string::npos;
        const bool lowerLevel = n.rfind("Obj/Area/", 0) == 0 && n.find("3.mesh") == std::string::npos;
        if (in && !wilting && !lowerLevel) members.push_back(n);
      }
      ASSERT_FALSE(members.empty()) << names.size() << " meshes, the first " << (names.empty() ? "" : names[0]);
      constexpr int COLUMNS = 4, CELL_W = 320, CELL_H = 220;
      const int rows = int(members.size() + COLUMNS - 1) / COLUMNS;
      Picture sheet;
      sheet.w = COLUMNS * CELL_W, sheet.h = rows * CELL_H;
      sheet.rgba.assign(size_t(sheet.w) * sheet.h * 4, 255);
      for (size_t k = 0; k < members.size(); k++) {
        Mesh mesh;
        ASSERT_TRUE(mesh.load(Str(OS::Utf8ToUtf16(members[k]).c_str()))) << members[k];
        mesh.setShader();
        AnimatedSkeleton pose;
        if (mesh.skeleton) {
          pose.create(mesh.skeleton, 1, Matrix().identity());
          pose.updateMatrix(Matrix().identity());
        }
        Model = &mesh;
        ModelSkeleton = mesh.skeleton ? &pose : nullptr;
        const float radius = std::max(mesh.box.size().length() * 0.5f, 0.1f);
        const Picture p = Frame(mesh.box.center(), 2.55f, -0.35f, radius * 1.7f, radius * 8 + 10);
        Model = nullptr;
        ModelSkeleton = nullptr;
        ASSERT_FALSE(p.rgba.empty());
        Place(sheet, Shrink(p, CELL_W, CELL_H), int(k) % COLUMNS, int(k) / COLUMNS);
      }
      EXPECT_TRUE(MatchesReference(sheet, std::string(OE_TEST_DIR "/") + g.sheet + ".png"));
    }
  }
  (void)game.stop();
}

// The harbour as a player first sees it: the game at 1280 x 1024 in the medium profile, past
// the first task's board, the frame from the game's own camera with its heads-up display.
TEST(ParkFrames, HarbourAtTheFirstTaskMatchesItsReference) {
  if (!InGameChild()) {
    GameSandbox box;
    ConfigValues v;
    v.width = 1280, v.height = 1024, v.gfxProfile = 1, v.shadows = false;
    box.write("home/Savanora/Config.dat", Config(v));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
    EXPECT_TRUE(box.run({"OE_OFFSCREEN_DESKTOP=2560x1600"})) << box.output;
    return;
  }
  GameHarness game;
  ReplayInput in(game);
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(ToTheFirstTask(in));
  ASSERT_EQ(SVGame::GameScreen.player.currentTask, 0);
  ASSERT_TRUE(DrawnFrame(in));
  const Picture p = game.shot();
  ASSERT_EQ(p.w * 1024, p.h * 1280) << p.w << " x " << p.h;
  EXPECT_TRUE(MatchesReference(p, OE_TEST_DIR "/park_harbour_task0.png"));
  (void)game.stop();
}
