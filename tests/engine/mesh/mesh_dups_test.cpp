// Duplicates, welding and adjacency held to fixed results: digests of the outputs on the mesh
// benchmark's grid and on clustered fixtures, and the cell-by-cell duplicate search (kept here
// as the reference) compared with findVtxDups over tolerances, component masks and the
// planar form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/box_grid.h"
#include "engine/math/rect.h"
#include "engine/mesh/index_groups.h"
#include "engine/mesh/mesh_base.h"
#include "mesh_test_helpers.h"
#include "tests/support/noisy_grid.h"

namespace OE {
namespace {

struct Digest {
  unsigned long long h = 14695981039346656037ull;
  void bytes(const void* data, Int count) {
    const Byte* b = static_cast<const Byte*>(data);
    for (Int i = 0; i < count; i++) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void add(const T* a, Int n) {
    Int flag = a ? n : -1;
    bytes(&flag, Int(sizeof(flag)));
    if (a) bytes(a, Int(sizeof(T)) * n);
  }
};

// Every array of the base, counts and component flags.
unsigned long long DigestOf(const MeshBase& m) {
  Digest d;
  UInt f = m.flag();
  d.bytes(&f, 4);
  d.add(m.vtxPos, m.vtxs), d.add(m.vtxNrm, m.vtxs), d.add(m.vtxTan, m.vtxs), d.add(m.vtxBin, m.vtxs);
  d.add(m.vtxPos2, m.vtxs), d.add(m.vtxTex0, m.vtxs), d.add(m.vtxTex1, m.vtxs), d.add(m.vtxTex2, m.vtxs);
  d.add(m.vtxColor, m.vtxs), d.add(m.vtxMaterial, m.vtxs), d.add(m.vtxBone, m.vtxs);
  d.add(m.vtxBlend, m.vtxs), d.add(m.vtxSize, m.vtxs), d.add(m.vtxFlag, m.vtxs), d.add(m.vtxDup, m.vtxs);
  d.add(m.edgeInd, m.edges), d.add(m.edgeAdjFace, m.edges), d.add(m.edgeNrm, m.edges);
  d.add(m.edgeFlag, m.edges), d.add(m.edgeId, m.edges);
  d.add(m.triInd, m.tris), d.add(m.triAdjFace, m.tris), d.add(m.triAdjEdge, m.tris);
  d.add(m.triNrm, m.tris), d.add(m.triFlag, m.tris), d.add(m.triId, m.tris);
  d.add(m.quadInd, m.quads), d.add(m.quadAdjFace, m.quads), d.add(m.quadAdjEdge, m.quads);
  d.add(m.quadNrm, m.quads), d.add(m.quadFlag, m.quads), d.add(m.quadId, m.quads);
  return d.h;
}

// ---------------------------------------------------------------- the reference search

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

// The search cell by cell: cells z, y, x; in each, its vertices ascending; candidates in the
// neighbour cells visited before it, searched from the last listed, each from its end.
std::vector<Int> ReferenceDups(const MeshBase& m, UInt flag, float eps, Bool planar) {
  flag &= m.flag();
  Int vtxs = m.vtxs, nx, ny, nz;
  std::vector<Int> dup(size_t(vtxs), 0), cellOf(size_t(vtxs), 0);
  if (planar) {
    RectGrid rg;
    Rect r;
    m.getRect(r);
    rg.set(r, vtxs);
    nx = rg.cellsX, ny = rg.cellsY, nz = 1;
    for (Int i = 0; i < vtxs; i++) {
      VecI2 c = rg.cellAt(Vec2(m.vtxPos[i].x, m.vtxPos[i].y));
      cellOf[size_t(i)] = c.y * nx + c.x;
    }
  } else {
    BoxGrid bg;
    bg.set(Box(m), vtxs);
    nx = bg.cells.x, ny = bg.cells.y, nz = bg.cells.z;
    for (Int i = 0; i < vtxs; i++) {
      VecI c = bg.cellAt(m.vtxPos[i]);
      cellOf[size_t(i)] = (c.z * ny + c.y) * nx + c.x;
    }
  }
  std::vector<std::vector<Int>> cells(size_t(nx * ny * nz));
  for (Int i = 0; i < vtxs; i++) cells[size_t(cellOf[size_t(i)])].push_back(i);
  auto index = [&](Int x, Int y, Int z) { return (z * ny + y) * nx + x; };
  auto samePos = [&](const Vec& a, const Vec& b) {
    return planar ? Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps) : Equal(a, b, eps);
  };
  for (Int z = 0; z < nz; z++)
    for (Int y = 0; y < ny; y++)
      for (Int x = 0; x < nx; x++) {
        std::vector<Int> cand;
        auto row = [&](Int yy, Int zz) {
          if (x < nx - 1) cand.push_back(index(x + 1, yy, zz));
          cand.push_back(index(x, yy, zz));
          if (x > 0) cand.push_back(index(x - 1, yy, zz));
        };
        cand.push_back(index(x, y, z));
        if (x > 0) cand.push_back(index(x - 1, y, z));
        if (y > 0) row(y - 1, z);
        if (!planar && z > 0) {
          if (y < ny - 1) row(y + 1, z - 1);
          row(y, z - 1);
          if (y > 0) row(y - 1, z - 1);
        }
        const std::vector<Int>& self = cells[size_t(cand[0])];
        for (size_t k = 0; k < self.size(); k++) {
          Int i = self[k], found = i;
          for (Int c = Int(cand.size()) - 1; c >= 0 && found == i; c--) {
            const std::vector<Int>& cell = cells[size_t(cand[size_t(c)])];
            for (Int l = (c ? Int(cell.size()) : Int(k)) - 1; l >= 0; l--) {
              Int j = cell[size_t(l)];
              if (dup[size_t(j)] == j && samePos(m.vtxPos[j], m.vtxPos[i]) && SameComponents(m, flag, i, j)) {
                found = j;
                break;
              }
            }
          }
          dup[size_t(i)] = found;
        }
      }
  return dup;
}

// ---------------------------------------------------------------- fixtures

// Clustered vertices: `points` centres in a box of `spread`, each repeated 1 to 6 times at
// offsets of 0 or up to `jitter` per axis (so some pairs sit just inside a tolerance and some
// just outside), with normals, UV0 and colours that mostly agree within a cluster; the
// vertices shuffled, then triangles and quads over clusters that lie near each other.
void MakeClusters(MeshBase& m, UInt seed, Int points, float spread, float jitter) {
  Random r = Seeded(seed);
  std::vector<Vec> pos;
  std::vector<Vec2> uv;
  std::vector<Byte> col;
  for (Int p = 0; p < points; p++) {
    Vec c(r(spread), r(spread), r(spread * 0.5f));
    if (r(8u) == 0) c.x = r(2u) ? 0.0f : -0.0f;  // both zeros
    Vec2 t(r(1.0f), r(1.0f));
    Int copies = 1 + Int(r(6u));
    for (Int k = 0; k < copies; k++) {
      Vec o(0, 0, 0);
      if (r(3u) == 0) o = Vec(r(-jitter, jitter), r(-jitter, jitter), r(-jitter, jitter));
      pos.push_back(c + o);
      uv.push_back(r(4u) == 0 ? Vec2(t.x + r(-1e-4f, 1e-4f), t.y) : t);
      col.push_back(Byte(r(5u) == 0 ? 1 : 0));
    }
  }
  Int n = Int(pos.size());
  std::vector<Int> order(size_t(n), 0);
  for (Int i = 0; i < n; i++) order[size_t(i)] = i;
  for (Int i = n - 1; i > 0; i--) std::swap(order[size_t(i)], order[size_t(r(UInt(i + 1)))]);
  Int tris = n / 2, quads = n / 4;
  m.create(n, 0, tris, quads, MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_COLOR);
  for (Int i = 0; i < n; i++) {
    size_t s = size_t(order[size_t(i)]);
    m.vtxPos[i] = pos[s];
    m.vtxNrm[i] = Vec(0, 0, 1);
    m.vtxTex0[i] = uv[s];
    m.vtxColor[i] = Color(col[s], 0, 0, 255);
  }
  // Faces over vertices near each other in index, so that welded faces share corners.
  auto pick = [&](Int base) { Int v = base + Int(r(12u)) - 6; return v < 0 ? 0 : v > n - 1 ? n - 1 : v; };
  for (Int t = 0; t < tris; t++) {
    Int b = Int(r(UInt(n)));
    m.triInd[t] = VecI(pick(b), pick(b), pick(b));
  }
  for (Int q = 0; q < quads; q++) {
    Int b = Int(r(UInt(n)));
    m.quadInd[q] = VecI4(pick(b), pick(b), pick(b), pick(b));
  }
}

std::vector<Int> DupsOf(const MeshBase& m) { return std::vector<Int>(m.vtxDup, m.vtxDup + m.vtxs); }

// ---------------------------------------------------------------- tests

TEST(MeshDups, EqualToTheCellSearch) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    UInt seed;
    Int points;
    float spread, jitter, eps;
    UInt flag;
    Bool planar;
  } cases[] = {
      {1, 3000, 10, 5e-5f, 0, 0, false},
      {2, 3000, 10, 5e-5f, 0, MESH_VTX_ALL, false},
      {3, 3000, 10, 5e-5f, 3.5e-5f, 0, false},
      {4, 3000, 10, 5e-5f, 3.5e-5f, MESH_VTX_ALL, false},
      {5, 3000, 10, 0.02f, 0.01f, MESH_VTX_UV0, false},
      {6, 3000, 1000, 0.02f, 0.01f, 0, false},      // far from the origin: coarse floats
      {7, 3000, 2, 0.2f, 0.3f, 0, false},           // the tolerance spans several grid cells
      {8, 3000, 10, 5e-5f, 3.5e-5f, MESH_VTX_ALL, true},
      {9, 3000, 10, 5e-5f, 0, MESH_VTX_UV0, true},
      {10, 300, 10, 0.5f, inf, 0, false},           // every position within the tolerance
      {11, 3000, 1e-3f, 1e-5f, 3.5e-5f, 0, false},  // dense: grid cells smaller than the tolerance
  };
  for (const Case& c : cases) {
    MeshBase m;
    MakeClusters(m, c.seed, c.points, c.spread, c.jitter);
    if (c.seed == 4) {  // positions that never match
      m.vtxPos[3].y = std::numeric_limits<float>::quiet_NaN();
      m.vtxPos[7].z = inf;
      m.vtxPos[8].z = inf;
      // Normals that never match, also between copies of the same bits.
      for (Int i = 0; i < m.vtxs; i++)
        if (m.vtxPos[i].x < 1) m.vtxNrm[i].y = std::numeric_limits<float>::quiet_NaN();
    }
    std::vector<Int> want = ReferenceDups(m, c.flag, c.eps, c.planar);
    if (c.planar)
      m.findVtxDups2D(c.flag, c.eps);
    else
      m.findVtxDups(c.flag, c.eps);
    EXPECT_EQ(DupsOf(m), want) << "case " << c.seed;
  }
  // Both zeros are one position, also among enough vertices for a hash to tell their bits apart.
  MeshBase z(200000, 0, 0, 0);
  const Vec zeros[4] = {Vec(0, 1, 0), Vec(-0.0f, 1, 0), Vec(0, 1, -0.0f), Vec(-0.0f, 1, -0.0f)};
  for (Int i = 0; i < z.vtxs; i++) z.vtxPos[i] = i < 4 ? zeros[i] : Vec(float(i), 2, 0);
  for (float eps : {0.0f, 3.5e-5f}) {
    z.findVtxDups(0, eps);
    EXPECT_EQ(std::vector<Int>(z.vtxDup, z.vtxDup + 5), (std::vector<Int>{0, 0, 0, 0, 4})) << eps;
  }
}

TEST(MeshDups, EqualToTheCellSearchOnTheBenchmarkGrid) {
  MeshBase m;
  MakeNoisyGrid(m, 120);
  for (Int k = 0; k < m.vtxs; k += 7) m.vtxPos[k].z += 2e-5f;  // some just inside 3.5e-5
  for (float eps : {0.0f, 3.5e-5f, 0.5f}) {
    std::vector<Int> want = ReferenceDups(m, 0, eps, false);
    m.findVtxDups(0, eps);
    EXPECT_EQ(DupsOf(m), want) << eps;
  }
}

// The outputs on the benchmark's whole grid and on a clustered fixture, as digests.
TEST(MeshDups, PinnedResults) {
  MeshBase grid;
  MakeNoisyGrid(grid, NOISY_GRID_SIDE);
  MeshBase m(grid);
  m.findVtxDups(0, 0);
  EXPECT_EQ(DigestOf(m), 2096862700734607999ull) << "grid duplicates";
  m.setAdjacencies();
  EXPECT_EQ(DigestOf(m), 12786896021774913979ull) << "grid adjacency";
  m = grid;
  m.weldVtx(0, 0, false);
  EXPECT_EQ(m.vtxs, 501264);
  EXPECT_EQ(DigestOf(m), 5282355749587413940ull) << "grid weld";
  m.setAdjacencies();
  EXPECT_EQ(DigestOf(m), 2491883262565251512ull) << "welded grid adjacency";

  MeshBase c;
  MakeClusters(c, 20, 20000, 10, 5e-5f);
  c.weldVtx(MESH_VTX_ALL, 3.5e-5f, true);
  EXPECT_EQ(DigestOf(c), 12697698583583354362ull) << "clusters weld";
  c.findVtxDups(0, 3.5e-5f);
  c.setAdjacencies();
  EXPECT_EQ(DigestOf(c), 7031923256052624064ull) << "clusters adjacency";
}

}  // namespace
}  // namespace OE
