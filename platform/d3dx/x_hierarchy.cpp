// .X files as frames, in-memory meshes, skins and animation sets, handed over through the
// caller's allocation callbacks.
#include <algorithm>
#include <array>
#include <map>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/image_file.h"
#include "platform/d3dx/x_file.h"

namespace d3dx {
namespace {

using xfile::Object;
using xfile::Reader;

// Bone indexes of blended vertices are bytes.
constexpr uint32_t MAX_SKIN_BONES = 255;
// Used unless the file gives a positive rate of its own. At this rate a key at tick 2400 lies at
// half a second.
constexpr double DEFAULT_TICKS_PER_SECOND = 4800;

// Reference counting for the interface classes below. An object starts with one reference, which
// belongs to whoever created it, and deletes itself when the last one is released.
template <class Base>
struct Counted : Base {
  std::atomic<UINT> refs{1};
  UINT AddRef() override { return ++refs; }
  UINT Release() override {
    // The new count is kept in a local, as the member is gone after the delete.
    UINT n = --refs;
    if (!n) delete this;
    return n;
  }
};

// Compares without regard to ASCII case. The lengths are compared first, so the loop stays inside
// both strings. The casts matter because tolower is undefined for negative char values.
bool TypeIs(const Object& o, const char* type) {
  if (o.type.size() != std::strlen(type)) return false;
  for (size_t i = 0; i < o.type.size(); i++)
    if (std::tolower(static_cast<unsigned char>(o.type[i])) != std::tolower(static_cast<unsigned char>(type[i])))
      return false;
  return true;
}

D3DXMATRIX Identity() {
  D3DXMATRIX m{};
  for (int i = 0; i < 4; i++) m.m[i][i] = 1;
  return m;
}

// Takes 16 numbers row by row. When they run out, the rest of m becomes 0 and the result is false.
bool ReadMatrix(Reader& r, D3DXMATRIX& m) {
  for (auto& row : m.m)
    for (float& v : row) v = r.f();
  return !r.failed;
}

// ---- meshes

class Buffer : public Counted<ID3DXBuffer> {
 public:
  // The vector fills the bytes with zeros.
  explicit Buffer(size_t size) : data_(size) {}
  void* GetBufferPointer() override { return data_.data(); }
  DWORD GetBufferSize() override { return DWORD(data_.size()); }

 private:
  std::vector<uint8_t> data_;
};

// A mesh held in memory: vertices of a declaration, 32-bit indexes, one attribute per face.
class XMesh : public Counted<ID3DXMesh> {
 public:
  // Kept without the end marker, which GetDeclaration adds.
  std::vector<D3DVERTEXELEMENT9> decl;
  DWORD stride = 0;
  std::vector<uint8_t> vertices;
  // Three indexes per face, in step with attributes, whose size is the face count.
  std::vector<uint32_t> indexes;
  std::vector<DWORD> attributes;
  std::vector<D3DXATTRIBUTERANGE> table;

  DWORD GetNumFaces() override { return DWORD(attributes.size()); }
  // A mesh not yet filled has stride 0 and reports no vertices instead of dividing by it.
  DWORD GetNumVertices() override { return stride ? DWORD(vertices.size() / stride) : 0; }
  DWORD GetNumBytesPerVertex() override { return stride; }
  DWORD GetOptions() override { return D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM; }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9 out[MAXD3DDECLLENGTH]) override {
    if (!out) return D3DERR_INVALIDCALL;
    std::copy(decl.begin(), decl.end(), out);
    out[decl.size()] = D3DDECL_END();
    return D3D_OK;
  }
  // No device holds this mesh's data.
  HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer9**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer9**) override { return D3DERR_INVALIDCALL; }
  // The locks hand out the vectors' own memory without a copy, so writes take effect at once and
  // unlocking has nothing to do. The pointers hold only until the vectors are resized or swapped,
  // as groupFaces does.
  HRESULT LockVertexBuffer(DWORD, void** data) override { return Lock(vertices.data(), data); }
  HRESULT UnlockVertexBuffer() override { return D3D_OK; }
  HRESULT LockIndexBuffer(DWORD, void** data) override { return Lock(indexes.data(), data); }
  HRESULT UnlockIndexBuffer() override { return D3D_OK; }
  HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = attributes.data();
    return D3D_OK;
  }
  HRESULT UnlockAttributeBuffer() override { return D3D_OK; }
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* out, DWORD* size) override {
    if (!size) return D3DERR_INVALIDCALL;
    // On entry size is the room in out, on return the number of ranges in the table. Passing a
    // null out asks for the count alone.
    if (out) std::copy(table.begin(), table.begin() + std::min<size_t>(*size, table.size()), out);
    *size = DWORD(table.size());
    return D3D_OK;
  }
  // A loaded mesh is for reading: it is neither optimised nor given adjacency here.
  HRESULT GenerateAdjacency(float, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT OptimizeInplace(DWORD, const DWORD*, DWORD*, DWORD*, void**) override { return D3DERR_INVALIDCALL; }

  // Faces grouped stably by attribute, and their ranges.
  void groupFaces() {
    // Sorts face numbers instead of the faces, then moves indexes and attributes by the same order
    // so that they stay in step. Attributes 1, 0, 1 give the order 1, 0, 2 and two ranges:
    // attribute 0 with one face from face 0, attribute 1 with two faces from face 1.
    std::vector<DWORD> order(attributes.size());
    for (DWORD i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    std::vector<uint32_t> idx(indexes.size());
    std::vector<DWORD> attr(attributes.size());
    for (size_t i = 0; i < order.size(); i++) {
      // 12 bytes are the three 32-bit indexes of a face.
      std::memcpy(&idx[i * 3], &indexes[order[i] * 3], 12);
      attr[i] = attributes[order[i]];
    }
    indexes.swap(idx);
    attributes.swap(attr);
    table.clear();
    for (DWORD start = 0; start < attributes.size();) {
      DWORD end = start;
      // lo and hi find the span of vertices the range uses. Lowest index 4 and highest 9 give a
      // start of 4 and a count of 6, including vertices between them that the range does not use.
      // A range has at least one face, so both get set.
      uint32_t lo = ~0u, hi = 0;
      while (end < attributes.size() && attributes[end] == attributes[start]) {
        for (int k = 0; k < 3; k++) lo = std::min(lo, indexes[end * 3 + k]), hi = std::max(hi, indexes[end * 3 + k]);
        end++;
      }
      table.push_back({attributes[start], start, end - start, lo, hi - lo + 1});
      start = end;
    }
  }

 private:
  static HRESULT Lock(void* p, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = p;
    return D3D_OK;
  }
};

// vertices and weights run in parallel: entry i of one belongs to entry i of the other.
struct Bone {
  std::string name;
  D3DXMATRIX offset;
  std::vector<DWORD> vertices;
  std::vector<FLOAT> weights;
};

// The bones of one mesh with the vertices they move. Vertex numbers refer to the loaded mesh,
// after positions were split by normal, and vertexCount is the count after that split.
class SkinInfo : public Counted<ID3DXSkinInfo> {
 public:
  std::vector<Bone> bones;
  DWORD vertexCount = 0;

  DWORD GetNumBones() override { return DWORD(bones.size()); }
  // The name and the matrix pointer refer to memory inside bones and last no longer than this
  // object.
  const char* GetBoneName(DWORD b) override { return b < bones.size() ? bones[b].name.c_str() : nullptr; }
  D3DXMATRIX* GetBoneOffsetMatrix(DWORD b) override { return b < bones.size() ? &bones[b].offset : nullptr; }
  DWORD GetNumBoneInfluences(DWORD b) override { return b < bones.size() ? DWORD(bones[b].vertices.size()) : 0; }
  // Both arrays must have room for GetNumBoneInfluences(b) entries, as no size is passed in.
  HRESULT GetBoneInfluence(DWORD b, DWORD* vertices, FLOAT* weights) override {
    if (b >= bones.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
    std::copy(bones[b].vertices.begin(), bones[b].vertices.end(), vertices);
    std::copy(bones[b].weights.begin(), bones[b].weights.end(), weights);
    return D3D_OK;
  }

  // Builds a new mesh whose vertices carry their own weights and bone indexes, and leaves the
  // input unchanged. Faces and vertices keep their order, which is why the remaps below are
  // identities. The caller owns the mesh and the buffers returned.
  HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* in, DWORD, DWORD paletteSize, const DWORD*, DWORD* adjacencyOut,
                                      DWORD* faceRemap, ID3DXBuffer** vertexRemap, DWORD* maxFaceInfl,
                                      DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                      ID3DXMesh** out) override {
    if (!in || !out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The result is a single draw with one palette, so that palette must hold every bone. The
    // vertex counts must agree because influence vertex numbers index arrays of vertexCount
    // entries.
    if (bones.size() > paletteSize || in->GetNumVertices() != vertexCount) return D3DERR_INVALIDCALL;
    // The code below reads the source's vectors directly, so only a mesh of this file's own class
    // will do.
    XMesh* src = dynamic_cast<XMesh*>(in);
    if (!src) return D3DERR_INVALIDCALL;
    // Influences per vertex, heaviest first (bone order among equals), at most four.
    struct Influence {
      DWORD bone;
      FLOAT weight;
    };
    std::vector<std::vector<Influence>> per(vertexCount);
    // Turns the lists per bone into lists per vertex. Going through the bones in order gives the
    // order that the stable sort keeps among equal weights.
    for (DWORD b = 0; b < bones.size(); b++)
      for (size_t i = 0; i < bones[b].vertices.size(); i++) per[bones[b].vertices[i]].push_back({b, bones[b].weights[i]});
    DWORD most = 0;
    XMesh* m = new XMesh;
    for (const D3DVERTEXELEMENT9& e : src->decl) {
      D3DVERTEXELEMENT9 c = e;
      // Everything but the position moves up by 16 bytes to make room: a normal goes from offset
      // 12 to 28, and coordinates behind it from 24 to 40.
      if (e.Usage != D3DDECLUSAGE_POSITION || e.UsageIndex) c.Offset = WORD(e.Offset + 16);
      m->decl.push_back(c);
      if (e.Usage == D3DDECLUSAGE_POSITION && !e.UsageIndex) {
        // The 16 bytes are three float weights at 12 and four index bytes at 24.
        m->decl.push_back({0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0});
        m->decl.push_back({0, 24, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0});
      }
    }
    m->stride = src->stride + 16;
    m->vertices.assign(size_t(vertexCount) * m->stride, 0);
    for (DWORD v = 0; v < vertexCount; v++) {
      const uint8_t* s = &src->vertices[size_t(v) * src->stride];
      uint8_t* d = &m->vertices[size_t(v) * m->stride];
      // Relies on the position being the first 12 bytes of a source vertex. The remainder is
      // copied unchanged behind the blend data, matching the shifted offsets.
      std::memcpy(d, s, 12);
      std::memcpy(d + 28, s + 12, src->stride - 12);
      std::vector<Influence>& list = per[v];
      std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
      if (list.size() > 4) list.resize(4);
      most = std::max<DWORD>(most, DWORD(list.size()));
      // Weights are rescaled by the sum of those kept, so dropping the lightest does not shrink
      // the vertex. From 0.4, 0.2, 0.1, 0.1, 0.1 four remain with the sum 0.8: 0.5, 0.25 and 0.125
      // are stored, and the fourth is left as the remainder to one, 0.125.
      float sum = 0;
      for (const Influence& i : list) sum += i.weight;
      float w[3] = {};
      for (size_t i = 0; i < list.size(); i++) {
        // A sum of zero would divide by zero, so such weights become 0. A vertex without
        // influences keeps the zeros it was filled with.
        if (i < 3) w[i] = sum > 0 ? list[i].weight / sum : 0;
        // The cast loses nothing for skins made by LoadMesh, which stops at MAX_SKIN_BONES.
        d[24 + i] = uint8_t(list[i].bone);
      }
      std::memcpy(d + 12, w, 12);
    }
    m->indexes = src->indexes;
    m->attributes = src->attributes;
    m->table = src->table;
    // All ones marks an edge without a neighbour; no adjacency is worked out here. The array needs
    // three entries per face.
    if (adjacencyOut) std::fill(adjacencyOut, adjacencyOut + src->GetNumFaces() * 3, 0xFFFFFFFFu);
    if (faceRemap)
      for (DWORD f = 0; f < src->GetNumFaces(); f++) faceRemap[f] = f;
    if (vertexRemap) {
      Buffer* b = new Buffer(size_t(vertexCount) * 4);
      DWORD* p = static_cast<DWORD*>(b->GetBufferPointer());
      for (DWORD v = 0; v < vertexCount; v++) p[v] = v;
      *vertexRemap = b;
    }
    // The largest number of influences a single vertex kept, so at most 4.
    if (maxFaceInfl) *maxFaceInfl = most;
    if (numBoneCombinations) *numBoneCombinations = 1;
    if (boneCombinationTable) {
      // One combination: attribute 0 over every face and vertex, the palette the skin's bones.
      Buffer* b = new Buffer(sizeof(DWORD) * (5 + bones.size()));
      DWORD* p = static_cast<DWORD*>(b->GetBufferPointer());
      // Five words and then the palette in the same buffer: three bones make 8 DWORDs, with the
      // palette starting at p[5].
      p[0] = 0, p[1] = 0, p[2] = src->GetNumFaces(), p[3] = 0, p[4] = vertexCount;
      for (DWORD i = 0; i < bones.size(); i++) p[5 + i] = i;
      *boneCombinationTable = b;
    }
    *out = m;
    return D3D_OK;
  }
};

struct Material {
  D3DMATERIAL9 mat{};
  std::string texture;
  bool hasTexture = false;
};

// Reads eleven numbers in a fixed order: diffuse with alpha, power, specular, emissive. The
// ambient colour is not among them and copies the diffuse. With several TextureFilename children,
// the last one that has a string wins.
bool ReadMaterial(const Object& o, Material& out) {
  Reader r(o);
  D3DCOLORVALUE& d = out.mat.Diffuse;
  d.r = r.f(), d.g = r.f(), d.b = r.f(), d.a = r.f();
  out.mat.Ambient = d;
  out.mat.Power = r.f();
  // A braced list evaluates its items from left to right, so the three reads take red, green and
  // blue in file order. Arguments of a function call would not promise that.
  out.mat.Specular = {r.f(), r.f(), r.f(), 1};
  out.mat.Emissive = {r.f(), r.f(), r.f(), 1};
  for (const Object::Child& c : o.children)
    if (c.object && TypeIs(*c.object, "TextureFilename") && !c.object->strings.empty()) {
      out.texture = c.object->strings[0];
      out.hasTexture = true;
    }
  return !r.failed;
}

// Faces of a mesh or normal list: corner counts and indexes below limit.
bool ReadFaces(Reader& r, uint32_t limit, std::vector<std::vector<uint32_t>>& faces) {
  // A face takes at least its own corner count, so n is bounded by the numbers left before faces
  // is resized. The same holds for the corners.
  uint32_t n = r.count(1);
  faces.resize(n);
  for (auto& f : faces) {
    uint32_t corners = r.count(1);
    f.resize(corners);
    for (uint32_t& i : f) {
      double v = r.number();
      // Written as a negated range so that a NaN fails as well. With a limit of 0, a single corner
      // is enough to fail.
      if (!(v >= 0 && v < limit)) return false;
      i = uint32_t(v);
    }
  }
  // Needed even after the range checks: a read past the end returns 0, which can pass as a valid
  // index.
  return !r.failed;
}

// The result of LoadMesh, holding one reference each to mesh and skin. It must not be copied,
// since two copies would release the same references twice. Users that keep the mesh or skin take
// a reference of their own.
struct LoadedMesh {
  XMesh* mesh = nullptr;  // owned reference
  SkinInfo* skin = nullptr;
  std::vector<Material> materials;
  std::vector<uint32_t> origin;  // the file position of each vertex

  ~LoadedMesh() {
    if (mesh) mesh->Release();
    if (skin) skin->Release();
  }
};

// Works in two stages: first positions, faces and child objects are collected, so that the
// children may come in whatever order, then the vertices, triangles and skin are built. A false
// result may leave out partly filled; its destructor cleans up.
bool LoadMesh(const Object& o, LoadedMesh& out) {
  Reader r(o);
  uint32_t nv = r.count(3);
  std::vector<float> pos(size_t(nv) * 3);
  for (float& p : pos) p = r.f();
  std::vector<std::vector<uint32_t>> faces, normalFaces;
  if (r.failed || !ReadFaces(r, nv, faces)) return false;

  std::vector<float> normals, uv;
  std::vector<DWORD> ids;
  bool hasNormals = false, hasUv = false;
  uint32_t declaredMaterials = 0;
  // One bone as the file has it, with file position numbers. These are translated to final
  // vertices at the end, once the splits are known.
  struct Weights {
    std::string name;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
    D3DXMATRIX offset;
  };
  std::vector<Weights> skin;
  for (const Object::Child& c : o.children) {
    if (!c.object) continue;
    const Object& child = *c.object;
    Reader cr(child);
    if (TypeIs(child, "MeshNormals")) {
      uint32_t n = cr.count(3);
      normals.resize(size_t(n) * 3);
      for (float& v : normals) v = cr.f();
      // The normal faces must match the mesh faces corner for corner, because the triangle loop
      // uses the same face and corner number in both without a further check.
      if (cr.failed || !ReadFaces(cr, n, normalFaces) || normalFaces.size() != faces.size()) return false;
      for (size_t f = 0; f < faces.size(); f++)
        if (normalFaces[f].size() != faces[f].size()) return false;
      hasNormals = true;
    } else if (TypeIs(child, "MeshTextureCoords")) {
      // The number of coordinates is not compared with the number of positions. Vertices past the
      // last pair keep 0, 0.
      uint32_t n = cr.count(2);
      uv.resize(size_t(n) * 2);
      for (float& v : uv) v = cr.f();
      hasUv = true;
    } else if (TypeIs(child, "MeshMaterialList")) {
      // Per is 0 because no numbers in this object correspond to the declared materials; they come
      // as child objects. The next count is one id per entry, so it is checked against the numbers
      // left.
      declaredMaterials = cr.count(0);
      uint32_t n = cr.count(1);
      ids.resize(n);
      for (DWORD& id : ids) {
        double v = cr.number();
        // A NaN fails this test too. With no declared materials, no id is accepted.
        if (!(v >= 0 && v < declaredMaterials)) return false;
        id = DWORD(v);
      }
      for (const Object::Child& m : child.children)
        if (m.object && TypeIs(*m.object, "Material")) {
          out.materials.emplace_back();
          if (!ReadMaterial(*m.object, out.materials.back())) return false;
        }
    } else if (TypeIs(child, "SkinWeights")) {
      // Checked before adding, so 255 bones pass and a further one fails. Bone numbers are later
      // stored in single bytes.
      if (skin.size() >= MAX_SKIN_BONES) return false;
      skin.emplace_back();
      Weights& w = skin.back();
      if (!child.strings.empty()) w.name = child.strings[0];
      // Each influence takes two numbers, an index and a weight. The file has the whole run of
      // indexes first, then the weights, then the 16 values of the offset matrix, so the reads
      // must keep this order.
      uint32_t n = cr.count(2);
      w.vertices.resize(n);
      w.weights.resize(n);
      for (uint32_t& v : w.vertices) {
        double d = cr.number();
        // The skin step uses these numbers to index an array of nv entries unchecked.
        if (!(d >= 0 && d < nv)) return false;
        v = uint32_t(d);
      }
      for (float& f : w.weights) f = cr.f();
      if (!ReadMatrix(cr, w.offset)) return false;
    }
    if (cr.failed) return false;
  }

  // Vertices: the file's positions, then a copy for each further normal a position is used with.
  size_t stride = 12 + (hasNormals ? 12 : 0) + (hasUv ? 8 : 0);
  std::vector<float> vtx;  // position, normal, uv per vertex
  size_t floats = stride / 4;
  vtx.assign(size_t(nv) * floats, 0);
  out.origin.resize(nv);
  // Vertices 0 to nv - 1 are the file's positions with unchanged numbers, whether or not a face
  // uses them. Copies are appended behind them.
  for (uint32_t v = 0; v < nv; v++) {
    out.origin[v] = v;
    std::memcpy(&vtx[v * floats], &pos[v * 3], 12);
    if (hasUv && size_t(v) * 2 + 1 < uv.size()) std::memcpy(&vtx[v * floats + (hasNormals ? 6 : 3)], &uv[v * 2], 8);
  }
  // Tells whether the original vertex of a position has received its first normal. Comparing the
  // stored normal alone would not do, since it starts as zeros, which a file may also give.
  std::vector<bool> given(nv, false);
  // The vertex of each (position, normal) pair met so far, by the normal's bits.
  std::map<std::array<uint32_t, 4>, uint32_t> copies;
  // Picks the vertex for a corner. If position 5 first meets normal A, vertex 5 takes A. Normal B
  // then makes a copy at the end, and later corners with A or B find vertex 5 or that copy again.
  auto vertexOf = [&](uint32_t p, uint32_t n) -> uint32_t {
    if (!hasNormals) return p;
    const float* nrm = &normals[size_t(n) * 3];
    if (!given[p]) {
      given[p] = true;
      std::memcpy(&vtx[p * floats + 3], nrm, 12);
      return p;
    }
    if (!std::memcmp(&vtx[p * floats + 3], nrm, 12)) return p;
    // The normal's bits serve as the key, which gives the map a strict order even for NaN.
    std::array<uint32_t, 4> key{p, 0, 0, 0};
    std::memcpy(&key[1], nrm, 12);
    auto it = copies.find(key);
    if (it != copies.end()) return it->second;
    uint32_t c = uint32_t(vtx.size() / floats);
    vtx.insert(vtx.end(), vtx.begin() + long(p * floats), vtx.begin() + long((p + 1) * floats));
    std::memcpy(&vtx[size_t(c) * floats + 3], nrm, 12);
    copies[key] = c;
    // origin grows with the vertices, so its size is the final vertex count and each entry leads
    // back to the file position.
    out.origin.push_back(p);
    return c;
  };

  XMesh* m = new XMesh;
  // Handed over at once, so that out releases it however the function is left.
  out.mesh = m;
  for (size_t f = 0; f < faces.size(); f++) {
    const std::vector<uint32_t>& face = faces[f];
    // When there are fewer ids than faces, the last one covers the rest; a list with a single id
    // therefore applies to the whole mesh. Without ids the attribute is 0.
    DWORD id = ids.empty() ? 0 : f < ids.size() ? ids[f] : ids.back();
    // Cuts a polygon into a fan around its first corner: a quad gives corners 0, 1, 2 and 0, 2, 3.
    // A face with fewer than three corners gives nothing. The attribute is repeated for each
    // triangle.
    for (size_t c = 2; c < face.size(); c++) {
      size_t corners[3] = {0, c - 1, c};
      for (size_t k : corners) m->indexes.push_back(vertexOf(face[k], hasNormals ? normalFaces[f][k] : 0));
      m->attributes.push_back(id);
    }
  }
  m->decl.push_back({0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
  if (hasNormals) m->decl.push_back({0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0});
  if (hasUv)
    m->decl.push_back({0, WORD(hasNormals ? 24 : 12), D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0});
  m->stride = DWORD(stride);
  m->vertices.resize(vtx.size() * 4);
  std::memcpy(m->vertices.data(), vtx.data(), m->vertices.size());
  // Reorders faces only. Vertex numbers stay as they are, so origin remains valid for the skin
  // below.
  m->groupFaces();

  if (!skin.empty()) {
    SkinInfo* s = new SkinInfo;
    out.skin = s;
    s->vertexCount = DWORD(out.origin.size());
    // Each file position's influences go to every vertex made from it.
    std::vector<std::vector<uint32_t>> made(nv);
    // Reverses origin. If position 5 became vertices 5 and 40, both receive the bones of position
    // 5 with the same weights; otherwise the surface would tear along the split when it moves.
    for (uint32_t v = 0; v < out.origin.size(); v++) made[out.origin[v]].push_back(v);
    for (Weights& w : skin) {
      s->bones.emplace_back();
      Bone& b = s->bones.back();
      b.name = w.name;
      b.offset = w.offset;
      for (size_t i = 0; i < w.vertices.size(); i++)
        for (uint32_t v : made[w.vertices[i]]) {
          b.vertices.push_back(v);
          b.weights.push_back(w.weights[i]);
        }
    }
  }
  return true;
}

// ---- animation

struct Srt {
  // Scale, rotation and translation, applied in that order to row vectors. The defaults are the
  // identity.
  float s[3] = {1, 1, 1};
  D3DXQUATERNION r{0, 0, 0, 1};
  float t[3] = {0, 0, 0};
};

// Expects a unit quaternion and gives the row-vector form. A quarter turn about z, with z = w =
// 0.7071, makes m[0][0] = 0 and m[0][1] = 1, so the x axis turns to y.
D3DXMATRIX RotationMatrix(const D3DXQUATERNION& q) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  D3DXMATRIX m = Identity();
  m.m[0][0] = 1 - 2 * (y * y + z * z), m.m[0][1] = 2 * (x * y + z * w), m.m[0][2] = 2 * (x * z - y * w);
  m.m[1][0] = 2 * (x * y - z * w), m.m[1][1] = 1 - 2 * (x * x + z * z), m.m[1][2] = 2 * (y * z + x * w);
  m.m[2][0] = 2 * (x * z + y * w), m.m[2][1] = 2 * (y * z - x * w), m.m[2][2] = 1 - 2 * (x * x + y * y);
  return m;
}

// The inverse of RotationMatrix, for a matrix with unit, perpendicular rows and no mirroring. The
// branches choose a component that is not small to divide by. The identity has trace 3, so s = 4
// and w = 1; a half turn about x has trace -1 and takes the second branch, giving x = 1 and w = 0.
D3DXQUATERNION FromRotation(const float (&m)[3][3]) {
  D3DXQUATERNION q;
  float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    float s = std::sqrt(trace + 1) * 2;
    q = {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s / 4};
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    float s = std::sqrt(std::max(0.0f, 1 + m[0][0] - m[1][1] - m[2][2])) * 2;
    if (s == 0) return {0, 0, 0, 1};
    q = {s / 4, (m[1][0] + m[0][1]) / s, (m[2][0] + m[0][2]) / s, (m[1][2] - m[2][1]) / s};
  } else if (m[1][1] >= m[2][2]) {
    float s = std::sqrt(std::max(0.0f, 1 + m[1][1] - m[0][0] - m[2][2])) * 2;
    if (s == 0) return {0, 0, 0, 1};
    q = {(m[1][0] + m[0][1]) / s, s / 4, (m[2][1] + m[1][2]) / s, (m[2][0] - m[0][2]) / s};
  } else {
    float s = std::sqrt(std::max(0.0f, 1 + m[2][2] - m[0][0] - m[1][1])) * 2;
    if (s == 0) return {0, 0, 0, 1};
    q = {(m[2][0] + m[0][2]) / s, (m[2][1] + m[1][2]) / s, s / 4, (m[0][1] - m[1][0]) / s};
  }
  return q;
}

// Splits a frame matrix so that its parts can be interpolated. The length of each of the first
// three rows is a scale and the fourth row is the translation. Shear has no place in the result
// and is lost.
Srt Decompose(const D3DXMATRIX& m) {
  Srt out;
  float r[3][3];
  for (int i = 0; i < 3; i++) {
    float len = std::sqrt(m.m[i][0] * m.m[i][0] + m.m[i][1] * m.m[i][1] + m.m[i][2] * m.m[i][2]);
    out.s[i] = len;
    // A row of length zero has no direction, so the matching identity axis stands in and the scale
    // stays 0.
    for (int j = 0; j < 3; j++) r[i][j] = len > 0 ? m.m[i][j] / len : (i == j ? 1.0f : 0.0f);
    out.t[i] = m.m[3][i];
  }
  float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
              r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
  // A mirrored matrix is no rotation. Negating both the first scale and the first row keeps their
  // product and makes the determinant positive: a matrix mirroring x gives scale -1, 1, 1 and no
  // rotation.
  if (det < 0) {
    out.s[0] = -out.s[0];
    for (float& v : r[0]) v = -v;
  }
  out.r = FromRotation(r);
  return out;
}

// Reverses Decompose when the matrix has no shear. The scale multiplies whole rows because it is
// applied before the rotation.
D3DXMATRIX Compose(const Srt& k) {
  D3DXMATRIX m = RotationMatrix(k.r);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) m.m[i][j] *= k.s[i];
    m.m[3][i] = k.t[i];
  }
  return m;
}

D3DXQUATERNION Slerp(const D3DXQUATERNION& a, D3DXQUATERNION b, float f) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // A quaternion and its negative are the same rotation. Flipping b when the dot product is
  // negative takes the shorter way round.
  if (dot < 0) {
    dot = -dot;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float wa = 1 - f, wb = f;
  // For nearly equal rotations the sine is close to zero and dividing by it loses precision, so
  // the plain linear weights stay. The normalisation at the end corrects the length.
  if (dot < 0.9999f) {
    float angle = std::acos(std::min(dot, 1.0f)), s = std::sin(angle);
    wa = std::sin((1 - f) * angle) / s;
    wb = std::sin(f * angle) / s;
  }
  D3DXQUATERNION q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len > 0) q = {q.x / len, q.y / len, q.z / len, q.w / len};
  return q;
}

struct Track {
  std::string target;
  // In rising order of time once ReadAnimation has sorted them, as Between requires.
  std::vector<D3DXKEY_QUATERNION> rotations;
  std::vector<D3DXKEY_VECTOR3> scales, translations;
  Srt rest;  // the target frame as loaded, for channels without keys
};

// Where t falls between keys: the key before (or the first/last) and the share of the next.
template <class Key>
bool Between(const std::vector<Key>& keys, double t, size_t& i, float& f) {
  // Without keys the result is false and i stays unset, so callers must test it before using i.
  // Before the first key and after the last, that key is held with a share of 0.
  if (keys.empty()) return false;
  f = 0;
  if (t <= keys.front().Time) {
    i = 0;
    return true;
  }
  if (t >= keys.back().Time) {
    i = keys.size() - 1;
    return true;
  }
  // Finds the first key later than t and steps back one. With keys at 0, 10 and 20 and t = 14 that
  // gives i = 1 and f = 0.4. The two tests above ensure that both i and i + 1 exist.
  i = size_t(std::upper_bound(keys.begin(), keys.end(), t, [](double v, const Key& k) { return v < k.Time; }) -
             keys.begin()) - 1;
  double span = keys[i + 1].Time - keys[i].Time;
  f = span > 0 ? float((t - keys[i].Time) / span) : 0;
  return true;
}

void Lerp(const std::vector<D3DXKEY_VECTOR3>& keys, double t, float (&out)[3]) {
  size_t i;
  float f;
  // Leaves out untouched when there are no keys, so the caller's rest value remains.
  if (!Between(keys, t, i, f)) return;
  const D3DXVECTOR3& a = keys[i].Value;
  // The clamp matters at the last key, where i + 1 would be past the end; f is 0 there.
  const D3DXVECTOR3& b = keys[std::min(i + 1, keys.size() - 1)].Value;
  out[0] = a.x + (b.x - a.x) * f, out[1] = a.y + (b.y - a.y) * f, out[2] = a.z + (b.z - a.z) * f;
}

// One animation set: a track per animated frame and the times they share. tracks and targets must
// have the same length, as Controller indexes both with one number. The frames are not owned, so
// the hierarchy must exist as long as the set is advanced.
class AnimationSet : public Counted<ID3DXKeyframedAnimationSet> {
 public:
  std::string name;
  double ticksPerSecond = DEFAULT_TICKS_PER_SECOND;
  double lastTick = 0;
  bool open = false;
  std::vector<Track> tracks;
  std::vector<D3DXFRAME*> targets;  // the frame of each track, or null

  const char* GetName() override { return name.c_str(); }
  // In seconds: a last key at tick 9600 and 4800 ticks per second give 2.
  double GetPeriod() override { return lastTick / ticksPerSecond; }
  UINT GetNumAnimations() override { return UINT(tracks.size()); }
  HRESULT GetAnimationNameByIndex(UINT i, const char** out) override {
    if (i >= tracks.size() || !out) return D3DERR_INVALIDCALL;
    *out = tracks[i].target.c_str();
    return D3D_OK;
  }
  D3DXPLAYBACK_TYPE GetPlaybackType() override { return open ? D3DXPLAY_ONCE : D3DXPLAY_LOOP; }
  double GetSourceTicksPerSecond() override { return ticksPerSecond; }
  UINT GetNumRotationKeys(UINT a) override { return a < tracks.size() ? UINT(tracks[a].rotations.size()) : 0; }
  UINT GetNumScaleKeys(UINT a) override { return a < tracks.size() ? UINT(tracks[a].scales.size()) : 0; }
  UINT GetNumTranslationKeys(UINT a) override { return a < tracks.size() ? UINT(tracks[a].translations.size()) : 0; }
  HRESULT GetRotationKey(UINT a, UINT k, D3DXKEY_QUATERNION* out) override {
    // An animation number out of range becomes a null list, which Get turns into the error code.
    return Get(a < tracks.size() ? &tracks[a].rotations : nullptr, k, out);
  }
  HRESULT GetScaleKey(UINT a, UINT k, D3DXKEY_VECTOR3* out) override {
    return Get(a < tracks.size() ? &tracks[a].scales : nullptr, k, out);
  }
  HRESULT GetTranslationKey(UINT a, UINT k, D3DXKEY_VECTOR3* out) override {
    return Get(a < tracks.size() ? &tracks[a].translations : nullptr, k, out);
  }

  // The pose of track a at time (seconds).
  D3DXMATRIX pose(const Track& tr, double seconds) const {
    // Keys are stored in ticks. A looping set wraps only past the last tick, so exactly at the end
    // it still shows the last key. With a last tick of 4800, t = 7200 becomes 2400. An open set is
    // not wrapped and holds its last keys.
    double t = seconds * ticksPerSecond;
    if (!open && lastTick > 0 && t > lastTick) t = std::fmod(t, lastTick);
    // Starts from the frame's loaded pose, so a track with rotation keys only keeps the original
    // scale and translation.
    Srt k = tr.rest;
    Lerp(tr.scales, t, k.s);
    Lerp(tr.translations, t, k.t);
    size_t i;
    float f;
    if (Between(tr.rotations, t, i, f))
      k.r = Slerp(tr.rotations[i].Value, tr.rotations[std::min(i + 1, tr.rotations.size() - 1)].Value, f);
    return Compose(k);
  }

 private:
  template <class Key>
  static HRESULT Get(const std::vector<Key>* keys, UINT k, Key* out) {
    if (!keys || k >= keys->size() || !out) return D3DERR_INVALIDCALL;
    *out = (*keys)[k];
    return D3D_OK;
  }
};

// Plays one animation set on the single track 0 and writes the poses into the frames. It holds a
// reference to each of its sets and a second one to the set on the track.
class Controller : public Counted<ID3DXAnimationController> {
 public:
  D3DXFRAME* root = nullptr;
  std::vector<AnimationSet*> sets;
  AnimationSet* track = nullptr;
  double position = 0;

  ~Controller() override {
    for (AnimationSet* s : sets) s->Release();
    if (track) track->Release();
  }
  UINT GetNumAnimationSets() override { return UINT(sets.size()); }
  HRESULT GetAnimationSet(UINT i, ID3DXAnimationSet** out) override {
    if (i >= sets.size() || !out) return D3DERR_INVALIDCALL;
    sets[i]->AddRef();
    *out = sets[i];
    return D3D_OK;
  }
  HRESULT SetTrackAnimationSet(UINT t, ID3DXAnimationSet* set) override {
    AnimationSet* s = nullptr;
    // Finds the set among the controller's own by pointer, which also gives its concrete type
    // without a cast. A null set is accepted and empties the track.
    for (AnimationSet* own : sets)
      if (own == set) s = own;
    if (t != 0 || (set && !s)) return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is released, so choosing the current set again
    // cannot destroy it.
    if (s) s->AddRef();
    if (track) track->Release();
    track = s;
    return D3D_OK;
  }
  HRESULT SetTrackPosition(UINT t, double p) override {
    if (t != 0) return D3DERR_INVALIDCALL;
    // Only stores the time in seconds. The frames follow at the next AdvanceTime, which may be
    // called with 0.
    position = p;
    return D3D_OK;
  }
  HRESULT AdvanceTime(double delta, void*) override {
    position += delta;
    if (!track) return D3D_OK;
    // Replaces the local matrices of the target frames. Tracks whose frame was not found have a
    // null target and are passed over.
    for (size_t i = 0; i < track->tracks.size(); i++)
      if (D3DXFRAME* f = track->targets[i]) f->TransformationMatrix = track->pose(track->tracks[i], position);
    return D3D_OK;
  }
};

// The sort is stable, so keys with the same time stay in file order.
template <class Key>
void SortKeys(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

// File rotation keys (w, x, y, z) as the row-vector rotation the frame matrices use: the
// package's animated files, whose first keys repeat their frames' matrices, settle the sign
// of w against the vector part.
D3DXQUATERNION FileQuaternion(float w, float x, float y, float z) { return {-x, -y, -z, w}; }

// Reads one animation into a track and adds it to the set only when the whole of it was read.
// Options and key times act on the whole set: one open animation makes the set open, and lastTick
// is the latest key of them all.
bool ReadAnimation(const Object& o, AnimationSet& set) {
  Track tr;
  for (const Object::Child& c : o.children) {
    if (!c.object) {
      // An unresolved reference still names the target. The first name found wins, and
      // D3DXFrameFind looks it up later among the frames that were built.
      if (tr.target.empty()) tr.target = c.reference;
      continue;
    }
    const Object& k = *c.object;
    if (TypeIs(k, "Frame")) {
      if (tr.target.empty()) tr.target = k.name;
    } else if (TypeIs(k, "AnimationOptions")) {
      Reader r(k);
      // The failed test is needed because a missing number also reads as 0.
      if (r.number() == 0 && !r.failed) set.open = true;
    } else if (TypeIs(k, "AnimationKey")) {
      Reader r(k);
      double type = r.number();
      // A key has at least a time and a value count, so n is checked against two numbers per key.
      uint32_t n = r.count(2);
      for (uint32_t i = 0; i < n && !r.failed; i++) {
        float time = r.f();
        uint32_t values = r.count(1);
        float v[16] = {};
        for (uint32_t j = 0; j < values; j++) {
          // Values beyond 16 are read and dropped, so that the next key starts at the right
          // number.
          float f = r.f();
          if (j < 16) v[j] = f;
        }
        // The number of values each key type needs: 4 for a rotation, 3 for a scale or
        // translation, 16 for a matrix. Other types need none, and their keys are read without
        // being stored.
        int need = type == 0 ? 4 : type == 1 || type == 2 ? 3 : type == 4 ? 16 : 0;
        if (int(values) < need) return false;
        if (time > set.lastTick) set.lastTick = time;
        if (type == 0) tr.rotations.push_back({time, FileQuaternion(v[0], v[1], v[2], v[3])});
        if (type == 1) tr.scales.push_back({time, {v[0], v[1], v[2]}});
        if (type == 2) tr.translations.push_back({time, {v[0], v[1], v[2]}});
        // A matrix key is split into the three channels under the same time, so that playback
        // interpolates just one kind of data.
        if (type == 4) {
          D3DXMATRIX m;
          std::memcpy(m.m, v, sizeof v);
          Srt s = Decompose(m);
          tr.scales.push_back({time, {s.s[0], s.s[1], s.s[2]}});
          tr.rotations.push_back({time, s.r});
          tr.translations.push_back({time, {s.t[0], s.t[1], s.t[2]}});
        }
      }
      if (r.failed) return false;
    }
  }
  // Without a reference or nested frame, the animation's own name serves as the target.
  if (tr.target.empty()) tr.target = o.name;
  // Between searches by halving and needs keys in order of time, which the file is not trusted to
  // provide.
  SortKeys(tr.rotations);
  SortKeys(tr.scales);
  SortKeys(tr.translations);
  set.tracks.push_back(std::move(tr));
  return true;
}

// ---- the hierarchy

class Loader {
 public:
  // Builds frames and mesh containers through the caller's allocator. On an error failed is set
  // and building stops, but what was made stays linked under root, so that the caller can destroy
  // it in one go.
  Loader(ID3DXAllocateHierarchy* alloc) : alloc_(alloc) {}

  D3DXFRAME* root = nullptr;
  bool failed = false;

  // Chains top-level frames as siblings behind the first one, which is the root handed back.
  void add(D3DXFRAME* frame) {
    if (!root)
      root = frame;
    else
      last_->pFrameSibling = frame;
    last_ = frame;
  }

  // Makes a frame and then its contents in file order. Null means that no frame was made. After an
  // error further down the partly built frame is still returned, so callers must link it and check
  // failed as well.
  D3DXFRAME* frame(const Object& o, int depth) {
    D3DXFRAME* f = nullptr;
    if (depth > xfile::MAX_DEPTH || FAILED(alloc_->CreateFrame(o.name.empty() ? nullptr : o.name.c_str(), &f)) || !f) {
      failed = true;
      return nullptr;
    }
    D3DXFRAME* lastChild = nullptr;
    D3DXMESHCONTAINER* lastMesh = nullptr;
    for (const Object::Child& c : o.children) {
      if (failed) break;
      // Unresolved references have no object and are skipped.
      if (!c.object) continue;
      const Object& child = *c.object;
      if (TypeIs(child, "FrameTransformMatrix")) {
        Reader r(child);
        // Writes over the matrix that CreateFrame left. A frame without a transform object keeps
        // the one from the callback.
        if (!ReadMatrix(r, f->TransformationMatrix)) failed = true;
      } else if (TypeIs(child, "Frame")) {
        D3DXFRAME* sub = frame(child, depth + 1);
        // A null result has already set failed, so there is nothing to link.
        if (!sub) break;
        (lastChild ? lastChild->pFrameSibling : f->pFrameFirstChild) = sub;
        lastChild = sub;  // linked even when it failed inside, so that it is destroyed
      } else if (TypeIs(child, "Mesh")) {
        D3DXMESHCONTAINER* m = mesh(child);
        if (!m) break;
        (lastMesh ? lastMesh->pNextMeshContainer : f->pMeshContainer) = m;
        lastMesh = m;
      }
    }
    return f;
  }

  // The names, materials, mesh and skin passed to the callback are valid only during the call. lm
  // releases its references on return, so a callback that keeps the mesh or skin must add its own
  // and copy the rest.
  D3DXMESHCONTAINER* mesh(const Object& o) {
    LoadedMesh lm;
    if (!LoadMesh(o, lm)) {
      failed = true;
      return nullptr;
    }
    std::vector<D3DXMATERIAL> mats(lm.materials.size());
    for (size_t i = 0; i < mats.size(); i++) {
      mats[i].MatD3D = lm.materials[i].mat;
      // Null tells the callback that the material has no texture, as opposed to one with an empty
      // name.
      mats[i].pTextureFilename = lm.materials[i].hasTexture ? &lm.materials[i].texture[0] : nullptr;
    }
    D3DXMESHDATA data{D3DXMESHTYPE_MESH, lm.mesh};
    D3DXMESHCONTAINER* c = nullptr;
    if (FAILED(alloc_->CreateMeshContainer(o.name.empty() ? nullptr : o.name.c_str(), &data,
                                           mats.empty() ? nullptr : mats.data(), nullptr, DWORD(mats.size()),
                                           nullptr, lm.skin, &c)) ||
        !c) {
      failed = true;
      return nullptr;
    }
    return c;
  }

 private:
  ID3DXAllocateHierarchy* alloc_;
  D3DXFRAME* last_ = nullptr;
};

// Looks at top-level objects only. Zero, negative or missing rates are ignored, which keeps later
// divisions by the rate valid; of several good ones the last wins.
double TicksPerSecond(const xfile::Document& doc) {
  double tps = DEFAULT_TICKS_PER_SECOND;
  for (const Object* o : doc.top)
    if (TypeIs(*o, "AnimTicksPerSecond")) {
      Reader r(*o);
      double v = r.number();
      if (!r.failed && v > 0) tps = v;
    }
  return tps;
}

// Needs the finished frame tree, since targets are searched in it and their matrices become the
// rest poses. A file without animation sets returns null with ok still true, so callers must tell
// that apart from a failure by ok.
Controller* LoadAnimations(const xfile::Document& doc, D3DXFRAME* root, bool& ok) {
  ok = true;
  double tps = TicksPerSecond(doc);
  Controller* c = nullptr;
  for (const Object* o : doc.top) {
    if (!TypeIs(*o, "AnimationSet")) continue;
    if (!c) {
      c = new Controller;
      c->root = root;
    }
    AnimationSet* set = new AnimationSet;
    // The controller takes over the first reference at once, so releasing it also frees a set
    // whose reading failed.
    c->sets.push_back(set);
    set->name = o->name;
    set->ticksPerSecond = tps;
    for (const Object::Child& a : o->children)
      if (a.object && TypeIs(*a.object, "Animation") && !ReadAnimation(*a.object, *set)) ok = false;
    // Adds one target per track, null included, to keep both lists in step. The rest pose is taken
    // now, before playback overwrites the frame's matrix.
    for (Track& tr : set->tracks) {
      D3DXFRAME* f = D3DXFrameFind(root, tr.target.c_str());
      if (f) tr.rest = Decompose(f->TransformationMatrix);
      set->targets.push_back(f);
    }
  }
  // The first set starts on track 0, so AdvanceTime works without further setup.
  if (c && !c->sets.empty()) c->SetTrackAnimationSet(0, c->sets[0]);
  if (!ok && c) {
    c->Release();
    c = nullptr;
  }
  return c;
}

// The parsed document holds copies of the names, numbers and strings, so the file's bytes may go
// when this returns.
bool ParseFile(LPCWSTR file, xfile::Document& doc) {
  std::vector<uint8_t> bytes;
  if (FAILED(ReadWholeFile(file, bytes))) return false;
  return xfile::Parse(bytes.data(), bytes.size(), doc);
}

// The combined rest matrices of every mesh: the frame walk of one mesh list per frame.
void CollectMeshes(const Object& o, const D3DXMATRIX& parent, std::vector<std::pair<const Object*, D3DXMATRIX>>& out,
                   int depth) {
  if (depth > xfile::MAX_DEPTH) return;
  // A frame without a transform object adds nothing to its parent's matrix.
  D3DXMATRIX local = Identity();
  for (const Object::Child& c : o.children)
    if (c.object && TypeIs(*c.object, "FrameTransformMatrix")) {
      Reader r(*c.object);
      ReadMatrix(r, local);
    }
  D3DXMATRIX world;
  // With row vectors the local matrix comes first: a point goes from the mesh into the frame and
  // from there into the parent.
  D3DXMatrixMultiply(&world, &local, &parent);
  for (const Object::Child& c : o.children) {
    if (!c.object) continue;
    // The pointer refers into the document, which must outlive the list. A mesh referenced from
    // two frames appears twice, each time with that frame's matrix.
    if (TypeIs(*c.object, "Mesh")) out.push_back({c.object, world});
    if (TypeIs(*c.object, "Frame")) CollectMeshes(*c.object, world, out, depth + 1);
  }
}

}  // namespace
}  // namespace d3dx

HRESULT D3DXLoadMeshHierarchyFromXW(LPCWSTR file, DWORD, IDirect3DDevice9*, ID3DXAllocateHierarchy* alloc, void*,
                                    D3DXFRAME** rootFrame, ID3DXAnimationController** animController) {
  using namespace d3dx;
  // The outputs are cleared before the file is read, so a failed load leaves no stale pointers
  // with the caller. Frames are built first and animations second, because tracks look up their
  // frames in the finished tree.
  if (!alloc || !rootFrame) return D3DERR_INVALIDCALL;
  *rootFrame = nullptr;
  if (animController) *animController = nullptr;
  xfile::Document doc;
  if (!ParseFile(file, doc)) return D3DXERR_INVALIDDATA;
  Loader loader(alloc);
  for (const Object* o : doc.top) {
    if (loader.failed) break;
    if (TypeIs(*o, "Frame")) {
      // A frame that failed inside is added too, so that the cleanup below reaches it.
      if (D3DXFRAME* f = loader.frame(*o, 1)) loader.add(f);
    } else if (TypeIs(*o, "Mesh")) {
      // A mesh outside every frame gets an unnamed frame of its own.
      D3DXFRAME* f = nullptr;
      if (FAILED(alloc->CreateFrame(nullptr, &f)) || !f) {
        loader.failed = true;
        break;
      }
      // Linked before the mesh is read, so that a failing mesh does not leave the frame behind.
      loader.add(f);
      f->pMeshContainer = loader.mesh(*o);
    }
  }
  // A file with neither a frame nor a mesh at the top level has no root and counts as invalid,
  // even if it holds animations.
  bool ok = !loader.failed && loader.root;
  Controller* controller = nullptr;
  if (ok) controller = LoadAnimations(doc, loader.root, ok);
  if (!ok) {
    // Frames go back through the allocator that made them. LoadAnimations has already released its
    // controller when it reports a failure.
    if (loader.root) D3DXFrameDestroy(loader.root, alloc);
    return D3DXERR_INVALIDDATA;
  }
  *rootFrame = loader.root;
  // The caller receives the only reference to the controller. If none was asked for, it is
  // released here. It points into the frames without owning them, so it must not be advanced once
  // they are destroyed.
  if (animController)
    *animController = controller;
  else if (controller)
    controller->Release();
  return D3D_OK;
}

HRESULT D3DXLoadMeshFromXW(LPCWSTR file, DWORD, IDirect3DDevice9*, ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** out) {
  using namespace d3dx;
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (effectInstances) *effectInstances = nullptr;
  if (numMaterials) *numMaterials = 0;
  xfile::Document doc;
  if (!ParseFile(file, doc)) return D3DXERR_INVALIDDATA;
  // Gathers each mesh with the matrix that takes it to the file's root space; the joined mesh has
  // no frames left to carry these.
  std::vector<std::pair<const Object*, D3DXMATRIX>> meshes;
  D3DXMATRIX identity = Identity();
  for (const Object* o : doc.top) {
    if (TypeIs(*o, "Frame")) CollectMeshes(*o, identity, meshes, 1);
    if (TypeIs(*o, "Mesh")) meshes.push_back({o, identity});
  }
  if (meshes.empty()) return D3DXERR_INVALIDDATA;
  // The vertex layout of the first mesh; the others' positions, normals and coordinates
  // where they have them. Material ids follow each other mesh by mesh.
  std::vector<LoadedMesh> loaded(meshes.size());
  // Returning early is fine here: the entries of loaded release whatever they hold. The vector has
  // its final size from the start, so no entry is copied.
  for (size_t i = 0; i < meshes.size(); i++)
    if (!LoadMesh(*meshes[i].first, loaded[i])) return D3DXERR_INVALIDDATA;
  // The joined layout has normals or coordinates as soon as one mesh has them. Meshes without them
  // supply zeros.
  bool normals = false, uv = false;
  for (const LoadedMesh& l : loaded)
    for (const D3DVERTEXELEMENT9& e : l.mesh->decl) {
      normals |= e.Usage == D3DDECLUSAGE_NORMAL;
      uv |= e.Usage == D3DDECLUSAGE_TEXCOORD;
    }
  XMesh* joined = new XMesh;
  joined->decl.push_back({0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
  if (normals) joined->decl.push_back({0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0});
  if (uv)
    joined->decl.push_back({0, WORD(normals ? 24 : 12), D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0});
  joined->stride = 12 + (normals ? 12 : 0) + (uv ? 8 : 0);
  DWORD idBase = 0;
  for (size_t i = 0; i < loaded.size(); i++) {
    XMesh& m = *loaded[i].mesh;
    const D3DXMATRIX& w = meshes[i].second;
    // The number of vertices before this mesh, which is added to its indexes. It must be taken
    // before the loop appends new ones.
    uint32_t first = joined->GetNumVertices();
    // -1 marks an element this mesh does not have.
    int nrm = -1, tex = -1;
    for (const D3DVERTEXELEMENT9& e : m.decl) {
      if (e.Usage == D3DDECLUSAGE_NORMAL) nrm = e.Offset;
      if (e.Usage == D3DDECLUSAGE_TEXCOORD) tex = e.Offset;
    }
    for (DWORD v = 0; v < m.GetNumVertices(); v++) {
      const uint8_t* s = &m.vertices[size_t(v) * m.stride];
      float p[3], n[3] = {0, 0, 0}, t[2] = {0, 0}, out8[8] = {};
      std::memcpy(p, s, 12);
      if (nrm >= 0) std::memcpy(n, s + nrm, 12);
      if (tex >= 0) std::memcpy(t, s + tex, 8);
      for (int j = 0; j < 3; j++) {
        // Positions use the fourth row, the translation; normals leave it out, as moving a mesh
        // does not turn its normals.
        out8[j] = p[0] * w.m[0][j] + p[1] * w.m[1][j] + p[2] * w.m[2][j] + w.m[3][j];
        if (normals) out8[3 + j] = n[0] * w.m[0][j] + n[1] * w.m[1][j] + n[2] * w.m[2][j];
      }
      if (normals) {
        float len = std::sqrt(out8[3] * out8[3] + out8[4] * out8[4] + out8[5] * out8[5]);
        // Scaling in the matrix changes the length of a normal, so it is brought back to one. A
        // zero normal from a mesh without normals stays zero.
        if (len > 0)
          for (int j = 3; j < 6; j++) out8[j] /= len;
      }
      if (uv) std::memcpy(&out8[normals ? 6 : 3], t, 8);
      const uint8_t* o8 = reinterpret_cast<const uint8_t*>(out8);
      // out8 has room for the fullest layout of 8 floats, and only the joined stride is copied:
      // with coordinates but no normals that is 5 floats, 20 bytes.
      joined->vertices.insert(joined->vertices.end(), o8, o8 + joined->stride);
    }
    for (uint32_t idx : m.indexes) joined->indexes.push_back(first + idx);
    DWORD most = 0;
    for (DWORD a : m.attributes) {
      joined->attributes.push_back(idBase + a);
      most = std::max(most, a + 1);
    }
    // Moves on by the larger of the highest id used plus one and the number of materials. A mesh
    // with 3 materials whose faces use only id 0 still takes up 3 ids, so the next mesh starts at
    // 3 and matches a material list joined in the same order.
    idBase += std::max<DWORD>(most, DWORD(loaded[i].materials.size()));
  }
  // Run once at the end, as the faces of several meshes were appended one after another and the
  // attribute table must describe the whole.
  joined->groupFaces();
  *out = joined;
  return D3D_OK;
}

D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name) {
  // Depth first: the frame, its children, then its siblings; iterative so that depth does
  // not reach the stack.
  std::vector<const D3DXFRAME*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    const D3DXFRAME* f = stack.back();
    stack.pop_back();
    // Frames without a name never match, and a null name finds nothing. When names repeat, the
    // first frame in this order is returned.
    if (f->Name && name && !std::strcmp(f->Name, name)) return const_cast<D3DXFRAME*>(f);
    // The sibling is pushed first so that the child, pushed last, is taken off first and its
    // subtree is searched before the sibling.
    if (f->pFrameSibling) stack.push_back(f->pFrameSibling);
    if (f->pFrameFirstChild) stack.push_back(f->pFrameFirstChild);
  }
  return nullptr;
}

// Destroys the root, its siblings and all that hangs below them, including the mesh containers. An
// explicit stack replaces recursion, so long sibling chains and deep trees do not use up the call
// stack. A null root is accepted and does nothing.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc) {
  if (!alloc) return D3DERR_INVALIDCALL;
  std::vector<D3DXFRAME*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    D3DXFRAME* f = stack.back();
    stack.pop_back();
    // Both links are read before DestroyFrame, after which f may no longer be used. The next
    // container is saved below for the same reason.
    if (f->pFrameSibling) stack.push_back(f->pFrameSibling);
    if (f->pFrameFirstChild) stack.push_back(f->pFrameFirstChild);
    for (D3DXMESHCONTAINER* m = f->pMeshContainer; m;) {
      D3DXMESHCONTAINER* next = m->pNextMeshContainer;
      alloc->DestroyMeshContainer(m);
      m = next;
    }
    alloc->DestroyFrame(f);
  }
  return D3D_OK;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // The product is built in a local, so out may be the same matrix as a or b.
  D3DXMATRIX r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}
