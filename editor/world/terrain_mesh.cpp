// The terrain mesh of a heightmap: up to four LODs, one part per material combination, normals
// that match the neighbouring areas, ambient occlusion, colours and material blend weights;
// the faster refresh of normals and the box, and the compaction of unused parts and materials.

#include <cmath>
#include <cstring>
#include <new>

#include "editor/world/area.h"
#include "editor/world/heightmap.h"
#include "editor/world/world_editor.h"
#include "engine/app/gpu_buffer.h"
#include "engine/core/fatal_error.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

static_assert(TERRAIN_WORK_SIZE == AREA_SCRATCH_SIZE, "an area walk's scratch block is a build's work buffer");

constexpr UShort PAIR_END = 65535;
constexpr float DROP_RATIO = 0.065f;
constexpr UInt TERRAIN_COMPONENTS = MESH_VTX_POSITION | MESH_VTX_NORMAL | MESH_TRI_INDEXES;  // 0x8003

// Slot of the neighbour that holds a sample beyond the border: by side in x, then in y.
constexpr Int SideSlot[3][3] = {{AREA_LEFT_BELOW, AREA_LEFT, AREA_LEFT_ABOVE},
                                {AREA_BELOW, -1, AREA_ABOVE},
                                {AREA_RIGHT_BELOW, AREA_RIGHT, AREA_RIGHT_ABOVE}};

// The heights around a heightmap: its own samples and those of its eight neighbours.
struct HeightField {
  const Heightmap& hm;
  Heightmap* nb[8];
  Int e;  // resolution - 1

  HeightField(const Heightmap& hm, const Area& area) : hm(hm), e(hm.res() - 1) {
    for (Int i = 0; i < 8; i++) nb[i] = NeighbourHeightmap(area, i, hm.res());
  }

  float at(Int x, Int y) const { return hm.height(x, y); }

  // The height at a sample that may lie in a neighbour; false where no heightmap holds it.
  Bool any(Int x, Int y, float& h) const {
    Int sx = x < 0 ? 0 : x > e ? 2 : 1, sy = y < 0 ? 0 : y > e ? 2 : 1;
    if (sx == 1 && sy == 1) {
      h = hm.height(x, y);
      return true;
    }
    const Heightmap* n = nb[SideSlot[sx][sy]];
    x -= (sx - 1) * e, y -= (sy - 1) * e;
    if (!n || x < 0 || x > e || y < 0 || y > e) return false;
    h = n->height(x, y);
    return true;
  }

  // The difference across a sample along one axis: previous - next, from the neighbour beyond
  // the border or doubled one-sided without it. Adds the roughness of an inner sample.
  float diff(Int x, Int y, Int ax, Int ay, double* rough, Int* count) const {
    const float h = at(x, y);
    float prev = 0, next = 0;
    const Bool hasPrev = any(x - ax, y - ay, prev), hasNext = any(x + ax, y + ay, next);
    if (hasPrev && hasNext) {
      if (rough) {
        *rough += std::fabs(h - (prev + next) * 0.5f);
        (*count)++;
      }
      return prev - next;
    }
    if (!hasPrev) return 2 * (h - next);
    return 2 * (prev - h);
  }

  Vec normal(Int x, Int y, double* rough, Int* count, float& dx, float& dz) const {
    dx = diff(x, y, 1, 0, rough, count);
    dz = diff(x, y, 0, 1, rough, count);
    Vec n(dx * float(e), 2, dz * float(e));
    n.normalize();
    return n;
  }
};

// The occlusion byte of a sample from the heights around it.
Byte Occlusion(const HeightField& f, Int x, Int y, float dx, float dz) {
  static constexpr Int Offsets[5] = {-6, -3, 0, 3, 6};
  const float e = float(f.e), h = f.at(x, y);
  float sumWO = 0, sumW = 3.5e-5f;
  for (Int ox : Offsets)
    for (Int oy : Offsets) {
      float ho;
      if (!f.any(x + ox, y + oy, ho)) continue;
      const float el = (ho - h) * e;
      const float t = float(oy) * dz * e * 0.13f + float(ox) * dx * e * 0.13f + el;
      float o = Sat(t);
      float fw = std::fabs(el) < 1 ? 1 - el * el : 0;
      if (el <= -1) fw = 1, o = 0;
      const float q = std::sqrt(float(ox * ox + oy * oy)) / 6;
      const float g = (q >= 1 ? 0 : 1 - q * q) * 0.7f + 0.3f;
      const float w = fw * g;
      sumWO += w * o;
      sumW += w;
    }
  const Int b = Round((1 - sumWO / sumW) * 255);
  return Byte(b < 0 ? 0 : b > 255 ? 255 : b);
}

// The key of a cell or triangle from its corner samples (Heightmap sample indexes).
void CornerKey(const Heightmap& hm, const VecI2* corners, Int n, Byte key[4]) {
  key[0] = key[1] = key[2] = key[3] = 0;
  Byte ids[12];
  float totals[12];
  Int count = 0;
  for (Int c = 0; c < n; c++) {
    const Byte* idx = hm.index(corners[c].x, corners[c].y);
    if (!idx[0] && !idx[1] && !idx[2]) return;  // the part without material
    const float* w = hm.weight(corners[c].x, corners[c].y);
    for (Int k = 0; k < 3; k++) {
      if (!idx[k]) continue;
      Int j = 0;
      while (j < count && ids[j] != idx[k]) j++;
      if (j == count) ids[count] = idx[k], totals[count++] = 0;
      totals[j] += w[k];
    }
  }
  // The three heaviest, in descending order of weight.
  Byte top[3] = {0, 0, 0};
  float topW[3] = {0, 0, 0};
  Int taken = 0;
  for (Int t = 0; t < 3 && t < count; t++) {
    Int best = -1;
    for (Int j = 0; j < count; j++)
      if (ids[j] && (best < 0 || totals[j] > totals[best])) best = j;
    top[t] = ids[best], topW[t] = totals[best];
    ids[best] = 0;
    taken++;
  }
  if (taken >= 2 && topW[1] <= DROP_RATIO * topW[0])
    taken = 1;
  else if (taken >= 3 && topW[2] <= DROP_RATIO * (topW[0] + topW[1]))
    taken = 2;
  for (Int i = 0; i < taken; i++) key[i] = top[i];
  for (Int i = 0; i < taken; i++)
    for (Int j = i + 1; j < taken; j++)
      if (key[j] < key[i]) {
        Byte b = key[i];
        key[i] = key[j], key[j] = b;
      }
}

// One triangle or quad of a LOD before its combination is known.
struct Builder {
  Heightmap& hm;
  TerrainSample* samples;
  Int r, e;
  Byte lastKey[4] = {0, 0, 0, 0};
  Int lastComb = -1;
  Int lod = 0;  // being written

  TerrainSample& at(Int x, Int y) const { return samples[y * r + x]; }

  Int combination(const Byte key[4]) {
    if (lastComb >= 0 && !std::memcmp(key, lastKey, 4)) return lastComb;
    Int c = 0;
    while (c < hm.combinations.count && std::memcmp(hm.combinations[c].key, key, 4)) c++;
    if (c == hm.combinations.count) {
      if (c >= PAIR_END) Exit(u"VEI");
      MaterialCombination& m = *hm.combinations.addNew();
      std::memcpy(m.key, key, 4);
    }
    std::memcpy(lastKey, key, 4);
    return lastComb = c;
  }

  Int combination(const VecI2* corners, Int n) {
    Byte key[4];
    CornerKey(hm, corners, n, key);
    return combination(key);
  }

  // The sample's vertex in the combination, registered when new.
  void add(const VecI2& p, Int comb) {
    UShort(*pairs)[2] = at(p.x, p.y).pairs;
    Int i = 0;
    for (; i < TerrainSample::PAIRS && pairs[i][0] != PAIR_END; i++)
      if (pairs[i][0] == comb) return;
    if (i == TerrainSample::PAIRS) Exit(u"VEI");
    pairs[i][0] = UShort(comb);
    pairs[i][1] = UShort(hm.combinations[comb].vtxs++);
    if (i + 1 < TerrainSample::PAIRS) pairs[i + 1][0] = PAIR_END;
  }

  UInt vertex(const VecI2& p, Int comb) const {
    const UShort(*pairs)[2] = at(p.x, p.y).pairs;
    for (Int i = 0; i < TerrainSample::PAIRS && pairs[i][0] != PAIR_END; i++)
      if (pairs[i][0] == comb) return pairs[i][1];
    return 0;
  }

  void putIndex(Int comb, UInt v) {
    MaterialCombination& m = hm.combinations[comb];
    if (!m.indData) return;
    if (hm.mesh.lod(lod).parts[comb].render.ib.bit16) {
      UShort* p = static_cast<UShort*>(m.indData);
      *p++ = UShort(v);
      m.indData = p;
    } else {
      UInt* p = static_cast<UInt*>(m.indData);
      *p++ = v;
      m.indData = p;
    }
  }
};

// Front faces turn clockwise seen from above: in (x, z) the cross product is negative.
void Wind(VecI2& a, VecI2& b, VecI2& c) {
  Long cross = Long(b.x - a.x) * (c.y - a.y) - Long(b.y - a.y) * (c.x - a.x);
  if (cross > 0) {
    VecI2 t = b;
    b = c, c = t;
  }
}

// Calls tri(a, b, c) for every triangle of the border strips of a LOD of step s: they join the
// inner ring of coarse vertices to the border samples at step s0.
template <typename F>
void BorderStrips(Int e, Int s, Int s0, F&& tri) {
  const Int lo = s, hi = e - s;
  auto inner = [&](Int i) {
    Int v = (i + s / 2) / s * s;
    return v < lo ? lo : v > hi ? hi : v;
  };
  // Maps line coordinates (along, across) of each border to samples.
  auto emit = [&](Int side, Int a0, Int d0, Int a1, Int d1, Int a2, Int d2) {
    auto p = [&](Int along, Int depth) {
      switch (side) {
        case 0: return VecI2(along, depth);          // row 0
        case 1: return VecI2(along, e - depth);      // row e
        case 2: return VecI2(depth, along);          // column 0
        default: return VecI2(e - depth, along);     // column e
      }
    };
    tri(p(a0, d0), p(a1, d1), p(a2, d2));
  };
  for (Int side = 0; side < 4; side++) {
    for (Int i = 0; i < e; i += s0) emit(side, i, 0, i + s0, 0, inner(i), s);
    for (Int j = 1; (j + 1) * s <= hi; j++) emit(side, j * s, s, (j + 1) * s, s, (2 * j + 1) * s / 2, 0);
  }
}

// Smooths the normals of the four border lines at step s, in two passes: each adds to a border
// sample's normal the normals its line had before the pass one step before and after it.
// The corners keep theirs: each of the four areas that share a corner sees only two of its
// four lines, so a corner smoothed along them would differ from area to area, and that
// difference would spread along the shared lines with every pass and LOD.
// normal(i) is the normal of sample i (row-major).
template <typename N>
void SmoothBorders(Int r, Int s, N&& normal) {
  const Int e = r - 1, n = e / s + 1;
  Vec copy[4][HEIGHTMAP_MAX_RES];
  auto at = [&](Int line, Int i) -> Vec& {
    const Int a = i * s;
    return normal(line == 0 ? a : line == 1 ? e * r + a : line == 2 ? a * r : a * r + e);
  };
  for (Int pass = 0; pass < 2; pass++) {
    for (Int line = 0; line < 4; line++)
      for (Int i = 0; i < n; i++) copy[line][i] = at(line, i);
    for (Int line = 0; line < 4; line++)
      for (Int i = 1; i + 1 < n; i++) at(line, i) += copy[line][i - 1] + copy[line][i + 1];
    for (Int line = 0; line < 4; line++)
      for (Int i = 1; i + 1 < n; i++) at(line, i).normalize();
  }
}

void PutNormal(Byte* v, const Vec& n, Int ofs, const MeshRender& render) {
  if (ofs < 0) return;
  if (!render.packed()) {
    std::memcpy(v + ofs, &n, 12);
  } else if (render.storage & RENDER_SIGNED) {
    SByteVec4 b = NrmToSByte4(n);
    std::memcpy(v + ofs, &b, 4);
  } else {
    ByteVec4 b = NrmToUByte4(n);
    std::memcpy(v + ofs, &b, 4);
  }
}

Byte UnitByte(float w) {
  Int b = Round(w * 255);
  return Byte(b < 0 ? 0 : b > 255 ? 255 : b);
}

// The vertex's material blend weights for the part's key.
void BlendWeights(const Byte key[4], const Byte* idx, const float* w, Byte out[4]) {
  float slot[3] = {0, 0, 0};
  for (Int k = 0; k < 3; k++)
    for (Int j = 0; j < 3; j++)
      if (idx[k] == key[j]) {
        slot[j] += w[k];
        break;
      }
  const float total = slot[0] + slot[1] + slot[2];
  if (total != 0) slot[1] /= total, slot[2] /= total;
  const Byte b1 = UnitByte(slot[1]), b2 = UnitByte(slot[2]);
  const Int b0 = 255 - b1 - b2;
  out[0] = Byte(b0 < 0 ? 0 : b0), out[1] = b1, out[2] = b2, out[3] = 0;
}

void HalveColours(Image& img) {
  if (img.type) img.resize(img.w / 2 + 1, img.h / 2 + 1, 1, true);
}

}  // namespace

void Heightmap::build(Area& area, void* work, Bool ambientOcclusion, Bool compactAfter) {
  const Int r = res();
  const Int e = r - 1;
  // The cells need a power-of-two side; the work buffer holds at most 129 x 129 samples.
  if (!valid() || !work || r < 3 || r > HEIGHTMAP_MAX_RES || (e & (e - 1))) return;
  WorldEditor& we = WorldEdit;
  Int maxD = 0;
  while ((4 << maxD) < e) maxD++;  // log2(e) - 2
  Int d = we.detail();
  if (d > maxD) d = maxD;
  const Int s0 = 1 << d;
  TerrainSample* samples = static_cast<TerrainSample*>(work);
  Builder b{*this, samples, r, e};

  // Normals and positions at step s0, roughness, occlusion.
  HeightField field(*this, area);
  double rough = 0;
  Int roughCount = 0;
  Byte occlusion[HEIGHTMAP_MAX_RES * HEIGHTMAP_MAX_RES];
  float lowest = height(0, 0), highest = lowest;
  for (Int y = 0; y <= e; y += s0)
    for (Int x = 0; x <= e; x += s0) {
      TerrainSample& t = b.at(x, y);
      float dx, dz;
      t.nrm = field.normal(x, y, &rough, &roughCount, dx, dz);
      const float h = height(x, y);
      t.pos = Vec(float(x) / float(e), h, float(y) / float(e));
      if (h < lowest) lowest = h;
      if (h > highest) highest = h;
      if (ambientOcclusion) occlusion[y * r + x] = Occlusion(field, x, y, dx, dz);
    }
  float roughness = roughCount ? Pow(float(rough / roughCount) * 714.2857666f, 0.33f) : 0.0f;
  roughness = roughness >= 2.0f ? 2.0f : roughness < 0.6f ? 0.6f : roughness;

  Image colour;  // the working colour map, halved with every LOD
  if (colours.type) {
    colours.copy(colour, -1, -1, IMAGE_R8G8B8, IMAGE_MODE_SOFT, 1);
    for (Int i = 0; i < d; i++) HalveColours(colour);
  }

  // LODs whose inner ring exists: steps up to half the side.
  Int lods = 4 - d > 1 ? 4 - d : 1;
  while (lods > 1 && (s0 << (lods - 1)) * 2 > e) lods--;
  mesh.setLods(lods);
  mesh.box = Box(Vec(0, lowest, 0), Vec(1, highest, 1));
  mesh.center = Vec(0.5f, (lowest + highest) * 0.5f, 0.5f);
  for (Int c = 0; c < combinations.count; c++) combinations[c].used = 0;
  const float partScale = we.settings.areaSize * 0.03125f * 6.0f;

  for (Int li = 0; li < lods; li++) {
    const Int s = s0 << li, n = e / s;
    for (Int y = 0; y <= e; y += s0)
      for (Int x = 0; x <= e; x += s0) b.at(x, y).pairs[0][0] = PAIR_END;
    for (Int c = 0; c < combinations.count; c++) {
      MaterialCombination& m = combinations[c];
      m.vtxs = m.tris = m.quads = 0;
    }
    b.lastComb = -1;
    b.lod = li;

    // Cells (from LOD 1 on without the outer ring), then the border strips.
    const Int c0 = li ? 1 : 0, c1 = li ? n - 1 : n;
    auto cellCorners = [&](Int cx, Int cy, VecI2 q[4]) {
      q[0] = VecI2(cx * s, cy * s), q[1] = VecI2(cx * s + s, cy * s);
      q[2] = VecI2(cx * s, cy * s + s), q[3] = VecI2(cx * s + s, cy * s + s);
    };
    for (Int cy = c0; cy < c1; cy++)
      for (Int cx = c0; cx < c1; cx++) {
        VecI2 q[4];
        cellCorners(cx, cy, q);
        const Int comb = b.combination(q, 4);
        for (const VecI2& p : q) b.add(p, comb);
        combinations[comb].quads++;
      }
    if (li)
      BorderStrips(e, s, s0, [&](VecI2 p0, VecI2 p1, VecI2 p2) {
        const VecI2 t[3] = {p0, p1, p2};
        const Int comb = b.combination(t, 3);
        for (const VecI2& p : t) b.add(p, comb);
        combinations[comb].tris++;
      });

    // Parts, distance, buffers.
    MeshLod& lod = mesh.lod(li);
    if (lod.parts.count != combinations.count) lod.create(combinations.count);
    const float f = float(1 << li) * (li == 3 ? 1.5f : 1.0f) * roughness;
    lod.dist = f * f;
    for (Int c = 0; c < combinations.count; c++) {
      MaterialCombination& m = combinations[c];
      MeshPart& part = lod.parts[c];
      for (Int k = 0; k < 4; k++) part.materials[k] = m.key[k] ? material(m.key[k]) : MaterialPtr();
      part.drawParam = partScale;
      part.setMultiMaterial();
      UInt components = TERRAIN_COMPONENTS;
      if (ambientOcclusion || colours.type) components |= MESH_VTX_COLOR;
      if (m.key[1]) components |= MESH_VTX_MAT_WEIGHTS;
      const Int tris = m.tris + 2 * m.quads;
      MeshRender& rd = part.render;
      if (rd.vtxs() != m.vtxs || rd.tris != tris || rd.flags != components || (!rd.decl && m.vtxs)) {
        if (!rd.create(m.vtxs, tris, components, true)) {
          rd.del();
          we.meshWarningTime = 30.0f;
        }
      }
      m.vtxData = nullptr, m.indData = nullptr;
      if (m.vtxs) m.used = 1;
      if (!rd.vtxs() || !rd.tris) continue;
      m.vtxData = rd.vb.lock(BUF_LOCK_WRITE);
      m.indData = rd.ib.lock(BUF_LOCK_WRITE);
      if (!m.vtxData || !m.indData) {
        if (m.vtxData) rd.vb.unlock();
        if (m.indData) rd.ib.unlock();
        m.vtxData = nullptr, m.indData = nullptr;
        continue;
      }
      m.posOfs = rd.vtxOfs(MESH_VTX_POSITION);
      m.nrmOfs = rd.vtxOfs(MESH_VTX_NORMAL);
      m.colourOfs = rd.vtxOfs(MESH_VTX_COLOR);
      m.weightOfs = rd.vtxOfs(MESH_VTX_MAT_WEIGHTS);
    }

    // Vertices.
    const Int shift = d + li;
    for (Int y = 0; y <= e; y += s0)
      for (Int x = 0; x <= e; x += s0) {
        const TerrainSample& t = b.at(x, y);
        for (Int i = 0; i < TerrainSample::PAIRS && t.pairs[i][0] != PAIR_END; i++) {
          MaterialCombination& m = combinations[t.pairs[i][0]];
          if (!m.vtxData) continue;
          const MeshRender& rd = mesh.lod(li).parts[t.pairs[i][0]].render;
          Byte* v = m.vtxData + rd.stride() * Int(t.pairs[i][1]);
          if (m.posOfs >= 0) std::memcpy(v + m.posOfs, &t.pos, 12);
          PutNormal(v, t.nrm, m.nrmOfs, rd);
          if (m.weightOfs >= 0) BlendWeights(m.key, index(x, y), weight(x, y), v + m.weightOfs);
          if (m.colourOfs >= 0) {
            Color c(255, 255, 255, 255);
            if (colour.type) {
              Int cx = x >> shift, cy = y >> shift;
              c = colour.color(UInt(cx < colour.w ? cx : colour.w - 1), UInt(cy < colour.h ? cy : colour.h - 1));
              c.a = 255;
            }
            if (ambientOcclusion) {
              const UInt o = occlusion[y * r + x];
              if (colour.type)
                c.r = Byte((c.r * o + 127) / 255), c.g = Byte((c.g * o + 127) / 255), c.b = Byte((c.b * o + 127) / 255);
              else
                c = Color(Byte(o), Byte(o), Byte(o), 255);
            }
            std::memcpy(v + m.colourOfs, &c, 4);
          }
        }
      }

    // Indexes.
    b.lastComb = -1;
    for (Int cy = c0; cy < c1; cy++)
      for (Int cx = c0; cx < c1; cx++) {
        VecI2 q[4];
        cellCorners(cx, cy, q);
        const Int comb = b.combination(q, 4);
        const UInt v0 = b.vertex(q[0], comb), v1 = b.vertex(q[1], comb), v2 = b.vertex(q[2], comb),
                   v3 = b.vertex(q[3], comb);
        // (x0, y0) (x0, y1) (x1, y1) and (x0, y0) (x1, y1) (x1, y0): clockwise from above.
        for (UInt v : {v0, v2, v3, v0, v3, v1}) b.putIndex(comb, v);
      }
    if (li)
      BorderStrips(e, s, s0, [&](VecI2 p0, VecI2 p1, VecI2 p2) {
        const VecI2 t[3] = {p0, p1, p2};
        const Int comb = b.combination(t, 3);
        Wind(p0, p1, p2);
        for (const VecI2& p : {p0, p1, p2}) b.putIndex(comb, b.vertex(p, comb));
      });
    for (Int c = 0; c < combinations.count; c++) {
      MaterialCombination& m = combinations[c];
      if (!m.vtxData) continue;
      MeshRender& rd = mesh.lod(li).parts[c].render;
      rd.vb.unlock();
      rd.ib.unlock();
      m.vtxData = nullptr, m.indData = nullptr;
    }

    if (li + 1 < lods) {
      SmoothBorders(r, s, [&](Int i) -> Vec& { return samples[i].nrm; });
      HalveColours(colour);
    }
  }

  we.shaderHookLock.enter();
  MeshTechHook previous = SetWorldEditorShaderHooks();
  mesh.setShader();
  RestoreShaderHooks(previous);
  we.shaderHookLock.leave();

  if (compactAfter) compact();
}

void Heightmap::updateHeights(Area& area) {
  const Int r = res(), e = r - 1;
  if (!valid() || r < 3 || r > HEIGHTMAP_MAX_RES || !mesh.parts.count) return;
  Int maxD = 0;
  while ((4 << maxD) < e) maxD++;
  Int d = WorldEdit.detail();
  if (d > maxD) d = maxD;
  const Int s0 = 1 << d;
  // The normals live beside each other as the build's work buffer would hold them.
  static thread_local Vec normals[HEIGHTMAP_MAX_RES * HEIGHTMAP_MAX_RES];
  HeightField field(*this, area);
  for (Int y = 0; y <= e; y += s0)
    for (Int x = 0; x <= e; x += s0) {
      float dx, dz;
      normals[y * r + x] = field.normal(x, y, nullptr, nullptr, dx, dz);
    }
  for (Int li = 0; li < mesh.lodCount(); li++) {
    MeshLod& lod = mesh.lod(li);
    for (Int p = 0; p < lod.parts.count; p++) {
      MeshRender& rd = lod.parts[p].render;
      const Int posOfs = rd.vtxOfs(MESH_VTX_POSITION), nrmOfs = rd.vtxOfs(MESH_VTX_NORMAL);
      if (posOfs < 0 || nrmOfs < 0 || !rd.vtxs()) continue;
      Byte* v = rd.vb.lock(BUF_LOCK_WRITE);  // a lock without flags keeps the contents
      if (!v) continue;
      for (Int i = 0; i < rd.vtxs(); i++, v += rd.stride()) {
        Vec pos;
        std::memcpy(&pos, v + posOfs, 12);
        Int x = Round(pos.x * float(e)), y = Round(pos.z * float(e));
        x = x < 0 ? 0 : x > e ? e : x;
        y = y < 0 ? 0 : y > e ? e : y;
        PutNormal(v, normals[y * r + x], nrmOfs, rd);
      }
      rd.vb.unlock();
    }
    if (li + 1 < mesh.lodCount()) SmoothBorders(r, s0 << li, [&](Int i) -> Vec& { return normals[i]; });
  }
}

void Heightmap::updateBox() {
  if (!valid()) return;
  float lo = height(0, 0), hi = lo;
  for (Int y = 0; y < heights.h; y += 4)
    for (Int x = 0; x < heights.w; x += 4) {
      const float h = height(x, y);
      if (h < lo) lo = h;
      if (h > hi) hi = h;
    }
  mesh.box.min.y = lo;
  mesh.box.max.y = hi;
  mesh.center = (mesh.box.min + mesh.box.max) * 0.5f;
}

void Heightmap::compact() {
  for (Int c = combinations.count - 1; c >= 0; c--) {
    if (combinations[c].used) continue;
    for (Int li = 0; li < mesh.lodCount(); li++) {
      MeshLod& lod = mesh.lod(li);
      if (c >= lod.parts.count) continue;
      // Parts move as raw bytes: the removed one is destroyed, the rest shift down.
      lod.parts[c].del();
      for (Int p = c; p + 1 < lod.parts.count; p++) std::memcpy(static_cast<void*>(&lod.parts[p]), &lod.parts[p + 1], sizeof(MeshPart));
      new (&lod.parts[lod.parts.count - 1]) MeshPart;
      lod.setParts(lod.parts.count - 1);
    }
    combinations.remove(c, true);
  }
  for (Int i = materials.count - 1; i > 0; i--) {
    Bool usedByAny = false;
    for (Int c = 0; c < combinations.count && !usedByAny; c++)
      for (Byte k : combinations[c].key) usedByAny |= k == i;
    if (!usedByAny) removeMaterial(i);
  }
}

}  // namespace Edit
}  // namespace OE
