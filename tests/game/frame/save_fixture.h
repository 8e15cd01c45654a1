// A small park for the save file's tests, fuzz target and seeds: five areas of one level, each
// with an animal sector of one route and a plant sector of five beds, one animal and one plant
// template (three growth records of two models each); two tourists; a boat route; two tasks of
// one and two items; tutorial page 2 of two steps.
#pragma once

#include "engine/core/array.h"
#include "engine/core/frame_clock.h"
#include "engine/math/vec.h"
#include "game/frame/state_game.h"

namespace save_test {

// Counts the main thread's sleeps instead of sleeping.
struct NoSleep {
  static OE::Int& Slept() {
    static OE::Int ms = 0;
    return ms;
  }
  static OE::Bool Frequency(OE::ULong&) { return false; }
  static OE::ULong Counter() { return 0; }
  static OE::UInt Milliseconds() { return 0; }
  static void Sleep(OE::Int ms) { Slept() += ms; }
  static constexpr OE::TimeSource kSource = {Frequency, Counter, Milliseconds, Sleep};
};

inline void BuildSavePark(SVGame::StateGame& g) {
  using namespace SVGame::Gplay;
  g.clear();
  World& w = g.world;
  w.areas.addCount(5);
  for (OE::Int k = 0; k < 5; k++) {
    Area& a = w.areas[k];
    AreaLevel& l = *a.levels.addNew();
    l.sectors.addCount(2);
    l.sectors[0].type = SECTOR_ANIMALS;
    l.sectors[1].type = SECTOR_PLANTS;
    OutsidePath& route = *l.sectors[0].outsidePaths.addNew();
    for (float z : {0.f, 0.f, 10.f, 20.f, 20.f}) route.points.add(OE::Vec(float(10 * k), 0, z));
    for (OE::Int p = 0; p < 5; p++) l.sectors[1].points.add(OE::Vec(float(p), 0, -10));
    a.animalTemplates.addNew();
    Plant& seed = *a.plantTemplates.addNew();
    for (OE::UInt s = 0; s < 3; s++) {
      seed.addState(s);
      seed.addStage(s);
      seed.addStage(s);
    }
  }
  w.tourists.addCount(2);
  OE::_Memc<OE::Vec> boatRoute;
  for (float x : {0.f, 0.f, 50.f, 100.f, 100.f}) boatRoute.add(OE::Vec(x, 0, 0));
  w.boat.route.rebuild(boatRoute, 1);
  for (OE::Int t = 0; t < 2; t++) {
    Task& task = *g.player.tasks.addNew();
    task.items.addCount(t + 1);
    task.timeLimit = 100000;
  }
  g.player.world = &w;
  g.tutorial.pages[2].addCount(2);
}

}  // namespace save_test
