/*
 * Builds a convex mesh around a set of points by growing a hull step by step. createConvex picks
 * up to eight extreme points, forms a tetrahedron from four of them and passes further points to
 * addPoint, which swaps the faces a point sees for new ones. Faces refer to points by index, so
 * the order of points must not change. A distance of up to EPS still counts as inside, which keeps
 * nearly coplanar points from adding faces.
 */
#include "engine/mesh/convex_hull.h"

#include <cmath>

#include "engine/math/plane.h"
#include "engine/math/triangle.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

// The normal follows from the corner order, so callers must pass corners that make it point
// outward; the visibility tests depend on it.
void ConvexHull::addFace(Int a, Int b, Int c) {
  HullFace& f = *faces.addNew();
  f.a = a, f.b = b, f.c = c;
  f.pos = points[a];
  f.nrm = GetNormal(points[a], points[b], points[c]);
}

Bool ConvexHull::inside(const Vec& point) const {
  if (!faces.count) return false;
  for (Int i = 0; i < faces.count; i++)
    if (DistPointPlane(point, faces[i].pos, faces[i].nrm) > EPS) return false;
  return true;
}

double ConvexHull::maxDist(const Vec& point) const {
  double best = 0;
  for (Int i = 0; i < faces.count; i++) {
    double d = DistPointPlane(point, faces[i].pos, faces[i].nrm);
    if (d > best) best = d;
  }
  return best;
}

void ConvexHull::addPoint(const Vec& point) {
  _Memc<VecI2> horizon;
  Int index = -1;
  // Going downwards, a removal at i cannot disturb faces still to be tested. The point is stored
  // at the first face that sees it, so an enclosed point adds nothing.
  for (Int i = faces.count - 1; i >= 0; i--) {
    const HullFace f = faces[i];
    if (!(DistPointPlane(point, f.pos, f.nrm) > EPS)) continue;
    if (index < 0) {
      index = points.count;
      *points.addNew() = point;
    }
    const VecI2 sides[3] = {VecI2(f.a, f.b), VecI2(f.b, f.c), VecI2(f.c, f.a)};
    // Neighbouring faces run along their shared side in opposite directions. Side (1,2) is stored
    // as (2,1), so the neighbour's own side (2,1) finds it and cancels it. What remains borders
    // faces that stay.
    for (const VecI2& s : sides) {
      Int at = -1;
      for (Int h = 0; h < horizon.count; h++)
        if (horizon[h] == s) {
          at = h;
          break;
        }
      if (at >= 0)
        horizon.remove(at, false);
      else
        horizon.add(VecI2(s.y, s.x));
    }
    faces.remove(i, false);
  }
  // Taking y before x restores the direction the side had in the removed face, so new faces keep
  // the outward winding.
  for (Int h = horizon.count - 1; h >= 0; h--) addFace(index, horizon[h].y, horizon[h].x);
}

MeshBase& MeshBase::createConvex(const Vec* points, Int count, Int maxVertices) {
  ConvexHull hull;
  if (points && count >= 4) {
    Vec c(0, 0, 0);
    for (Int i = 0; i < count; i++) c += points[i];
    c *= 1.0f / float(count);

    // The extreme points of the eight diagonal directions, listed once each.
    _Memc<Int> extreme;
    for (Int dir = 0; dir < 8; dir++) {
      // The bits of dir choose the signs: dir 5 gives -1, 1, -1.
      float sx = (dir & 4) ? -1.f : 1.f, sy = (dir & 2) ? -1.f : 1.f, sz = (dir & 1) ? -1.f : 1.f;
      Int best = -1;
      float bestScore = 0;
      for (Int i = count - 1; i >= 0; i--) {
        Vec d = points[i] - c;
        float score = sx * d.x + sy * d.y + sz * d.z;
        if (best < 0 || score > bestScore) best = i, bestScore = score;
      }
      extreme.include(best);
    }
    // With fewer than four distinct extremes no hull is started and the result is an empty mesh.
    if (extreme.count >= 4) {
      Tri base(points[extreme[0]], points[extreme[1]], points[extreme[2]]);
      Int far = 3;
      double farDist = -1, farSigned = 0;
      for (Int i = 3; i < extreme.count; i++) {
        double d = DistPointPlane(points[extreme[i]], base.p[0], base.n);
        if (std::fabs(d) > farDist) far = i, farDist = std::fabs(d), farSigned = d;
      }
      Int u3 = extreme[far];
      extreme.remove(far, true);
      *static_cast<Int*>(extreme.insertNew(3)) = u3;
      // The fourth point must lie behind the base face, so a point in front turns the base over by
      // swapping two corners.
      if (farSigned > 0) {
        Int t = extreme[0];
        extreme[0] = extreme[2];
        extreme[2] = t;
      }
      for (Int i = 0; i < 4; i++) *hull.points.addNew() = points[extreme[i]];
      hull.addFace(0, 1, 2);
      hull.addFace(1, 0, 3);
      hull.addFace(2, 1, 3);
      hull.addFace(0, 2, 3);
      for (Int i = 4; i < extreme.count; i++) hull.addPoint(points[extreme[i]]);

      // The other points, from the highest index to the lowest.
      Mems<Byte> isExtreme;
      isExtreme.setCount(count);
      for (Int i = 0; i < count; i++) isExtreme[i] = 0;
      for (Int i = 0; i < extreme.count; i++) isExtreme[extreme[i]] = 1;
      _Memc<Int> rest;
      for (Int i = count - 1; i >= 0; i--)
        if (!isExtreme[i]) rest.add(i);
      if (maxVertices <= 0) {
        for (Int i = rest.count - 1; i >= 0; i--)
          if (hull.inside(points[rest[i]])) rest.remove(i, true);
        for (Int i = rest.count - 1; i >= 0; i--) hull.addPoint(points[rest[i]]);
      } else {
        // The farthest point goes in first, so a limited number of vertices is spent where the
        // hull misses most.
        while (rest.count && hull.points.count < maxVertices) {
          Int best = -1;
          double bestDist = 0;
          for (Int i = 0; i < rest.count;) {
            double d = hull.maxDist(points[rest[i]]);
            // The hull only grows, so a point within it now can be dropped for good. i stays put
            // because another entry takes the slot.
            if (!(d > EPS)) {
              rest.remove(i, false);
              continue;
            }
            if (best < 0 || d > bestDist) best = i, bestDist = d;
            i++;
          }
          if (best < 0) break;
          hull.addPoint(points[rest[best]]);
          rest.remove(best, false);
        }
      }
    }
  }
  MeshBase out(hull.points.count, 0, hull.faces.count, 0);
  for (Int i = 0; i < hull.points.count; i++) out.vtxPos[i] = hull.points[i];
  for (Int i = 0; i < hull.faces.count; i++) out.triInd[i] = VecI(hull.faces[i].a, hull.faces[i].b, hull.faces[i].c);
  // The input may belong to this mesh, since nothing of it changes before this swap.
  return swap(out);
}

}  // namespace OE
