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

void FindDups(MeshBase& m, UInt flag, float eps, Bool planar) {
  m.include(MESH_VTX_FIRST_DUP);
  if (!m.vtxDup || !m.vtxPos) return;
  flag &= m.flag();
  DupGrid grid;
  Int vtxs = m.vtxs;
  IndexGroups cells;
  if (planar) {
    RectGrid rg;
    Rect r;
    m.getRect(r);
    rg.set(r, vtxs);
    grid = {rg.cellsX, rg.cellsY, 1};
    cells.create(grid.nx * grid.ny, vtxs);
    for (Int i = 0; i < vtxs; i++) {
      VecI2 c = rg.cellAt(Vec2(m.vtxPos[i].x, m.vtxPos[i].y));
      Int g = grid.index(c.x, c.y, 0);
      cells.groupOf[i] = g;
      cells.group[g].count++;
    }
  } else {
    BoxGrid bg;
    bg.set(Box(m), vtxs);
    grid = {bg.cells.x, bg.cells.y, bg.cells.z};
    cells.create(grid.nx * grid.ny * grid.nz, vtxs);
    for (Int i = 0; i < vtxs; i++) {
      VecI c = bg.cellAt(m.vtxPos[i]);
      Int g = grid.index(c.x, c.y, c.z);
      cells.groupOf[i] = g;
      cells.group[g].count++;
    }
  }
  cells.set();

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
