/*
 * Queues what a frame draws and replays it grouped, so that materials, skeletons and techniques
 * are set once per group instead of once per part. The Add functions file each part under its
 * owner (a material, a multi-material set or a skeleton) and then its technique; the owner
 * remembers the index of its group, with -1 for none. Blended parts go in one flat list that can
 * be sorted by depth. The Draw functions empty the lists they walk and reset those indexes, so
 * owners and parts must stay alive until then.
 */
#include "engine/render/instances.h"

#include "engine/app/display.h"
#include "engine/core/sort.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/plane.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/fur.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"

namespace OE {

MaterialInstances SolidInstances;
MaterialInstances LightBufferInstances;
SkinnedInstances SkinnedSolidInstances;
SkinnedInstances SkinnedLightBufferInstances;
MaterialInstances MultiMaterialInstances;
ShadowInstances ShadowListInstances;
SkinnedShadowInstances SkinnedShadowListInstances;
_Memc<BlendInstance> BlendInstances;
_Memc<InstanceStatic> StaticInstances;
// Raw pointers to objects that draw themselves; each must stay valid until its list is drawn or
// cleared.
_Memc<DrawableObject*> OverlayObjects, OverlayObjects2, Palette0Objects, Palette1Objects, Palette0Objects2,
    Palette1Objects2, SolidObjects, LightBufferObjects, OutlineObjects, BehindObjects;

// The last value SetHighlight wrote to the shader. Code that writes the parameter some other way
// has to update this too, or the next equal colour is skipped by mistake.
Color HighlightCache{0, 0, 0, 0};
// Hook for drawing an editor area; while it is null, BLEND_AREA records draw nothing.
void (*EditorAreaDraw)(const void* area) = nullptr;

// Owner indexes: a material's solid, light-buffer and shadow lists, a skeleton's skinned
// solid, skinned light-buffer, blend and skinned shadow lists.
enum : Int { MAT_SOLID = 0, MAT_LIGHT_BUFFER = 1, MAT_SHADOW = 3 };
enum : Int { SKEL_SOLID = 0, SKEL_LIGHT_BUFFER = 1, SKEL_BLEND = 2, SKEL_SHADOW = 3 };

namespace {

MeshRender& Render(const MeshPart& p) { return const_cast<MeshRender&>(p.render); }

Int& SkelIndex(const AnimatedSkeleton& s, Int list) { return const_cast<AnimatedSkeleton&>(s).drawListIndex[list]; }

// The group of an owner in a first-level list, found through its index or appended.
template <typename G>
G& OwnerGroup(_Memc<G>& list, Int& index, uintptr_t key) {
  // The index is a reference into the owner itself, so writing it here is what lets the next add
  // skip any search. With three groups in the list, a new owner gets index 3 and later adds return
  // list[3] directly.
  if (index < 0) {
    index = list.count;
    G& g = *list.addNew();
    g.key = key;
    return g;
  }
  return list[index];
}

// A lower level found by key, searched from the last; appended when missing (added true).
template <typename G>
G& KeyGroup(_Memc<G>& list, uintptr_t key, Bool* added = nullptr) {
  // A plain linear search, which finds the most recently appended key first. Runs of adds with the
  // same key therefore end after one comparison.
  for (Int i = list.count - 1; i >= 0; i--)
    if (list[i].key == key) {
      if (added) *added = false;
      return list[i];
    }
  if (added) *added = true;
  G& g = *list.addNew();
  g.key = key;
  return g;
}

// A material sub-group of a skeleton group; a new one counts for the material.
template <typename G>
G& MaterialGroup(_Memc<G>& list, Material& m) {
  Bool added;
  G& g = KeyGroup(list, uintptr_t(&m), &added);
  // Counted once per skeleton and material pair, however many parts follow. EmptySkinnedList takes
  // back exactly one per sub-group, so the two have to change together.
  if (added) m.instanceCount++;
  return g;
}

Material* AsMaterial(uintptr_t key) { return reinterpret_cast<Material*>(key); }

void Uncount(Material* m) {
  // The zero test keeps the count from wrapping or going negative if a material is released more
  // often than it was counted.
  if (m && m->instanceCount) m->instanceCount--;
}

// ---- emptying with the owners' bookkeeping

void EmptyMaterialList(MaterialInstances& list, Int slot) {
  // The owners are reached through the keys, so their indexes must be reset before the list is
  // cleared. An index left behind would make OwnerGroup return a group that no longer exists, or
  // one that belongs to another material.
  for (Int i = list.count - 1; i >= 0; i--) AsMaterial(list[i].key)->firstInstance[slot] = -1;
  list.clear();
}

void EmptyMultiList() {
  for (Int i = MultiMaterialInstances.count - 1; i >= 0; i--)
    reinterpret_cast<MultiMaterialData*>(MultiMaterialInstances[i].key)->firstInstance = -1;
  MultiMaterialInstances.clear();
}

// Shared by the solid, light-buffer and shadow lists, whose leaf types differ; only the skeleton
// and material levels are read, so the leaf type does not matter.
template <typename L>
void EmptySkinnedList(L& list, Int slot) {
  for (Int i = list.count - 1; i >= 0; i--) {
    SkelIndex(*reinterpret_cast<const AnimatedSkeleton*>(list[i].key), slot) = -1;
    for (Int j = list[i].elms.count - 1; j >= 0; j--) Uncount(AsMaterial(list[i].elms[j].key));
  }
  list.clear();
}

void EmptyShadowList() {
  for (Int i = ShadowListInstances.count - 1; i >= 0; i--)
    AsMaterial(ShadowListInstances[i].key)->firstInstance[MAT_SHADOW] = -1;
  ShadowListInstances.clear();
}

// Undoes what the adders did for each kind of record: single parts release one material count, a
// skeleton record releases one per part and resets the skeleton's index. Object and area records
// hold no count, so they fall through to the default.
void EmptyBlendList() {
  for (Int i = BlendInstances.count - 1; i >= 0; i--) {
    BlendInstance& b = BlendInstances[i];
    switch (b.kind) {
      case BLEND_TECH:
      case BLEND_LIGHT:
      case BLEND_FUR:
        Uncount(b.material);
        break;
      case BLEND_SKELETON:
        SkelIndex(*static_cast<const AnimatedSkeleton*>(b.obj), SKEL_BLEND) = -1;
        for (Int j = b.parts.count - 1; j >= 0; j--) Uncount(b.parts[j].material);
        break;
      default:
        break;
    }
  }
  BlendInstances.clear();
}

void DrawObjects(_Memc<DrawableObject*>& list, void (DrawableObject::*draw)()) {
  for (Int i = 0; i < list.count; i++) (list[i]->*draw)();
  list.clear();
}

// ---- drawing

// "VtxNrmMulAdd" follows the parts' normal encoding, written when it changes.
struct NormalState {
  // -1 matches neither encoding, so the first part always writes the parameter. The cached value
  // is only right while nothing else calls SetVtxNrmMulAdd, which is why each pass starts its own
  // state.
  Int packed = -1;
  void set(const MeshPart& part) {
    const Int p = part.render.packed() ? 1 : 0;
    if (p == packed) return;
    packed = p;
    SetVtxNrmMulAdd(p != 0);
  }
};


// The technique of a key: the key itself, or in the forward type the forward set's entry at
// the light slot.
ShaderTech* KeyTech(uintptr_t key) {
  // What a key points to depends on the renderer type at drawing time, so an adder must pass a
  // ForwardTechSet address in the forward type and a ShaderTech address otherwise. A null set or a
  // slot out of range gives null, and the caller skips the group.
  if (TheRenderer.curType == RT_FORWARD) {
    const ForwardTechSet* set = reinterpret_cast<const ForwardTechSet*>(key);
    const Int slot = TheRenderer.lightSlot();
    return set && slot >= 0 && slot < FORWARD_SLOTS ? set->tech[slot] : nullptr;
  }
  return reinterpret_cast<ShaderTech*>(key);
}

// The blend counterpart of KeyTech: BLEND_LIGHT records carry a set in every renderer type, and
// the slot is looked up when the record is drawn, not when it is added.
ShaderTech* BlendLightTech(uintptr_t key) {
  const BlendLightTechSet* set = reinterpret_cast<const BlendLightTechSet*>(key);
  const Int slot = TheRenderer.blendSlot();
  return set && slot >= 0 && slot < BLEND_LIGHT_SLOTS ? set->tech[slot] : nullptr;
}

// The instances of one material-or-set list, technique group by technique group.
void DrawTechGroups(_Memc<InstanceGroup<Instance>>& techs, NormalState& normals) {
  // The caller has already set the material, the culling and a matrix count of 1; only the values
  // that differ between instances are written here.
  for (Int t = 0; t < techs.count; t++) {
    ShaderTech* tech = KeyTech(techs[t].key);
    if (!tech) continue;
    tech->begin();
    _Memc<Instance>& list = techs[t].elms;
    for (Int i = 0; i < list.count; i++) {
      const Instance& in = list[i];
      SetObjMatrix(in.matrix);
      SetVel(in.vel);
      SetAngVel(in.angVel);
      SetHighlight(in.highlight);
      D.stencilRef(in.stencil);
      normals.set(*in.part);
      // The values above change after the technique has begun, so they are committed before the
      // draw call; without it the part would be drawn with the previous instance's values.
      tech->commit();
      DrawPartRender(*in.part);
    }
    RestoreSamplerStates();
  }
}

// Draws skeleton by skeleton, then by material, then by technique. The bone matrices are set once
// per skeleton, so the parts carry no matrix of their own. The light-buffer pass needs only the
// alpha texture and ignores the stored highlight.
void DrawSkinnedList(SkinnedInstances& list, Bool solid) {
  NormalState normals;
  for (Int s = 0; s < list.count; s++) {
    const AnimatedSkeleton& skel = *reinterpret_cast<const AnimatedSkeleton*>(list[s].key);
    SkelIndex(skel, solid ? SKEL_SOLID : SKEL_LIGHT_BUFFER) = -1;
    skel.setMatrix();
    for (Int m = 0; m < list[s].elms.count; m++) {
      auto& mg = list[s].elms[m];
      const Material& mat = *AsMaterial(mg.key);
      if (solid)
        mat.setSolid();
      else
        mat.setAlphaTexture();
      D.cull(mat.cull);
      for (Int t = 0; t < mg.elms.count; t++) {
        // Only the solid list can hold forward sets as keys; the light-buffer adder takes a plain
        // technique.
        ShaderTech* tech = solid ? KeyTech(mg.elms[t].key) : reinterpret_cast<ShaderTech*>(mg.elms[t].key);
        if (!tech) continue;
        tech->begin();
        _Memc<InstanceSkinned>& parts = mg.elms[t].elms;
        for (Int i = 0; i < parts.count; i++) {
          if (solid) SetHighlight(parts[i].highlight);
          normals.set(*parts[i].part);
          tech->commit();
          Render(*parts[i].part).set();
          Render(*parts[i].part).draw();
        }
        RestoreSamplerStates();
      }
    }
  }
  EmptySkinnedList(list, solid ? SKEL_SOLID : SKEL_LIGHT_BUFFER);
}

// Technique groups whose instances change only the object matrix.
template <typename T>
void DrawPlacedGroups(_Memc<InstanceGroup<T>>& techs) {
  // Expects a matrix count of 1 from the caller. A group added with a null technique has key 0 and
  // is skipped.
  for (Int t = 0; t < techs.count; t++) {
    ShaderTech* tech = reinterpret_cast<ShaderTech*>(techs[t].key);
    if (!tech) continue;
    tech->begin();
    for (Int i = 0; i < techs[t].elms.count; i++) {
      SetObjMatrix(techs[t].elms[i].matrix);
      tech->commit();
      DrawPartRender(*techs[t].elms[i].part);
    }
    RestoreSamplerStates();
  }
}

// The fur's shells of a bound part with the begun technique, placed by the matrix (a
// skeleton's part by its root).
void DrawFurLayers(const MeshPart& part, const Matrix* matrix) {
  // Both callers run BeginBlend first, so there is a current technique to draw the shells with. A
  // null matrix falls back to ObjMatrix as it stands after the skeleton's setMatrix.
  if (CurrentShaderTech) Fur.draw(Render(part), *CurrentShaderTech, matrix ? *matrix : ObjMatrix);
}

// The world editor's area draws its terrain.
void DrawEditorArea(const void* area) {
  if (EditorAreaDraw && area) EditorAreaDraw(area);
}

// Material and device states go first and the technique begins last, so parameters set before this
// call need no separate commit.
void BeginBlend(const Material& m, ShaderTech* tech) {
  m.setBlend();
  D.cull(m.cull);
  D.depthWrite(m.depthWrite);
  tech->begin();
}

}  // namespace

// Returns whether the colour differed from the cached one. The shader write is skipped for equal
// colours, which is the usual case for a run of parts without a highlight.
Bool SetHighlight(const Color& c) {
  if (c.r == HighlightCache.r && c.g == HighlightCache.g && c.b == HighlightCache.b && c.a == HighlightCache.a)
    return false;
  HighlightCache = c;
  if (MainShader.Highlight) MainShader.Highlight->set(c);
  return true;
}

void DrawPartRender(const MeshPart& part) {
  MeshRender& r = Render(part);
  // The buffers are bound even if the part has no triangles. DrawBlendRun relies on this when it
  // treats its first part as bound.
  r.set();
  if (!D3DDevice || !r.tris) return;
  D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UInt(r.vtxs()), 0, UInt(r.tris));
}

// ---------------------------------------------------------------- adding

void AddSolid(Material& m, uintptr_t techKey, const MeshPart& part, const Matrix& matrix, const Vec& vel,
              const Vec& angVel) {
  auto& g = OwnerGroup(SolidInstances, m.firstInstance[MAT_SOLID], uintptr_t(&m));
  // The stencil value and highlight colour are taken from the renderer now, so they must be set
  // before the call. The part is kept by address.
  KeyGroup(g.elms, techKey).elms.add(
      Instance{TheRenderer.instanceStencil, TheRenderer.instanceColor, &part, matrix, vel, angVel});
}

void AddLightBuffer(Material& m, ShaderTech* tech, const MeshPart& part, const Matrix& matrix) {
  auto& g = OwnerGroup(LightBufferInstances, m.firstInstance[MAT_LIGHT_BUFFER], uintptr_t(&m));
  // The velocities are zero because DrawPlacedGroups reads only the matrix and the part.
  KeyGroup(g.elms, uintptr_t(tech))
      .elms.add(Instance{TheRenderer.instanceStencil, TheRenderer.instanceColor, &part, matrix, Vec(0, 0, 0),
                         Vec(0, 0, 0)});
}

void AddMultiMaterial(MultiMaterialData& set, uintptr_t techKey, const MeshPart& part, const Matrix& matrix,
                      const Vec& vel, const Vec& angVel) {
  // The set holds a single index of its own, since multi-material parts have just this one list.
  auto& g = OwnerGroup(MultiMaterialInstances, set.firstInstance, uintptr_t(&set));
  KeyGroup(g.elms, techKey).elms.add(
      Instance{TheRenderer.instanceStencil, TheRenderer.instanceColor, &part, matrix, vel, angVel});
}

void AddShadow(Material& m, ShaderTech* tech, const MeshPart& part, const Matrix& matrix) {
  auto& g = OwnerGroup(ShadowListInstances, m.firstInstance[MAT_SHADOW], uintptr_t(&m));
  KeyGroup(g.elms, uintptr_t(tech)).elms.add(InstanceStatic{&part, matrix});
}

// No matrix is stored: DrawSkinnedList asks the skeleton for its matrices, so the pose used is the
// one it has when the list is drawn.
void AddSkinnedSolid(const AnimatedSkeleton& s, Material& m, uintptr_t techKey, const MeshPart& part) {
  auto& g = OwnerGroup(SkinnedSolidInstances, SkelIndex(s, SKEL_SOLID), uintptr_t(&s));
  KeyGroup(MaterialGroup(g.elms, m).elms, techKey).elms.add(InstanceSkinned{TheRenderer.instanceColor, &part});
}

void AddSkinnedLightBuffer(const AnimatedSkeleton& s, Material& m, ShaderTech* tech, const MeshPart& part) {
  auto& g = OwnerGroup(SkinnedLightBufferInstances, SkelIndex(s, SKEL_LIGHT_BUFFER), uintptr_t(&s));
  KeyGroup(MaterialGroup(g.elms, m).elms, uintptr_t(tech)).elms.add(InstanceSkinned{TheRenderer.instanceColor, &part});
}

void AddSkinnedShadow(const AnimatedSkeleton& s, Material& m, ShaderTech* tech, const MeshPart& part) {
  auto& g = OwnerGroup(SkinnedShadowListInstances, SkelIndex(s, SKEL_SHADOW), uintptr_t(&s));
  KeyGroup(MaterialGroup(g.elms, m).elms, uintptr_t(tech)).elms.add(&part);
}

namespace {

float BlendDist(const Vec& pos) {
  // Depth along the view axis rather than distance from the eye: a point 10 units ahead gives 10
  // however far to the side it lies, and one behind the view gives a negative value.
  return float(DistPointPlane(pos, ViewMatrix.pos, ViewMatrix.z));
}

}  // namespace

BlendInstance& AddBlend(UInt kind, const MeshPart& part, Material& m, uintptr_t tech, const Matrix& matrix,
                        const Vec& vel) {
  BlendInstance& b = *BlendInstances.addNew();
  b.kind = kind;
  // The depth is only worked out when the list will be sorted; otherwise DrawBlendList never reads
  // it.
  if (TheRenderer.sortBlend) b.dist = BlendDist(matrix.pos);
  b.obj = &part;
  b.vel = vel;
  b.matrix = matrix;
  b.material = &m;
  b.tech = tech;
  // One count per record, taken back in EmptyBlendList for the same kinds.
  m.instanceCount++;
  if (kind == BLEND_FUR) TheRenderer.blendPartsAdded = true;
  return b;
}

// An area has no material, so nothing is counted, and its centre serves only for sorting.
BlendInstance& AddBlendArea(const void* area, const Vec& centre) {
  BlendInstance& b = *BlendInstances.addNew();
  b.kind = BLEND_AREA;
  if (TheRenderer.sortBlend) b.dist = BlendDist(centre);
  b.obj = area;
  b.matrix.identity();
  return b;
}

// All blended parts of a skeleton share one record, sorted by the root's position, so they stay
// together and are drawn in the order they were added. The stored index is only valid until the
// list is sorted; parts have to be added before DrawBlendList starts.
void AddBlendPart(const AnimatedSkeleton& s, UInt kind, const MeshPart& part, Material& m, uintptr_t tech) {
  Int& index = SkelIndex(s, SKEL_BLEND);
  if (index < 0) {
    index = BlendInstances.count;
    BlendInstance& b = *BlendInstances.addNew();
    b.kind = BLEND_SKELETON;
    if (TheRenderer.sortBlend) b.dist = BlendDist(s.root.matrix.pos);
    b.obj = &s;
    b.matrix = s.root.matrix;
  }
  BlendInstances[index].parts.add(BlendPart{kind, &part, &m, tech});
  m.instanceCount++;
  if (kind == 2) TheRenderer.blendPartsAdded = true;
}

// ---------------------------------------------------------------- drawing

void DrawInstances() {
  D.depth(true);
  SetMatrixCount(1);

  // Solid list.
  NormalState normals;
  for (Int g = 0; g < SolidInstances.count; g++) {
    const Material& m = *AsMaterial(SolidInstances[g].key);
    const_cast<Material&>(m).firstInstance[MAT_SOLID] = -1;
    m.setSolid();
    D.cull(m.cull);
    DrawTechGroups(SolidInstances[g].elms, normals);
  }
  EmptyMaterialList(SolidInstances, MAT_SOLID);
  // DrawTechGroups leaves the last instance's stencil value on the device.
  D.stencilRef(0);

  // Skinned solid list.
  DrawSkinnedList(SkinnedSolidInstances, true);

  // Back to one static matrix at rest.
  Matrix identity;
  // The skinned list leaves bone matrices, a matrix count and a highlight behind. The
  // multi-material parts and self-drawing objects below expect one matrix, no velocity and no
  // highlight.
  identity.identity();
  SetObjMatrix(identity);
  SetAngVel(Vec(0, 0, 0));
  SetMatrixCount(1);
  SetVtxNrmMulAdd(false);
  SetVel(Vec(0, 0, 0));
  SetVtxNrmMulAdd(true);
  SetVel(Vec(0, 0, 0));
  SetAngVel(Vec(0, 0, 0));
  SetMatrixCount(1);
  SetHighlight(Color(0, 0, 0, 0));
  D.cull(true);
  SetMatrixCount(1);

  // Multi-material list ("VtxNrmMulAdd" stands at packed now).
  NormalState multiNormals;
  // Matches the SetVtxNrmMulAdd(true) above, so packed parts need no write. If that reset changes,
  // this value has to change with it.
  multiNormals.packed = 1;
  for (Int g = 0; g < MultiMaterialInstances.count; g++) {
    MultiMaterialData& set = *reinterpret_cast<MultiMaterialData*>(MultiMaterialInstances[g].key);
    set.firstInstance = -1;
    (set.m[0] ? set.m[0] : &MaterialDefault)->setMulti(0);
    // Slot 0 falls back to the default material, while empty slots 1 to 3 are left unset.
    for (Int i = 1; i < 4; i++)
      if (set.m[i]) set.m[i]->setMulti(i);
    DrawTechGroups(MultiMaterialInstances[g].elms, multiNormals);
  }
  EmptyMultiList();

  // Objects that draw themselves; no adder fills the static list.
  DrawObjects(SolidObjects, &DrawableObject::drawSolid);
  StaticInstances.clear();
}

// Static parts come first, then skinned ones, then objects that draw themselves. The skinned step
// replaces the object matrices and the matrix count, so the static parts, which rely on a count of
// 1, have to precede it.
void DrawLightBufferLists() {
  D.depth(true);
  SetMatrixCount(1);
  for (Int g = 0; g < LightBufferInstances.count; g++) {
    Material& m = *AsMaterial(LightBufferInstances[g].key);
    m.firstInstance[MAT_LIGHT_BUFFER] = -1;
    m.setAlphaTexture();
    D.cull(m.cull);
    DrawPlacedGroups(LightBufferInstances[g].elms);
  }
  EmptyMaterialList(LightBufferInstances, MAT_LIGHT_BUFFER);
  DrawSkinnedList(SkinnedLightBufferInstances, false);
  DrawObjects(LightBufferObjects, &DrawableObject::drawLightBuffer);
}

void DrawShadowLists() {
  SetMatrixCount(1);
  for (Int g = 0; g < ShadowListInstances.count; g++) {
    const Material& m = *AsMaterial(ShadowListInstances[g].key);
    m.setAlphaTextureAll();
    D.cull(m.cull);
    DrawPlacedGroups(ShadowListInstances[g].elms);
  }
  for (Int s = 0; s < SkinnedShadowListInstances.count; s++) {
    // Set once per skeleton, before its materials, since all parts below it share these matrices.
    reinterpret_cast<const AnimatedSkeleton*>(SkinnedShadowListInstances[s].key)->setMatrix();
    for (Int m = 0; m < SkinnedShadowListInstances[s].elms.count; m++) {
      auto& mg = SkinnedShadowListInstances[s].elms[m];
      const Material& mat = *AsMaterial(mg.key);
      mat.setAlphaTextureAll();
      D.cull(mat.cull);
      for (Int t = 0; t < mg.elms.count; t++) {
        ShaderTech* tech = reinterpret_cast<ShaderTech*>(mg.elms[t].key);
        if (!tech) continue;
        tech->begin();
        for (Int i = 0; i < mg.elms[t].elms.count; i++) {
          const MeshPart& part = *mg.elms[t].elms[i];
          tech->commit();
          Render(part).set();
          Render(part).draw();
        }
        RestoreSamplerStates();
      }
    }
  }
  EmptyShadowList();
  EmptySkinnedList(SkinnedShadowListInstances, SKEL_SHADOW);
  // Puts back the identity matrix, a count of 1 and the packed normal encoding, so the bones of
  // the last skeleton do not leak into whatever is drawn next.
  Matrix identity;
  identity.identity();
  SetObjMatrix(identity);
  SetMatrixCount(1);
  SetVtxNrmMulAdd(false);
  SetVtxNrmMulAdd(true);
}

// Orders by depth, nearest first. At equal depth the part and material addresses decide, which
// brings records of the same part and material next to each other so that DrawBlendRun can join
// them.
Int CompareBlendInstances(const BlendInstance& a, const BlendInstance& b) {
  if (a.dist < b.dist) return -1;
  if (a.dist > b.dist) return 1;
  if (a.obj < b.obj) return -1;
  if (a.obj > b.obj) return 1;
  if (a.material < b.material) return -1;
  if (a.material > b.material) return 1;
  return 0;
}

namespace {

Int CompareBlend(const void* a, const void* b) {
  return CompareBlendInstances(*static_cast<const BlendInstance*>(a), *static_cast<const BlendInstance*>(b));
}

// Kinds 0 and 1: the record, then the records below it of the same kind, material and
// technique key in one technique begin; the index of the last record drawn.
Int DrawBlendRun(Int i) {
  const BlendInstance& first = BlendInstances[i];
  ShaderTech* tech =
      first.kind == BLEND_LIGHT ? BlendLightTech(first.tech) : reinterpret_cast<ShaderTech*>(first.tech);
  Int last = i;
  // Only neighbours are joined, so batching never changes the drawing order. With i = 7, if
  // records 6 and 5 match and 4 does not, last ends at 5; the caller's loop then steps on to 4.
  while (last > 0) {
    const BlendInstance& next = BlendInstances[last - 1];
    if (next.kind != first.kind || next.material != first.material || next.tech != first.tech) break;
    last--;
  }
  // The whole run is skipped, not just its first record, as every record in it shares the missing
  // technique or material.
  if (!tech || !first.material) return last;
  D.alpha(ALPHA_BLEND_FACTOR);
  SetOneMatrix(first.matrix);
  BeginBlend(*first.material, tech);
  const MeshPart* bound = static_cast<const MeshPart*>(first.obj);
  DrawPartRender(*bound);
  // The first part got its matrix before the technique began. The others change only the matrix,
  // so each needs a commit, and the buffers are bound again only when the part differs from the
  // previous one.
  for (Int k = i - 1; k >= last; k--) {
    const BlendInstance& b = BlendInstances[k];
    const MeshPart* part = static_cast<const MeshPart*>(b.obj);
    SetObjMatrix(b.matrix);
    tech->commit();
    if (part != bound) {
      Render(*part).set();
      bound = part;
    }
    if (D3DDevice && part->render.tris)
      D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UInt(part->render.vtxs()), 0,
                                      UInt(part->render.tris));
  }
  RestoreSamplerStates();
  return last;
}

void DrawBlendSkeleton(const BlendInstance& b) {
  static_cast<const AnimatedSkeleton*>(b.obj)->setMatrix();
  D.alpha(ALPHA_BLEND_FACTOR);
  // Each part begins its own technique; the parts are not joined into runs, and one without a
  // technique or material is passed over.
  for (Int j = 0; j < b.parts.count; j++) {
    const BlendPart& p = b.parts[j];
    ShaderTech* tech = p.kind == BLEND_LIGHT ? BlendLightTech(p.tech) : reinterpret_cast<ShaderTech*>(p.tech);
    if (!tech || !p.material) continue;
    BeginBlend(*p.material, tech);
    Render(*p.part).set();
    if (p.kind == 2)
      DrawFurLayers(*p.part, nullptr);
    else
      Render(*p.part).draw();
    RestoreSamplerStates();
  }
}

}  // namespace

void DrawBlendList() {
  D.depth(true);
  if (MainShader.Lum) MainShader.Lum->image = &TheRenderer.aoCopy();
  if (TheRenderer.sortBlend && BlendInstances.count > 1)
    Sort(BlendInstances.data, BlendInstances.count, BlendInstances.elementSize, CompareBlend);
  // Walks from the end, so a sorted list is drawn from far to near, as blending over what lies
  // behind requires. An unsorted list is drawn with the last added record first. A record added
  // while this loop runs would land above i and be cleared without being drawn.
  for (Int i = BlendInstances.count - 1; i >= 0; i--) {
    const BlendInstance& b = BlendInstances[i];
    switch (b.kind) {
      case BLEND_TECH:
      case BLEND_LIGHT:
        // Moves i to the last record the run covered, so the loop's own decrement continues just
        // below it.
        i = DrawBlendRun(i);
        break;
      case BLEND_SKELETON:
        DrawBlendSkeleton(b);
        break;
      case BLEND_FUR: {
        ShaderTech* tech = reinterpret_cast<ShaderTech*>(b.tech);
        if (!tech || !b.material) break;
        D.alpha(ALPHA_BLEND_FACTOR);
        // The velocity goes in with the matrix as bone 0, and the count of 1 makes it the only
        // matrix in use.
        SetBoneMatrixBlur(0, b.matrix, b.vel);
        SetMatrixCount(1);
        BeginBlend(*b.material, tech);
        const MeshPart& part = *static_cast<const MeshPart*>(b.obj);
        Render(part).set();
        DrawFurLayers(part, &b.matrix);
        RestoreSamplerStates();
        break;
      }
      case BLEND_OBJECT0:
      case BLEND_OBJECT1:
      case BLEND_OBJECT2:
      case BLEND_OBJECT3:
        // The kind is passed on, so one object can be queued for up to four different blend passes
        // and tell them apart.
        if (b.obj) const_cast<DrawableObject*>(static_cast<const DrawableObject*>(b.obj))->drawBlend(b.kind);
        break;
      case BLEND_AREA:
        DrawEditorArea(b.obj);
        break;
      default:
        break;
    }
  }
  // Done after the loop because the records and their material counts are still needed while
  // drawing.
  EmptyBlendList();
}

// The second list is drawn after the whole of the first, so its objects come later whatever order
// they were added in.
void DrawOverlayLists() {
  DrawObjects(OverlayObjects, &DrawableObject::drawOverlay);
  DrawObjects(OverlayObjects2, &DrawableObject::drawOverlay);
}

// Any non-zero value selects palette 1. Each palette has two lists, and only the chosen pair is
// drawn and emptied; the other pair stays queued.
void DrawPaletteList(Int palette) {
  if (palette) {
    DrawObjects(Palette1Objects, &DrawableObject::drawPalette1);
    DrawObjects(Palette1Objects2, &DrawableObject::drawPalette1);
  } else {
    DrawObjects(Palette0Objects, &DrawableObject::drawPalette0);
    DrawObjects(Palette0Objects2, &DrawableObject::drawPalette0);
  }
}

void DrawOutlineList() { DrawObjects(OutlineObjects, &DrawableObject::drawOutline); }
void DrawBehindList() { DrawObjects(BehindObjects, &DrawableObject::drawBehind); }

// Drops everything still queued without drawing it. Owners are written to through the stored keys,
// so this has to run before any queued material, set or skeleton is destroyed.
void ClearInstances() {
  TheRenderer.blendPartsAdded = false;
  EmptyMaterialList(SolidInstances, MAT_SOLID);
  EmptyMaterialList(LightBufferInstances, MAT_LIGHT_BUFFER);
  EmptySkinnedList(SkinnedSolidInstances, SKEL_SOLID);
  EmptySkinnedList(SkinnedLightBufferInstances, SKEL_LIGHT_BUFFER);
  EmptyMultiList();
  EmptyShadowList();
  EmptySkinnedList(SkinnedShadowListInstances, SKEL_SHADOW);
  EmptyBlendList();
  StaticInstances.clear();
  for (_Memc<DrawableObject*>* l : {&OverlayObjects, &OverlayObjects2, &Palette0Objects, &Palette1Objects,
                                    &Palette0Objects2, &Palette1Objects2, &SolidObjects, &LightBufferObjects,
                                    &OutlineObjects, &BehindObjects})
    l->clear();
}

// Sets up the state and begins the technique, but draws nothing; the caller draws its parts and
// then calls EndEarlyDepth. Without a technique only the depth state and matrix count are set.
void BeginEarlyDepth() {
  D.depth(true);
  SetMatrixCount(1);
  if (TheRenderer.techEarlyZ) TheRenderer.techEarlyZ->begin();
}

// Begins the renderer's shared shadow technique. DrawShadowLists does not depend on it, as it
// begins the technique of each of its groups itself.
void BeginShadowDepth() {
  D.depth(true);
  SetMatrixCount(1);
  if (TheRenderer.techShadow) TheRenderer.techShadow->begin();
}

void EndEarlyDepth() { RestoreSamplerStates(); }

}  // namespace OE
