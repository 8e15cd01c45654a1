// The walk check: every animal route and the boat's route, sampled along the curve the park's
// path makes of them, keeps to land or to water on the shipped ground, and the animals' routes
// stay inside the smallest fence of their enclosure.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "engine/core/pak.h"
#include "engine/core/text_file.h"
#include "engine/core/xml.h"
#include "engine/graphics/material.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "game/park/path.h"
#include "platform/os/utf.h"

using namespace OE;

namespace {

// The ground's height on its grid, from the vertices of the shipped ground tiles. The grid's
// cell is the step most vertices take from the one before (a pool's finer bowl of rings lies
// in the tiles too).
struct Ground {
  std::map<std::pair<long, long>, float> heights;
  std::map<long, Int> steps;
  float cell = 0;

  static std::pair<long, long> Key(float x, float z) { return {std::lround(x * 10), std::lround(z * 10)}; }

  void add(const MeshBase& b) {
    for (Int i = 0; i < b.vtxs; i++) {
      heights[Key(b.vtxPos[i].x, b.vtxPos[i].z)] = b.vtxPos[i].y;
      if (i > 0) {
        const float d = std::fabs(b.vtxPos[i].x - b.vtxPos[i - 1].x);
        if (d > 0.01f) steps[std::lround(d * 10)]++;
      }
    }
    Int most = 0;
    for (const auto& [step, n] : steps)
      if (n > most) most = n, cell = float(step) / 10;
  }
  // Bilinear between the four grid points around (x, z); false off the ground.
  bool at(float x, float z, float& h) const {
    const float gx = std::floor(x / cell) * cell, gz = std::floor(z / cell) * cell;
    float c[4];
    const float xs[4] = {gx, gx + cell, gx, gx + cell}, zs[4] = {gz, gz, gz + cell, gz + cell};
    for (int i = 0; i < 4; i++) {
      auto it = heights.find(Key(xs[i], zs[i]));
      if (it == heights.end()) return false;
      c[i] = it->second;
    }
    const float fx = (x - gx) / cell, fz = (z - gz) / cell;
    h = (c[0] * (1 - fx) + c[1] * fx) * (1 - fz) + (c[2] * (1 - fx) + c[3] * fx) * fz;
    return true;
  }
};

std::vector<std::vector<Vec>> ReadRoutes(const char* file, bool boat) {
  std::vector<std::vector<Vec>> routes(1);
  TextFile f;
  if (!f.openRead(Str(file))) return {};
  for (;;) {
    Vec p;
    f.getToken();
    if (!f.text.length) break;
    p.x = TextToReal(f.text.data);
    p.y = f.getReal();
    p.z = f.getReal();
    if (boat) f.getInt();
    if (p.x == 0 && p.y == 0 && p.z == 0) routes.emplace_back();
    else routes.back().push_back(p);
  }
  routes.pop_back();
  return routes;
}

// Points along the spline every few units of its length.
std::vector<Vec> Samples(const std::vector<Vec>& points) {
  SVGame::Gplay::Path path;
  for (const Vec& p : points) path.points.add(p);
  path.buildSamples();
  std::vector<Vec> out;
  float next = 0;
  for (Int i = 0; i < path.samples.count; i++)
    if (path.samples[i].distance >= next) {
      out.push_back(path.evaluate(path.samples[i].parameter));
      next += 1.0f;
    }
  return out;
}

struct Enclosure {
  Vec centre;
  float radius;
};

class WalkCheck : public ::testing::Test {
 protected:
  static inline Ground* ground = nullptr;
  static inline std::vector<Enclosure>* fences = nullptr;

  static void SetUpTestSuite() {
    ASSERT_TRUE(AttachBareDevice());
    ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Desc.pak")));
    D.meshTechHook = [](Int, const Material* const*, UInt, Int, Byte) -> ShaderTech* { return nullptr; };
    D.forwardSetHook = [](const Material* const*, UInt, Int, Byte) -> ForwardTechSet* { return nullptr; };
    D.blendLightSetHook = [](const Material* const*, UInt, Int, Byte) -> BlendLightTechSet* { return nullptr; };
    ground = new Ground;
    fences = new std::vector<Enclosure>;
    XmlDocument doc;
    ASSERT_TRUE(doc.load(u"Desc/World.dat"));
    XmlElement* data = doc.findElement(u"data");
    ASSERT_NE(data, nullptr);
    XmlElement* tiles = data->findElement(u"ground");
    ASSERT_NE(tiles, nullptr);
    for (Int i = 0; i < tiles->children.count; i++) {
      // The ground tiles; the scatter of plants and rocks stands on them.
      const Str path = tiles->children[i].findAttribute(u"path")->value;
      if (!Starts(path.data, u"Obj/Ground/Ground")) continue;
      Mesh m;
      ASSERT_TRUE(m.load(path));
      for (Int p = 0; p < m.parts.count; p++) {
        MeshBase b;
        b.create(m.parts[p].render);
        ground->add(b);
      }
    }
    ASSERT_GT(ground->cell, 0);
    // Each area's smallest enclosure: its first level's building, the fence its widest ring.
    for (Int i = 0; i < data->children.count; i++) {
      XmlElement& area = data->children[i];
      if (!Equal(area.name.data, u"area")) continue;
      XmlElement* first = area.findElement(u"level");
      ASSERT_NE(first, nullptr);
      XmlElement* mesh = first->findElement(u"base")->findElement(u"mesh");
      XmlElement* pos = mesh->findElement(u"position");
      Mesh m;
      ASSERT_TRUE(m.load(mesh->findAttribute(u"path")->value));
      const Vec c(TextToReal(pos->findAttribute(u"x")->value.data), 0, TextToReal(pos->findAttribute(u"z")->value.data));
      fences->push_back({c, std::fmax(std::fmax(-m.box.min.x, m.box.max.x), std::fmax(-m.box.min.z, m.box.max.z))});
    }
    ASSERT_EQ(fences->size(), 5u);
  }
  static void TearDownTestSuite() {
    delete ground;
    delete fences;
    ClearMeshCache();
    ClearMaterialCache();
    LoadedPaks.clear();
  }
};

TEST_F(WalkCheck, AnimalsWalkOnLandInsideTheirEnclosure) {
  const char* files[5] = {"Desc/Path/PathMonkey.dat", "Desc/Path/PathGiraffe.dat", "Desc/Path/PathZebra.dat",
                          "Desc/Path/PathBird.dat", "Desc/Path/PathHippo.dat"};
  for (int a = 0; a < 5; a++) {
    const Enclosure& fence = (*fences)[size_t(a)];
    const auto routes = ReadRoutes(files[a], false);
    ASSERT_FALSE(routes.empty()) << files[a];
    for (size_t r = 0; r < routes.size(); r++) {
      SCOPED_TRACE(std::string(files[a]) + " route " + std::to_string(r));
      const std::vector<Vec> samples = Samples(routes[r]);
      ASSERT_GT(samples.size(), 10u);
      for (const Vec& s : samples) {
        float h = 0;
        ASSERT_TRUE(ground->at(s.x, s.z, h)) << s.x << " " << s.z;
        EXPECT_GE(h, 0.0f) << "in the water at " << s.x << " " << s.z;
        EXPECT_LT(std::fabs(s.y - h), 1.0f) << "off the ground at " << s.x << " " << s.z;
        EXPECT_LT(std::hypot(s.x - fence.centre.x, s.z - fence.centre.z), fence.radius - 1)
            << "at the fence or past it at " << s.x << " " << s.z;
      }
    }
  }
}

// The buildings the game places at fixed points stand on the ground there: their lowest
// point, moved by the built-in position, meets the ground under them.
TEST_F(WalkCheck, FixedBuildingsStandOnTheGround) {
  struct Placed {
    const char16_t* mesh;
    Vec at;
  } placed[] = {{u"Obj/Bar.mesh", Vec(24, 7, -335)}, {u"Obj/Souvenirs.mesh", Vec(-38, 6, -338)},
                {u"Obj/Wet.mesh", Vec(35, 6, -310)}};
  for (const Placed& p : placed) {
    Mesh m;
    ASSERT_TRUE(m.load(p.mesh));
    float h = 0;
    ASSERT_TRUE(ground->at(p.at.x, p.at.z, h));
    EXPECT_NEAR(p.at.y + m.box.min.y, h, 0.05f) << OS::Utf16ToUtf8(p.mesh);
  }
}

TEST_F(WalkCheck, TheBoatSailsOnWater) {
  const auto routes = ReadRoutes("Desc/Path/PathBoat.dat", true);
  ASSERT_EQ(routes.size(), 1u);
  for (const Vec& s : Samples(routes[0])) {
    float h = 0;
    ASSERT_TRUE(ground->at(s.x, s.z, h)) << s.x << " " << s.z;
    EXPECT_LT(h, -0.5f) << "aground at " << s.x << " " << s.z;
    for (const Enclosure& f : *fences) EXPECT_GT(std::hypot(s.x - f.centre.x, s.z - f.centre.z), f.radius);
  }
}

}  // namespace
