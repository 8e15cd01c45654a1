#include <bit>
#include <cmath>
#include <initializer_list>

#include "engine/core/array.h"
#include "engine/core/memory.h"
#include "engine/math/box_grid.h"
#include "engine/math/rect.h"
#include "engine/mesh/index_groups.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

// Vertex i equals vertex j in every selected component.
Bool SameComponents(const MeshBase& m, UInt flag, Int i, Int j) {
  if ((flag & MESH_VTX_NORMAL) && !Equal(m.vtxNrm[i], m.vtxNrm[j])) return false;
  if ((flag & MESH_VTX_TANGENT) && !Equal(m.vtxTan[i], m.vtxTan[j])) return false;
  if ((flag & MESH_VTX_BINORMAL) && !Equal(m.vtxBin[i], m.vtxBin[j])) return false;
  if ((flag & MESH_VTX_ALT_POSITION) && !Equal(m.vtxPos2[i], m.vtxPos2[j])) return false;
  if ((flag & MESH_VTX_UV0) && !Equal(m.vtxTex0[i], m.vtxTex0[j])) return false;
  if ((flag & MESH_VTX_UV1) && !Equal(m.vtxTex1[i], m.vtxTex1[j])) return false;
  if ((flag & MESH_VTX_UV2) && !Equal(m.vtxTex2[i], m.vtxTex2[j])) return false;
  if ((flag & MESH_VTX_BONE_WEIGHT) && !Equal(m.vtxBlend[i], m.vtxBlend[j])) return false;
  if ((flag & MESH_VTX_POINT_SIZE) && !Equal(m.vtxSize[i], m.vtxSize[j])) return false;
  if ((flag & MESH_VTX_BONE_INDEXES) && !(m.vtxBone[i] == m.vtxBone[j])) return false;
  if ((flag & MESH_VTX_MAT_WEIGHTS) && !(m.vtxMaterial[i] == m.vtxMaterial[j])) return false;
  if (flag & MESH_VTX_COLOR) {
    const Color &a = m.vtxColor[i], &b = m.vtxColor[j];
    if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return false;
  }
  if ((flag & MESH_VTX_FLAGS) && m.vtxFlag[i] != m.vtxFlag[j]) return false;
  return true;
}

Bool SamePos(const Vec& a, const Vec& b, float eps, Bool planar) {
  return planar ? Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps) : Equal(a, b, eps);
}

// Grid cells of (x, y, z) with the candidates of a cell: the neighbours visited before it
// and the cell itself, first.
struct DupGrid {
  Int nx, ny, nz;
  Int index(Int x, Int y, Int z) const { return (z * ny + y) * nx + x; }

  Int candidates(Int x, Int y, Int z, Bool planar, Int out[14]) const {
    Int n = 0;
    auto row = [&](Int yy, Int zz) {  // (x + 1), x, (x - 1) of a row
      if (x < nx - 1) out[n++] = index(x + 1, yy, zz);
      out[n++] = index(x, yy, zz);
      if (x > 0) out[n++] = index(x - 1, yy, zz);
    };
    out[n++] = index(x, y, z);
    if (x > 0) out[n++] = index(x - 1, y, z);
    if (y > 0) row(y - 1, z);
    if (!planar && z > 0) {
      if (y < ny - 1) row(y + 1, z - 1);
      row(y, z - 1);
      if (y > 0) row(y - 1, z - 1);
    }
    return n;
  }
};

// Scratch Ints for a search, on large pages when big.
struct Ints {
  Int* data = nullptr;
  explicit Ints(Int n) : data(static_cast<Int*>(AllocLarge(UInt(ArrayBytes(n, 4))))) {}
  Ints(const Ints&) = delete;
  Ints& operator=(const Ints&) = delete;
  ~Ints() { Free(data); }
  Int& operator[](Int i) const { return data[i]; }
};

// The grid cell of every vertex (cells z, y, x; about one vertex per cell).
struct VertexCells {
  DupGrid grid;
  IndexGroups cells;
  Ints xyz;  // x | y << 8 | z << 16 of each vertex's cell (at most 255 per axis)
  float smallest = 0;  // the smallest cell side along an axis of more than one cell

  void side(Int count, float size) {
    if (count > 1 && !(size >= smallest)) smallest = size;
  }

  explicit VertexCells(Int vtxs) : xyz(vtxs) {}

  void set(const MeshBase& m, Bool planar) {
    Int vtxs = m.vtxs;
    if (planar) {
      RectGrid rg;
      Rect r;
      m.getRect(r);
      rg.set(r, vtxs);
      grid = {rg.cellsX, rg.cellsY, 1};
      smallest = INFINITY;
      side(grid.nx, rg.cellW), side(grid.ny, rg.cellH);
      cells.create(grid.nx * grid.ny, vtxs);
      for (Int i = 0; i < vtxs; i++) {
        VecI2 c = rg.cellAt(Vec2(m.vtxPos[i].x, m.vtxPos[i].y));
        Int g = grid.index(c.x, c.y, 0);
        xyz[i] = c.x | c.y << 8;
        cells.groupOf[i] = g;
        cells.group[g].count++;
      }
    } else {
      BoxGrid bg;
      bg.set(Box(m), vtxs);
      grid = {bg.cells.x, bg.cells.y, bg.cells.z};
      smallest = INFINITY;
      side(grid.nx, bg.cell_size.x), side(grid.ny, bg.cell_size.y), side(grid.nz, bg.cell_size.z);
      cells.create(grid.nx * grid.ny * grid.nz, vtxs);
      for (Int i = 0; i < vtxs; i++) {
        VecI c = bg.cellAt(m.vtxPos[i]);
        Int g = grid.index(c.x, c.y, c.z);
        xyz[i] = c.x | c.y << 8 | c.z << 16;
        cells.groupOf[i] = g;
        cells.group[g].count++;
      }
    }
    cells.set();
  }
};

// The search as the grid defines it, cell by cell: for tolerances the hash can't serve.
void ScanDups(MeshBase& m, UInt flag, float eps, Bool planar, VertexCells& vc) {
  const DupGrid& grid = vc.grid;
  IndexGroups& cells = vc.cells;
  Int cand[14];
  for (Int z = 0; z < grid.nz; z++)
    for (Int y = 0; y < grid.ny; y++)
      for (Int x = 0; x < grid.nx; x++) {
        Int n = grid.candidates(x, y, z, planar, cand);
        const IndexGroup& self = cells.group[cand[0]];
        for (Int k = 0; k < self.count; k++) {
          Int i = self.elms[k], found = i;
          const Vec& p = m.vtxPos[i];
          for (Int c = n - 1; c >= 0 && found == i; c--) {
            const IndexGroup& cell = cells.group[cand[c]];
            for (Int l = (c ? cell.count : k) - 1; l >= 0; l--) {
              Int j = cell.elms[l];
              if (m.vtxDup[j] == j && SamePos(m.vtxPos[j], p, eps, planar) &&
                  SameComponents(m, flag, i, j)) {
                found = j;
                break;
              }
            }
          }
          m.vtxDup[i] = found;
        }
      }
}

// An open-addressed table of chain heads: each slot holds the last representative added
// under one key (-1 for none); earlier ones with that key follow through a chain array.
struct HeadTable {
  UInt mask;
  Ints slot;

  static Int SizeFor(Int n) {  // at most 4 keys in 5 slots
    UInt size = 16;
    while (size < UInt(n) + UInt(n) / 4 && size < (1u << 30)) size <<= 1;
    return Int(size);
  }
  explicit HeadTable(Int n) : mask(UInt(SizeFor(n)) - 1), slot(SizeFor(n)) {
    SetMem(slot.data, 0xFF, Int(mask + 1) * Int(sizeof(Int)));
  }
};

UInt HashWords(UInt a, UInt b, UInt c) {
  UInt h = a * 0x8DA6B343u ^ b * 0xD8163841u ^ c * 0xCB1AB31Fu;
  return h ^ (h >> 15);
}

// The bits of a coordinate with both zeros as one.
UInt KeyBits(float v) {
  if (v == 0) v = 0;
  return std::bit_cast<UInt>(v);
}

// Tolerance 0: positions match only when equal, so a vertex's representative can only be an
// earlier vertex at the same position, which the grid puts in the same cell; searching that
// cell from its end finds the last representative there whose components match. A hash of
// the exact position gives the same representatives in index order.
void ExactDups(MeshBase& m, UInt flag, Bool planar) {
  Int vtxs = m.vtxs;
  const Vec* p = m.vtxPos;
  HeadTable table(vtxs);
  // Without compared components the first vertex at a position is its only representative.
  Ints older(flag ? vtxs : 0);
  auto hash = [planar](const Vec& v) { return HashWords(KeyBits(v.x), KeyBits(v.y), planar ? 0 : KeyBits(v.z)); };
  constexpr Int AHEAD = 16;  // slots are fetched this many vertices ahead: each is a cache miss
  for (Int i = 0; i < vtxs; i++) {
    if (i + AHEAD < vtxs) __builtin_prefetch(&table.slot[Int(hash(p[i + AHEAD]) & table.mask)]);
    const Vec& v = p[i];
    m.vtxDup[i] = i;
    // fabs(b - a) <= 0 fails for NaN and for equal infinities: such a vertex matches nothing.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || (!planar && !std::isfinite(v.z))) continue;
    UInt h = hash(v) & table.mask;
    for (;; h = (h + 1) & table.mask) {
      Int head = table.slot[Int(h)];
      if (head < 0) {
        if (flag) older[i] = -1;
        table.slot[Int(h)] = i;
        break;
      }
      const Vec& w = p[head];
      if (w.x != v.x || w.y != v.y || (!planar && w.z != v.z)) continue;
      if (!flag) {
        m.vtxDup[i] = head;
        break;
      }
      Int found = -1;
      for (Int j = head; j >= 0; j = older[j])
        if (SameComponents(m, flag, i, j)) {
          found = j;
          break;
        }
      if (found >= 0) {
        m.vtxDup[i] = found;
      } else {
        older[i] = head;
        table.slot[Int(h)] = i;
      }
      break;
    }
  }
}

// Tolerance above 0: the vertices go in the grid's order, as in the search by cells. The
// candidates are the representatives found so far within the tolerance, looked up in a hash
// of cubes of 8 tolerances; of those the grid lets the cell search reach (its cell is one of
// the candidate cells, ranked by the order they are searched in) the search would meet the
// one of the highest-ranked cell and, within it, of the highest index first.
void HashDups(MeshBase& m, UInt flag, float eps, Bool planar, VertexCells& vc) {
  // The candidate cells' ranks by offset (dx, dy, dz) + 1, in the order they are listed;
  // -1 where the search by cells does not look.
  Int rank[3][3][3];
  for (auto& a : rank)
    for (auto& b : a)
      for (Int& c : b) c = -1;
  {
    Int r = 0;
    rank[1][1][1] = r++;
    rank[0][1][1] = r++;
    for (Int dx : {1, 0, -1}) rank[dx + 1][0][1] = r++;
    if (!planar)
      for (Int dy : {1, 0, -1})
        for (Int dx : {1, 0, -1}) rank[dx + 1][dy + 1][0] = r++;
  }
  // A coordinate's hash cube: Floor of it times inv in doubles, clamped. Equal(a, b, eps)
  // holds only when |a - b| <= eps (1 + 2^-24) (or a = b), and the lookups widen each
  // coordinate by more than that, so every match lies in a cube looked at.
  const double margin = double(eps) * 1.001 + 1e-44, inv = 1 / (8 * margin);
  auto cube = [inv](double v) {
    double c = std::floor(v * inv);
    return Int(c < -1e9 ? -1e9 : c > 1e9 ? 1e9 : c);
  };
  auto finite = [planar](const Vec& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && (planar || std::isfinite(v.z));
  };
  const Vec* p = m.vtxPos;
  HeadTable table(m.vtxs);
  Ints older(m.vtxs);
  auto headOf = [&](Int cx, Int cy, Int cz, UInt& h) {
    h = HashWords(UInt(cx), UInt(cy), UInt(cz)) & table.mask;
    for (;; h = (h + 1) & table.mask) {
      Int head = table.slot[Int(h)];
      if (head < 0) return head;
      const Vec& w = p[head];
      if (cube(w.x) == cx && cube(w.y) == cy && (planar ? 0 : cube(w.z)) == cz) return head;
    }
  };
  // The cells lie one after another in the groups' storage, so the order of the search by
  // cells is the storage's order.
  const IndexGroups& cells = vc.cells;
  const Int* order = cells.storage;
  constexpr Int AHEAD = 16;  // the slot of a vertex's own cube is fetched this far ahead
  for (Int k = 0; k < cells.total; k++) {
    if (k + AHEAD < cells.total) {
      const Vec& a = p[order[k + AHEAD]];
      if (finite(a))
        __builtin_prefetch(
            &table.slot[Int(HashWords(UInt(cube(a.x)), UInt(cube(a.y)), UInt(planar ? 0 : cube(a.z))) & table.mask)]);
    }
    {
      Int i = order[k];
      const Vec& v = p[i];
      m.vtxDup[i] = i;
      if (!finite(v)) continue;
      Int lo[3] = {cube(double(v.x) - margin), cube(double(v.y) - margin), planar ? 0 : cube(double(v.z) - margin)};
      Int hi[3] = {cube(double(v.x) + margin), cube(double(v.y) + margin), planar ? 0 : cube(double(v.z) + margin)};
      Int ci = vc.xyz[i];
      Int best = -1, bestRank = -1;
      for (Int cz = lo[2]; cz <= hi[2]; cz++)
        for (Int cy = lo[1]; cy <= hi[1]; cy++)
          for (Int cx = lo[0]; cx <= hi[0]; cx++) {
            UInt h;
            for (Int j = headOf(cx, cy, cz, h); j >= 0; j = older[j]) {
              Int cj = vc.xyz[j];
              Int dx = (cj & 0xFF) - (ci & 0xFF), dy = ((cj >> 8) & 0xFF) - ((ci >> 8) & 0xFF),
                  dz = (cj >> 16) - (ci >> 16);
              if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || dz < -1 || dz > 1) continue;
              Int r = rank[dx + 1][dy + 1][dz + 1];
              if (r < bestRank || (r == bestRank && j < best)) continue;
              if (SamePos(p[j], v, eps, planar) && SameComponents(m, flag, i, j)) best = j, bestRank = r;
            }
          }
      if (best >= 0) {
        m.vtxDup[i] = best;
        continue;
      }
      UInt h;
      Int head = headOf(cube(v.x), cube(v.y), planar ? 0 : cube(v.z), h);
      older[i] = head;
      table.slot[Int(h)] = i;
    }
  }
}

void FindDups(MeshBase& m, UInt flag, float eps, Bool planar) {
  m.include(MESH_VTX_FIRST_DUP);
  if (!m.vtxDup || !m.vtxPos) return;
  flag &= m.flag();
  if (eps == 0) {
    ExactDups(m, flag, planar);
    return;
  }
  VertexCells vc(m.vtxs);
  vc.set(m, planar);
  // Wider tolerances (and NaN) keep the search by cells: their matches are not confined to a
  // few hash cubes, and the candidate cells bound the work.
  if (eps > 0 && double(eps) * 4 < double(vc.smallest))
    HashDups(m, flag, eps, planar, vc);
  else
    ScanDups(m, flag, eps, planar, vc);
}

}  // namespace

MeshBase& MeshBase::findVtxDups(UInt flag, float eps) {
  FindDups(*this, flag, eps, false);
  return *this;
}

MeshBase& MeshBase::findVtxDups2D(UInt flag, float eps) {
  FindDups(*this, flag, eps, true);
  return *this;
}

}  // namespace OE
