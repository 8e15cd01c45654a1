// The sun's shadows on the harbour square at the first task (1280 x 1024, shadows on): every
// parasol in sight darkens the paving where its canopy's shadow falls, and the paving on its
// sunny side keeps its light (the shadow maps do not shade what nothing covers); the poles'
// shadows join the parasols to their canopies' shadows.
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

// The mean brightness of the (2 r + 1)² pixels round a world point; -1 off the picture.
float Luma(const Picture& p, const Vec& pos, int r = 3) {
  Vec2 s;
  if (!PosToScreen(pos, s)) return -1;
  const int x = int(std::floor((s.x + D.w) / (2 * D.w) * float(p.w)));
  const int y = int(std::floor((D.h - s.y) / (2 * D.h) * float(p.h)));
  if (x <= r || y <= r || x >= p.w - r - 1 || y >= p.h - r - 1) return -1;
  float sum = 0;
  for (int dy = -r; dy <= r; dy++)
    for (int dx = -r; dx <= r; dx++) {
      const uint8_t* c = p.at(x + dx, y + dy);
      sum += 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
    }
  return sum / float((2 * r + 1) * (2 * r + 1));
}

// A parasol's canopy: a cone from the rim to the apex round the pole at the foot.
constexpr float CANOPY_RIM = 7.2f, CANOPY_TOP = 8.3f, CANOPY_MIDDLE = 7.6f, CANOPY_RADIUS = 3.3f;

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

// Runs the test in a game child at 1280 x 1024 with shadows on in the given graphics profile;
// true in the child, which goes on with the test.
bool InChild(int profile) {
  if (InGameChild()) return true;
  GameSandbox box;
  ConfigValues v;
  v.width = 1280, v.height = 1024, v.gfxProfile = profile, v.shadows = true;
  box.write("home/Savanora/Config.dat", Config(v));
  box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
  EXPECT_TRUE(box.run({"OE_OFFSCREEN_DESKTOP=2560x1600"})) << box.output;
  return false;
}

// The harbour square at the first task drawn with shadows on and then off.
struct ShadowShots {
  Picture on, off;
};

::testing::AssertionResult TakeShadowShots(GameHarness& game, ShadowShots& shots) {
  ReplayInput in(game);
  if (!game.start()) return ::testing::AssertionFailure() << "start";
  if (!ToTheFirstTask(in)) return ::testing::AssertionFailure() << "first task";
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "frame with shadows";
  shots.on = game.shot();
  SVGame::Settings.shadows = 0;
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "frame without shadows";
  shots.off = game.shot();
  if (shots.on.rgba.empty() || shots.on.rgba.size() != shots.off.rgba.size())
    return ::testing::AssertionFailure() << "pictures";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ParkShadows, ParasolsShadeThePavingUnderTheirCanopies) {
  if (!InChild(1)) return;
  const Square square = ReadSquare();
  ASSERT_GE(square.parasols.size(), 3u);
  GameHarness game;
  ShadowShots shots;
  ASSERT_TRUE(TakeShadowShots(game, shots));
  const Picture &on = shots.on, &off = shots.off;

  // The sun's rays and where one through the canopy's middle (5 units up) meets the ground: the
  // middle of the canopy's shadow, a disc as wide as the canopy. Of it, the first point of the
  // middle and four round it that the canopy does not hide from the camera.
  Vec ray = -Sun.dir;
  ray.normalize();
  ASSERT_LT(ray.y, -0.2f);
  const Vec across = ray * (CANOPY_MIDDLE / -ray.y);
  // The paving 7 units sunward of the foot, clear of the canopy and of its shadow.
  Vec sunward(-ray.x, 0, -ray.z);
  sunward.normalize();
  const Vec eye = CamMatrix.pos;
  const Vec around[5] = {Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 0, 2), Vec(-2, 0, 0), Vec(0, 0, -2)};
  int seen = 0;
  for (const Vec2& p : square.parasols) {
    const Vec foot(p.x, square.ground, p.y);
    const Vec middle = foot + Vec(across.x, 0, across.z), sunny = foot + sunward * 7;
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

// Between the canopy's image and its shadow the paving shows the pole's shadow: a dark line
// along the sun's rays from the pole's foot, with lit paving on either side of it, so the
// canopy's shadow does not lie apart from the parasol.
TEST(ParkShadows, ParasolPolesJoinTheirCanopiesToTheirShadows) {
  if (!InChild(2)) return;
  const Square square = ReadSquare();
  ASSERT_GE(square.parasols.size(), 3u);
  GameHarness game;
  ShadowShots shots;
  ASSERT_TRUE(TakeShadowShots(game, shots));

  // How much the shadows darken the 3 x 3 pixels round a ground point; -1 off the picture.
  auto darkening = [&](const Vec& p) {
    const float on = Luma(shots.on, p, 1), off = Luma(shots.off, p, 1);
    return on < 0 || off < 0 ? -1.0f : off - on;
  };
  Vec ray = -Sun.dir;
  ray.normalize();
  ASSERT_LT(ray.y, -0.2f);
  // Along the ground per unit of height, and across the rays.
  const Vec along(ray.x / -ray.y, 0, ray.z / -ray.y);
  Vec across(-along.z, 0, along.x);
  across.normalize();
  // The canopy's shadow is its rim's circle moved along the rays: it begins a radius short of
  // the rim's own place. The line is looked at up to a unit before that.
  const float reach = (Dist(Vec(0, 0, 0), along) * CANOPY_RIM - CANOPY_RADIUS - 1) / Dist(Vec(0, 0, 0), along);
  const Vec eye = CamMatrix.pos;
  int joined = 0;
  std::string counts;
  for (const Vec2& q : square.parasols) {
    const Vec foot(q.x, square.ground, q.y);
    SCOPED_TRACE("parasol at " + std::to_string(q.x) + " " + std::to_string(q.y));
    int seen = 0;
    for (float h = 2; h <= reach; h += 0.25f) {
      const Vec line = foot + along * h;
      const Vec sides[2] = {line + across * 1.5f, line - across * 1.5f};
      if (Hidden(eye, foot, line) || Hidden(eye, foot, sides[0]) || Hidden(eye, foot, sides[1])) continue;
      const float d = darkening(line), a = darkening(sides[0]), b = darkening(sides[1]);
      if (d < 0 || a < 0 || b < 0) continue;
      seen++;
      // One side may lie in the shadow of the bench's back rest.
      EXPECT_GT(d, 25) << "the pole's shadow " << h << " units up the pole";
      EXPECT_LT(std::min(a, b), 8) << "the lit paving beside it " << h << " units up the pole";
    }
    if (seen >= 3) joined++;
    counts += " " + std::to_string(seen);
  }
  // The camera above the basin sees the lines of the two parasols west of it; the canopies of
  // the others stand over their poles' shadows on the picture.
  EXPECT_GE(joined, 2) << "parasols whose pole's shadow is in sight; points seen:" << counts;
  (void)game.stop();
}
