#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/app/gpu_buffer.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_base.h"
#include "platform/d3dx/d3dx9.h"
#include "tests/engine/mesh/mesh_test_helpers.h"

using namespace OE;

namespace {

// A D3DX mesh held in plain memory, as the model reader would hand it over.
struct MemoryMesh : ID3DXMesh {
  std::vector<D3DVERTEXELEMENT9> decl;
  std::vector<Byte> vertices;
  std::vector<UShort> indexes;
  std::vector<D3DXATTRIBUTERANGE> table;
  DWORD stride = 0, vtxs = 0;

  UINT AddRef() override { return 1; }
  UINT Release() override { return 1; }
  DWORD GetNumFaces() override { return DWORD(indexes.size() / 3); }
  DWORD GetNumVertices() override { return vtxs; }
  DWORD GetNumBytesPerVertex() override { return stride; }
  DWORD GetOptions() override { return 0; }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9 out[MAXD3DDECLLENGTH]) override {
    for (size_t i = 0; i < decl.size(); i++) out[i] = decl[i];
    out[decl.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    return D3D_OK;
  }
  HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer9**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer9**) override { return D3DERR_INVALIDCALL; }
  HRESULT LockVertexBuffer(DWORD, void** data) override {
    *data = vertices.data();
    return D3D_OK;
  }
  HRESULT UnlockVertexBuffer() override { return D3D_OK; }
  HRESULT LockIndexBuffer(DWORD, void** data) override {
    *data = indexes.data();
    return D3D_OK;
  }
  HRESULT UnlockIndexBuffer() override { return D3D_OK; }
  HRESULT LockAttributeBuffer(DWORD, DWORD**) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockAttributeBuffer() override { return D3D_OK; }
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* out, DWORD* size) override {
    if (out) std::memcpy(out, table.data(), std::min<size_t>(*size, table.size()) * sizeof(D3DXATTRIBUTERANGE));
    *size = DWORD(table.size());
    return D3D_OK;
  }
  HRESULT GenerateAdjacency(float, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT OptimizeInplace(DWORD, const DWORD*, DWORD*, DWORD*, void**) override { return D3DERR_INVALIDCALL; }

  template <typename T>
  void put(Int vtx, Int offset, const T& value) {
    std::memcpy(vertices.data() + vtx * stride + offset, &value, sizeof(T));
  }
};

D3DVERTEXELEMENT9 Element(WORD offset, Byte type, Byte usage, Byte index = 0) {
  return D3DVERTEXELEMENT9{0, offset, type, 0, usage, index};
}

}  // namespace

TEST(MeshBaseConvert, ReadsADeclaredMeshWithPackedTangents) {
  // position, packed normal, packed tangent with the binormal sign, uv, bone indexes.
  MemoryMesh d;
  d.stride = 32;
  d.vtxs = 4;
  d.vertices.assign(d.stride * d.vtxs, 0);
  d.decl = {Element(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION), Element(12, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_NORMAL),
            Element(16, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_TANGENT), Element(20, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD),
            Element(28, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES)};
  for (Int i = 0; i < 4; i++) {
    d.put(i, 0, Vec(float(i), 0, 1));
    Byte up[4] = {128, 255, 128, 0};     // (0, 1, 0)
    Byte side[4] = {255, 128, 128, Byte(i < 2 ? 0 : 255)};  // (1, 0, 0), sign by the fourth byte
    d.put(i, 12, up);
    d.put(i, 16, side);
    d.put(i, 20, Vec2(0.5f, float(i)));
    d.put(i, 28, ByteVec4(Byte(i), 0, 0, 0));
  }
  d.indexes = {0, 1, 2, 2, 1, 3};
  d.table = {{3, 0, 1, 0, 3}, {5, 1, 1, 1, 3}};

  MeshBase m;
  ASSERT_TRUE(m.createFromD3DX(&d, true));
  EXPECT_EQ(m.vtxs, 4);
  EXPECT_EQ(m.flag(), MESH_VTX_POSITION | MESH_VTX_NORMAL | MESH_VTX_TANGENT | MESH_VTX_BINORMAL | MESH_VTX_UV0 |
                          MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT | MESH_TRI_INDEXES | MESH_TRI_IDS);
  EXPECT_VEC_NEAR(m.vtxPos[3], Vec(3, 0, 1), 0);
  EXPECT_VEC_NEAR(m.vtxNrm[0], Vec(0, 1, 0), 0.01f);
  EXPECT_NEAR(m.vtxNrm[0].length(), 1, 1e-5f);
  EXPECT_VEC_NEAR(m.vtxTan[0], Vec(1, 0, 0), 0.01f);
  // Binormal = normal x tangent, times the packed sign.
  EXPECT_VEC_NEAR(m.vtxBin[0], Cross(m.vtxNrm[0], m.vtxTan[0]) * -1.0f, 1e-5f);
  EXPECT_VEC_NEAR(m.vtxBin[3], Cross(m.vtxNrm[3], m.vtxTan[3]), 1e-5f);
  EXPECT_EQ(m.vtxTex0[2].y, 2);
  EXPECT_EQ(m.vtxBone[3], ByteVec4(3, 0, 0, 0));
  EXPECT_EQ(m.vtxBlend[1], 1);  // weights added for bone indexes read without them
  EXPECT_EQ(m.tris, 2);
  EXPECT_EQ(m.triInd[1], VecI(2, 1, 3));
  EXPECT_EQ(m.triId[0], VecI2(3, 3));
  EXPECT_EQ(m.triId[1], VecI2(5, 5));

  // Without binormals asked for, a single range of attribute 0 adds no part ids.
  d.table = {{0, 0, 2, 0, 4}};
  ASSERT_TRUE(m.createFromD3DX(&d, false));
  EXPECT_EQ(m.vtxBin, nullptr);
  EXPECT_EQ(m.triId, nullptr);

  // Indexes past the vertices and elements past the vertex are refused.
  d.indexes[4] = 9;
  EXPECT_FALSE(m.createFromD3DX(&d, false));
  EXPECT_EQ(m.vtxs, 0);
  d.indexes[4] = 1;
  d.decl.push_back(Element(30, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1));
  EXPECT_FALSE(m.createFromD3DX(&d, false));

  EXPECT_TRUE(m.createFromD3DX(nullptr, true));
  EXPECT_EQ(m.flag(), 0u);
}

TEST(MeshBaseConvert, LodJoinAndPhysicsInput) {
  // Two squares sharing an edge, each of two triangles, in parts 0 and 1; part 2 a far
  // triangle left out of the physical body.
  MeshLod lod;
  lod.create(3);
  MakeMesh(lod.parts[0].base, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)}, {VecI(0, 1, 2), VecI(0, 2, 3)});
  MakeMesh(lod.parts[1].base, {Vec(1, 0, 0), Vec(2, 0, 0), Vec(2, 1, 0), Vec(1, 1, 0)}, {}, {VecI4(0, 1, 2, 3)});
  lod.parts[1].base.include(MESH_VTX_NORMAL);
  MakeMesh(lod.parts[2].base, {Vec(9, 0, 0), Vec(9, 1, 0), Vec(9, 0, 1)}, {VecI(0, 1, 2)});

  // The join keeps part order and the indexes follow the running vertex offset.
  MeshBase all;
  all.create(lod, MESH_ALL, true);
  EXPECT_EQ(all.vtxs, 11);
  EXPECT_EQ(all.tris, 3);
  EXPECT_EQ(all.quads, 1);
  EXPECT_EQ(all.triInd[2], VecI(8, 9, 10));
  EXPECT_EQ(all.quadInd[0], VecI4(4, 5, 6, 7));
  EXPECT_EQ(all.triId[2], VecI2(2, 2));
  EXPECT_NE(all.vtxNrm, nullptr);
  // A base joining the LOD it belongs to.
  lod.parts[0].base.create(lod, MESH_BASIC);
  EXPECT_EQ(lod.parts[0].base.vtxs, 11);
  MakeMesh(lod.parts[0].base, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)}, {VecI(0, 1, 2), VecI(0, 2, 3)});

  // Without excluded parts every part counts; shared corners weld, only positions and faces stay.
  MeshBase phys;
  phys.createPhys(lod);
  EXPECT_EQ(phys.vtxs, 9);
  EXPECT_EQ(phys.flag(), MESH_VTX_POSITION | MESH_TRI_INDEXES | MESH_QUAD_INDEXES);
  EXPECT_EQ(phys.tris + phys.quads, 4);

  lod.parts[2].flags = MESH_PART_NO_PHYS;
  phys.createPhys(lod);
  EXPECT_EQ(phys.vtxs, 6);  // the two squares' 8 corners with the shared edge welded
  EXPECT_EQ(phys.tris, 2);
  EXPECT_EQ(phys.quads, 1);
  Box box;
  ASSERT_TRUE(phys.getBox(box));
  EXPECT_VEC_NEAR(box.max, Vec(2, 1, 0), 0);
}

TEST(MeshBaseConvert, SplitByPartIds) {
  // Triangles of parts 2, 0 and 2 and a quad of part 0; no face of part 1.
  MeshBase b;
  MakeMesh(b, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(5, 0, 0), Vec(6, 0, 0), Vec(5, 1, 0), Vec(6, 1, 0)},
           {VecI(0, 1, 2), VecI(3, 4, 5), VecI(1, 0, 2)}, {VecI4(3, 4, 6, 5)});
  b.include(MESH_TRI_IDS | MESH_QUAD_IDS);
  b.triId[0] = VecI2(2, 2);
  b.triId[1] = VecI2(0, 0);
  b.triId[2] = VecI2(2, 2);
  b.quadId[0] = VecI2(0, 0);

  MeshLod lod;
  lod.create(5);
  lod.dist = 7;
  b.splitToLod(lod);
  ASSERT_EQ(lod.parts.count, 3);
  EXPECT_EQ(lod.dist, 7);
  EXPECT_EQ(lod.parts[0].base.vtxs, 4);
  EXPECT_EQ(lod.parts[0].base.tris, 1);
  EXPECT_EQ(lod.parts[0].base.quads, 1);
  EXPECT_EQ(lod.parts[1].base.vtxs, 0);
  EXPECT_EQ(lod.parts[2].base.vtxs, 3);
  EXPECT_EQ(Tris(lod.parts[2].base), (std::vector<VecI>{VecI(0, 1, 2), VecI(1, 0, 2)}));

  // Into a mesh: its LOD 0 and its box; further LODs go.
  Mesh mesh;
  mesh.create(1);
  mesh.setLods(3);
  b.copyToMesh(mesh);
  EXPECT_EQ(mesh.lodCount(), 1);
  EXPECT_EQ(mesh.parts.count, 3);
  EXPECT_VEC_NEAR(mesh.box.min, Vec(0, 0, 0), 0);
  EXPECT_VEC_NEAR(mesh.box.max, Vec(6, 1, 0), 0);

  // A base without ids gives no parts; a part's own base can be split into its LOD.
  MeshBase none;
  MakeMesh(none, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}, {VecI(0, 1, 2)});
  none.splitToLod(lod);
  EXPECT_EQ(lod.parts.count, 0);
  lod.create(1);
  lod.parts[0].base.create(b);
  lod.parts[0].base.splitToLod(lod);
  EXPECT_EQ(lod.parts.count, 3);
  EXPECT_EQ(lod.parts[2].base.tris, 2);
}
