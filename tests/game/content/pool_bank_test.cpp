// The hippo pool's bank in the sun: the ground round a pool is drawn on a grid four times finer
// than the rest (a steep bank's twice, a river's bend's up to four times), and every point of it above the water takes a fair share of the sun's direct
// light, on the side facing away from the sun too, so that the bank does not read as a dark
// ring round the water.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/number_text.h"
#include "engine/graphics/material.h"
#include "engine/render/sky.h"
#include "shipped_ground.h"

using namespace OE;

TEST(PoolBank, EveryPointAboveTheWaterTakesAShareOfTheSun) {
  {
    XmlDocument doc;
    XmlElement* data = LoadShippedWorld(doc);
    ASSERT_NE(data, nullptr);
    std::vector<Vec> pos, nrm;
    bool normals = true;
    ASSERT_TRUE(ForEachGroundPart(*data, [&](MeshBase& b) {
      normals &= b.vtxNrm != nullptr;
      if (b.vtxNrm)
        for (Int v = 0; v < b.vtxs; v++) pos.push_back(b.vtxPos[v]), nrm.push_back(b.vtxNrm[v]);
    }));
    ASSERT_TRUE(normals) << "every ground part has normals";
    // The enclosures' centres (their first level's building): the pools lie inside them; a
    // river's bank drawn as finely lies outside.
    std::vector<Vec> centres;
    for (Int i = 0; i < data->children.count; i++) {
      XmlElement& area = data->children[i];
      if (!Equal(area.name.data, u"area")) continue;
      XmlElement* first = area.findElement(u"level");
      ASSERT_NE(first, nullptr);
      XmlElement* pos = first->findElement(u"base")->findElement(u"mesh")->findElement(u"position");
      centres.push_back(Vec(TextToReal(pos->findAttribute(u"x")->value.data), 0, TextToReal(pos->findAttribute(u"z")->value.data)));
    }
    ASSERT_EQ(centres.size(), 5u);
    auto inEnclosure = [&](const Vec& p) {
      for (const Vec& c : centres)
        if (std::hypot(p.x - c.x, p.z - c.z) < 30) return true;
      return false;
    };
    // The ground's cell: the step most neighbouring vertices in the enclosures take along x.
    std::map<long, int> steps;
    for (size_t i = 1; i < pos.size(); i++) {
      const float d = std::fabs(pos[i].x - pos[i - 1].x);
      if (d > 0.01f && inEnclosure(pos[i])) steps[std::lround(d * 100)]++;
    }
    long cell = 0;
    int most = 0;
    for (const auto& [step, n] : steps)
      if (n > most) most = n, cell = step;
    ASSERT_GT(cell, 0);
    Vec sun = Sun.dir;
    sun.normalize();
    const float flat = sun.y;
    ASSERT_GT(flat, 0.2f);
    // The pools' finer grid's points in the enclosures, above the water and below the yard;
    // points where the kinds' edges cut the grid lie off it.
    auto on = [](float v, long step) { return std::lround(v * 100) % step == 0; };
    Int bank = 0;
    float least = 1, steepest = 1;
    for (size_t i = 0; i < pos.size(); i++) {
      const bool fine = on(pos[i].x, cell / 4) && on(pos[i].z, cell / 4);
      if (!fine || pos[i].y < 0.05f || pos[i].y > 1.9f || !inEnclosure(pos[i])) continue;
      bank++;
      Vec n = nrm[i];
      n.normalize();
      least = std::fmin(least, Dot(n, sun) / flat);
      steepest = std::fmin(steepest, n.y);
    }
    EXPECT_GT(bank, 12) << "points of the pool's bank";
    EXPECT_GE(least, 0.4f) << "the darkest point of a bank takes that share of the flat ground's sun";
    // Lit as a gentle slope, not laid flat.
    EXPECT_LT(steepest, 0.99f);
  }
  ClearMeshCache();
  ClearMaterialCache();
  LoadedPaks.clear();
}
