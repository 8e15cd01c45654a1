#pragma once

// The park's layout (data/models/Park.txt): the terrain it shapes and the description
// files, routes and layout models it writes.

#include <string>
#include <vector>

#include "engine/math/vec.h"

namespace ModelGen {

using namespace OE;

struct LayoutShape {
  float a[8] = {};
};

struct LayoutArea {
  std::string name, species;
  Vec2 centre{0, 0}, gate{0, 1};
  float fence1 = 10, fence3 = 15;
  Int routes = 5;
  std::vector<std::pair<std::string, float>> animals;
  std::string plant;
  Vec roof{0.5f, 0.4f, 0.3f};
  // The view point: the camera's height above the enclosure and how far south of its centre.
  float viewHeight = 14, viewBack = 8;
  // Pools sunk into the enclosure below the water's level (offset x z from the centre, radius).
  std::vector<LayoutShape> pools;
};

struct Layout {
  float groundMin[2] = {0, 0}, groundMax[2] = {0, 0}, cell = 4;
  Int tilesX = 1, tilesZ = 1;
  std::vector<LayoutShape> islands, flats, lakes, channels, decks, houses, quays, parasols;
  // The harbour square's dressing: lawns (centre x z, radii x z), walkways of slabs (x0 z0 x1
  // z1), trees (x z), planters and stacks of crates (x z, turn) and lamps (x z).
  std::vector<LayoutShape> lawns, walkways, trees, planters, crates, lamps;
  std::vector<std::vector<Vec2>> paths;  // earth paths, as polylines
  Vec2 berth{0, 0}, pier{0, 0};
  std::vector<Vec2> boatOut, boatBack;
  std::vector<LayoutArea> areas;
  std::vector<std::string> humans;
  std::string assistant;
  Vec cameraPos{0, 40, 0};
  float cameraYaw = 0, cameraPitch = -1, cameraDist = 20;
  Int zoomSteps = 3;
  float zoomStep = 10, scrollSpeed = 50, scrollTime = 400, borderX = 0.05f, borderY = 0.05f;

  // Ground height at (x, z).
  float height(float x, float z) const;
};

bool ReadLayout(const std::string& file, Layout& l);

// Everything the layout makes, into the working folder; model recipes (for the clips the
// description names) are read from `recipes`.
bool WritePark(const Layout& l, const std::string& recipes);

// The fixed positions the game gives the main harbour.
constexpr float MAIN_HARBOUR_X = -30, MAIN_HARBOUR_Y = 7.4f, MAIN_HARBOUR_Z = -347, MAIN_HARBOUR_TURN = 1.42f;

}  // namespace ModelGen
