// The terrain mesh on the offscreen device: LODs and their border strips, normals beside and
// without neighbours, roughness and LOD distances, material cells and blend weights,
// occlusion and colours, the height refresh, buffer reuse and compaction.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/world/heightmap.h"
#include "engine/app/gpu_buffer.h"
#include "engine/graphics/shader.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "tests/editor/suite/editor_display_fixture.h"

using namespace OE;
using namespace OE::Edit;

static_assert(TERRAIN_WORK_SIZE == AREA_SCRATCH_SIZE, "a build runs in an area walk's scratch block");

namespace {

// One vertex decoded from the GPU layout. Colour and weights stay zero when the mesh has no such
// stream.
struct Vertex {
  Vec pos{0, 0, 0}, nrm{0, 0, 0};
  Color colour{0, 0, 0, 0};
  Byte weights[4] = {0, 0, 0, 0};
};

// Maps a byte 0..255 to -1..1. Zero falls between two codes: 127 gives about -0.004 and 128 about
// 0.004, so tests of packed normals allow 0.01.
Vec Unpack(const Byte* b) {
  return Vec(float(b[0]) / 127.49999f - 1, float(b[1]) / 127.49999f - 1, float(b[2]) / 127.49999f - 1);
}

// Copies the part's vertex buffer into plain structs, so that the result outlives a rebuild of the
// mesh. A failed lock gives an empty list, which callers should check before indexing.
std::vector<Vertex> Vertices(MeshPart& part) {
  MeshRender& r = part.render;
  std::vector<Vertex> out(size_t(r.vtxs()));
  const Byte* v = r.vb.lock(BUF_LOCK_READ);
  if (!v) return {};
  // A negative offset means that the stream is absent. It is tested below for colours and weights,
  // while position and normal are taken as present.
  const Int pos = r.vtxOfs(MESH_VTX_POSITION), nrm = r.vtxOfs(MESH_VTX_NORMAL);
  const Int col = r.vtxOfs(MESH_VTX_COLOR), wts = r.vtxOfs(MESH_VTX_MAT_WEIGHTS);
  for (Vertex& o : out) {
    std::memcpy(&o.pos, v + pos, 12);
    if (r.packed())
      o.nrm = Unpack(v + nrm);
    else
      std::memcpy(&o.nrm, v + nrm, 12);
    if (col >= 0) std::memcpy(&o.colour, v + col, 4);
    if (wts >= 0) std::memcpy(o.weights, v + wts, 4);
    v += r.stride();
  }
  r.vb.unlock();
  return out;
}

// Returns three indexes per triangle, widened to 32 bits whichever size the buffer uses, or an
// empty list if the lock fails.
std::vector<UInt> Indexes(MeshPart& part) {
  MeshRender& r = part.render;
  std::vector<UInt> out(size_t(r.tris) * 3);
  const void* p = r.ib.lock(BUF_LOCK_READ);
  if (!p) return {};
  for (size_t i = 0; i < out.size(); i++)
    out[i] = r.ib.bit16 ? static_cast<const UShort*>(p)[i] : static_cast<const UInt*>(p)[i];
  r.ib.unlock();
  return out;
}

// The vertex at a sample of the area (positions run 0..1), or null.
const Vertex* At(const std::vector<Vertex>& vs, Int x, Int y, Int e) {
  // Scales the position back to sample numbers and rounds, so float error cannot miss a match:
  // 0.3125 with e = 32 is sample 10. The pointer is valid only while the list is unchanged.
  for (const Vertex& v : vs)
    if (std::lround(v.pos.x * float(e)) == x && std::lround(v.pos.z * float(e)) == y) return &v;
  return nullptr;
}
// A pointer into a temporary list would dangle.
const Vertex* At(std::vector<Vertex>&&, Int, Int, Int) = delete;

// Builds terrain from code instead of loading a world. A test calls terrain() for a cell, edits
// its samples, then calls build() and reads the mesh back with Vertices() and Indexes().
class TerrainMeshTest : public EditorDisplayTest {
 protected:
  // The scratch block handed to each build. It is reused, so nothing in it may be relied on
  // between builds.
  std::vector<Byte> work = std::vector<Byte>(size_t(TERRAIN_WORK_SIZE));
  MaterialPtr grass, rock;
  Byte detail = 0;

  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    // The detail reduction is a global setting; it is remembered here and put back in TearDown.
    detail = WorldEdit.detailReduction;
    // 33 samples span 64 m, which is 32 cells of 2 m. Positions and heights in the mesh are
    // fractions of the area side, not metres.
    WorldEdit.settings.heightmapRes = 33;
    WorldEdit.settings.areaSize = 64;
    WorldEdit.detailReduction = 0;
    grass = material("grass.mtrl", Vec4(0.2f, 0.8f, 0.2f, 1));
    rock = material("rock.mtrl", Vec4(0.5f, 0.5f, 0.5f, 1));
  }
  void TearDown() override {
    WorldEdit.reset();
    WorldEdit.settings.reset();
    WorldEdit.settings.areaSize = 64;
    WorldEdit.detailReduction = detail;
    WorldEdit.meshWarningTime = 0;
    // The material references are released before the base class tears down the display.
    grass.clear(), rock.clear();
    EditorDisplayTest::TearDown();
  }
  // Gives the cell a new heightmap filled with one material and drops the old one, so a reference
  // from an earlier call for the same cell is dead afterwards.
  Heightmap& terrain(const VecI2& xy, const MaterialPtr& m) {
    Area& a = *WorldEdit.areaGet(xy);
    delete a.heightmap;
    a.heightmap = new Heightmap;
    a.heightmap->create(a, m, false);
    return *a.heightmap;
  }
  // The cell must already have been set up with terrain(): neither the area found nor its
  // heightmap is checked for null.
  void build(const VecI2& xy, Bool occlusion = false, Bool compact = false) {
    Area& a = *WorldEdit.areaFind(xy);
    a.heightmap->build(a, work.data(), occlusion, compact);
  }
};

}  // namespace

TEST_F(TerrainMeshTest, FlatTerrainBuildsFourLodsThatCoverTheAreaOnce) {
  Heightmap& h = terrain(VecI2(0, 0), grass);
  build(VecI2(0, 0));
  ASSERT_EQ(h.mesh.lodCount(), 4);
  ASSERT_EQ(h.combinations.count, 1);
  // These are the squares of 0.6, 1.2, 2.4 and 7.2: the distance doubles from LOD to LOD, and the
  // last step is a threefold one.
  const float dists[4] = {0.36f, 1.44f, 5.76f, 51.84f};
  for (Int i = 0; i < 4; i++) {
    MeshLod& lod = h.mesh.lod(i);
    ASSERT_EQ(lod.parts.count, 1) << i;
    MeshPart& p = lod.parts[0];
    EXPECT_NEAR(lod.dist, dists[i], 1e-4f) << "roughness 0.6";
    EXPECT_EQ(p.render.flags, 0x8003u) << "no colour, no blend weights";
    EXPECT_EQ(p.materials[0], grass);
    EXPECT_FLOAT_EQ(p.drawParam, 64 * 0.03125f * 6);
    // Vertices: the LOD's grid inside the outer ring, and every border sample.
    const Int s = 1 << i, n = 32 / s;
    // The coarser LODs keep all 128 border samples so that they meet a neighbour at another LOD
    // without cracks. LOD 1 has n = 16, so 15 x 15 + 128 = 353 vertices, and LOD 3 has 3 x 3 + 128
    // = 137.
    const Int want = i ? (n - 1) * (n - 1) + 4 * 32 : 33 * 33;
    const std::vector<Vertex> vs = Vertices(p);
    ASSERT_EQ(Int(vs.size()), want) << i;
    for (const Vertex& v : vs) {
      ASSERT_NEAR(v.nrm.x, 0, 0.01f);
      ASSERT_NEAR(v.nrm.y, 1, 0.01f);
      ASSERT_NEAR(v.nrm.z, 0, 0.01f);
    }
    // The triangles face up and cover the unit square exactly once.
    double area = 0;
    const std::vector<UInt> ind = Indexes(p);
    ASSERT_FALSE(ind.empty());
    for (size_t t = 0; t < ind.size(); t += 3) {
      const Vec& a = vs[ind[t]].pos;
      const Vec& b = vs[ind[t + 1]].pos;
      const Vec& c = vs[ind[t + 2]].pos;
      // The cross product in the ground plane is twice the signed area of the triangle, negative
      // when it faces up. A gap would pull the sum below 1 and an overlap would push it above.
      const double cross = double(b.x - a.x) * (c.z - a.z) - double(b.z - a.z) * (c.x - a.x);
      ASSERT_LT(cross, 0) << "LOD " << i << " triangle " << t / 3;
      area -= cross / 2;
    }
    EXPECT_NEAR(area, 1.0, 1e-6) << i;
  }
  EXPECT_EQ(h.mesh.box.min.x, 0);
  EXPECT_EQ(h.mesh.box.max.z, 1);
}

// A reduction of 1 leaves out the finest LOD. The first remaining one uses every second sample on
// the border too, which gives 17 x 17 vertices rather than the 353 of LOD 1 in a full mesh.
TEST_F(TerrainMeshTest, DetailReductionDropsLodsAndSamples) {
  WorldEdit.detailReduction = 1;
  Heightmap& h = terrain(VecI2(0, 0), grass);
  build(VecI2(0, 0));
  ASSERT_EQ(h.mesh.lodCount(), 3);
  const std::vector<Vertex> vs = Vertices(h.mesh.parts[0]);
  EXPECT_EQ(vs.size(), 17u * 17u);
  for (const Vertex& v : vs) ASSERT_EQ(std::lround(v.pos.x * 32) % 2, 0);
  // Index 2 keeps the 5.76 it has in the full mesh, although it is now the last LOD.
  EXPECT_NEAR(h.mesh.lod(2).dist, 5.76f, 1e-4f);
  // The largest reduction leaves one LOD.
  WorldEdit.detailReduction = 200;
  // A reduction far beyond the number of LODs must be limited, not leave the mesh empty.
  build(VecI2(0, 0));
  EXPECT_EQ(h.mesh.lodCount(), 1);
}

// A faint second material is dropped from the cell's key, which saves the blend weights and the
// second texture set. The weights tried lie on both sides of the limit: 0.05 and 0.065 are
// dropped, 0.1 is kept.
TEST_F(TerrainMeshTest, ASecondMaterialBelowTheDropRatioGivesSingleMaterialCells) {
  const struct {
    float second;
    Int keys;  // materials in the key
  } cases[] = {{0.05f, 1}, {0.065f, 1}, {0.1f, 2}};
  for (const auto& c : cases) {
    Heightmap& h = terrain(VecI2(0, 0), grass);
    // Asking for the index adds rock to the heightmap's material list; samples refer to materials
    // by this number.
    const Byte r = Byte(h.materialIndex(rock));
    for (Int y = 0; y < 33; y++)
      for (Int x = 0; x < 33; x++) {
        h.index(x, y)[1] = r;
        h.weight(x, y)[1] = c.second;
      }
    build(VecI2(0, 0));
    ASSERT_EQ(h.combinations.count, 1) << c.second;
    const MaterialCombination& k = h.combinations[0];
    // A key entry of 0 is an empty slot, so counting the others gives the number of materials
    // blended.
    EXPECT_EQ(Int(k.key[0] != 0) + Int(k.key[1] != 0) + Int(k.key[2] != 0), c.keys) << c.second;
    MeshPart& p = h.mesh.parts[0];
    EXPECT_EQ((p.render.flags & MESH_VTX_MAT_WEIGHTS) != 0, c.keys > 1);
    if (c.keys > 1) {
      // The blend weights: slot 1 of the key gets second / (1 + second).
      EXPECT_EQ(p.materials[1], rock);
      const std::vector<Vertex> vs = Vertices(p);
      ASSERT_FALSE(vs.empty());
      const Vertex& v = vs[0];
      // For 0.1 this is 0.1 / 1.1 x 255 = 23.2, rounded to 23. Slot 0 gets the remaining 232, so
      // the bytes add up to exactly 255.
      const Int b1 = Int(std::lround(c.second / (1 + c.second) * 255));
      EXPECT_EQ(v.weights[1], b1);
      EXPECT_EQ(v.weights[0], 255 - b1);
      EXPECT_EQ(v.weights[2], 0);
    }
  }
}

TEST_F(TerrainMeshTest, BorderNormalsUseTheNeighbourOrTheDoubledOneSidedDifference) {
  // Flat left of the shared column, a slope right of it: one-sided and central differences differ.
  auto slope = [](Int worldSample) { return worldSample <= 32 ? 0.1f : 0.1f + 0.01f * float(worldSample - 32); };
  Heightmap& right = terrain(VecI2(1, 0), grass);
  for (Int y = 0; y < 33; y++)
    for (Int x = 0; x < 33; x++) right.height(x, y) = slope(32 + x);
  build(VecI2(1, 0));
  const float e = 32;
  // dx is the height difference across two samples, a run of 2 / 32 of the area. Scaling by 32
  // gives the vector (32 dx, 2, 0) before it is normalised.
  auto normal = [&](float dx) {
    Vec n(dx * e, 2, 0);
    n.normalize();
    return n;
  };
  std::vector<Vertex> vs = Vertices(right.mesh.parts[0]);
  const Vertex* v = At(vs, 0, 10, 32);
  ASSERT_NE(v, nullptr);
  // Just one side is known here, so its difference of -0.01 is doubled to stand for two samples:
  // 32 x -0.02 = -0.64, and the normal's x is about -0.30.
  const Vec lone = normal(2 * (slope(32) - slope(33)));
  EXPECT_NEAR(v->nrm.x, lone.x, 0.01f) << "no left neighbour: the doubled one-sided difference";
  EXPECT_NEAR(v->nrm.y, lone.y, 0.01f);

  Heightmap& left = terrain(VecI2(0, 0), grass);
  for (Int y = 0; y < 33; y++)
    for (Int x = 0; x < 33; x++) left.height(x, y) = slope(x);
  // Only the right area is built again. The left one has heights but no mesh, which is enough,
  // because border normals read the neighbour's samples.
  build(VecI2(1, 0));
  vs = Vertices(right.mesh.parts[0]);
  v = At(vs, 0, 10, 32);
  ASSERT_NE(v, nullptr);
  // The central difference is again -0.01, this time over two samples, so x is about -0.16.
  const Vec shared = normal(slope(31) - slope(33));
  EXPECT_NEAR(v->nrm.x, shared.x, 0.01f) << "the left neighbour's column r - 2";
  // Makes sure the two expected normals are further apart than the 0.01 tolerance; otherwise
  // either rule would pass both checks.
  EXPECT_GT(std::fabs(shared.x - lone.x), 0.05f);
}

// Four areas around one corner, each built on its own: every sample of a shared border line,
// the corner that all four share included, has one height and one normal in every area that
// holds it, at every LOD.
TEST_F(TerrainMeshTest, NeighboursBuiltApartShareTheirBordersAtEveryLod) {
  // Hills over the world's samples, cut into the areas.
  auto hill = [](Int wx, Int wy) {
    // The height depends only on the world sample, so both areas at a border store the same value
    // for it.
    return 0.02f * std::sin(float(wx) * 0.3f) * std::cos(float(wy) * 0.2f) + 0.015f * std::cos(float(wx + wy) * 0.11f);
  };
  const VecI2 cells[4] = {VecI2(0, 0), VecI2(1, 0), VecI2(0, 1), VecI2(1, 1)};
  for (const VecI2& c : cells) {
    Heightmap& h = terrain(c, grass);
    for (Int y = 0; y < 33; y++)
      for (Int x = 0; x < 33; x++) h.height(x, y) = hill(c.x * 32 + x, c.y * 32 + y);
  }
  // The builds wait until all four areas have their heights. Built inside the loop above, the
  // first area would have found no neighbours and used one-sided normals.
  for (const VecI2& c : cells) build(c);
  for (Int i = 0; i < 4; i++) {
    std::vector<Vertex> vs[4];
    for (Int k = 0; k < 4; k++) {
      vs[k] = Vertices(WorldEdit.areaFind(cells[k])->heightmap->mesh.lod(i).parts[0]);
      ASSERT_FALSE(vs[k].empty()) << "LOD " << i;
    }
    // Every world sample on the lines x = 32 or y = 32 (every border sample is a vertex of
    // every LOD), in each area that holds it.
    Int shared = 0, corner = 0;
    for (Int wy = 0; wy <= 64; wy++)
      for (Int wx = 0; wx <= 64; wx++) {
        // Keeps only the cross formed by the two border lines through the middle of the 65 x 65
        // world samples.
        if (wx != 32 && wy != 32) continue;
        const Vertex* first = nullptr;
        Int holders = 0;
        for (Int k = 0; k < 4; k++) {
          const Int x = wx - cells[k].x * 32, y = wy - cells[k].y * 32;
          // Both ends count as inside: world sample 32 is sample 32 of the left area and sample 0
          // of the right one.
          if (x < 0 || x > 32 || y < 0 || y > 32) continue;
          const Vertex* v = At(vs[k], x, y, 32);
          ASSERT_NE(v, nullptr) << "LOD " << i << " at " << wx << ", " << wy << " area " << k;
          if (!first) first = v;
          holders++;
          EXPECT_EQ(v->pos.y, first->pos.y) << "LOD " << i << " at " << wx << ", " << wy;
          EXPECT_NEAR(v->nrm.x, first->nrm.x, 1e-6f) << "LOD " << i << " at " << wx << ", " << wy << " area " << k;
          EXPECT_NEAR(v->nrm.y, first->nrm.y, 1e-6f) << "LOD " << i << " at " << wx << ", " << wy << " area " << k;
          EXPECT_NEAR(v->nrm.z, first->nrm.z, 1e-6f) << "LOD " << i << " at " << wx << ", " << wy << " area " << k;
        }
        shared += holders > 1;
        corner += holders == 4;
      }
    // The two lines of 65 samples meet in one, so 65 + 65 - 1 = 129. The counts prove that the
    // comparisons above ran for the whole cross and that the centre was found in four areas.
    EXPECT_EQ(shared, 129) << "LOD " << i;
    EXPECT_EQ(corner, 1) << "LOD " << i;
  }
}

// Occlusion is stored as a grey vertex colour, with 255 for an open sample. The test uses it
// alone, then multiplied with a colour map, then turns it off.
TEST_F(TerrainMeshTest, OcclusionDarkensAPitAndScalesTheColourMap) {
  Heightmap& h = terrain(VecI2(0, 0), grass);
  h.height(16, 16) = -0.5f / 32;  // half a sample deep
  build(VecI2(0, 0), true);
  MeshPart& p = h.mesh.parts[0];
  ASSERT_NE(p.render.flags & MESH_VTX_COLOR, 0u);
  std::vector<Vertex> vs = Vertices(p);
  const Vertex* pit = At(vs, 16, 16, 32);
  const Vertex* flat = At(vs, 4, 4, 32);
  EXPECT_EQ(flat->colour.r, 255);
  EXPECT_LT(pit->colour.r, 200);
  EXPECT_EQ(pit->colour.r, pit->colour.g);
  EXPECT_EQ(pit->colour.a, 255);
  // Saved by value, because the vertex list is replaced after the next build.
  const Byte grey = pit->colour.r;

  h.colours.mustCreate(33, 33, 1, IMAGE_R8G8B8, IMAGE_MODE_SOFT, 1);
  for (UInt y = 0; y < 33; y++)
    for (UInt x = 0; x < 33; x++) h.colours.setColor(x, y, Color(200, 100, 50, 255));
  build(VecI2(0, 0), true);
  vs = Vertices(h.mesh.parts[0]);
  pit = At(vs, 16, 16, 32);
  // Each channel is the map's colour times the grey of the first build over 255; the tolerance of
  // 1 covers rounding to bytes.
  EXPECT_NEAR(pit->colour.r, 200 * grey / 255.0, 1);
  EXPECT_NEAR(pit->colour.g, 100 * grey / 255.0, 1);
  build(VecI2(0, 0), false);
  vs = Vertices(h.mesh.parts[0]);
  pit = At(vs, 16, 16, 32);
  ASSERT_NE(pit, nullptr);
  EXPECT_EQ(pit->colour.r, 200) << "the colour map alone";
}

TEST_F(TerrainMeshTest, HeightRefreshMatchesAFullBuildAndBuffersAreReused) {
  Heightmap& h = terrain(VecI2(0, 0), grass);
  build(VecI2(0, 0));
  // Kept only to compare addresses after the rebuild and never used to reach the buffer.
  IDirect3DVertexBuffer9* first = h.mesh.parts[0].render.vb.buffer;
  for (Int y = 10; y < 20; y++)
    for (Int x = 5; x < 25; x++) h.height(x, y) = 0.001f * float((x - 5) * (20 - y));
  // The box is found from every 4th sample, so the peak sits at (8, 0), where the scan meets it.
  // It tops the block above, whose highest value is 0.001 x 19 x 10 = 0.19.
  h.height(8, 0) = 0.3f;  // a border sample
  Area& a = *WorldEdit.areaFind(VecI2(0, 0));
  h.updateHeights(a);
  h.updateBox();
  EXPECT_FLOAT_EQ(h.mesh.box.max.y, 0.3f) << "every 4th sample of every 4th row";
  // The lowest height is 0, so the middle of the box is 0.3 / 2.
  EXPECT_FLOAT_EQ(h.mesh.center.y, 0.15f);
  std::vector<std::vector<Vertex>> refreshed;
  // The refreshed vertices are copied out first, since the full build writes into the same
  // buffers.
  for (Int i = 0; i < 4; i++) refreshed.push_back(Vertices(h.mesh.lod(i).parts[0]));
  build(VecI2(0, 0));
  EXPECT_EQ(h.mesh.parts[0].render.vb.buffer, first) << "the same counts keep the buffers";
  for (Int i = 0; i < 4; i++) {
    const std::vector<Vertex> full = Vertices(h.mesh.lod(i).parts[0]);
    ASSERT_EQ(full.size(), refreshed[size_t(i)].size());
    // Vertices are compared by position in the list, so a refresh has to keep the order that a
    // full build gives.
    for (size_t k = 0; k < full.size(); k++) {
      ASSERT_NEAR(full[k].nrm.x, refreshed[size_t(i)][k].nrm.x, 1e-6f) << i << " " << k;
      ASSERT_NEAR(full[k].nrm.z, refreshed[size_t(i)][k].nrm.z, 1e-6f) << i << " " << k;
    }
  }
}

// Combinations are the sets of materials that cells use, and each LOD has one part per
// combination. Compaction removes combinations and materials that no cell refers to any longer.
TEST_F(TerrainMeshTest, CompactDropsWhatNoCellUses) {
  Heightmap& h = terrain(VecI2(0, 0), grass);
  const Byte r = Byte(h.materialIndex(rock));
  // 5 x 5 samples of rock make 4 x 4 cells of pure rock, with a strip of mixed cells between them
  // and the grass.
  for (Int y = 0; y < 5; y++)
    for (Int x = 0; x < 5; x++) h.index(x, y)[0] = r;
  build(VecI2(0, 0));
  ASSERT_EQ(h.combinations.count, 3) << "grass, rock and the cells where they meet";
  for (Int i = 0; i < 4; i++) EXPECT_EQ(h.mesh.lod(i).parts.count, 3);
  // Painted over: the rock part and the rock material go with compaction.
  for (Int y = 0; y < 5; y++)
    for (Int x = 0; x < 5; x++) h.index(x, y)[0] = 1;
  build(VecI2(0, 0), false, true);
  ASSERT_EQ(h.combinations.count, 1);
  EXPECT_EQ(h.combinations[0].key[0], 1);
  // Entry 0 stands for no material, so a count of 2 means that grass alone is left, still at index
  // 1.
  ASSERT_EQ(h.materials.count, 2);
  EXPECT_EQ(h.material(1), grass);
  for (Int i = 0; i < 4; i++) {
    ASSERT_EQ(h.mesh.lod(i).parts.count, 1);
    EXPECT_EQ(h.mesh.lod(i).parts[0].materials[0], grass);
  }
}

TEST_F(TerrainMeshTest, TheBlendListDrawsAnAreaAsItsOverlayOrAFlatQuad) {
  // Counts the draw calls of a single area: the device's counter is reset right before the draw,
  // so setup work is not included.
  auto draws = [](const Area& a) {
    D3D9GlResetStats(D3DDevice);
    EditorAreaDraw(&a);
    return D3D9GlGetStats(D3DDevice)->draws;
  };
  Area& far = *WorldEdit.areaGet(VecI2(5, 5));
  EXPECT_EQ(draws(far), 1u) << "not loaded: one flat quad";

  Area& a = *WorldEdit.areaGet(VecI2(0, 0));
  // Loading marks the area as loaded; terrain() then swaps in a flat heightmap. The other order
  // would leave the test with whatever the load produced.
  a.load();
  Heightmap& h = terrain(VecI2(0, 0), grass);
  build(VecI2(0, 0));
  EXPECT_EQ(draws(a), 0u) << "loaded, no brush: the solid pass draws the terrain";
  // With a brush the terrain is drawn again for its overlay, while its box is in the frustum.
  WorldEdit.brushTech = ShaderCache.require(u"World Editor")->getTech(reinterpret_cast<const Char8*>("Grid"));
  h.mesh.setShader();
  Camera cam;
  // The area covers 0..64 m, so the camera is aimed at its middle from 80 m away. cam.set() has to
  // follow each move, as the frustum test uses the camera set last.
  cam.setSpherical(Vec(32, 0, 32), 0, -1.2f, 0, 80);
  cam.set();
  EXPECT_GT(draws(a), 0u);
  cam.setSpherical(Vec(5000, 0, 5000), 0, -1.2f, 0, 80);  // beyond the view's range
  cam.set();
  EXPECT_EQ(draws(a), 0u) << "outside the frustum";
  // The brush technique is global state and would otherwise carry over into later tests.
  WorldEdit.brushTech = nullptr;
}
