// The spline path: constant speed over unevenly spaced points, clamping at both ends,
// headings, the distance at a control point, and paths too short to have a curve.
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/math/scalar.h"
#include "game/park/path.h"
#include "tests/game/park/park_fixture.h"

using namespace OE;
using SVGame::Gplay::Path;

namespace {

Path Through(std::initializer_list<Vec> points) {
  Path p;
  _Memc<Vec> list;
  for (const Vec& v : points) list.add(v);
  p.rebuild(list, 1);
  return p;
}

// Along x: guides at -1 and 8, the curve from 0 to 7 through points 1, 3, 3.5 and 6 apart.
Path Line() {
  return Through({Vec(-1, 0, 0), Vec(0, 0, 0), Vec(1, 0, 0), Vec(3, 0, 0), Vec(3.5f, 0, 0), Vec(6, 0, 0),
                  Vec(7, 0, 0), Vec(8, 0, 0)});
}

TEST(Path, TableHasOneSamplePerThousandthOfParameter) {
  Path p = Line();
  EXPECT_NEAR(float(p.samples.count), 5 * 1000 + 1, 2);
  EXPECT_EQ(p.samples[0].distance, 0);
  EXPECT_EQ(p.samples[1].distance, 0);
  EXPECT_NEAR(p.length, 7, 1e-3f);
}

TEST(Path, EveryFrameAdvancesTheSameDistanceOnEverySegment) {
  park_test::FrameStep step(0.02f);
  Path p = Line();
  Vec prev = p.advance(0);
  EXPECT_NEAR(prev.x, 0, 1e-6f);
  Int frames = 0;
  for (;;) {
    const Vec v = p.advance(5);  // 0.1 a frame
    if (p.atEnd) break;
    EXPECT_NEAR(v.x - prev.x, 0.1f, 1e-4f) << "at " << prev.x << ", segment " << p.segment;
    EXPECT_EQ(v.y, 0);
    prev = v;
    frames++;
  }
  EXPECT_GE(frames, 68);
}

TEST(Path, ClampsAtBothEnds) {
  park_test::FrameStep step(1);
  Path p = Line();
  const Int k = p.points.count;
  p.advance(6.5f);  // near the end: the searches go on from where the last one ended
  for (Int i = 0; i < 2; i++) {  // past the length, and once more
    const Vec end = p.advance(100);
    EXPECT_EQ(p.atEnd, 1);
    EXPECT_EQ(end.x, p.points[k - 2].x);
    EXPECT_EQ(p.distance, p.samples[p.samples.count - 1].distance);
  }
  const Vec back = p.advanceBack(3);
  EXPECT_EQ(p.atEnd, 0);
  EXPECT_NEAR(back.x, 4, 1e-3f);
  const Vec start = p.advanceBack(100);
  EXPECT_EQ(p.atEnd, 1);
  EXPECT_EQ(p.distance, 0);
  EXPECT_EQ(start.x, p.points[1].x);

  // A fresh path at speed 0 stands on point 1.
  Path fresh = Line();
  const Vec first = fresh.advance(0);
  EXPECT_EQ(first.x, fresh.points[1].x);
  EXPECT_EQ(fresh.atEnd, 0);
}

TEST(Path, HeadingFacesTheWayOfTravel) {
  Path east = Line();
  Vec rot;
  east.evaluate(1.5f, &rot);
  EXPECT_NEAR(rot.y, PI / 2, 1e-5f);
  EXPECT_EQ(rot.x, 0);
  Path north = Through({Vec(0, 0, -1), Vec(0, 0, 0), Vec(0, 0, 2), Vec(0, 0, 3)});
  north.evaluate(0.5f);
  EXPECT_NEAR(north.rotation.y, 0, 1e-5f);
}

TEST(Path, DistanceAtPoint) {
  Path p = Line();
  const Int k = p.points.count;
  EXPECT_EQ(Path::distanceAtPoint(p, 1), 0);
  EXPECT_EQ(Path::distanceAtPoint(p, k - 2), p.samples[p.samples.count - 2].distance);
  EXPECT_NEAR(Path::distanceAtPoint(p, 3), 3, 2e-3f);
  EXPECT_EQ(Path::distanceAtPoint(p, 40), 0);
}

TEST(Path, RebuildKeepsOrResetsTheProgress) {
  park_test::FrameStep step(1);
  Path p = Line();
  p.advance(2);
  p.rebuild(p.points, 0);  // its own points
  EXPECT_NEAR(p.distance, 2, 1e-6f);
  EXPECT_EQ(p.points.count, 8);
  p.rebuild(p.points, 1);
  EXPECT_EQ(p.distance, 0);
  EXPECT_EQ(p.sampleIndex, 0);
  p.clear();
  EXPECT_EQ(p.points.count, 0);
  EXPECT_EQ(p.samples.count, 0);
  EXPECT_EQ(p.length, 0);
}

TEST(Path, TooFewPointsGiveTheFirstPointAndNoTable) {
  park_test::FrameStep step(0.5f);
  for (Int n : {0, 1, 3}) {
    Path p;
    _Memc<Vec> list;
    for (Int i = 0; i < n; i++) list.add(Vec(float(i + 1), 0, 0));
    p.rebuild(list, 1);
    EXPECT_EQ(p.samples.count, 0) << n;
    const float first = n ? 1.0f : 0.0f;
    EXPECT_EQ(p.advance(4).x, first) << n;
    EXPECT_EQ(p.atEnd, 1);
    EXPECT_EQ(p.advanceBack(4).x, first) << n;
    EXPECT_EQ(p.distance, 0);
    EXPECT_EQ(p.evaluate(0.5f).x, first) << n;
    EXPECT_EQ(Path::distanceAtPoint(p, 1), 0);
  }
}

}  // namespace
