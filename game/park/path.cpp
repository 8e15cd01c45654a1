/*
 * Measures a spline once and then moves along it by distance. rebuild takes the points and has
 * buildSamples step through the curve with evaluate, storing each parameter with the length
 * covered so far. advance and advanceBack change distance, find the two samples around it,
 * interpolate a parameter between them and pass it to evaluate for the position. Progress is kept
 * in distance, sampleIndex, segment and atEnd, so the samples have to be rebuilt after the points
 * change.
 */
#include "game/park/path.h"

#include "engine/math/scalar.h"
#include "game/frame/frame_time.h"

namespace SVGame::Gplay {

// The copy constructor assigns through here as well, so a new field must be added to this list or
// copies lose it.
Path& Path::operator=(const Path& other) {
  if (&other == this) return *this;
  points = other.points;
  samples = other.samples;
  distance = other.distance;
  sampleIndex = other.sampleIndex;
  atEnd = other.atEnd;
  length = other.length;
  segment = other.segment;
  rotation = other.rotation;
  return *this;
}

void Path::clear() {
  points.clear();
  samples.clear();
  distance = 0;
  sampleIndex = 0;
  atEnd = 0;
  length = 0;
  segment = 0;
  rotation = OE::Vec(0, 0, 0);
}

void Path::rebuild(const OE::_Memc<OE::Vec>& source, OE::Byte reset) {
  samples.clear();
  if (&source != &points) points = source;
  if (reset) {
    atEnd = 0;
    sampleIndex = 0;
    distance = 0;
    segment = 0;
  }
  buildSamples();
}

void Path::buildSamples() {
  length = 0;
  samples.clear();
  if (points.count < 4) return;  // no curve to measure
  OE::Vec previous = points[1];
  const float last = float(points.count - 3);
  // The loop adds a second sample at t = 0 with segment 1, so the table opens with two samples at
  // distance 0.
  samples.add(PathSample{0, 0, 0});
  // t stays below count - 3, so evaluate finds its four points: with 10 points t ends under 7 and
  // the last piece reads points 6 to 9.
  for (float t = 0; t < last; t += PATH_SAMPLE_STEP) {
    const OE::Vec p = evaluate(t);
    length += OE::Dist(p, previous);
    samples.add(PathSample{t, length, OE::Floor(t + 1)});
    previous = p;
  }
}

OE::Vec Path::degenerate(OE::Vec* rot) {
  // A mover that waits for atEnd finishes at once on such a path.
  atEnd = 1;
  if (rot) *rot = rotation;
  return points.count > 0 ? points[0] : OE::Vec(0, 0, 0);
}

OE::Vec Path::evaluate(float t, OE::Vec* rot) {
  if (points.count < 4) {
    if (rot) *rot = rotation;
    return points.count > 0 ? points[0] : OE::Vec(0, 0, 0);
  }
  OE::Int i = OE::Floor(t);
  const float f = t - float(i);
  if (i > points.count - 4 || i < 0) i = 1 > points.count - 4 ? 0 : 1;
  const OE::Vec& p0 = points[i];
  const OE::Vec& p1 = points[i + 1];
  const OE::Vec& p2 = points[i + 2];
  const OE::Vec& p3 = points[i + 3];
  const float f2 = f * f, f3 = f2 * f;
  const OE::Vec a = p2 - p0;
  // At f = 0 the sum gives p1 and at f = 1 it gives p2; p0 and p3 just bend the piece between
  // them.
  const OE::Vec b = p0 * 2 - p1 * 5 + p2 * 4 - p3;
  const OE::Vec c = p0 * -1 + p1 * 3 - p2 * 3 + p3;
  const OE::Vec point = (p1 * 2 + a * f + b * f2 + c * f3) * 0.5f;
  const OE::Vec tangent = (a + b * (2 * f) + c * (3 * f2)) * 0.5f;
  rotation = OE::Vec(0, OE::Atan2(tangent.x, tangent.z), 0);
  if (rot) *rot = rotation;
  return point;
}

OE::Vec Path::advance(float speed, OE::Vec* rot) {
  distance += FrameDelta * speed;
  if (points.count < 4 || samples.count < 2) return degenerate(rot);
  if (sampleIndex < 0) sampleIndex = 0;
  // Resumes at the interval found last instead of searching the whole table every frame.
  for (OE::Int u = sampleIndex; u < samples.count - 1; u++) {
    const PathSample& a = samples[u];
    const PathSample& b = samples[u + 1];
    if (a.distance <= distance && distance <= b.distance) {
      segment = a.segment;
      atEnd = 0;
      sampleIndex = u;
      // Samples (1.0, length 5.0) and (1.001, length 5.4) with distance 5.1 give t = 1.00025.
      // Equal lengths, as in the first pair, would divide by zero.
      const float t = b.distance == a.distance
                          ? a.parameter
                          : a.parameter + (distance - a.distance) / (b.distance - a.distance) * (b.parameter - a.parameter);
      return evaluate(t, rot);
    }
  }
  atEnd = 1;
  // Drops the overshoot, so a later step back starts from the true end.
  distance = samples[samples.count - 1].distance;
  if (rot) *rot = rotation;
  return points[points.count - 2];
}

OE::Vec Path::advanceBack(float speed, OE::Vec* rot) {
  distance -= FrameDelta * speed;
  if (points.count < 4 || samples.count < 2) {
    distance = 0;
    return degenerate(rot);
  }
  if (sampleIndex > samples.count - 1) sampleIndex = samples.count - 1;
  for (OE::Int u = sampleIndex; u >= 1; u--) {
    const PathSample& a = samples[u - 1];
    const PathSample& b = samples[u];
    if (a.distance <= distance && distance <= b.distance) {
      sampleIndex = u;
      atEnd = 0;
      segment = a.segment;
      const float t = b.distance == a.distance
                          ? a.parameter
                          : a.parameter + (distance - a.distance) / (b.distance - a.distance) * (b.parameter - a.parameter);
      return evaluate(t, rot);
    }
  }
  // Going backwards, atEnd means that the start of the curve was reached.
  atEnd = 1;
  distance = 0;
  if (rot) *rot = rotation;
  return points[1];
}

float Path::distanceAtPoint(const Path& path, OE::Int i) {
  const OE::Int n = path.samples.count;
  for (OE::Int u = 0; u <= n - 2; u++) {
    // Takes the last sample before the segment number rises past i - 1, so the result lies just
    // short of the point; i = 1 gives the leading sample, distance 0.
    if (path.samples[u].segment == i - 1 && (path.samples[u + 1].segment > i - 1 || u + 1 == n - 1))
      return path.samples[u].distance;
  }
  return 0;
}

}  // namespace SVGame::Gplay
