// Lakes and rivers: their entries in the kind paks, bounds, copies and water surfaces.

#include "editor/world/lake_river.h"

#include <cstring>

#include "editor/world/world_editor.h"
#include "engine/core/file.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/record_io.h"

namespace OE {
namespace Edit {

namespace {

// Both save methods write this number and both load methods refuse a different one, so a change to
// either layout needs a new number and a load that still accepts the old one.
constexpr UInt BODY_VERSION = 0;
constexpr float RIVER_QUAD_COS = 0.9993f;

// The material file name: a stored length the stream cannot hold fails, as does a short read.
Bool ReadMaterial(File& f, WaterMaterial*& material) {
  Str name;
  if (!ReadStr(f, name)) return false;
  // Released only after the name was read, so a short read leaves the old material in place. The
  // release also nulls the pointer, which is how an empty name ends as no material.
  WaterMaterialRelease(material);
  if (name.length) material = WaterMaterials.get(name, nullptr, true);
  return true;
}

// A signed count of elements of elemBytes each that the stream can still hold.
Bool ReadSignedCount(File& f, Int& count, ULong elemBytes) {
  Int n = 0;
  // Checked before the caller allocates, so a damaged count cannot ask for a huge array. With 100
  // bytes left and 12-byte elements, 8 passes (96 bytes) and 9 fails (108). The caller's count is
  // written only on success.
  if (!f.get(&n, 4) || n < 0 || ULong(n) * elemBytes > f.left()) return false;
  count = n;
  return true;
}

// Turns a mesh built in the plane of its first two components back to world axes. A point (5, 2,
// 9) is fed in by buildMesh as (5, 9, 2), and this swap makes it (5, 2, 9) again.
void SwapYZ(MeshBase& m) {
  for (Int i = 0; i < m.vtxs; i++) std::swap(m.vtxPos[i].y, m.vtxPos[i].z);
}

Rect BoundsOf(const Box& b) { return Rect(b.min.x, b.min.z, b.max.x, b.max.z); }

// Adds p to the box, the first point making it.
void Include(Box& b, Bool& any, const Vec& p) {
  if (!any) {
    b = Box(p, p);
    any = true;
    return;
  }
  b.min.x = Min(b.min.x, p.x), b.min.y = Min(b.min.y, p.y), b.min.z = Min(b.min.z, p.z);
  b.max.x = Max(b.max.x, p.x), b.max.y = Max(b.max.y, p.y), b.max.z = Max(b.max.z, p.z);
}

// What lakes and rivers copy alike: bounds, areas, id, time, depth and material; the target's
// surface is dropped.
void CopyShared(WaterBody& d, const WaterBody& s) {
  d.bounds = s.bounds;
  d.areaRange = s.areaRange;
  d.uid = s.uid;
  d.modTime = s.modTime;
  d.depth = s.depth;
  // Takes a reference for the target, so source and copy each hold their own and can be destroyed
  // in either order.
  d.setMaterial(s.material);
  delete d.mesh;
  d.mesh = nullptr;
}

// An undo copy put back: copied, and the surface rebuilt when the body had one. A body brought
// back after its removal is a new element with an identifier of its own until the copy: it gets
// its surface again, as every lake and river of the editor has one.
template <class T>
void RestoreBody(void* dest, const void* src) {
  T& d = *static_cast<T*>(dest);
  const T& s = *static_cast<const T*>(src);
  // Worked out before the copy, because Copy deletes the target's mesh and overwrites its uid,
  // after which both tests would have lost their evidence.
  const Bool built = d.mesh != nullptr || std::memcmp(&d.uid, &s.uid, sizeof(UID)) != 0;
  T::Copy(dest, src);
  if (built) d.buildMesh();
}

}  // namespace

WaterMaterial* WaterMaterialRef(WaterMaterial* m) {
  if (m) WaterMaterials.incRef(m);
  return m;
}

// Takes the pointer by reference and nulls it, so a second release of the same variable does
// nothing.
void WaterMaterialRelease(WaterMaterial*& m) {
  if (m) WaterMaterials.decRef(m);
  m = nullptr;
}

Str WaterMaterialName(const WaterMaterial* m) {
  const Char* name = m ? WaterMaterials.name(m) : nullptr;
  return Str(name ? name : u"");
}

// ---------------------------------------------------------------- either

WaterBody::~WaterBody() {
  delete mesh;
  mesh = nullptr;
  WaterMaterialRelease(material);
}

void WaterBody::changed() {
  ObjGlobal::changed();
  if (mesh) buildMesh();
}

void WaterBody::setMaterial(WaterMaterial* m) {
  WaterMaterial* old = material;
  // The new material is referenced before the old one is released. If both are the same and this
  // body holds the last reference, the other order would drop the count to zero in between.
  material = WaterMaterialRef(m);
  WaterMaterialRelease(old);
}

// ---------------------------------------------------------------- lake

Lake::~Lake() {
  WorldEditor& w = WorldEdit;
  // The editor keeps plain pointers to the selected and hovered lake, which would dangle once this
  // one is gone.
  if (w.lakeSel == this) w.lakeSel = nullptr;
  if (w.lakeHover == this) w.lakeHover = nullptr;
}

Bool Lake::valid() { return outlines.count > 0; }

void Lake::setBounds() {
  Box box;
  Bool any = false;
  for (Int o = 0; o < outlines.count; o++)
    for (Int i = 0; i < outlines[o].count; i++) Include(box, any, outlines[o][i]);
  // Without a single point the bounds are a zero rectangle at the origin. Neither load nor
  // buildMesh calls this method, so a change of the points needs its own call.
  bounds = any ? BoundsOf(box) : Rect(0, 0, 0, 0);
  areaRange = WorldEdit.areaRect(bounds);
}

Bool Lake::save(File& f) {
  if (!ObjGlobal::save(f)) return false;
  RecordWriter w(f);
  // load reads the fields in this same order: version, depth, outline count, then per outline a
  // point count and 12 bytes per point, and last the material name.
  w.var(BODY_VERSION).f32(depth).u32(UInt(outlines.count));
  for (Int o = 0; o < outlines.count && w.ok; o++) {
    const _Memc<Vec>& pts = outlines[o];
    w.put(&pts.count, 4);
    if (pts.count) w.put(pts.data, pts.count * 12);
  }
  w.string(WaterMaterialName(material));
  return w.ok;
}

Bool Lake::load(File& f, const UID& id, const DateTime& time) {
  if (!ObjGlobal::load(f, id, time)) return false;
  UInt version = 0, count = 0;
  if (!ReadVar(f, version) || version != BODY_VERSION) return false;
  outlines.clear();
  // An outline takes at least the four bytes of its own point count, hence the element size of 4.
  // A failure further down returns with the outlines read so far still in the lake.
  if (!f.get(&depth, 4) || !ReadCount(f, count, 4)) return false;
  for (UInt o = 0; o < count; o++) {
    Int n = 0;
    if (!ReadSignedCount(f, n, 12)) return false;
    _Memc<Vec>& pts = *outlines.addNew();
    pts.setCount(n);
    if (n && !f.get(pts.data, n * 12)) return false;
  }
  return ReadMaterial(f, material);
}

void Lake::buildMesh() {
  if (!mesh) mesh = new WaterMesh;
  Int n = 0;
  // Outlines under three points enclose no surface. The fill loop below must skip the same ones,
  // since this sum sizes its arrays: a closed outline has as many edges as points.
  for (Int o = 0; o < outlines.count; o++)
    if (outlines[o].count >= 3) n += outlines[o].count;
  MeshBase base(n, n, 0, 0, MESH_VTX_POSITION | MESH_EDGE_INDEXES | MESH_EDGE_FLAGS);
  Int b = 0;
  for (Int o = 0; o < outlines.count; o++) {
    const _Memc<Vec>& pts = outlines[o];
    const Int k = pts.count;
    if (k < 3) continue;
    for (Int i = 0; i < k; i++) {
      const Vec& p = pts[i];
      base.vtxPos[b + i] = Vec(p.x, p.z, p.y);
      // The remainder closes the loop within its own outline. For b = 4 and k = 3 the edges are
      // (4, 5), (5, 6) and (6, 4).
      base.edgeInd[b + i] = VecI2(b + i, b + (i + 1) % k);
      base.edgeFlag[b + i] = 2;
    }
    b += k;
  }
  base.createFromOutline(false);
  SwapYZ(base);
  mesh->create(base, WATER_LAKE, depth, material);
}

void Lake::Restore(void* dest, const void* src) { RestoreBody<Lake>(dest, src); }

void Lake::Copy(void* dest, const void* src) {
  Lake& d = *static_cast<Lake*>(dest);
  const Lake& s = *static_cast<const Lake*>(src);
  // Copying a lake onto itself would otherwise clear the very outlines it is about to read.
  if (&d == &s) return;
  CopyShared(d, s);
  d.outlines.clear();
  for (Int o = 0; o < s.outlines.count; o++) *d.outlines.addNew() = s.outlines[o];
}

// ---------------------------------------------------------------- river

River::~River() {
  WorldEditor& w = WorldEdit;
  if (w.riverSel == this) w.riverSel = nullptr;
  if (w.riverHover == this) w.riverHover = nullptr;
}

Bool River::valid() { return points.count > 0; }

void River::setBounds() {
  Box box;
  Bool any = false;
  for (Int i = 0; i < points.count; i++) Include(box, any, points[i].pos);
  bounds = any ? BoundsOf(box) : Rect(0, 0, 0, 0);
  areaRange = WorldEdit.areaRect(bounds);
}

Bool River::save(File& f) {
  if (!ObjGlobal::save(f)) return false;
  RecordWriter w(f);
  w.var(BODY_VERSION).f32(depth).put(&points.count, 4);
  // Width and position are written one by one, 4 + 12 bytes, which is the 16 bytes per point that
  // load checks the count against.
  for (Int i = 0; i < points.count && w.ok; i++) w.f32(points[i].width).put(&points[i].pos, 12);
  w.put(&edges.count, 4);
  if (edges.count) w.put(edges.data, edges.count * 8);
  w.string(WaterMaterialName(material));
  return w.ok;
}

Bool River::load(File& f, const UID& id, const DateTime& time) {
  if (!ObjGlobal::load(f, id, time)) return false;
  UInt version = 0;
  if (!ReadVar(f, version) || version != BODY_VERSION) return false;
  Int n = 0;
  if (!f.get(&depth, 4) || !ReadSignedCount(f, n, 16)) return false;
  points.setCount(n);
  for (Int i = 0; i < n; i++)
    if (!f.get(&points[i].width, 4) || !f.get(&points[i].pos, 12)) return false;
  Int e = 0;
  if (!ReadSignedCount(f, e, 8)) return false;
  edges.setCount(e);
  if (e && !f.get(edges.data, e * 8)) return false;
  // An edge joins two of the river's points.
  for (Int i = 0; i < e; i++) {
    const VecI2& v = edges[i];
    if (v.x < 0 || v.y < 0 || v.x >= n || v.y >= n) {
      // buildMesh uses the edges as vertex indexes unchecked, so a bad set is dropped rather than
      // left behind in the failed river. With three points, edge (1, 2) is accepted and (2, 3) is
      // not.
      edges.clear();
      return false;
    }
  }
  return ReadMaterial(f, material);
}

void River::buildMesh() {
  if (!mesh) mesh = new WaterMesh;
  // Vertex i is point i, so the edges can be copied unchanged. Each width goes in as the vertex
  // size, from which createRiver gets the breadth of the surface.
  MeshBase base(points.count, edges.count, 0, 0, MESH_VTX_POSITION | MESH_VTX_POINT_SIZE | MESH_EDGE_INDEXES);
  for (Int i = 0; i < points.count; i++) {
    const Vec& p = points[i].pos;
    base.vtxPos[i] = Vec(p.x, p.z, p.y);
    base.vtxSize[i] = points[i].width;
  }
  for (Int i = 0; i < edges.count; i++) base.edgeInd[i] = edges[i];
  base.createRiver(false, true).quadsToTris(RIVER_QUAD_COS);
  SwapYZ(base);
  mesh->create(base, WATER_RIVER, depth, material);
}

void River::Restore(void* dest, const void* src) { RestoreBody<River>(dest, src); }

void River::Copy(void* dest, const void* src) {
  River& d = *static_cast<River*>(dest);
  const River& s = *static_cast<const River*>(src);
  if (&d == &s) return;
  CopyShared(d, s);
  d.points = s.points;
  d.edges = s.edges;
}

// Loading a lake or river builds no surface, so this gives one to each body in the editor's lists.
// Bodies that already have a mesh get it rebuilt in place.
void BuildWaterMeshes() {
  WorldEditor& w = WorldEdit;
  for (Int i = 0; i < w.lakes.count(); i++) static_cast<Lake*>(w.lakes[i])->buildMesh();
  for (Int i = 0; i < w.rivers.count(); i++) static_cast<River*>(w.rivers[i])->buildMesh();
}

}  // namespace Edit
}  // namespace OE
