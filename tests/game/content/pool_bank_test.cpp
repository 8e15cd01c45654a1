// The hippo pool's bank in the sun: the ground round a pool is drawn on a grid four times finer
// than the rest (a steep bank's twice), and every point of it above the water takes a fair share of the sun's direct
// light, on the side facing away from the sun too, so that the bank does not read as a dark
// ring round the water.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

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
    // The ground's cell: the step most neighbouring vertices take along x.
    std::map<long, int> steps;
    for (size_t i = 1; i < pos.size(); i++) {
      const float d = std::fabs(pos[i].x - pos[i - 1].x);
      if (d > 0.01f) steps[std::lround(d * 100)]++;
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
    // The pools' finer grid's points off the twice finer one (a steep bank's), above the water
    // and below the yard; points where the kinds' edges cut the grid lie off both.
    auto on = [](float v, long step) { return std::lround(v * 100) % step == 0; };
    Int bank = 0;
    float least = 1, steepest = 1;
    for (size_t i = 0; i < pos.size(); i++) {
      const bool fine = on(pos[i].x, cell / 4) && on(pos[i].z, cell / 4);
      const bool coarser = on(pos[i].x, cell / 2) && on(pos[i].z, cell / 2);
      if (!fine || coarser || pos[i].y < 0.05f || pos[i].y > 1.9f) continue;
      bank++;
      Vec n = nrm[i];
      n.normalize();
      least = std::fmin(least, Dot(n, sun) / flat);
      steepest = std::fmin(steepest, n.y);
    }
    EXPECT_GT(bank, 20);
    EXPECT_GE(least, 0.4f) << "the darkest point of a bank takes that share of the flat ground's sun";
    // Lit as a gentle slope, not laid flat.
    EXPECT_LT(steepest, 0.99f);
  }
  ClearMeshCache();
  ClearMaterialCache();
  LoadedPaks.clear();
}
