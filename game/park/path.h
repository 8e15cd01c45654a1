#pragma once

// The curve everything in the park moves along: a Catmull-Rom spline through control points
// (the first and last only guide it) with an arc-length table, so that movers advance by
// distance and keep their speed whatever the spacing of the points.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace SVGame::Gplay {

struct PathSample {
  float parameter;
  float distance;   // arc length from the start of the curve
  OE::Int segment;  // Floor(parameter + 1)
};

// Parameter step of the arc-length table.
constexpr float PATH_SAMPLE_STEP = 0.001f;

class Path {
 public:
  OE::_Memc<OE::Vec> points;
  OE::_Memc<PathSample> samples;
  float distance = 0;
  OE::Int sampleIndex = 0;
  OE::Byte atEnd = 0;
  float length = 0;
  OE::Int segment = 0;
  OE::Vec rotation{0, 0, 0};  // (0, heading, 0)

  Path() = default;
  Path(const Path& other) { *this = other; }
  Path& operator=(const Path& other);

  void clear();
  // Takes the points (unless they are its own), optionally resets the progress, builds the
  // table.
  void rebuild(const OE::_Memc<OE::Vec>& source, OE::Byte reset);
  void buildSamples();
  // The point at parameter t; the heading of the tangent goes into rotation (and *rot).
  OE::Vec evaluate(float t, OE::Vec* rot = nullptr);
  // Moves by speed x the frame time forwards or backwards, clamping at the ends.
  OE::Vec advance(float speed, OE::Vec* rot = nullptr);
  OE::Vec advanceBack(float speed, OE::Vec* rot = nullptr);
  // The distance at which control point i is reached; 0 when no sample marks it.
  static float distanceAtPoint(const Path& path, OE::Int i);

 private:
  // A path of fewer than four points has no curve: its first point, or the origin.
  OE::Vec degenerate(OE::Vec* rot);
};

}  // namespace SVGame::Gplay
