// The sun's shadows on the harbour square at the first task (1280 x 1024, medium, shadows on):
// every parasol in sight darkens the paving where its canopy's shadow falls, and the paving on
// its sunny side keeps its light (the shadow maps do not shade what nothing covers).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/render/camera.h"
#include "engine/render/sky.h"
#include "game/frame/settings.h"
#include "game/frame/state_game.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;
using namespace OE;

namespace {

// The parasols of the park's layout (x, z) and the promenade's height they stand on.
struct Square {
  std::vector<Vec2> parasols;
  float ground = 0;
};

Square ReadSquare() {
  Square s;
  std::ifstream in(OE_SOURCE_DIR "/data/models/Park.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string op;
    words >> op;
    float a, b, c, d, h;
    if (op == "parasol" && words >> a >> b) s.parasols.push_back(Vec2(a, b));
    if (op == "flat" && words >> a >> b >> c >> d >> h) s.ground = h;
  }
  return s;
}

// The mean brightness of the 7 x 7 pixels round a world point; -1 off the picture.
float Luma(const Picture& p, const Vec& pos) {
  Vec2 s;
  if (!PosToScreen(pos, s)) return -1;
  const int x = int(std::floor((s.x + D.w) / (2 * D.w) * float(p.w)));
  const int y = int(std::floor((D.h - s.y) / (2 * D.h) * float(p.h)));
  if (x < 4 || y < 4 || x >= p.w - 4 || y >= p.h - 4) return -1;
  float sum = 0;
  for (int dy = -3; dy <= 3; dy++)
    for (int dx = -3; dx <= 3; dx++) {
      const uint8_t* c = p.at(x + dx, y + dy);
      sum += 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
    }
  return sum / 49;
}

// A parasol's canopy: a cone from the rim to the apex round the pole at the foot.
constexpr float CANOPY_RIM = 4.6f, CANOPY_TOP = 5.7f, CANOPY_MIDDLE = 5.0f, CANOPY_RADIUS = 3.3f;

// Whether the canopy of the parasol at `foot` lies between the eye and a point of the ground.
bool Hidden(const Vec& eye, const Vec& foot, const Vec& point) {
  for (float h : {CANOPY_RIM, CANOPY_TOP}) {
    const float t = (foot.y + h - eye.y) / (point.y - eye.y);
    if (t <= 0 || t >= 1) continue;
    const Vec c = eye + (point - eye) * t;
    if (std::hypot(c.x - foot.x, c.z - foot.z) < CANOPY_RADIUS) return true;
  }
  return false;
}

}  // namespace

TEST(ParkShadows, ParasolsShadeThePavingUnderTheirCanopies) {
  if (!InGameChild()) {
    GameSandbox box;
    ConfigValues v;
    v.width = 1280, v.height = 1024, v.gfxProfile = 1, v.shadows = true;
    box.write("home/Savanora/Config.dat", Config(v));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
    EXPECT_TRUE(box.run({"OE_OFFSCREEN_DESKTOP=2560x1600"})) << box.output;
    return;
  }
  const Square square = ReadSquare();
  ASSERT_GE(square.parasols.size(), 3u);
  GameHarness game;
  ReplayInput in(game);
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(ToTheFirstTask(in));
  ASSERT_TRUE(DrawnFrame(in));
  const Picture on = game.shot();
  SVGame::Settings.shadows = 0;
  ASSERT_TRUE(DrawnFrame(in));
  const Picture off = game.shot();
  ASSERT_FALSE(on.rgba.empty());
  ASSERT_EQ(on.rgba.size(), off.rgba.size());

  // The sun's rays and where one through the canopy's middle (5 units up) meets the ground: the
  // middle of the canopy's shadow, a disc as wide as the canopy. Of it, the first point of the
  // middle and four round it that the canopy does not hide from the camera.
  Vec ray = -Sun.dir;
  ray.normalize();
  ASSERT_LT(ray.y, -0.2f);
  const Vec across = ray * (CANOPY_MIDDLE / -ray.y);
  const Vec eye = CamMatrix.pos;
  const Vec around[5] = {Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 0, 2), Vec(-2, 0, 0), Vec(0, 0, -2)};
  int seen = 0;
  for (const Vec2& p : square.parasols) {
    const Vec foot(p.x, square.ground, p.y);
    const Vec middle = foot + Vec(across.x, 0, across.z), sunny = foot - Vec(across.x, 0, across.z);
    const Vec* shade = nullptr;
    Vec candidates[5];
    for (int k = 0; k < 5 && !shade; k++) {
      candidates[k] = middle + around[k];
      if (!Hidden(eye, foot, candidates[k])) shade = &candidates[k];
    }
    if (!shade || Hidden(eye, foot, sunny)) continue;
    const float shadeOn = Luma(on, *shade), shadeOff = Luma(off, *shade);
    const float sunnyOn = Luma(on, sunny), sunnyOff = Luma(off, sunny);
    if (shadeOn < 0 || sunnyOn < 0) continue;
    seen++;
    SCOPED_TRACE("parasol at " + std::to_string(p.x) + " " + std::to_string(p.y));
    EXPECT_LT(shadeOn, shadeOff - 25) << "the ground in the canopy's shadow";
    EXPECT_NEAR(sunnyOn, sunnyOff, 6) << "the ground on the sunny side";
  }
  EXPECT_GE(seen, 3) << "parasols in sight";
  (void)game.stop();
}
