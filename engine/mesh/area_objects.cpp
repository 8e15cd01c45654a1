// Placed objects, embedded groups and decals of an area, and its path map.

#include "engine/mesh/area_objects.h"

#include <cstring>
#include <vector>

#include "engine/core/file.h"
#include "engine/mesh/object.h"
#include "engine/mesh/physics.h"
#include "engine/mesh/record_io.h"

namespace OE::Game {

namespace {

// This cell value marks a blocked cell, so region numbers can only run from 0 to 254. Any other
// value counts as walkable, which lets the same byte hold either a fresh 0 or a region number.
constexpr Byte PATH_BLOCKED = 255;
constexpr Int PATH_OLD_RES = 32;

const Char* NameOf(Cache<>& cache, const void* resource) {
  return resource ? cache.name(resource) : nullptr;
}

// Writes the three names in the order material, mesh, physics body. AreaObj::load reads them back
// by position, so the order is part of the format.
RecordWriter& PutReferences(RecordWriter& w, const MaterialPtr& material, const MeshPtr& mesh,
                            const PhysBodyPtr& phys) {
  w.string(NameOf(MaterialCache, material.material));
  w.string(NameOf(MeshCache, mesh.mesh));
  return w.string(NameOf(PhysBodyCache, phys.body));
}

}  // namespace

// ---- placements

AreaObj::AreaObj() { matrix.identity(); }

AreaObj::~AreaObj() { ReleasePhysObject(actor); }

AreaObj& AreaObj::create(const Object& object) {
  object.alignedMatrix(matrix);
  material = object.material;
  mesh = object.mesh;
  phys = object.physBody;
  return *this;
}

Bool AreaObj::save(File& f) const {
  RecordWriter w(f);
  w.matrix(matrix);
  return PutReferences(w, material, mesh, phys).ok;
}

Bool AreaObj::load(File& f) {
  Str names[3];
  // Every read comes before the first require, so a short stream leaves the three references as
  // they were, although the matrix may already be overwritten.
  if (!ReadMatrix(f, matrix) || !ReadStr(f, names[0]) || !ReadStr(f, names[1]) ||
      !ReadStr(f, names[2]))
    return false;
  material.require(names[0]);
  mesh.require(names[1]);
  phys.require(names[2]);
  return true;
}

AreaEmbedInstance::~AreaEmbedInstance() { ReleasePhysObject(actor); }

Bool AreaEmbed::save(File& f) const {
  RecordWriter w(f);
  w.u8(flag);
  PutReferences(w, material, mesh, phys).u32(UInt(instances.count));
  // The count is already in the stream when the matrices follow, and the loop stops at the first
  // failed write.
  for (Int i = 0; i < instances.count && w.ok; i++) w.matrix(instances[i].matrix);
  return w.ok;
}

AreaDecal::AreaDecal() { matrix.identity(); }

Bool AreaDecal::save(File& f) const {
  RecordWriter w(f);
  w.u8(0).u8(flags).put(&color, 16).matrix(matrix);
  return w.string(NameOf(MaterialCache, material.material)).ok;
}

// ---- the path map

Bool AreaPath::create(Int res) {
  if (res <= 0 || !image.create(res, res, 1, IMAGE_I8, IMAGE_MODE_SOFT, 1)) {
    // A failed create leaves an empty map: with the image gone, buildGraph only clears the edges
    // and the region count.
    image.del();
    buildGraph();
    return false;
  }
  // Rows are cleared one by one because the pitch may be larger than the width. Zero makes every
  // cell walkable.
  for (Int y = 0; y < image.h; y++) std::memset(image.data + y * Long(image.pitch), 0, size_t(image.w));
  return buildGraph();
}

Bool AreaPath::resize(Int res) {
  if (res <= 0) return false;
  image.resize(res, res, 0);
  return buildGraph();
}

// Splits the walkable cells into small regions, writes each region's number into its cells and
// lists the edges between touching regions. Only blocked or not matters on entry, so it can run
// again over an already numbered image. An empty map succeeds with no regions; false means the
// numbers ran out.
Bool AreaPath::buildGraph() {
  changed = 0;
  edges.clear();
  regionCount = 0;
  const Int w = image.data && image.type == IMAGE_I8 ? image.w : 0;
  const Int h = w ? image.h : 0;
  if (!w || !h) return true;
  auto cell = [&](Int x, Int y) -> Byte& { return image.data[y * Long(image.pitch) + x]; };
  auto walkable = [&](Int x, Int y) {
    return x >= 0 && y >= 0 && x < w && y < h && cell(x, y) != PATH_BLOCKED;
  };

  // Provisional ids, rows from the last, columns from the last; each its own group.
  std::vector<Int> group(size_t(w) * size_t(h), -1), parent;
  for (Int y = h - 1; y >= 0; y--)
    for (Int x = w - 1; x >= 0; x--)
      if (walkable(x, y)) {
        group[size_t(y) * w + x] = Int(parent.size());
        parent.push_back(Int(parent.size()));
      }
  auto root = [&](Int g) {
    while (parent[size_t(g)] != g) g = parent[size_t(g)];
    return g;
  };

  // Grouping passes: a group that is its own root takes its right, lower and (through a
  // walkable side) lower-right neighbours' groups that have not grown in this pass.
  const Int passes = (w > h ? w : h) < 48 ? 1 : 2;
  std::vector<Byte> grown(parent.size());
  for (Int pass = 0; pass < passes; pass++) {
    std::fill(grown.begin(), grown.end(), 0);
    // Neighbours are looked up in this snapshot, so cells taken during the pass keep their old id
    // and do not extend the group further. One pass therefore yields blocks of at most 2x2 cells:
    // an open row of three becomes a pair and a single.
    const std::vector<Int> start = group;
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) {
        Int g = start[size_t(y) * w + x];
        if (g < 0 || parent[size_t(g)] != g) continue;
        auto join = [&](Int nx, Int ny) {
          if (!walkable(nx, ny)) return;
          Int n = start[size_t(ny) * w + nx];
          if (n != g && parent[size_t(n)] == n && !grown[size_t(n)]) {
            parent[size_t(n)] = g;
            grown[size_t(g)] = 1;
          }
        };
        join(x + 1, y);
        join(x, y + 1);
        if (walkable(x + 1, y) || walkable(x, y + 1)) join(x + 1, y + 1);
      }
    // Flattening to the roots lets the next pass merge whole groups and the numbering below see
    // one id per group.
    for (Int& g : group)
      if (g >= 0) g = root(g);
  }

  // Region numbers in the order of the ids; groups past 254 have no number left.
  Bool fits = true;
  std::vector<Int> number(parent.size(), -1);
  for (Int y = h - 1; y >= 0; y--)
    for (Int x = w - 1; x >= 0; x--) {
      Int g = group[size_t(y) * w + x];
      if (g < 0) continue;
      if (number[size_t(g)] < 0) {
        if (regionCount < PATH_BLOCKED) {
          number[size_t(g)] = regionCount++;
        } else {
          // Cells of a group without a number become blocked, so the edge search below skips them.
          number[size_t(g)] = PATH_BLOCKED;
          fits = false;
        }
      }
      cell(x, y) = Byte(number[size_t(g)]);
    }

  // Edges between neighbouring regions: 5 straight, 7 diagonal past a walkable side.
  static const Int offsets[4][2] = {{-1, 0}, {1, 1}, {0, 1}, {-1, 1}};
  for (Int y = h - 1; y >= 0; y--)
    for (Int x = w - 1; x >= 0; x--) {
      if (!walkable(x, y)) continue;
      Byte r = cell(x, y);
      // Four of the eight directions are enough, since the opposite four are covered when the
      // neighbour is visited.
      for (const auto& o : offsets) {
        Int nx = x + o[0], ny = y + o[1];
        if (!walkable(nx, ny) || cell(nx, ny) == r) continue;
        Byte cost = 5;
        if (o[0] && o[1]) {
          if (!walkable(nx, y) && !walkable(x, ny)) continue;
          cost = 7;
        }
        // The smaller number goes first, so regions 4 and 2 give the pair (2, 4) from either side
        // and share one edge.
        Byte s = cell(nx, ny), a = r < s ? r : s, b = r < s ? s : r;
        Bool found = false;
        for (Int i = 0; i < edges.count && !found; i++) {
          AreaPathEdge& e = edges[i];
          if (e.a == a && e.b == b) {
            found = true;
            // A straight contact found after a diagonal one lowers the cost from 7 to 5.
            if (cost < e.cost) e.cost = cost;
          }
        }
        if (!found) *edges.addNew() = AreaPathEdge{a, b, cost};
      }
    }
  changed = 0;
  return fits;
}

Bool AreaPath::save(File& f) {
  RecordWriter w(f);
  w.var(1).u8(regionCount);
  w.ok = w.ok && image.save(f);
  w.u32(UInt(edges.count));
  for (Int i = 0; i < edges.count; i++) w.put(&edges[i], 3);
  return w.ok;
}

// Takes the regions and edges as stored, without rebuilding the graph. Version 0 holds a raw 32x32
// grid followed by the region count, while version 1 puts the count before the image.
Bool AreaPath::load(File& f) {
  changed = 0;
  UInt version = 0;
  if (!ReadVar(f, version) || version > 1) return false;
  if (version == 1) {
    if (!f.get(&regionCount, 1) || !image.load(f)) return false;
  } else {
    Byte grid[PATH_OLD_RES * PATH_OLD_RES];
    if (!f.get(grid, Int(sizeof(grid))) || !f.get(&regionCount, 1)) return false;
    if (!image.create(PATH_OLD_RES, PATH_OLD_RES, 1, IMAGE_I8, IMAGE_MODE_SOFT, 1)) return false;
    for (Int y = 0; y < PATH_OLD_RES; y++)
      std::memcpy(image.data + y * Long(image.pitch), grid + y * PATH_OLD_RES, PATH_OLD_RES);
  }
  Int count = 0;
  // The product is widened so it cannot overflow, and the check precedes the allocation: a count
  // of 100 needs 300 bytes left.
  if (!f.get(&count, 4) || count < 0 || ULong(count) * 3 > f.left()) return false;
  edges.setCount(count);
  for (Int i = 0; i < count; i++)
    if (!f.get(&edges[i], 3)) return false;
  return true;
}

}  // namespace OE::Game
