#include <bit>
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "engine/core/array.h"
#include "engine/core/memory.h"
#include "engine/math/box_grid.h"
#include "engine/math/rect.h"
#include "engine/math/scalar.h"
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

// Vertex i has the bits of vertex j in the position and every selected component: the two
// match and fail to match every other vertex alike.
Bool SameBits(const MeshBase& m, UInt flag, Int i, Int j) {
  auto same = [i, j](const auto* a) { return !std::memcmp(&a[i], &a[j], sizeof(a[i])); };
  return same(m.vtxPos) && (!(flag & MESH_VTX_NORMAL) || same(m.vtxNrm)) &&
         (!(flag & MESH_VTX_TANGENT) || same(m.vtxTan)) && (!(flag & MESH_VTX_BINORMAL) || same(m.vtxBin)) &&
         (!(flag & MESH_VTX_ALT_POSITION) || same(m.vtxPos2)) && (!(flag & MESH_VTX_UV0) || same(m.vtxTex0)) &&
         (!(flag & MESH_VTX_UV1) || same(m.vtxTex1)) && (!(flag & MESH_VTX_UV2) || same(m.vtxTex2)) &&
         (!(flag & MESH_VTX_BONE_WEIGHT) || same(m.vtxBlend)) && (!(flag & MESH_VTX_POINT_SIZE) || same(m.vtxSize)) &&
         (!(flag & MESH_VTX_BONE_INDEXES) || same(m.vtxBone)) &&
         (!(flag & MESH_VTX_MAT_WEIGHTS) || same(m.vtxMaterial)) && (!(flag & MESH_VTX_COLOR) || same(m.vtxColor)) &&
         (!(flag & MESH_VTX_FLAGS) || same(m.vtxFlag));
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
  BoxGrid bg;  // the grid, of positions
  RectGrid rg;  // the grid, of planar positions
  float smallest = 0;  // the smallest cell side along an axis of more than one cell

  void side(Int count, float size) {
    if (count > 1 && !(size >= smallest)) smallest = size;
  }

  explicit VertexCells(Int vtxs) : xyz(vtxs) {}

  void set(const MeshBase& m, Bool planar) {
    Int vtxs = m.vtxs;
    if (planar) {
      Rect r;
      m.getRect(r);
      rg.set(r, vtxs);
      grid = {rg.cellsX, rg.cellsY, 1};
      smallest = INFINITY;
      side(grid.nx, rg.cellW), side(grid.ny, rg.cellH);
      cells.create(grid.nx * grid.ny, vtxs);
      for (Int i = 0; i < vtxs; i++) {
        VecI c = cellOf(m.vtxPos[i], true);
        Int g = grid.index(c.x, c.y, 0);
        xyz[i] = c.x | c.y << 8;
        cells.groupOf[i] = g;
        cells.group[g].count++;
      }
    } else {
      bg.set(Box(m), vtxs);
      grid = {bg.cells.x, bg.cells.y, bg.cells.z};
      smallest = INFINITY;
      side(grid.nx, bg.cell_size.x), side(grid.ny, bg.cell_size.y), side(grid.nz, bg.cell_size.z);
      cells.create(grid.nx * grid.ny * grid.nz, vtxs);
      for (Int i = 0; i < vtxs; i++) {
        VecI c = cellOf(m.vtxPos[i], false);
        Int g = grid.index(c.x, c.y, c.z);
        xyz[i] = c.x | c.y << 8 | c.z << 16;
        cells.groupOf[i] = g;
        cells.group[g].count++;
      }
    }
    cells.set();
    setStarts(planar);
  }

  // A coordinate's cell along one axis, computed as BoxGrid::cellAt and RectGrid::cellAt do.
  static Int Cell(float v, float min, float size, Int count) {
    double q = (v - min) / size;
    Int c = q > -2147483649.0 && q < 2147483648.0 ? Int(q) : Int(0x80000000u);
    return c < 0 ? 0 : c > count - 1 ? count - 1 : c;
  }

  // Where the cells of axis a begin: start[a][k] is the smallest coordinate of cell k (k from
  // 1), found by bisecting the ordered floats around the grid, where the cells grow with the
  // coordinate.
  float start[3][256];
  Bool bisected[3];  // start holds axis a (else its cells are computed)

  // The grid along each axis, as the cells are computed.
  float axisMin[3], axisSize[3];
  Int axisCount[3];

  Int axisCell(Int a, float v) const { return Cell(v, axisMin[a], axisSize[a], axisCount[a]); }

  void setStarts(Bool planar) {
    const float boxMin[3] = {bg.box.min.x, bg.box.min.y, bg.box.min.z};
    const float boxCell[3] = {bg.cell_size.x, bg.cell_size.y, bg.cell_size.z};
    for (Int a = 0; a < 3; a++) {
      axisCount[a] = a == 2 ? grid.nz : a == 1 ? grid.ny : grid.nx;
      axisMin[a] = planar ? (a ? rg.rect.min.y : rg.rect.min.x) : boxMin[a];
      axisSize[a] = planar ? (a ? rg.cellH : rg.cellW) : boxCell[a];
      if (a == 2 && planar) axisCount[a] = 1, axisMin[a] = 0, axisSize[a] = 1;
      Int count = axisCount[a];
      float min = axisMin[a], size = axisSize[a];
      bisected[a] = count == 1 || (std::isfinite(min) && size > 0 && std::isfinite(min - size) &&
                                   std::isfinite(min + size * float(count + 1)));
      if (!bisected[a]) continue;
      auto cell = [&](UInt key) { return Cell(FromKey(key), min, size, count); };
      UInt lo = ToKey(min - size), hi = ToKey(min + size * float(count + 1));
      for (Int k = 1; k < count; k++) {
        if (cell(hi) < k) {
          start[a][k] = INFINITY;
          continue;
        }
        UInt l = lo, h = hi;  // cell(h) >= k
        while (l < h) {
          UInt mid = l + (h - l) / 2;
          if (cell(mid) >= k)
            h = mid;
          else
            l = mid + 1;
        }
        start[a][k] = FromKey(l);
      }
    }
  }
  // Floats as unsigned keys in the same order, and back.
  static UInt ToKey(float f) {
    UInt u = std::bit_cast<UInt>(f);
    return u & 0x80000000u ? ~u : u | 0x80000000u;
  }
  static float FromKey(UInt k) { return std::bit_cast<float>(k & 0x80000000u ? k & 0x7FFFFFFFu : ~k); }

  // The cells along axis a of the coordinates from lo to hi, given the cell c of a coordinate
  // between them.
  void span(Int a, float lo, float hi, Int c, Int& first, Int& last) const {
    Int count = a == 2 ? grid.nz : a == 1 ? grid.ny : grid.nx;
    first = last = c;
    if (!bisected[a]) {
      first = axisCell(a, lo);
      last = axisCell(a, hi);
      return;
    }
    while (first > 0 && lo < start[a][first]) first--;
    while (last < count - 1 && hi >= start[a][last + 1]) last++;
  }

  // The cell of a position, as the vertices' cells are found.
  VecI cellOf(const Vec& v, Bool planar) const {
    if (!planar)
      return VecI(Cell(v.x, bg.box.min.x, bg.cell_size.x, bg.cells.x), Cell(v.y, bg.box.min.y, bg.cell_size.y, bg.cells.y),
                  Cell(v.z, bg.box.min.z, bg.cell_size.z, bg.cells.z));
    return VecI(Cell(v.x, rg.rect.min.x, rg.cellW, rg.cellsX), Cell(v.y, rg.rect.min.y, rg.cellH, rg.cellsY), 0);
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
// candidates are the representatives found so far within the tolerance, looked up by cubes
// of 8 tolerances in a table of each cell's own; of those in the cells the search by cells
// looks at (ranked by the order they are searched in) it would meet the one of the
// highest-ranked cell and, within it, of the highest index first. Each cell's table is a
// region of one array, in the cells' order, so the look-ups of a cell's vertices stay in a
// few cache lines.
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
  // coordinate by more than that, so every match lies in a cube looked at. The widened
  // coordinates, rounded to floats (rounding keeps the order), also give the cells a match
  // can lie in, as the grid is monotonic along each axis.
  const double margin = double(eps) * 1.001 + 1e-44, inv = 1 / (8 * margin);
  auto cube = [inv](double v) {
    double c = v * inv;
    if (!(c >= -1e9 && c <= 1e9)) return Int(c < 0 ? -1e9 : 1e9);
    Int t = Int(c);  // Floor, by truncation within the clamp
    return t - (c < double(t));
  };
  auto finite = [planar](const Vec& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && (planar || std::isfinite(v.z));
  };
  const DupGrid& grid = vc.grid;
  const IndexGroups& cells = vc.cells;
  Int groups = grid.nx * grid.ny * grid.nz;
  // Cell g's table: slots base[g] to base[g + 1], a power of two above its vertex count.
  Ints base(groups + 1);
  Long total = 0;
  for (Int g = 0; g < groups; g++) {
    base[g] = Int(total);
    Int c = cells.group[g].count;
    if (c) total += HeadTable::SizeFor(c);
    if (total > 0x7FFFFFF0) {
      ScanDups(m, flag, eps, planar, vc);
      return;
    }
  }
  base[groups] = Int(total);
  Ints slot{Int(total)};
  SetMem(slot.data, 0xFF, Int(total) * Int(sizeof(Int)));
  Ints older(m.vtxs);
  const Vec* p = m.vtxPos;
  // The cells lie one after another in the groups' storage, so the order of the search by
  // cells is the storage's order.
  const Int* order = cells.storage;
  constexpr Int AHEAD = 8;  // vertices ahead whose position is fetched
  for (Int k = 0; k < cells.total; k++) {
    if (k + AHEAD < cells.total) __builtin_prefetch(&p[order[k + AHEAD]]);
    Int i = order[k];
    const Vec& v = p[i];
    m.vtxDup[i] = i;
    if (!finite(v)) continue;
    const double at[3] = {v.x, v.y, planar ? 0 : v.z};
    Int lo[3], hi[3], own[3];
    for (Int a = 0; a < 3; a++) {
      if (planar && a == 2) {
        lo[a] = hi[a] = own[a] = 0;
        continue;
      }
      double c = at[a] * inv;
      own[a] = cube(at[a]);
      if (c > -1e8 && c < 1e8) {
        // The margin is an eighth of a cube, and these products err by far less than the
        // thousandth kept aside: a neighbour cube is looked at whenever the widened
        // coordinate may reach it (sometimes when it does not, which finds nothing more).
        double f = c - own[a];
        lo[a] = own[a] - (f < 0.126);
        hi[a] = own[a] + (f > 0.874);
      } else {
        lo[a] = cube(at[a] - margin);
        hi[a] = cube(at[a] + margin);
      }
    }
    Int ci = vc.xyz[i];
    const Int x = ci & 0xFF, y = (ci >> 8) & 0xFF, z = ci >> 16;
    const Int ownCell = grid.index(x, y, z);
    {
      // A copy of a representative (the same bits, as the corners a polygon shares) goes to
      // it: no other can be found for it, as that one would have matched the representative
      // first (or the representative it). Such a representative has the vertex's own cube in
      // its own cell.
      Int b = base[ownCell];
      UInt mask = UInt(base[ownCell + 1] - b) - 1;
      UInt h = HashWords(UInt(own[0]), UInt(own[1]), UInt(own[2])) & mask;
      Int head;
      for (;; h = (h + 1) & mask) {
        head = slot[b + Int(h)];
        if (head < 0) break;
        const Vec& w = p[head];
        if (cube(w.x) == own[0] && cube(w.y) == own[1] && (planar ? 0 : cube(w.z)) == own[2]) break;
      }
      Int copyOf = -1;
      for (Int j = head; j >= 0 && copyOf < 0; j = older[j])
        if (SameBits(m, flag, i, j) && SamePos(p[j], v, eps, planar) && SameComponents(m, flag, i, j)) copyOf = j;
      if (copyOf >= 0) {
        m.vtxDup[i] = copyOf;
        continue;
      }
    }
    VecI cellLo, cellHi;
    vc.span(0, float(at[0] - margin), float(at[0] + margin), x, cellLo.x, cellHi.x);
    vc.span(1, float(at[1] - margin), float(at[1] + margin), y, cellLo.y, cellHi.y);
    vc.span(2, float(at[2] - margin), float(at[2] + margin), z, cellLo.z, cellHi.z);
    Int ownHead = -1, ownSlot = -1;
    Int best = -1, bestRank = -1;
    for (Int gz = Max(cellLo.z, z - 1); gz <= Min(cellHi.z, z + 1); gz++)
      for (Int gy = Max(cellLo.y, y - 1); gy <= Min(cellHi.y, y + 1); gy++)
        for (Int gx = Max(cellLo.x, x - 1); gx <= Min(cellHi.x, x + 1); gx++) {
          Int r = rank[gx - x + 1][gy - y + 1][gz - z + 1];
          if (r < 0 || r < bestRank) continue;
          Int g = grid.index(gx, gy, gz);
          Int b = base[g];
          UInt mask = UInt(base[g + 1] - b) - 1;
          if (mask == ~0u) continue;  // no vertex in the cell
          for (Int cz = lo[2]; cz <= hi[2]; cz++)
            for (Int cy = lo[1]; cy <= hi[1]; cy++)
              for (Int cx = lo[0]; cx <= hi[0]; cx++) {
                UInt h = HashWords(UInt(cx), UInt(cy), UInt(cz)) & mask;
                Int head;
                for (;; h = (h + 1) & mask) {
                  head = slot[b + Int(h)];
                  if (head < 0) break;
                  const Vec& w = p[head];
                  if (cube(w.x) == cx && cube(w.y) == cy && (planar ? 0 : cube(w.z)) == cz) break;
                }
                if (g == ownCell && cx == own[0] && cy == own[1] && cz == own[2])
                  ownHead = head, ownSlot = b + Int(h);
                for (Int j = head; j >= 0; j = older[j]) {
                  if (r == bestRank && j < best) continue;
                  if (SamePos(p[j], v, eps, planar) && SameComponents(m, flag, i, j)) best = j, bestRank = r;
                }
              }
        }
    if (best >= 0) {
      m.vtxDup[i] = best;
      continue;
    }
    // A new representative heads its cube's chain in its own cell, which is always looked at
    // (rank 0 with no better candidate) and whose own cube lies in the range.
    older[i] = ownHead;
    slot[ownSlot] = i;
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
