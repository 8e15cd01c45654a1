// Physical parts and bodies: shapes, convex hulls and triangle meshes with their cooked and
// hierarchy forms, and the physical-body cache.

#include "engine/mesh/phys_body.h"

#include <btBulletCollisionCommon.h>

#include <cstring>

#include "engine/app/app.h"
#include "engine/app/draw_batch.h"
#include "engine/app/fatal.h"
#include "engine/core/lock.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/math/ball.h"
#include "engine/mesh/memory_stream.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/physics.h"

namespace OE {

namespace {

// The mesh's triangles followed by two triangles per quad.
_Memc<VecI> MergedTriangles(const MeshBase& m) {
  // A quad (x, y, z, w) is cut along its y-w diagonal, so both halves keep the quad's winding:
  // quad (0, 1, 2, 3) gives (0, 1, 3) and (1, 2, 3). With 2 triangles and 1 quad the result holds
  // 4 entries, the quad's halves at 2 and 3.
  _Memc<VecI> t;
  t.setCount(m.tris + 2 * m.quads);
  for (Int i = 0; i < m.tris; i++) t[i] = m.triInd[i];
  for (Int i = 0; i < m.quads; i++) {
    const VecI4& q = m.quadInd[i];
    t[m.tris + 2 * i] = VecI(q.x, q.y, q.w);
    t[m.tris + 2 * i + 1] = VecI(q.y, q.z, q.w);
  }
  return t;
}

// The cooked stream of a convex mesh; the program ends without the cooking interface.
Bool CookConvex(const MeshBase& m, Bool faces, Byte*& data, UInt& size) {
  if (!Physics.cooking) Exit(u"PhysPart::createConvex\nPhysics hasn't been created");
  // Declared outside the branch because desc.triangles points into it and must stay valid until
  // cookConvexMesh returns.
  _Memc<VecI> tris;
  Phys::ConvexMeshDesc desc{};
  desc.numVertices = UInt(m.vtxs);
  // Three 4-byte floats per point, read in place from the mesh's tightly packed positions.
  desc.pointStrideBytes = 12;
  desc.points = m.vtxPos;
  if (faces && (m.tris || m.quads)) {
    tris = MergedTriangles(m);
    desc.numTriangles = UInt(tris.count);
    desc.triangleStrideBytes = 12;
    desc.triangles = tris.data;
  } else {
    // Without usable faces the runtime works out the hull from the points alone.
    desc.flags = Phys::MESH_COMPUTE_CONVEX;
  }
  MemoryWriteBuffer buf;
  if (!Physics.cooking->cookConvexMesh(desc, buf) || !buf.currentSize) return false;
  data = buf.data;
  size = buf.currentSize;
  // The caller takes over the block, so the buffer is emptied and no longer refers to it. On
  // failure data and size are left as they were, which for the callers here means null and 0.
  buf.data = nullptr;
  buf.currentSize = buf.maxSize = 0;
  return true;
}

// The descriptor takes triangles only, so quads are split first. As with CookConvex, success hands
// the caller an owned block and failure leaves data and size untouched.
Bool CookTriangles(const MeshBase& m, Byte*& data, UInt& size) {
  if (!Physics.cooking) Exit(u"PhysPart::createMesh\nPhysics hasn't been created");
  _Memc<VecI> tris = MergedTriangles(m);
  Phys::TriangleMeshDesc desc{};
  desc.numVertices = UInt(m.vtxs);
  desc.pointStrideBytes = 12;
  desc.points = m.vtxPos;
  desc.numTriangles = UInt(tris.count);
  desc.triangleStrideBytes = 12;
  desc.triangles = tris.data;
  desc.heightFieldVerticalAxis = 255;
  desc.convexEdgeThreshold = 0.001f;
  MemoryWriteBuffer buf;
  if (!Physics.cooking->cookTriangleMesh(desc, buf) || !buf.currentSize) return false;
  data = buf.data;
  size = buf.currentSize;
  buf.data = nullptr;
  buf.currentSize = buf.maxSize = 0;
  return true;
}

// The runtime mesh's vertices and triangles as a base; false (and an empty base) without.
Bool FromDesc(MeshBase& out, UInt vtxs, UInt tris, const void* points, const void* triangles) {
  // The limit keeps the byte counts below within a signed 32-bit range: 134,217,727 entries of 12
  // bytes are 1,610,612,724 bytes.
  if (!points || !triangles || vtxs > 0x7FFFFFF || tris > 0x7FFFFFF) {
    out.del();
    return false;
  }
  out.create(Int(vtxs), 0, Int(tris), 0, MESH_BASIC);
  std::memcpy(out.vtxPos, points, size_t(vtxs) * 12);
  std::memcpy(out.triInd, triangles, size_t(tris) * 12);
  return true;
}

// The geometry is copied out of the runtime mesh, so the base stays valid after that mesh is
// released. It holds triangles only, never quads.
Bool FromConvex(MeshBase& out, const Phys::ConvexMesh& mesh) {
  Phys::ConvexMeshDesc desc{};
  if (!mesh.saveToDesc(desc)) {
    out.del();
    return false;
  }
  return FromDesc(out, desc.numVertices, desc.numTriangles, desc.points, desc.triangles);
}

Bool FromTriangles(MeshBase& out, const Phys::TriangleMesh& mesh) {
  Phys::TriangleMeshDesc desc{};
  desc.heightFieldVerticalAxis = 255;
  desc.convexEdgeThreshold = 0.001f;
  if (!mesh.saveToDesc(desc)) {
    out.del();
    return false;
  }
  return FromDesc(out, desc.numVertices, desc.numTriangles, desc.points, desc.triangles);
}

// The unsigned comparison rejects negative and too large indexes in one test, since -1 becomes
// 4294967295. Quads are not looked at; a caller that has them must check them itself.
Bool IndexesInside(const MeshBase& m) {
  for (Int i = 0; i < m.tris; i++) {
    const VecI& t = m.triInd[i];
    if (UInt(t.x) >= UInt(m.vtxs) || UInt(t.y) >= UInt(m.vtxs) || UInt(t.z) >= UInt(m.vtxs))
      return false;
  }
  return true;
}

// Null or empty input gives null, so the pointer alone tells whether a form is present.
Byte* CopyBlock(const Byte* src, UInt size) {
  if (!src || !size) return nullptr;
  Byte* b = static_cast<Byte*>(Alloc(Int(size)));
  std::memcpy(b, src, size);
  return b;
}

// Gives the cache the untyped loader it calls with an entry and its name.
Bool LoadPhysBody(void* b, Str name) { return static_cast<PhysBody*>(b)->load(name); }

}  // namespace

// The source wins over the runtime meshes, because it can hold quads that a runtime mesh has lost.
// A plain shape or an empty part gives an empty mesh.
MeshBase& MeshBase::create(const PhysPart& part) {
  if (part.source) return create(*part.source);
  if (part.convexMesh) {
    FromConvex(*this, *part.convexMesh);
    return *this;
  }
  if (part.triangleMesh) {
    FromTriangles(*this, *part.triangleMesh);
    return *this;
  }
  return del();
}

// ---- parts

PhysPart::~PhysPart() { del(); }

// The kind must keep its old value until the loops are done, since it alone tells which type an
// sdkMeshes pointer is cast back to. The lock is taken only when there are runtime meshes to give
// up. If the SDK is already gone, as when the cache is emptied at shutdown, the pointers are
// simply dropped.
PhysPart& PhysPart::del() {
  if (convexMesh || triangleMesh || sdkMeshes.count) {
    SectionHold hold(Physics.lock);
    if (Phys::SDK* sdk = Physics.sdk) {
      if (convexMesh) sdk->releaseConvexMesh(*convexMesh);
      for (Int i = 0; i < sdkMeshes.count; i++)
        if (kind == PHYS_CONVEX && sdkMeshes[i].mesh)
          sdk->releaseConvexMesh(*static_cast<Phys::ConvexMesh*>(sdkMeshes[i].mesh));
      if (triangleMesh) sdk->releaseTriangleMesh(*triangleMesh);
      for (Int i = 0; i < sdkMeshes.count; i++)
        if (kind != PHYS_CONVEX && sdkMeshes[i].mesh)
          sdk->releaseTriangleMesh(*static_cast<Phys::TriangleMesh*>(sdkMeshes[i].mesh));
    }
  }
  convexMesh = nullptr;
  triangleMesh = nullptr;
  delete source;
  source = nullptr;
  sdkMeshes.clear();
  Free(cooked);
  cookedSize = 0;
  freeBvh();
  kind = PHYS_NONE;
  shape.type = SHAPE_NONE;
  density = 0;
  return *this;
}

// The old block goes first, so a false result leaves the part with no hierarchy at all. The upper
// limit keeps the size representable as an Int, which the file code casts it to.
Bool PhysPart::allocBvh(UInt size) {
  freeBvh();
  if (!size || size > 0x7FFFFFF0u) return false;
  bvh = static_cast<Byte*>(btAlignedAlloc(size, 16));
  if (!bvh) return false;
  bvhSize = size;
  return true;
}

// The block comes from btAlignedAlloc and must go back through its counterpart, not through Free
// as the cooked stream does.
void PhysPart::freeBvh() {
  if (bvh) btAlignedFree(bvh);
  bvh = nullptr;
  bvhSize = 0;
}

// Exchanges the raw bytes, so owned blocks and runtime meshes change hands without being copied or
// released. It relies on no member pointing into its own part; keep that true when adding members.
void PhysPart::swap(PhysPart& other) {
  Byte temp[sizeof(PhysPart)];
  std::memcpy(temp, static_cast<void*>(this), sizeof(PhysPart));
  std::memcpy(static_cast<void*>(this), static_cast<void*>(&other), sizeof(PhysPart));
  std::memcpy(static_cast<void*>(&other), temp, sizeof(PhysPart));
}

// The shape passed in must not be this part's own, because del() resets shape.type before it is
// copied.
PhysPart& PhysPart::create(const Shape& s, float d) {
  del();
  kind = PHYS_SHAPE;
  shape = s;
  density = d;
  return *this;
}

PhysPart& PhysPart::create(const Box& box, float d) {
  Shape s;
  s.type = SHAPE_BOX;
  s.box = box;
  return create(s, d);
}

PhysPart& PhysPart::create(const Capsule& capsule, float d) {
  Shape s;
  s.type = SHAPE_CAPSULE;
  s.capsule = capsule;
  return create(s, d);
}

// Does nothing when the runtime mesh for the part's kind already exists, so repeated calls are
// harmless. Plain shapes and empty parts never need one. A stored cooked stream is used as it is;
// cooking from the source happens only when there is none, and then the new stream stays in the
// part.
void PhysPart::createSdk() {
  if ((kind == PHYS_CONVEX && !convexMesh) || (kind == PHYS_MESH && !triangleMesh)) {
    SectionHold hold(Physics.lock);
    if (Physics.sdk) {
      if (!cooked && source) {
        if (kind == PHYS_CONVEX) {
          CookConvex(*source, true, cooked, cookedSize);
        } else {
          CookTriangles(*source, cooked, cookedSize);
        }
      }
      if (cooked) {
        // Reads straight from the part's own block, which must outlive the creation call below.
        MemoryReadBuffer in(cooked, cookedSize);
        if (kind == PHYS_CONVEX) {
          convexMesh = Physics.sdk->createConvexMesh(in);
        } else {
          triangleMesh = Physics.sdk->createTriangleMesh(in);
        }
      }
    }
    if (TheApp.flags & APP_BODY_RELEASES_SOURCE_MESH) {
      delete source;
      source = nullptr;
      freeBvh();
      Free(cooked);
      cookedSize = 0;
    }
  }
}

// A source made from the runtime mesh, when there is one.
static void SourceFromSdk(PhysPart& p) {
  if (p.source || (!p.convexMesh && !p.triangleMesh)) return;
  p.source = new MeshBase;
  p.source->create(p);
  p.source->quadsToTris(2.0f);
}

// The kind is set only after cooking succeeds, so a failed call leaves an empty part. The mesh
// must not be this part's own source, which del() frees before it would be read.
Bool PhysPart::createConvex(MeshBase* mesh, float d, Bool faces) {
  del();
  if (!mesh || !mesh->vtxs) return true;
  if (!CookConvex(*mesh, faces, cooked, cookedSize)) return false;
  kind = PHYS_CONVEX;
  density = d;
  createSdk();
  if (convexMesh) SourceFromSdk(*this);
  return true;
}

// Has the same rules as createConvex, but a mesh without faces also counts as empty, and the
// density is always 0 instead of the caller's.
Bool PhysPart::createMesh(MeshBase* mesh) {
  del();
  if (!mesh || !mesh->vtxs || (!mesh->tris && !mesh->quads)) return true;
  if (!CookTriangles(*mesh, cooked, cookedSize)) return false;
  kind = PHYS_MESH;
  density = 0;
  createSdk();
  if (triangleMesh) SourceFromSdk(*this);
  return true;
}

// Merging triangles into quads and simplifying edges work on a temporary mesh, so the level of
// detail passed in is not changed.
Bool PhysPart::createMesh(const MeshLod& lod) {
  MeshBase temp;
  temp.createPhys(lod);
  temp.trisToQuads(0.999f);
  temp.simplifyEdges(0.999f, -1.0f, false);
  return createMesh(&temp);
}

Bool PhysPart::createMeshSource(const MeshBase& mesh) {
  del();
  if (!mesh.vtxs || !mesh.vtxPos || (!mesh.tris && !mesh.quads)) return true;
  if (!IndexesInside(mesh)) return false;
  // IndexesInside covers only triangles, so quads are checked here. With 8 vertices index 7 passes
  // and 8 fails. Both checks come before the allocation, which is why a refusal leaves the part
  // empty.
  for (Int i = 0; i < mesh.quads; i++) {
    const VecI4& q = mesh.quadInd[i];
    if (UInt(q.x) >= UInt(mesh.vtxs) || UInt(q.y) >= UInt(mesh.vtxs) || UInt(q.z) >= UInt(mesh.vtxs) ||
        UInt(q.w) >= UInt(mesh.vtxs))
      return false;
  }
  source = new MeshBase;
  // The flags limit the copy to positions and faces; other vertex data is not carried into the
  // part.
  source->create(mesh, MESH_VTX_POSITION | MESH_TRI_INDEXES | MESH_QUAD_INDEXES);
  kind = PHYS_MESH;
  density = 0;
  return true;
}

PhysPart& PhysPart::mustCreateMesh(MeshBase* mesh) {
  if (!createMesh(mesh)) Exit(u"PhysPart::createMesh");
  return *this;
}

// The steps run in a fixed order: missing forms are made first, from the ones present, and
// unwanted ones are dropped afterwards. Dropping first could remove the input that a requested
// form is built from.
Bool PhysPart::createPhys(Bool keepSource, Bool keepCooked, Bool wantBvh) {
  if (kind != PHYS_CONVEX && kind != PHYS_MESH) return true;
  // The hierarchy is built from the source, and a part must keep at least one form, so either case
  // forces the source to stay. A request of (false, true, true) becomes (true, true, true), and
  // the result is judged against that.
  if (wantBvh || (!keepSource && !keepCooked)) keepSource = true;
  if ((keepSource || !keepCooked) && !source) {
    createSdk();
    SourceFromSdk(*this);
  }
  // Cooking here ends the program if there is no cooking interface, so ask for a cooked form only
  // where one exists or the part already holds its stream.
  if (keepCooked && !cooked && source) {
    if (kind == PHYS_CONVEX) {
      CookConvex(*source, true, cooked, cookedSize);
    } else {
      CookTriangles(*source, cooked, cookedSize);
    }
  }
  // Bullet follows the indexes into the positions without checking them, so they are verified
  // first. Convex parts get no hierarchy.
  if (wantBvh && kind == PHYS_MESH && !bvh && source && source->tris && source->vtxPos &&
      IndexesInside(*source)) {
    // Bullet keeps pointers to the source's arrays instead of copying them, so the source must not
    // change or go away while the shape exists.
    btTriangleIndexVertexArray array(source->tris, &source->triInd[0].x, 12, source->vtxs,
                                     &source->vtxPos[0].x, 12);
    btBvhTriangleMeshShape shape(&array, true, true);
    // The shape owns this hierarchy and destroys it on leaving the block, so it has to be
    // serialised into the part's memory here.
    btOptimizedBvh* hierarchy = shape.getOptimizedBvh();
    UInt size = hierarchy ? hierarchy->calculateSerializeBufferSize() : 0;
    // A missing hierarchy gives size 0, which allocBvh refuses, so the null pointer is never used.
    // A failed serialisation leaves no half-written block behind.
    if (allocBvh(size) && !hierarchy->serialize(bvh, size, false)) freeBvh();
  }
  // Each form is dropped only while the other one is present, so the part never loses its last
  // geometry even when an earlier step failed.
  if (!keepSource && cooked) {
    delete source;
    source = nullptr;
  }
  if (!keepCooked && source) {
    Free(cooked);
    cookedSize = 0;
  }
  if (!wantBvh) freeBvh();
  Bool ok = keepSource == (source != nullptr) && keepCooked == (cooked != nullptr);
  // Convex parts skip this test, so asking for a hierarchy does not make them fail.
  if (kind == PHYS_MESH) ok = ok && wantBvh == (bvh != nullptr);
  return ok;
}

Bool PhysPart::getBox(Box& box) const {
  if (kind == PHYS_SHAPE) {
    box = Box(shape);
    return true;
  }
  if (kind != PHYS_CONVEX && kind != PHYS_MESH) return false;
  if (source) {
    box = Box(*source);
    return true;
  }
  // With no source the geometry is read back from the runtime mesh into a temporary. If that
  // yields no vertices the result is false.
  MeshBase m;
  if (convexMesh) FromConvex(m, *convexMesh);
  if (!m.vtxs && triangleMesh) FromTriangles(m, *triangleMesh);
  return m.vtxs && box.from(m.vtxPos, m.vtxs);
}

void PhysPart::draw(Color color) const {
  if (kind == PHYS_SHAPE) {
    shape.draw(color, false);
    return;
  }
  if (kind != PHYS_CONVEX && kind != PHYS_MESH) return;
  if (!source) {
    TheDrawBatch.color(color);
    if (convexMesh) {
      DrawNxMesh(*convexMesh);
    } else if (triangleMesh) {
      DrawNxMesh(*triangleMesh);
    }
    return;
  }
  const MeshBase& m = *source;
  if (!m.vtxPos) return;
  // A face naming a vertex outside the array is skipped, not read. Quads are drawn as their four
  // edges, without the diagonal used for cooking.
  auto ok = [&m](Int i) { return UInt(i) < UInt(m.vtxs); };
  DrawBatch& b = TheDrawBatch;
  b.color(color);
  for (Int i = 0; i < m.tris; i++) {
    const VecI& t = m.triInd[i];
    if (!ok(t.x) || !ok(t.y) || !ok(t.z)) continue;
    b.line(m.vtxPos[t.x], m.vtxPos[t.y]);
    b.line(m.vtxPos[t.y], m.vtxPos[t.z]);
    b.line(m.vtxPos[t.z], m.vtxPos[t.x]);
  }
  for (Int i = 0; i < m.quads; i++) {
    const VecI4& q = m.quadInd[i];
    if (!ok(q.x) || !ok(q.y) || !ok(q.z) || !ok(q.w)) continue;
    b.line(m.vtxPos[q.x], m.vtxPos[q.y]);
    b.line(m.vtxPos[q.y], m.vtxPos[q.z]);
    b.line(m.vtxPos[q.z], m.vtxPos[q.w]);
    b.line(m.vtxPos[q.w], m.vtxPos[q.x]);
  }
  b.end();
}

// Runtime meshes are not copied: createSdk() makes new ones, so two parts never release the same
// object. The self-assignment test is needed because del() would destroy the data about to be
// read.
PhysPart& PhysPart::operator=(const PhysPart& other) {
  if (this == &other) return *this;
  del();
  kind = other.kind;
  density = other.density;
  if (other.source) source = new MeshBase(*other.source);
  if (kind == PHYS_SHAPE) shape = other.shape;
  if (kind == PHYS_CONVEX || kind == PHYS_MESH) {
    cooked = CopyBlock(other.cooked, other.cookedSize);
    cookedSize = cooked ? other.cookedSize : 0;
    // If the block cannot be allocated, the copy goes on without a hierarchy and reports nothing.
    if (other.bvh && allocBvh(other.bvhSize)) std::memcpy(bvh, other.bvh, bvhSize);
  }
  createSdk();
  return *this;
}

// ---- bodies

PhysBody& PhysBody::del() {
  // The parts were built with placement new in setParts, so they are destroyed by hand before
  // their storage goes.
  for (Int i = 0; i < parts.count; i++) parts[i].~PhysPart();
  parts.del();
  return *this;
}

// Going from 5 parts to 3 destroys parts 3 and 4 while their storage still exists; going from 3 to
// 5 constructs them once it has been made. Parts below both counts keep their content.
PhysBody& PhysBody::setParts(Int n) {
  if (n < 0) n = 0;
  Int old = parts.count;
  for (Int i = n; i < old; i++) parts[i].~PhysPart();
  parts.setCount(n);
  for (Int i = old; i < n; i++) new (&parts[i]) PhysPart;
  return *this;
}

// Do not hold the returned reference across another change of the count, since growing may move
// the storage.
PhysPart& PhysBody::addPart() {
  setParts(parts.count + 1);
  return parts[parts.count - 1];
}

PhysBody& PhysBody::operator=(const PhysBody& other) {
  if (this == &other) return *this;
  density = other.density;
  setParts(other.parts.count);
  for (Int i = 0; i < parts.count; i++) parts[i] = other.parts[i];
  return *this;
}

Bool PhysBody::create(Bool keepSource, Bool keepCooked, Bool wantBvh) {
  Bool ok = true;
  // A failing part does not stop the loop, so the others are still brought to the request.
  for (Int i = parts.count - 1; i >= 0; i--)
    if (!parts[i].createPhys(keepSource, keepCooked, wantBvh)) ok = false;
  return ok;
}

Bool PhysBody::getBox(Box& box) const {
  Bool have = false;
  for (Int i = parts.count - 1; i >= 0; i--) {
    Box b;
    if (!parts[i].getBox(b)) continue;
    // The first box found is taken whole instead of being joined to a zero box, which would pull
    // in the origin: parts spanning 2 to 3 and 5 to 6 give 2 to 6, not 0 to 6.
    if (have) {
      box.include(b);
    } else {
      box = b;
    }
    have = true;
  }
  if (!have) box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  return have;
}

void PhysBody::draw(Color color) const {
  for (Int i = parts.count - 1; i >= 0; i--) parts[i].draw(color);
}

// ---- the cache

OE_REGISTRY(4) Cache<PhysBody> PhysBodyCache(32, LoadPhysBody);

void ClearPhysBodyCache() { PhysBodyCache.del(); }

PhysBodyPtr::PhysBodyPtr(PhysBody* b) : body(b) {
  if (body) PhysBodyCache.incRef(body);
}

PhysBodyPtr& PhysBodyPtr::operator=(PhysBody* b) {
  // Without this test, assigning the body already held could drop its last reference before taking
  // a new one.
  if (b == body) return *this;
  clear();
  body = b;
  if (body) PhysBodyCache.incRef(body);
  return *this;
}

PhysBodyPtr& PhysBodyPtr::require(Str name, const Char* path) {
  clear();
  // No incRef follows, unlike in the assignment: the reference that clear() later drops is the one
  // require() took.
  body = PhysBodyCache.require(name, path, true);
  return *this;
}

PhysBodyPtr& PhysBodyPtr::clear() {
  if (body) {
    PhysBody* b = body;
    // Nulled before decRef, so this holder is already empty if the release leads back to it.
    body = nullptr;
    PhysBodyCache.decRef(b);
  }
  return *this;
}

}  // namespace OE
