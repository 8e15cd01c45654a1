// Meshes in system memory with adjacency and vertex-cache optimisation (meshoptimizer).
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <map>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "platform/d3dx/d3dx9.h"

namespace d3dx {
namespace {

// Implements ID3DXMesh over one vertex buffer and one index buffer created on the device, with the
// per-face attributes kept in an ordinary array. D3DXCreateMesh constructs a Mesh and hands it out
// after init has created both buffers, which the other methods rely on. GenerateAdjacency and
// OptimizeInplace work on 32-bit copies of the indexes, so both index widths take the same path.
// OptimizeInplace reorders faces, then vertices, writes both buffers back and rebuilds the
// attribute table, which is empty until then.
UINT DeclTypeSize(BYTE t) {
  static const UINT sizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  // A type past the table yields 0, which init takes as an invalid declaration.
  return t < 17 ? sizes[t] : 0;
}

class Mesh : public ID3DXMesh {
 public:
  Mesh(IDirect3DDevice9* dev, DWORD options) : dev_(dev), options_(options) { dev_->AddRef(); }
  // Either buffer can still be null here, because D3DXCreateMesh also destroys a mesh whose init
  // failed part way.
  ~Mesh() override {
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    dev_->Release();
  }

  // All arguments are checked before a buffer is created. The face count is fixed from here on,
  // while the vertex count can shrink in OptimizeInplace.
  HRESULT init(DWORD faces, DWORD verts, const D3DVERTEXELEMENT9* decl) {
    for (UINT i = 0; decl[i].Stream != 0xFF; i++) {
      if (i >= MAXD3DDECLLENGTH || decl[i].Stream != 0 || !DeclTypeSize(decl[i].Type)) return D3DERR_INVALIDCALL;
      decl_.push_back(decl[i]);
      // The stride is the furthest end of an element, so order does not matter and gaps count: 12
      // bytes at offset 0 and 8 bytes at offset 12 give max(12, 20) = 20.
      stride_ = std::max<UINT>(stride_, decl[i].Offset + DeclTypeSize(decl[i].Type));
    }
    if (!stride_ || !faces || !verts) return D3DERR_INVALIDCALL;
    // 65535 vertices use the indexes 0 to 65534, which keeps 0xFFFF out of a 16-bit index buffer.
    if (!(options_ & D3DXMESH_32BIT) && verts > 65535) return D3DERR_INVALIDCALL;
    faces_ = faces;
    attr_.assign(faces, 0);
    HRESULT hr = makeVertices(verts);
    if (SUCCEEDED(hr)) hr = makeIndices();
    return hr;
  }

  UINT AddRef() override { return ++refs_; }
  UINT Release() override {
    // The count starts at 1 for the creator. The result is held in a local because the member is
    // gone after the delete.
    UINT n = --refs_;
    if (!n) delete this;
    return n;
  }
  DWORD GetNumFaces() override { return faces_; }
  DWORD GetNumVertices() override { return verts_; }
  DWORD GetNumBytesPerVertex() override { return stride_; }
  DWORD GetOptions() override { return options_; }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9 out[MAXD3DDECLLENGTH]) override {
    if (!out) return D3DERR_INVALIDCALL;
    std::copy(decl_.begin(), decl_.end(), out);
    out[decl_.size()] = D3DDECL_END();
    return D3D_OK;
  }
  HRESULT GetDevice(IDirect3DDevice9** d) override {
    if (!d) return D3DERR_INVALIDCALL;
    dev_->AddRef();
    *d = dev_;
    return D3D_OK;
  }
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** b) override {
    if (!b) return D3DERR_INVALIDCALL;
    // The caller owns this reference. After OptimizeInplace drops vertices, a buffer fetched
    // earlier is no longer the mesh's own, since makeVertices replaces it.
    vb_->AddRef();
    *b = vb_;
    return D3D_OK;
  }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** b) override {
    if (!b) return D3DERR_INVALIDCALL;
    ib_->AddRef();
    *b = ib_;
    return D3D_OK;
  }
  HRESULT LockVertexBuffer(DWORD flags, void** data) override { return vb_->Lock(0, 0, data, flags); }
  HRESULT UnlockVertexBuffer() override { return vb_->Unlock(); }
  HRESULT LockIndexBuffer(DWORD flags, void** data) override { return ib_->Lock(0, 0, data, flags); }
  HRESULT UnlockIndexBuffer() override { return ib_->Unlock(); }
  // Hands out the attribute array itself, one DWORD per face, so writes take effect at once and
  // unlocking has nothing to do. The attribute table does not follow them until OptimizeInplace
  // runs.
  HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = attr_.data();
    return D3D_OK;
  }
  HRESULT UnlockAttributeBuffer() override { return D3D_OK; }
  // On entry *size is the room in table; on return it is the full number of ranges, which may be
  // more than was copied. A null table just asks for the count.
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
    if (!size) return D3DERR_INVALIDCALL;
    if (table) std::copy(table_.begin(), table_.begin() + std::min<size_t>(*size, table_.size()), table);
    *size = (DWORD)table_.size();
    return D3D_OK;
  }

  // Faces are neighbours when one runs along an edge from a to b and the other from b to a, as
  // with consistent winding. Edges are compared by welded vertices, so faces also meet across
  // vertices duplicated for other attributes. adj needs three entries per face.
  HRESULT GenerateAdjacency(float eps, DWORD* adj) override {
    if (!adj) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> idx;
    std::vector<uint32_t> rep;
    HRESULT hr = indices(idx);
    if (SUCCEEDED(hr)) hr = weld(eps, rep);
    if (FAILED(hr)) return hr;
    std::unordered_multimap<uint64_t, DWORD> edges;
    // The direction is part of the key: representatives 2 and 5 give 0x0000000200000005 one way
    // and 0x0000000500000002 the other.
    auto key = [&](uint32_t a, uint32_t b) { return (uint64_t)rep[a] << 32 | rep[b]; };
    for (DWORD f = 0; f < faces_; f++)
      for (int e = 0; e < 3; e++) edges.emplace(key(idx[f * 3 + e], idx[f * 3 + (e + 1) % 3]), f);
    for (DWORD f = 0; f < faces_; f++)
      for (int e = 0; e < 3; e++) {
        adj[f * 3 + e] = 0xFFFFFFFF;
        auto range = edges.equal_range(key(idx[f * 3 + (e + 1) % 3], idx[f * 3 + e]));
        // The face itself is skipped, since a degenerate face can hold both directions of an edge.
        // If several other faces match, the first one found is taken.
        for (auto it = range.first; it != range.second; ++it)
          if (it->second != f) {
            adj[f * 3 + e] = it->second;
            break;
          }
      }
    return D3D_OK;
  }

  // The face order is settled first, because the first-use order of the vertices depends on it.
  // The adjacency passed in is not read, and *vertexRemap is set to null.
  HRESULT OptimizeInplace(DWORD flags, const DWORD*, DWORD* adjOut, DWORD* faceRemap, void** vertexRemap) override {
    if (vertexRemap) *vertexRemap = nullptr;
    std::vector<uint32_t> idx;
    HRESULT hr = indices(idx);
    if (FAILED(hr)) return hr;
    bool sort = flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER);
    // Faces grouped by attribute (stable), then each group ordered for the vertex cache.
    std::vector<DWORD> order(faces_);
    std::iota(order.begin(), order.end(), 0);
    if (sort) std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attr_[a] < attr_[b]; });
    std::vector<uint32_t> newIdx(idx.size());
    std::vector<DWORD> newAttr(faces_);
    for (DWORD i = 0; i < faces_; i++) {
      memcpy(&newIdx[i * 3], &idx[order[i] * 3], 12);
      newAttr[i] = attr_[order[i]];
    }
    if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
      // Each run of equal attributes is optimised apart, so faces do not move between groups and
      // the ranges for buildTable stay whole.
      for (DWORD start = 0; start < faces_;) {
        DWORD end = start;
        while (end < faces_ && newAttr[end] == newAttr[start]) end++;
        std::vector<uint32_t> group(newIdx.begin() + start * 3, newIdx.begin() + end * 3), opt(group.size());
        meshopt_optimizeVertexCache(opt.data(), group.data(), group.size(), verts_);
        if (faceRemap) {  // follow each face to its new place
          // The optimiser does not report where a triangle came from, so each is found again by
          // its three indexes. Identical triangles share a list filled from last to first, so that
          // pop_back gives the earliest one first.
          std::map<std::array<uint32_t, 3>, std::vector<DWORD>> where;
          for (DWORD g = end - start; g-- > 0;)
            where[{group[g * 3], group[g * 3 + 1], group[g * 3 + 2]}].push_back(order[start + g]);
          for (DWORD f = 0; f < end - start; f++) {
            std::vector<DWORD>& list = where[{opt[f * 3], opt[f * 3 + 1], opt[f * 3 + 2]}];
            order[start + f] = list.back();
            list.pop_back();
          }
        }
        std::copy(opt.begin(), opt.end(), newIdx.begin() + start * 3);
        start = end;
      }
    }
    // Vertices in first-use order; unused ones are dropped.
    DWORD newVerts = verts_;
    std::vector<uint32_t> remap(verts_);
    if (sort || (flags & D3DXMESHOPT_COMPACT)) {
      // remap leads from old to new vertex numbers and holds ~0u for a vertex that no face uses.
      newVerts = (DWORD)meshopt_optimizeVertexFetchRemap(remap.data(), newIdx.data(), newIdx.size(), verts_);
    } else {
      std::iota(remap.begin(), remap.end(), 0u);
    }
    if (!newVerts) return D3DERR_INVALIDCALL;
    void* old = nullptr;
    if (FAILED(vb_->Lock(0, 0, &old, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    // The old contents are copied out now because makeVertices releases their buffer.
    std::vector<uint8_t> data((uint8_t*)old, (uint8_t*)old + (size_t)verts_ * stride_);
    vb_->Unlock();
    std::vector<uint8_t> moved((size_t)newVerts * stride_);
    for (DWORD v = 0; v < verts_; v++)
      if (remap[v] != ~0u) memcpy(&moved[(size_t)remap[v] * stride_], &data[(size_t)v * stride_], stride_);
    for (uint32_t& i : newIdx) i = remap[i];
    if (newVerts != verts_ && FAILED(makeVertices(newVerts))) return D3DERR_INVALIDCALL;
    void* p = nullptr;
    if (FAILED(vb_->Lock(0, 0, &p, 0))) return D3DERR_INVALIDCALL;
    memcpy(p, moved.data(), moved.size());
    vb_->Unlock();
    if (FAILED(storeIndices(newIdx))) return D3DERR_INVALIDCALL;
    attr_ = newAttr;
    // Must follow the assignment of attr_, which buildTable reads to find the ranges.
    buildTable(newIdx);
    if (faceRemap) std::copy(order.begin(), order.end(), faceRemap);
    // Reads both buffers back, so they must hold the new order by now. A tolerance of 0 joins just
    // those vertices whose positions are equal.
    if (adjOut) GenerateAdjacency(0.0f, adjOut);
    return D3D_OK;
  }

 private:
  // Replaces the vertex buffer with a new one that the caller must fill.
  HRESULT makeVertices(DWORD verts) {
    if (vb_) vb_->Release(), vb_ = nullptr;
    verts_ = verts;
    D3DPOOL pool = (options_ & 0x010) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    return dev_->CreateVertexBuffer(verts * stride_, 0, 0, pool, &vb_, nullptr);
  }

  HRESULT makeIndices() {
    D3DPOOL pool = (options_ & 0x100) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    bool wide = options_ & D3DXMESH_32BIT;
    return dev_->CreateIndexBuffer(faces_ * 3 * (wide ? 4 : 2), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, pool,
                                   &ib_, nullptr);
  }

  // The indexes widened to 32 bits; an index beyond the vertices is an error.
  HRESULT indices(std::vector<uint32_t>& out) {
    void* p = nullptr;
    if (FAILED(ib_->Lock(0, 0, &p, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    out.resize((size_t)faces_ * 3);
    for (size_t i = 0; i < out.size(); i++)
      out[i] = (options_ & D3DXMESH_32BIT) ? ((uint32_t*)p)[i] : ((uint16_t*)p)[i];
    ib_->Unlock();
    // Checked after the unlock, so that a failure leaves no lock behind. Callers use these values
    // to index arrays of verts_ entries.
    for (uint32_t i : out)
      if (i >= verts_) return D3DERR_INVALIDCALL;
    return D3D_OK;
  }

  HRESULT storeIndices(const std::vector<uint32_t>& in) {
    void* p = nullptr;
    if (FAILED(ib_->Lock(0, 0, &p, 0))) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < in.size(); i++) {
      if (options_ & D3DXMESH_32BIT)
        ((uint32_t*)p)[i] = in[i];
      else
        ((uint16_t*)p)[i] = (uint16_t)in[i];
    }
    ib_->Unlock();
    return D3D_OK;
  }

  // For each vertex the first vertex at (nearly) the same position.
  HRESULT weld(float eps, std::vector<uint32_t>& rep) {
    rep.resize(verts_);
    std::iota(rep.begin(), rep.end(), 0u);
    const D3DVERTEXELEMENT9* pos = nullptr;
    for (const D3DVERTEXELEMENT9& e : decl_)
      if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT3) pos = &e;
    // Without a FLOAT3 position each vertex stands for itself, and adjacency rests on shared
    // indexes alone.
    if (!pos) return D3D_OK;
    void* p = nullptr;
    if (FAILED(vb_->Lock(0, 0, &p, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    std::vector<float> xyz((size_t)verts_ * 3);
    for (DWORD v = 0; v < verts_; v++) memcpy(&xyz[v * 3], (uint8_t*)p + (size_t)v * stride_ + pos->Offset, 12);
    vb_->Unlock();
    std::vector<uint32_t> byX(verts_);
    std::iota(byX.begin(), byX.end(), 0u);
    // Ties in x go by index, so the lowest of several coincident vertices comes first and gives
    // the others its number.
    std::sort(byX.begin(), byX.end(), [&](uint32_t a, uint32_t b) { return xyz[a * 3] < xyz[b * 3] || (xyz[a * 3] == xyz[b * 3] && a < b); });
    for (size_t i = 0; i < byX.size(); i++) {
      uint32_t a = byX[i];
      // With the vertices sorted by x, the scan can stop at the first one further than eps away.
      for (size_t j = i + 1; j < byX.size() && xyz[byX[j] * 3] - xyz[a * 3] <= eps; j++) {
        uint32_t b = byX[j];
        if (std::fabs(xyz[a * 3 + 1] - xyz[b * 3 + 1]) <= eps && std::fabs(xyz[a * 3 + 2] - xyz[b * 3 + 2]) <= eps) {
          uint32_t lo = std::min(rep[a], rep[b]);
          rep[a] = rep[b] = lo;
        }
      }
    }
    // rep[v] starts at v and is only ever lowered, so it is at most v, and going upwards finds the
    // entry it points to already settled.
    for (uint32_t v = 0; v < verts_; v++) rep[v] = rep[rep[v]];
    return D3D_OK;
  }

  // Makes one entry per run of equal attributes, so an unsorted mesh can list an attribute twice.
  // The vertex count spans the lowest to the highest index, used or not: indexes 4 to 9 give 9 - 4
  // + 1 = 6.
  void buildTable(const std::vector<uint32_t>& idx) {
    table_.clear();
    for (DWORD start = 0; start < faces_;) {
      DWORD end = start;
      uint32_t lo = ~0u, hi = 0;
      while (end < faces_ && attr_[end] == attr_[start]) {
        for (int k = 0; k < 3; k++) lo = std::min(lo, idx[end * 3 + k]), hi = std::max(hi, idx[end * 3 + k]);
        end++;
      }
      table_.push_back({attr_[start], start, end - start, lo, hi - lo + 1});
      start = end;
    }
  }

  IDirect3DDevice9* dev_;
  DWORD options_;
  DWORD faces_ = 0, verts_ = 0;
  UINT stride_ = 0;
  std::vector<D3DVERTEXELEMENT9> decl_;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  std::vector<DWORD> attr_;
  std::vector<D3DXATTRIBUTERANGE> table_;
  std::atomic<UINT> refs_{1};
};

}  // namespace
}  // namespace d3dx

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* decl,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
  if (!mesh || !decl || !device) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  d3dx::Mesh* m = new d3dx::Mesh(device, options);
  HRESULT hr = m->init(numFaces, numVertices, decl);
  if (FAILED(hr)) {
    // Drops the creator's reference, which deletes the mesh and whatever buffer it had made.
    m->Release();
    return hr;
  }
  *mesh = m;
  return D3D_OK;
}
