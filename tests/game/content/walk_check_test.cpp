// The walk check: every animal route and the boat's route, sampled along the curve the park's
// path makes of them, keeps to land or to water on the shipped ground, and the animals' routes
// stay inside the smallest fence of their enclosure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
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
#include "shipped_ground.h"

using namespace OE;

namespace {

// The ground's height from the triangles of the shipped ground tiles, found through a grid of
// buckets over their extent in x and z.
struct Ground {
  static constexpr float BUCKET = 8;
  std::vector<Vec> tris;  // three corners each
  std::map<std::pair<long, long>, std::vector<size_t>> buckets;

  static long Cell(float v) { return long(std::floor(v / BUCKET)); }

  void add(const MeshBase& b) {
    for (Int t = 0; t < b.tris; t++) {
      const VecI& i = b.triInd[t];
      const size_t first = tris.size();
      tris.insert(tris.end(), {b.vtxPos[i.x], b.vtxPos[i.y], b.vtxPos[i.z]});
      float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
      for (size_t k = first; k < first + 3; k++)
        x0 = std::fmin(x0, tris[k].x), x1 = std::fmax(x1, tris[k].x), z0 = std::fmin(z0, tris[k].z), z1 = std::fmax(z1, tris[k].z);
      for (long cz = Cell(z0); cz <= Cell(z1); cz++)
        for (long cx = Cell(x0); cx <= Cell(x1); cx++) buckets[{cx, cz}].push_back(first);
    }
  }
  // The height of the triangle under (x, z); false off the ground.
  bool at(float x, float z, float& h) const {
    auto it = buckets.find({Cell(x), Cell(z)});
    if (it == buckets.end()) return false;
    for (size_t first : it->second) {
      const Vec &a = tris[first], &b = tris[first + 1], &c = tris[first + 2];
      const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
      if (std::fabs(d) < 1e-9f) continue;
      const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
      const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
      const float e = -1e-4f;
      if (u < e || v < e || 1 - u - v < e) continue;
      h = a.y * u + b.y * v + c.y * (1 - u - v);
      return true;
    }
    return false;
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

// Points along the spline every `step` of its length.
std::vector<Vec> Samples(const std::vector<Vec>& points, float step = 1) {
  SVGame::Gplay::Path path;
  for (const Vec& p : points) path.points.add(p);
  path.buildSamples();
  std::vector<Vec> out;
  float next = 0;
  for (Int i = 0; i < path.samples.count; i++)
    if (path.samples[i].distance >= next) {
      out.push_back(path.evaluate(path.samples[i].parameter));
      next += step;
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
    ground = new Ground;
    fences = new std::vector<Enclosure>;
    XmlDocument doc;
    XmlElement* data = LoadShippedWorld(doc);
    ASSERT_NE(data, nullptr);
    // The ground tiles; the scatter of plants and rocks stands on them.
    ASSERT_TRUE(ForEachGroundPart(*data, [](MeshBase& b) { ground->add(b); }));
    ASSERT_FALSE(ground->tris.empty());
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
      const std::vector<Vec> samples = Samples(routes[r], 0.25f);
      ASSERT_GT(samples.size(), 8u);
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

// The harbour's basin, cut as a channel with quay walls along its banks: within the quay's
// rectangle the ground lies under the water everywhere within half a unit inside the channel's
// half width from its middle line, and nowhere half a unit beyond it (the ground's triangles
// once dipped under the water a unit or two past the walls at the basin's rounded end).
TEST_F(WalkCheck, TheBasinsWaterEndsAtItsBanks) {
  std::ifstream in(OE_SOURCE_DIR "/data/models/Park.txt");
  std::vector<std::array<float, 5>> channels;
  std::array<float, 4> quay{};
  bool quayFound = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string op;
    words >> op;
    std::array<float, 5> c{};
    if (op == "channel" && words >> c[0] >> c[1] >> c[2] >> c[3] >> c[4]) channels.push_back(c);
    if (op == "quay" && words >> quay[0] >> quay[1] >> quay[2] >> quay[3]) quayFound = true;
  }
  ASSERT_TRUE(quayFound);
  ASSERT_FALSE(channels.empty());
  // How far inside (negative) or beyond the nearest channel's bank line a point lies.
  auto beyond = [&](float x, float z) {
    float best = 1e9f;
    for (const auto& c : channels) {
      const float dx = c[2] - c[0], dz = c[3] - c[1], len2 = dx * dx + dz * dz;
      const float t = len2 > 0 ? std::clamp(((x - c[0]) * dx + (z - c[1]) * dz) / len2, 0.0f, 1.0f) : 0;
      best = std::fmin(best, std::hypot(x - c[0] - dx * t, z - c[1] - dz * t) - c[4]);
    }
    return best;
  };
  int wet = 0;
  for (float z = quay[1]; z <= quay[3]; z += 0.5f)
    for (float x = quay[0]; x <= quay[2]; x += 0.1f) {
      float h = 0;
      ASSERT_TRUE(ground->at(x, z, h)) << x << " " << z;
      const float b = beyond(x, z);
      if (h < 0) wet++;
      if (b > 0.5f) {
        EXPECT_GE(h, 0.0f) << "water past the bank at " << x << " " << z;
      } else if (b < -0.5f) {
        EXPECT_LT(h, 0.0f) << "dry ground in the basin at " << x << " " << z;
      }
    }
  EXPECT_GT(wet, 1000);
}

}  // namespace
