/*
 * Stores mesh geometry as optional arrays and handles them generically: one table gives the group,
 * element size and field of each component bit, and allocating, freeing, copying and joining are
 * loops over the 32 bits. A non-null pointer is the only sign that a component is present, and an
 * array's length is the count of its group. Counts therefore have to be set before include
 * allocates, and exclude clears the count of a group that has no arrays left. Selections and part
 * extraction build on the same copies, then renumber the vertex indexes. The rest reads, writes
 * and blends single vertices.
 */
#include "engine/mesh/mesh_base.h"

#include <cstddef>
#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/sort.h"
#include "engine/math/matrix.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// Per component bit: its group, element size and the field that holds its array.
struct Component {
  Int group, size;
  std::size_t field;
};

#define OE_FIELD(f) offsetof(MeshBase, f)
// The position in the table is the bit number, so the order must match the component enum: entry
// 10 is edgeInd and MESH_EDGE_INDEXES is 1 << 10. Bits 27 to 31 are vertex components again, so a
// group is not one run of bits.
const Component COMPONENTS[32] = {
    {0, 12, OE_FIELD(vtxPos)},      {0, 12, OE_FIELD(vtxNrm)},      {0, 12, OE_FIELD(vtxTan)},
    {0, 12, OE_FIELD(vtxBin)},      {0, 8, OE_FIELD(vtxTex0)},      {0, 8, OE_FIELD(vtxTex1)},
    {0, 4, OE_FIELD(vtxBone)},      {0, 4, OE_FIELD(vtxBlend)},     {0, 4, OE_FIELD(vtxSize)},
    {0, 4, OE_FIELD(vtxDup)},       {1, 8, OE_FIELD(edgeInd)},      {1, 8, OE_FIELD(edgeAdjFace)},
    {1, 12, OE_FIELD(edgeNrm)},     {1, 1, OE_FIELD(edgeFlag)},     {1, 8, OE_FIELD(edgeId)},
    {2, 12, OE_FIELD(triInd)},      {2, 12, OE_FIELD(triAdjFace)},  {2, 12, OE_FIELD(triAdjEdge)},
    {2, 12, OE_FIELD(triNrm)},      {2, 1, OE_FIELD(triFlag)},      {2, 8, OE_FIELD(triId)},
    {3, 16, OE_FIELD(quadInd)},     {3, 16, OE_FIELD(quadAdjFace)}, {3, 16, OE_FIELD(quadAdjEdge)},
    {3, 12, OE_FIELD(quadNrm)},     {3, 1, OE_FIELD(quadFlag)},     {3, 8, OE_FIELD(quadId)},
    {0, 4, OE_FIELD(vtxMaterial)},  {0, 12, OE_FIELD(vtxPos2)},     {0, 4, OE_FIELD(vtxColor)},
    {0, 1, OE_FIELD(vtxFlag)},      {0, 8, OE_FIELD(vtxTex2)},
};
// Indexed by group number: vertices, edges, triangles, quads.
const std::size_t COUNT_FIELD[4] = {OE_FIELD(vtxs), OE_FIELD(edges), OE_FIELD(tris),
                                    OE_FIELD(quads)};
#undef OE_FIELD

// Array fields are read and written through memcpy: one table serves every pointer type.
void* GetArray(const MeshBase& m, Int bit) {
  void* p;
  std::memcpy(&p, reinterpret_cast<const Byte*>(&m) + COMPONENTS[bit].field, sizeof p);
  return p;
}

// The old pointer is overwritten without being freed, so callers free it first or make sure it is
// null.
void SetArray(MeshBase& m, Int bit, void* p) {
  std::memcpy(reinterpret_cast<Byte*>(&m) + COMPONENTS[bit].field, &p, sizeof p);
}

Int& GroupCount(MeshBase& m, Int group) {
  return *reinterpret_cast<Int*>(reinterpret_cast<Byte*>(&m) + COUNT_FIELD[group]);
}

Int GroupCount(const MeshBase& m, Int group) {
  return *reinterpret_cast<const Int*>(reinterpret_cast<const Byte*>(&m) + COUNT_FIELD[group]);
}

// The element count comes from src, so the arrays of dest must have room for all of its elements,
// or for the selected ones. Components missing on either side are skipped, and the count of dest
// is left alone.
void CopyGroup(MeshBase& dest, const MeshBase& src, const Byte* select, Int group) {
  Int n = GroupCount(src, group);
  for (Int bit = 0; bit < 32; bit++) {
    const Component& c = COMPONENTS[bit];
    if (c.group != group) continue;
    void* d = GetArray(dest, bit);
    const void* s = GetArray(src, bit);
    if (!d || !s) continue;
    if (!select) {
      CopyMem(d, s, ArrayBytes(n, c.size));
      continue;
    }
    Byte* out = static_cast<Byte*>(d);
    const Byte* in = static_cast<const Byte*>(s);
    // The source moves on with each element, the destination only after a selected one: a
    // selection of 1, 0, 1 puts elements 0 and 2 into slots 0 and 1.
    for (Int i = 0; i < n; i++, in += c.size) {
      if (select[i]) {
        std::memcpy(out, in, std::size_t(c.size));
        out += c.size;
      }
    }
  }
}

// Join: append n elements of a component at element offset, zeros without a source array.
void Append(void* dest, const void* src, Int offset, Int n, Int size) {
  Byte* d = static_cast<Byte*>(dest) + ArrayBytes(offset, size);
  if (src)
    CopyMem(d, src, ArrayBytes(n, size));
  else
    ZeroMem(d, ArrayBytes(n, size));
}

// The difference is taken as Int because it may be negative: 200 to 100 at 0.25 gives 175. The
// clamp matters when f lies outside 0 to 1: 100 to 200 at 2 gives 300, stored as 255.
Byte LerpByte(Byte a, Byte b, float f) {
  Int v = Round(float(a) + float(Int(b) - Int(a)) * f);
  return Byte(v < 0 ? 0 : v > 255 ? 255 : v);
}

Vec LerpNormal(const Vec& a, const Vec& b, float f) {
  Vec v = a + (b - a) * f;
  v.normalize();
  return v;
}

Int CompareInfluence(const void* a, const void* b) {
  return Compare(static_cast<const BoneInfluence*>(a)->weight,
                 static_cast<const BoneInfluence*>(b)->weight);
}

}  // namespace

namespace MeshComponents {
Int Group(Int bit) { return COMPONENTS[bit].group; }
Int ElementSize(Int bit) { return COMPONENTS[bit].size; }
void* Array(const MeshBase& m, Int bit) { return GetArray(m, bit); }
void SwapFaces(MeshBase& a, MeshBase& b) {
  // The face fields run from the triangle count to the end of the record.
  constexpr std::size_t from = offsetof(MeshBase, tris);
  Swap(reinterpret_cast<Byte*>(&a) + from, reinterpret_cast<Byte*>(&b) + from,
       Int(sizeof(MeshBase) - from));
}
}  // namespace MeshComponents

// The member initialisers have nulled the arrays by now, so the del inside create finds nothing to
// free.
MeshBase::MeshBase(Int vtxs, Int edges, Int tris, Int quads, UInt flag) {
  create(vtxs, edges, tris, quads, flag);
}

MeshBase::MeshBase(const MeshBase& src) { create(src); }

MeshBase& MeshBase::operator=(const MeshBase& src) {
  if (this != &src) create(src);
  return *this;
}

MeshBase& MeshBase::create(Int vtxs, Int edges, Int tris, Int quads, UInt flag) {
  // del resets the counts, so they are assigned after it and before include, which needs them for
  // the array sizes.
  del();
  this->vtxs = vtxs;
  this->edges = edges;
  this->tris = tris;
  this->quads = quads;
  return include(flag | MESH_BASIC);
}

// Worked out from the pointers, so a component asked for while its group was empty is not
// reported.
UInt MeshBase::flag() const {
  UInt f = 0;
  for (Int bit = 0; bit < 32; bit++)
    if (GetArray(*this, bit)) f |= 1u << bit;
  return f;
}

// Arrays already present are kept as they are, so repeated calls do no harm, but a count changed
// later does not resize them. A new array takes count times element size: normals for 100 vertices
// take 1200 bytes.
MeshBase& MeshBase::include(UInt flag) {
  for (Int bit = 0; bit < 32; bit++) {
    if (!(flag & (1u << bit)) || GetArray(*this, bit)) continue;
    Int n = GroupCount(*this, COMPONENTS[bit].group);
    if (n <= 0) continue;
    SetArray(*this, bit, AllocLarge(UInt(ArrayBytes(n, COMPONENTS[bit].size))));
  }
  return *this;
}

MeshBase& MeshBase::exclude(UInt flag) {
  for (Int bit = 0; bit < 32; bit++) {
    if (!(flag & (1u << bit))) continue;
    void* p = GetArray(*this, bit);
    if (!p) continue;
    Free(p);
    SetArray(*this, bit, nullptr);
  }
  // A group keeps its count while one of its arrays remains: dropping triInd but not triNrm leaves
  // tris as it was, while dropping both and the rest sets it to 0.
  Bool left[4] = {};
  for (Int bit = 0; bit < 32; bit++)
    if (GetArray(*this, bit)) left[COMPONENTS[bit].group] = true;
  for (Int g = 0; g < 4; g++)
    if (!left[g]) GroupCount(*this, g) = 0;
  return *this;
}

MeshBase& MeshBase::retainOnly(UInt flag) { return exclude(~flag); }

MeshBase& MeshBase::del() { return exclude(MESH_ALL); }

// Only the records change places, so the arrays get a new owner without being copied.
MeshBase& MeshBase::swap(MeshBase& other) {
  Swap(this, &other, Int(sizeof(MeshBase)));
  return *this;
}

MeshBase& MeshBase::create(const MeshBase& src, UInt flag) {
  // Copying onto itself must not reach del, which would free the source; dropping the unwanted
  // components gives the same result.
  if (&src == this) return retainOnly(flag);
  del();
  vtxs = src.vtxs;
  edges = src.edges;
  tris = src.tris;
  quads = src.quads;
  include((src.flag() & flag) | MESH_BASIC);
  copyVtxs(*this, src);
  copyEdges(*this, src);
  copyTris(*this, src);
  copyQuads(*this, src);
  return *this;
}

void MeshBase::copyVtxs(MeshBase& dest, const MeshBase& src, const Byte* select) {
  CopyGroup(dest, src, select, 0);
}
void MeshBase::copyEdges(MeshBase& dest, const MeshBase& src, const Byte* select) {
  CopyGroup(dest, src, select, 1);
}
void MeshBase::copyTris(MeshBase& dest, const MeshBase& src, const Byte* select) {
  CopyGroup(dest, src, select, 2);
}
void MeshBase::copyQuads(MeshBase& dest, const MeshBase& src, const Byte* select) {
  CopyGroup(dest, src, select, 3);
}

MeshBase& MeshBase::create(const MeshBase* srcs, Int n, UInt flag, Bool setIds) {
  Mems<const MeshBase*> list;
  list.setCount(n > 0 ? n : 0);
  for (Int s = 0; s < list.count; s++) list[s] = &srcs[s];
  return create(list.data, list.count, flag, setIds);
}

// Counts and components are gathered from the sources before del. This base must not be one of
// them, since del empties it before the arrays are read.
MeshBase& MeshBase::create(const MeshBase* const* srcs, Int n, UInt flag, Bool setIds) {
  Int count[4] = {};
  UInt any = 0;
  for (Int s = 0; s < n; s++) {
    for (Int g = 0; g < 4; g++) count[g] += GroupCount(*srcs[s], g);
    any |= srcs[s]->flag();
  }
  // A component is kept when at least one source has it. Adjacency and first duplicates are left
  // out because they hold indexes that the join does not shift.
  UInt keep = any & flag & ~UInt(MESH_ADJACENCY_DUP);
  if (setIds) keep |= MESH_EDGE_IDS | MESH_TRI_IDS | MESH_QUAD_IDS;
  del();
  for (Int g = 0; g < 4; g++) GroupCount(*this, g) = count[g];
  include(keep | MESH_BASIC);

  // Index arrays get the running vertex offset, ids may be the source's number.
  const Int INDEX_BITS[3] = {10, 15, 21}, ID_BITS[3] = {14, 20, 26};
  Int offset[4] = {};
  for (Int s = 0; s < n; s++) {
    const MeshBase& src = *srcs[s];
    for (Int bit = 0; bit < 32; bit++) {
      void* d = GetArray(*this, bit);
      if (!d) continue;
      const Component& c = COMPONENTS[bit];
      Int elms = GroupCount(src, c.group);
      if (elms <= 0) continue;
      Int at = offset[c.group];
      Int kind = c.group - 1;
      // Vertices have kind -1 and neither ids nor indexes. With setIds both halves of an id become
      // the source number, replacing the ids the source had.
      if (kind >= 0 && bit == ID_BITS[kind] && setIds) {
        VecI2* ids = static_cast<VecI2*>(d) + at;
        for (Int i = 0; i < elms; i++) ids[i] = VecI2(s, s);
        continue;
      }
      Append(d, GetArray(src, bit), at, elms, c.size);
      // With sources of 8 and 5 vertices, index 3 of the second becomes 11. The first source needs
      // no shift, and zeros filled in for a missing index array stay zeros.
      if (kind >= 0 && bit == INDEX_BITS[kind] && offset[0] && GetArray(src, bit)) {
        // Positions here are in Int units: 10 triangles already joined take 120 bytes, so the next
        // one starts at Int 30.
        Int* ind = static_cast<Int*>(d) + ArrayBytes(at, c.size) / 4;
        Int values = elms * (c.size / 4);
        for (Int i = 0; i < values; i++) ind[i] += offset[0];
      }
    }
    // The offsets move only after the whole bit loop, since all components of one source share
    // them and some vertex bits come after the index bits.
    for (Int g = 0; g < 4; g++) offset[g] += GroupCount(src, g);
  }
  return *this;
}

// Marks the vertices of the selected edges and faces, numbers them in their old order, copies the
// selected elements packed and rewrites their indexes. A null selection means none of that kind.
const MeshBase& MeshBase::copySelected(MeshBase& dest, const Byte* edgeSelect,
                                       const Byte* triSelect, const Byte* quadSelect,
                                       UInt flag) const {
  Mems<Byte> vtxSelect;
  vtxSelect.setCount(vtxs);
  ZeroMem(vtxSelect.data, vtxs);
  Int selEdges = 0, selTris = 0, selQuads = 0;
  auto use = [&](Int v) {
    if (v >= 0 && v < vtxs) vtxSelect[v] = 1;
  };
  for (Int i = 0; edgeSelect && i < edges; i++) {
    if (!edgeSelect[i]) continue;
    selEdges++;
    if (edgeInd) use(edgeInd[i].x), use(edgeInd[i].y);
  }
  for (Int i = 0; triSelect && i < tris; i++) {
    if (!triSelect[i]) continue;
    selTris++;
    if (triInd) use(triInd[i].x), use(triInd[i].y), use(triInd[i].z);
  }
  for (Int i = 0; quadSelect && i < quads; i++) {
    if (!quadSelect[i]) continue;
    selQuads++;
    if (quadInd) use(quadInd[i].x), use(quadInd[i].y), use(quadInd[i].z), use(quadInd[i].w);
  }

  Mems<Int> remap;
  remap.setCount(vtxs);
  Int selVtxs = 0;
  // If vertices 2, 5 and 7 are used they become 0, 1 and 2. Entries of unused vertices are not set
  // and must not be read.
  for (Int i = 0; i < vtxs; i++)
    if (vtxSelect[i]) remap[i] = selVtxs++;

  MeshBase temp(selVtxs, selEdges, selTris, selQuads,
                (this->flag() & flag & ~UInt(MESH_ADJACENCY_DUP)) | MESH_BASIC);
  copyVtxs(temp, *this, vtxSelect.data);
  Mems<Byte> none;
  // The copy functions take a null selection as everything, so a missing one is replaced by zeros;
  // one buffer as long as the largest group serves all three kinds.
  if (!edgeSelect || !triSelect || !quadSelect) {
    Int most = edges > tris ? edges : tris;
    if (quads > most) most = quads;
    none.setCount(most);
    ZeroMem(none.data, most);
  }
  copyEdges(temp, *this, edgeSelect ? edgeSelect : none.data);
  copyTris(temp, *this, triSelect ? triSelect : none.data);
  copyQuads(temp, *this, quadSelect ? quadSelect : none.data);
  if (temp.edgeInd) {
    for (Int i = 0; i < temp.edges; i++) {
      temp.edgeInd[i].x = remap[temp.edgeInd[i].x];
      temp.edgeInd[i].y = remap[temp.edgeInd[i].y];
    }
  }
  if (temp.triInd) {
    for (Int i = 0; i < temp.tris; i++) {
      VecI& t = temp.triInd[i];
      t = VecI(remap[t.x], remap[t.y], remap[t.z]);
    }
  }
  if (temp.quadInd) {
    for (Int i = 0; i < temp.quads; i++) {
      VecI4& q = temp.quadInd[i];
      q = VecI4(remap[q.x], remap[q.y], remap[q.z], remap[q.w]);
    }
  }
  // The result is built apart and swapped in last, which is why dest may be this base; the old
  // arrays of dest are freed with temp.
  dest.swap(temp);
  return *this;
}

const MeshBase& MeshBase::extractPartIdTo(Byte* edgeSelect, Byte* triSelect, Byte* quadSelect,
                                          Int id, MeshBase& dest, UInt flag) const {
  // An element belongs to the part when either half of its id matches. Without an id array nothing
  // of that kind is selected.
  for (Int i = 0; i < edges; i++)
    edgeSelect[i] = edgeId && (edgeId[i].x == id || edgeId[i].y == id);
  for (Int i = 0; i < tris; i++) triSelect[i] = triId && (triId[i].x == id || triId[i].y == id);
  for (Int i = 0; i < quads; i++)
    quadSelect[i] = quadId && (quadId[i].x == id || quadId[i].y == id);
  // The flag bits come from this base's ids, which the copy may leave out: gather them first.
  Mems<Byte> sides;
  Int n = 0;
  if (edgeId) {
    sides.setCount(edges);
    // Bit 1 stands for a match in x and bit 0 for one in y, so an edge inside the part gets 3.
    // Entry n belongs to the n-th selected edge, the order in which copySelected packs them.
    for (Int i = 0; i < edges; i++)
      if (edgeSelect[i]) sides[n++] = Byte((edgeId[i].x == id ? 2 : 0) | (edgeId[i].y == id ? 1 : 0));
  }
  copySelected(dest, edgeSelect, triSelect, quadSelect, flag);
  // Only the two low bits are replaced: flag 13 with side value 2 becomes 14.
  if (dest.edgeFlag)
    for (Int i = 0; i < dest.edges && i < n; i++)
      dest.edgeFlag[i] = Byte((dest.edgeFlag[i] & ~3) | sides[i]);
  return *this;
}

const MeshBase& MeshBase::extractPartId(MeshBase& dest, Int id, UInt flag) const {
  Mems<Byte> e, t, q;
  e.setCount(edges);
  t.setCount(tris);
  q.setCount(quads);
  return extractPartIdTo(e.data, t.data, q.data, id, dest, flag);
}

MeshVertex MeshBase::getVtx(Int i) const {
  MeshVertex v;
  // Components the base lacks stay zero in the result.
  std::memset(&v, 0, sizeof v);
  if (i < 0 || i >= vtxs) return v;
  if (vtxPos) v.pos = vtxPos[i];
  if (vtxNrm) v.nrm = vtxNrm[i];
  if (vtxTan) v.tan = vtxTan[i];
  if (vtxBin) v.bin = vtxBin[i];
  if (vtxPos2) v.pos2 = vtxPos2[i];
  if (vtxTex0) v.tex0 = vtxTex0[i];
  if (vtxTex1) v.tex1 = vtxTex1[i];
  if (vtxTex2) v.tex2 = vtxTex2[i];
  if (vtxColor) v.color = vtxColor[i];
  if (vtxMaterial) v.material = vtxMaterial[i];
  if (vtxBone) v.bone = vtxBone[i];
  if (vtxBlend) v.blend = vtxBlend[i];
  if (vtxSize) v.size = vtxSize[i];
  return v;
}

MeshBase& MeshBase::setVtx(const MeshVertex& v, Int i) {
  if (i < 0 || i >= vtxs) return *this;
  if (vtxPos) vtxPos[i] = v.pos;
  if (vtxNrm) vtxNrm[i] = v.nrm;
  if (vtxTan) vtxTan[i] = v.tan;
  if (vtxBin) vtxBin[i] = v.bin;
  if (vtxPos2) vtxPos2[i] = v.pos2;
  if (vtxTex0) vtxTex0[i] = v.tex0;
  if (vtxTex1) vtxTex1[i] = v.tex1;
  if (vtxTex2) vtxTex2[i] = v.tex2;
  if (vtxColor) vtxColor[i] = v.color;
  if (vtxMaterial) vtxMaterial[i] = v.material;
  if (vtxBone) vtxBone[i] = v.bone;
  if (vtxBlend) vtxBlend[i] = v.blend;
  if (vtxSize) vtxSize[i] = v.size;
  // The new values may differ from those of the former first duplicate, so the vertex becomes its
  // own representative. Other vertices that refer to it are not updated.
  if (vtxDup) vtxDup[i] = i;
  return *this;
}

Bool MeshBase::getBox(Box& box) const { return vtxPos && box.from(vtxPos, vtxs); }

// Takes x and y of the box; without a box, rect is left untouched.
Bool MeshBase::getRect(Rect& rect) const {
  Box box;
  if (!getBox(box)) return false;
  rect = Rect(box.min.x, box.min.y, box.max.x, box.max.y);
  return true;
}

// Each member is computed from the same member of a and b alone, so this may be a or b itself.
MeshVertex& MeshVertex::lerp(const MeshVertex& a, const MeshVertex& b, float f) {
  pos = a.pos + (b.pos - a.pos) * f;
  pos2 = a.pos2 + (b.pos2 - a.pos2) * f;
  nrm = LerpNormal(a.nrm, b.nrm, f);
  tan = LerpNormal(a.tan, b.tan, f);
  bin = LerpNormal(a.bin, b.bin, f);
  tex0 = a.tex0 + (b.tex0 - a.tex0) * f;
  tex1 = a.tex1 + (b.tex1 - a.tex1) * f;
  tex2 = a.tex2 + (b.tex2 - a.tex2) * f;
  color = Color(LerpByte(a.color.r, b.color.r, f), LerpByte(a.color.g, b.color.g, f),
                LerpByte(a.color.b, b.color.b, f), LerpByte(a.color.a, b.color.a, f));
  material = ByteVec4(LerpByte(a.material.x, b.material.x, f),
                      LerpByte(a.material.y, b.material.y, f),
                      LerpByte(a.material.z, b.material.z, f),
                      LerpByte(a.material.w, b.material.w, f));
  auto big = [](Byte x, Byte y) { return x > y ? x : y; };
  // Bone indexes cannot be blended, so each byte takes the larger: 3 and 5 give 5 for any f, while
  // blend is still interpolated.
  bone = ByteVec4(big(a.bone.x, b.bone.x), big(a.bone.y, b.bone.y), big(a.bone.z, b.bone.z),
                  big(a.bone.w, b.bone.w));
  blend = a.blend + (b.blend - a.blend) * f;
  size = a.size + (b.size - a.size) * f;
  return *this;
}

MeshVertex& MeshVertex::transform(const Matrix& m, const Matrix3& m3) {
  pos *= m;
  pos2 *= m;
  nrm *= m3;
  tan *= m3;
  bin *= m3;
  return *this;
}

void ReduceBoneWeights(BoneInfluence* influences, Int count, ByteVec4& bones, float& weight) {
  // CompareInfluence orders by rising weight; the last argument turns that round, so entries 0 and
  // 1 are the strongest.
  Sort(influences, count, Int(sizeof(BoneInfluence)), CompareInfluence, true);
  bones = ByteVec4(0, 0, 0, 0);
  weight = 0;
  if (count <= 0) return;
  if (count == 1) {
    // A lone influence goes into both bytes with weight 0, whatever its own weight was.
    bones = ByteVec4(influences[0].bone, influences[0].bone, 0, 0);
    return;
  }
  // The first weight is rescaled to the sum of the two kept: 0.5, 0.3 and 0.2 give 0.5 / 0.8 =
  // 0.625. A zero sum would divide by zero, so it leaves bones and weight at 0.
  float s = influences[0].weight + influences[1].weight;
  if (s == 0) return;
  bones = ByteVec4(influences[0].bone, influences[1].bone, 0, 0);
  weight = influences[0].weight / s;
}

}  // namespace OE

namespace OE {
// SwapFaces exchanges all bytes from tris to the end of the record, so a field added after quadId
// would be swapped along with the faces; this stops the build instead.
static_assert(offsetof(MeshBase, quadId) + sizeof(VecI2*) == sizeof(MeshBase),
              "the face fields end the record");
}  // namespace OE
