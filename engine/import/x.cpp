// DirectX .X models: the frame hierarchy with its meshes, skins and animation sets, handed
// over by the platform's .X reader, converted into a mesh, a skeleton, animations and
// materials. The file's axes are the engine's.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/import/import.h"
#include "engine/import/import_mesh.h"
#include "engine/import/import_skeleton.h"
#include "engine/mesh/mesh.h"
#include "platform/d3dx/d3dx9.h"

namespace OE {

namespace {

// Copies of the mesh bases without their id arrays.
constexpr UInt X_PART_MASK = 0xFBEFBFFF;

}  // namespace

// The loader hands frames around as plain D3DXFRAME pointers. They all come from CreateFrame,
// which is what makes the casts back to XFrame valid.
struct XFrame : D3DXFRAME {
  D3DXMATRIX combined;  // the transformation times every ancestor's
};

// Filled in stages: CreateMeshContainer makes base and materials, XBuildSkeletons the skeleton and
// boneMap, XBuildAnimations the animations, and BuildContainer hands the results over.
struct XMeshContainer : D3DXMESHCONTAINER {
  MeshBase base;
  Skeleton skeleton;
  _Memc<ImportAnimation> animations;
  _Memc<ImportMaterial> materials;
  _Memc<Byte> boneMap;  // old-to-new bone indexes of the sorted skeleton
  // One matrix per skin bone in the skin's own order, which sorting the skeleton does not change;
  // null without a skin. Owned here.
  D3DXMATRIX* boneOffsets = nullptr;
};

// D3DX calls the create methods while loading and the destroy methods from D3DXFrameDestroy, so
// each allocation made in one is released in its counterpart.
struct CAllocateHierarchy : ID3DXAllocateHierarchy {
  HRESULT CreateFrame(const char* name, D3DXFRAME** newFrame) override;
  HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                              const D3DXEFFECTINSTANCE* effects, DWORD numMaterials, const DWORD* adjacency,
                              ID3DXSkinInfo* skinInfo, D3DXMESHCONTAINER** newMeshContainer) override;
  HRESULT DestroyFrame(D3DXFRAME* frame) override;
  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer) override;
};

namespace {

// The loaded hierarchy during one import (under the display lock).
D3DXFRAME* XRoot = nullptr;
// Null when the file holds no animation. ImportX releases both globals and resets them to null
// before it converts the results.
ID3DXAnimationController* XController = nullptr;

// Makes a copy owned by the frame or container, freed with delete[]; a null name stays null.
char* CopyName(const char* name) {
  if (!name) return nullptr;
  size_t n = std::strlen(name);
  char* c = new char[n + 1];
  std::memcpy(c, name, n + 1);
  return c;
}

D3DXMATRIX IdentityX() {
  D3DXMATRIX m{};
  for (int i = 0; i < 4; i++) m.m[i][i] = 1;
  return m;
}

// The first three columns of a row-vector 4x4 matrix.
Matrix ToMatrix(const D3DXMATRIX& m) {
  Matrix r;
  r.x = Vec(m.m[0][0], m.m[0][1], m.m[0][2]);
  r.y = Vec(m.m[1][0], m.m[1][1], m.m[1][2]);
  r.z = Vec(m.m[2][0], m.m[2][1], m.m[2][2]);
  r.pos = Vec(m.m[3][0], m.m[3][1], m.m[3][2]);
  return r;
}

// At most 31 characters are copied into the zeroed array, so the text is terminated. Skeleton and
// animation bones both get their names here, so long names are cut alike and still match.
void Name32(Char8 (&out)[32], const char* name) {
  std::memset(out, 0, 32);
  if (name) std::strncpy(out, name, 31);
}

// Every frame of the tree once: the frame, its siblings, their children (iteratively, so
// that long sibling lists do not reach the stack).
template <class F>
void EachFrame(D3DXFRAME* root, F&& f) {
  std::vector<D3DXFRAME*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    // The sibling is pushed after the child and so is visited first. The links are read after f
    // returns, so f must leave the frame alive.
    D3DXFRAME* frame = stack.back();
    stack.pop_back();
    f(frame);
    if (frame->pFrameFirstChild) stack.push_back(frame->pFrameFirstChild);
    if (frame->pFrameSibling) stack.push_back(frame->pFrameSibling);
  }
}

template <class F>
void EachContainer(D3DXFRAME* frame, F&& f) {
  for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) f(static_cast<XMeshContainer&>(*c));
}

}  // namespace

HRESULT CAllocateHierarchy::CreateFrame(const char* name, D3DXFRAME** newFrame) {
  XFrame* f = new XFrame{};
  f->Name = CopyName(name);
  // Frames for which the file gives no matrix keep the identity.
  f->TransformationMatrix = f->combined = IdentityX();
  *newFrame = f;
  return 0;
}

HRESULT CAllocateHierarchy::DestroyFrame(D3DXFRAME* frame) {
  delete[] frame->Name;
  // D3DXFRAME has no virtual destructor, so the pointer is cast back to the type that was
  // allocated.
  delete static_cast<XFrame*>(frame);
  return 0;
}

HRESULT CAllocateHierarchy::CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData,
                                                const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                                DWORD numMaterials, const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                                D3DXMESHCONTAINER** newMeshContainer) {
  *newMeshContainer = nullptr;
  // Progressive and patch meshes are refused, with the output pointer already null.
  if (!meshData || meshData->Type != D3DXMESHTYPE_MESH) return E_FAIL;
  XMeshContainer* c = new XMeshContainer;
  D3DXMESHCONTAINER& d = *c;
  // Clears just the D3DX part, whose pointers new leaves unset; the members added by
  // XMeshContainer are already constructed.
  d = D3DXMESHCONTAINER{};
  d.Name = CopyName(name);
  for (DWORD i = 0; i < numMaterials; i++) {
    ImportMaterial& m = *c->materials.addNew();
    m.textures[0] = materials[i].pTextureFilename;
    const D3DCOLORVALUE& col = materials[i].MatD3D.Diffuse;
    m.color = Vec4(col.r, col.g, col.b, col.a);
    m.specularColor = Vec(0, 0, 0);
  }
  ID3DXMesh* mesh = meshData->pMesh;
  ID3DXMesh* converted = nullptr;
  if (skinInfo) {
    // The container keeps the pointer beyond this call, so it takes a reference, which
    // DestroyMeshContainer gives back.
    skinInfo->AddRef();
    d.pSkinInfo = skinInfo;
    DWORD bones = skinInfo->GetNumBones();
    c->boneOffsets = new D3DXMATRIX[bones ? bones : 1];
    // Copied here because both the skeletons and the animations are computed from these matrices
    // later.
    for (DWORD b = 0; b < bones; b++) c->boneOffsets[b] = *skinInfo->GetBoneOffsetMatrix(b);
    ID3DXBuffer* combinations = nullptr;
    // The conversion puts bone indexes and weights into the vertices, where createFromD3DX can
    // read them. If it fails, the unconverted mesh is used. The combination table is not needed
    // and is released at once.
    if (SUCCEEDED(skinInfo->ConvertToIndexedBlendedMesh(mesh, D3DXMESH_SYSTEMMEM, 255, adjacency, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, &combinations, &converted)))
      mesh = converted;
    if (combinations) combinations->Release();
  }
  c->base.createFromD3DX(mesh, false);
  if (!c->base.vtxNrm && c->base.vtxPos) {
    c->base.include(MESH_VTX_NORMAL);
    c->base.setNormals();
  }
  // Released only after createFromD3DX has read it, since mesh may point to it.
  if (converted) converted->Release();
  *newMeshContainer = c;
  return 0;
}

HRESULT CAllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* container) {
  XMeshContainer* c = static_cast<XMeshContainer*>(container);
  delete[] c->Name;
  delete[] c->boneOffsets;
  if (c->pSkinInfo) c->pSkinInfo->Release();
  c->animations.del();
  c->materials.del();
  c->boneMap.del();
  delete c;
  return 0;
}

// Each stack entry carries the parent of its frame: children get the current frame, siblings the
// same parent as their neighbour. Null means either that the target is at the top, when parent is
// null, or that it was not found.
D3DXFRAME* XFindParentFrame(D3DXFRAME* start, D3DXFRAME* target, D3DXFRAME* parent) {
  std::vector<std::pair<D3DXFRAME*, D3DXFRAME*>> stack;
  if (start) stack.push_back({start, parent});
  while (!stack.empty()) {
    auto [f, p] = stack.back();
    stack.pop_back();
    if (f == target) return p;
    if (f->pFrameFirstChild) stack.push_back({f->pFrameFirstChild, f});
    if (f->pFrameSibling) stack.push_back({f->pFrameSibling, p});
  }
  return nullptr;
}

// Searches from the end, so of several bones with one name the last is returned; -1 stands for no
// match.
Int XFindSkinBone(const char* name, ID3DXSkinInfo* skin) {
  if (!name || !skin) return -1;
  for (Int i = Int(skin->GetNumBones()) - 1; i >= 0; i--) {
    const char* b = skin->GetBoneName(DWORD(i));
    if (b && Compare(b, name) == 0) return i;
  }
  return -1;
}

// Multiplies each frame's matrix by its parent's combined one, parents first. Run it after each
// change of the transformation matrices, because combined is not updated otherwise.
void XUpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent) {
  std::vector<std::pair<D3DXFRAME*, const D3DXMATRIX*>> stack;
  if (frame) stack.push_back({frame, parent});
  while (!stack.empty()) {
    auto [f, p] = stack.back();
    stack.pop_back();
    XFrame& x = static_cast<XFrame&>(*f);
    if (p)
      D3DXMatrixMultiply(&x.combined, &x.TransformationMatrix, p);
    else
      x.combined = x.TransformationMatrix;
    if (f->pFrameSibling) stack.push_back({f->pFrameSibling, p});
    // The child points at this frame's combined matrix, which is final by now and stays in place
    // because frames are separate allocations.
    if (f->pFrameFirstChild) stack.push_back({f->pFrameFirstChild, &x.combined});
  }
}

// Rest poses come from the skin's offset matrices, not from the frames; the frames supply only the
// parent links.
void XBuildSkeletons(D3DXFRAME* root) {
  EachFrame(root, [&](D3DXFRAME* frame) {
    EachContainer(frame, [&](XMeshContainer& c) {
      ID3DXSkinInfo* skin = c.pSkinInfo;
      if (!skin) return;
      Int n = Int(skin->GetNumBones());
      c.skeleton.setBones(n);
      for (Int i = 0; i < n; i++) {
        SkelBone& b = c.skeleton.bones[i];
        Matrix offset = ToMatrix(c.boneOffsets[i]), B;
        B.identity();
        // An offset matrix leads from mesh space to bone space, so its inverse holds the bone's
        // axes and position in mesh space. Normalizing below removes any scale.
        offset.inverseGeneral(B);
        b.dir = B.x;
        b.dir.normalize();
        b.perp = B.y;
        b.perp.normalize();
        b.fixPerp();
        b.pos = B.pos;
        Name32(b.name, skin->GetBoneName(DWORD(i)));
        b.parent = BONE_NONE;
        D3DXFRAME* f = D3DXFrameFind(root, skin->GetBoneName(DWORD(i)));
        D3DXFRAME* pf = f ? XFindParentFrame(root, f, nullptr) : nullptr;
        // Just the direct parent frame counts: if it is not a bone of this skin, the bone has no
        // parent, even when a frame further up is one.
        Int p = pf ? XFindSkinBone(pf->Name, skin) : -1;
        if (p >= 0) b.parent = Byte(p);
      }
      // Bones named alike can make a frame its own bone's parent.
      ImportCutParents(c.skeleton);
      // Needs the final parent links. From here on the skeleton's order differs from the skin's,
      // and boneMap leads from one to the other.
      c.skeleton.sortBones(&c.boneMap);
      c.skeleton.setBoneLengths();
      if (c.base.vtxBone) {
        for (Int v = 0; v < c.base.vtxs; v++) {
          // boneRemap is given indexes shifted by one, as in ImportPSK: skin bone 0 becomes 1.
          c.base.vtxBone[v].x++;
          c.base.vtxBone[v].y++;
        }
        c.base.boneRemap(c.boneMap);
      }
    });
  });
}

// Poses the whole hierarchy at each key's time and derives the bone's key from the resulting
// matrices. XBuildSkeletons has to run first, and XController must not be null.
void XBuildAnimations(D3DXFRAME* root) {
  // The rest pose is put back afterwards: the walk that places the meshes reads it.
  std::vector<std::pair<D3DXFRAME*, D3DXMATRIX>> rest;
  EachFrame(root, [&](D3DXFRAME* f) { rest.push_back({f, f->TransformationMatrix}); });

  EachFrame(root, [&](D3DXFRAME* frame) {
    EachContainer(frame, [&](XMeshContainer& c) {
      ID3DXSkinInfo* skin = c.pSkinInfo;
      if (!skin) return;
      // Leads from a skin index to the bone in the sorted skeleton; the -1 of a failed
      // XFindSkinBone gives null.
      auto mapped = [&](Int bone) -> const SkelBone* {
        if (bone < 0 || bone >= c.boneMap.count) return nullptr;
        Int b = c.boneMap[bone];
        return b < c.skeleton.bones.count ? &c.skeleton.bones[b] : nullptr;
      };
      UInt sets = XController->GetNumAnimationSets();
      for (UInt s = 0; s < sets; s++) {
        ID3DXAnimationSet* set = nullptr;
        if (FAILED(XController->GetAnimationSet(s, &set)) || !set) continue;
        // Sets of another kind offer no keys to read. They are skipped, and the reference from
        // GetAnimationSet is released on that path too.
        ID3DXKeyframedAnimationSet* keyed = dynamic_cast<ID3DXKeyframedAnimationSet*>(set);
        if (!keyed) {
          set->Release();
          continue;
        }
        // Each set is sampled through track 0, so it is put there first.
        XController->SetTrackAnimationSet(0, set);
        ImportAnimation& out = *c.animations.addNew();
        out.name = keyed->GetName();
        Animation& anim = out.animation;
        anim.del();
        anim.setLoop(keyed->GetPlaybackType() == D3DXPLAY_LOOP);
        anim.setLength(float(keyed->GetPeriod()), false);
        double ticks = keyed->GetSourceTicksPerSecond();
        // Written as a negation so that NaN is replaced as well as zero and negative values.
        if (!(ticks > 0)) ticks = 1;
        // Advancing by zero makes the controller write the pose at the set position into the
        // frames' transformation matrices. The combined matrices are stale until they are updated
        // after it.
        auto sample = [&](float time) {
          XController->SetTrackPosition(0, time);
          XController->AdvanceTime(0, nullptr);
          XUpdateFrameMatrices(root, nullptr);
        };
        for (Int t = Int(keyed->GetNumAnimations()) - 1; t >= 0; t--) {
          const char* name = nullptr;
          if (FAILED(keyed->GetAnimationNameByIndex(UInt(t), &name)) || !name) continue;
          D3DXFRAME* target = D3DXFrameFind(root, name);
          if (!target) continue;
          D3DXFRAME* parentFrame = XFindParentFrame(root, target, nullptr);
          Int bone = XFindSkinBone(name, skin);
          Int parentBone = parentFrame ? XFindSkinBone(parentFrame->Name, skin) : -1;
          const SkelBone* S = mapped(bone);
          if (!S) continue;
          const SkelBone* SP = mapped(parentBone);
          Char8 boneName[32];
          Name32(boneName, name);
          AnimBone& ab = anim.getBone(boneName);
          UInt rotations = keyed->GetNumRotationKeys(UInt(t));
          // Position keys are kept only for bones whose parent frame is not a bone of this skin.
          UInt translations = parentBone < 0 ? keyed->GetNumTranslationKeys(UInt(t)) : 0;
          ab.keys.orns.setCount(Int(rotations));
          ab.keys.poss.setCount(Int(translations));
          XFrame& tf = static_cast<XFrame&>(*target);
          for (UInt k = 0; k < rotations; k++) {
            D3DXKEY_QUATERNION key{};
            // Only the key's time is used; the rotation itself comes from the sampled matrices.
            // Time 2400 at 4800 ticks per second is 0.5.
            keyed->GetRotationKey(UInt(t), k, &key);
            float time = float(key.Time / ticks);
            sample(time);
            D3DXMATRIX m;
            // The offset matrix undoes the rest pose and the combined one applies the current
            // pose, so the product carries the rest orientation S to where the bone is at this
            // time.
            D3DXMatrixMultiply(&m, &c.boneOffsets[bone], &tf.combined);
            Orientation o = *S;
            o.mul(Matrix3(ToMatrix(m)), false);
            if (SP && parentFrame) {
              // Relative to the animated parent bone.
              XFrame& pf = static_cast<XFrame&>(*parentFrame);
              D3DXMatrixMultiply(&m, &c.boneOffsets[parentBone], &pf.combined);
              Orientation po = *SP;
              po.mul(Matrix3(ToMatrix(m)), false);
              Matrix3 p(po), pt;
              p.inverse(pt, true);
              o.mul(pt, false);
            }
            o.fix();
            ab.keys.orns[Int(k)] = {time, o, Orientation().zero()};
          }
          for (UInt k = 0; k < translations; k++) {
            D3DXKEY_VECTOR3 key{};
            keyed->GetTranslationKey(UInt(t), k, &key);
            float time = float(key.Time / ticks);
            sample(time);
            D3DXMATRIX m;
            D3DXMatrixMultiply(&m, &c.boneOffsets[bone], &tf.combined);
            // Stored as the shift from rest: a bone resting at (0, 2, 0) and posed at (1, 2, 0)
            // gets (1, 0, 0).
            Vec p = S->pos;
            p *= ToMatrix(m);
            ab.keys.poss[Int(k)] = {time, p - S->pos, Vec(0, 0, 0)};
          }
        }
        anim.setTangents();
        // A set that moves none of this skin's bones gives it nothing.
        if (!anim.is()) c.animations.remove(c.animations.count - 1, true);
        // Gives back the reference from GetAnimationSet once the last key has been sampled.
        set->Release();
      }
    });
  });
  for (auto& r : rest) r.first->TransformationMatrix = r.second;
}

namespace {

struct XOutputs {
  Skeleton* skeleton;
  _Memc<ImportAnimation>* animations;
  _Memc<ImportMaterial>* materials;
  _Memc<Int>* partMaterials;
  _Memc<MeshBase>* parts;  // with a mesh output
  // One name for each entry of parts, in the same order; ImportX relies on this when it names the
  // mesh parts.
  std::vector<Str>* names;
  const XMeshContainer* skeletonFrom = nullptr;
};

// Changes the container: its vertices are remapped and moved to world space in place, so it may be
// passed here once only.
void BuildContainer(XMeshContainer& c, const D3DXFRAME& frame, const Matrix& world, XOutputs& out) {
  // The first container with a skeleton supplies the output skeleton, placed by its frame's world
  // matrix.
  if (out.skeleton && !out.skeleton->bones.count && !out.skeleton->slots.count &&
      (c.skeleton.bones.count || c.skeleton.slots.count)) {
    *out.skeleton = c.skeleton;
    out.skeleton->transform(world);
    out.skeletonFrom = &c;
  } else if (out.skeleton && c.skeleton.bones.count && c.base.vtxBone) {
    // Another skin's vertices name its own bones: they are taken over by name (a bone the
    // skeleton lacks becomes no bone).
    _Memc<Byte> map;
    for (Int i = 0; i < c.skeleton.bones.count; i++) {
      Int to = out.skeleton->findBoneI(c.skeleton.bones[i].name);
      map.add(to >= 0 ? Byte(to) : Byte(BONE_NONE));
    }
    c.base.boneRemap(map);
  }
  if (out.animations)
    for (Int i = c.animations.count - 1; i >= 0; i--) out.animations->add(c.animations[i]);
  // Without a mesh output the materials are copied as they stand. With one, part() adds a material
  // for each part instead.
  if (!out.parts) {
    if (out.materials)
      for (Int i = 0; i < c.materials.count; i++) out.materials->add(c.materials[i]);
    return;
  }
  MeshBase& b = c.base;
  // A container without geometry makes no part and no material, though its skeleton and animations
  // have been taken over above.
  if (!b.vtxs && !b.edges && !b.tris && !b.quads) return;
  Str name = c.Name && c.Name[0] ? c.Name : frame.Name ? frame.Name : "";
  b.transform(world);
  // Appends to parts, names, partMaterials and materials together, so that one index fits all of
  // them. An id of -1 takes the whole mesh with the first material; an id beyond the container's
  // materials leaves the new material at its defaults.
  auto part = [&](Int id) {
    MeshBase& p = *out.parts->addNew();
    if (id < 0)
      p.create(b, X_PART_MASK);
    else
      b.extractPartId(p, id, X_PART_MASK);
    out.names->push_back(name);
    if (out.partMaterials) out.partMaterials->add(out.parts->count - 1);
    if (out.materials) {
      ImportMaterial& m = *out.materials->addNew();
      Int from = id < 0 ? 0 : id;
      if (from < c.materials.count) m = c.materials[from];
    }
  };
  if (!b.triId) {
    part(-1);
    return;
  }
  // The ids the triangles carry, in order (the same parts as a walk over every id up to the
  // largest, without its cost for sparse ids).
  std::vector<Int> ids;
  // Ids 4, 0, 4, -1 are reduced to 0 and 4 and give two parts; triangles with a negative id go
  // into none.
  for (Int t = 0; t < b.tris; t++)
    if (b.triId[t].x >= 0) ids.push_back(b.triId[t].x);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (Int id : ids) part(id);
}

void XBuildMeshes(D3DXFRAME* root, XOutputs& out) {
  std::vector<std::pair<D3DXFRAME*, Matrix>> stack;
  Matrix identity;
  identity.identity();
  if (root) stack.push_back({root, identity});
  // The frame, then its siblings (with the same parent matrix) and theirs, then its children
  // with its world matrix: the sibling is pushed last so that it is taken first.
  while (!stack.empty()) {
    D3DXFRAME* frame = stack.back().first;
    // Copied out before pop_back destroys the entry.
    Matrix parent = stack.back().second;
    stack.pop_back();
    Matrix world;
    // Uses the frames' rest matrices, which XBuildAnimations has put back by now.
    ToMatrix(frame->TransformationMatrix).mul(parent, world);
    EachContainer(frame, [&](XMeshContainer& c) { BuildContainer(c, *frame, world, out); });
    if (frame->pFrameFirstChild) stack.push_back({frame->pFrameFirstChild, world});
    if (frame->pFrameSibling) stack.push_back({frame->pFrameSibling, parent});
  }
}

Bool XLoadHierarchy(Str name, CAllocateHierarchy& alloc) {
  // The reader holds its meshes in memory: it needs no device.
  if (FAILED(D3DXLoadMeshHierarchyFromXW(name.data, D3DXMESH_SYSTEMMEM, nullptr, &alloc, nullptr, &XRoot,
                                         &XController)))
    return false;
  // The animations need the sorted skeletons and bone maps, so the skeletons come first.
  XBuildSkeletons(XRoot);
  if (XController) XBuildAnimations(XRoot);
  return true;
}

}  // namespace

Bool ImportX(Str name, Mesh* mesh, Skeleton* skeleton, _Memc<ImportAnimation>* animations,
             _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  if (mesh) ImportMeshDel(*mesh);
  if (skeleton) skeleton->del();
  if (animations) animations->del();
  if (materials) materials->del();
  if (partMaterials) partMaterials->del();
  // Held to the end of the import, since the hierarchy is kept in XRoot and XController, which all
  // imports share.
  DisplayLocker lock;

  CAllocateHierarchy alloc;
  if (!XLoadHierarchy(name, alloc)) {
    // A file that does not load as a hierarchy is tried once more as a single mesh, which is of
    // use only when a mesh is wanted.
    if (!mesh) return false;
    ID3DXMesh* single = nullptr;
    if (FAILED(D3DXLoadMeshFromXW(name.data, D3DXMESH_SYSTEMMEM, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  &single)) ||
        !single)
      return false;
    _Memc<MeshBase> parts;
    MeshBase& b = *parts.addNew();
    Bool ok = b.createFromD3DX(single, false);
    // Released before ok is tested, so that the failing path frees it too.
    single->Release();
    if (!ok) return false;
    if (!b.vtxNrm && b.vtxPos) {
      b.include(MESH_VTX_NORMAL);
      b.setNormals();
    }
    // The part list stays parallel to the parts: the one part has no material.
    if (!ImportMeshSet(*mesh, parts)) return false;
    if (partMaterials) partMaterials->add(-1);
    return true;
  }

  Skeleton working;
  _Memc<MeshBase> parts;
  std::vector<Str> names;
  XOutputs out{&working, animations, materials, partMaterials, mesh ? &parts : nullptr, &names};
  if (XRoot) XBuildMeshes(XRoot, out);
  // BuildContainer has put its results into working, parts and the outputs by now, so the frames
  // and containers can go. The allocator that made them has to be the one that frees them.
  D3DXFrameDestroy(XRoot, &alloc);
  XRoot = nullptr;
  if (XController) XController->Release();
  XController = nullptr;

  if (mesh) {
    if (!ImportMeshSet(*mesh, parts)) {
      // These lists were filled while the hierarchy was walked and have to be emptied again; the
      // skeleton output has not been assigned yet.
      if (partMaterials) partMaterials->del();
      if (materials) materials->del();
      if (animations) animations->del();
      return false;
    }
    for (Int i = 0; i < mesh->parts.count; i++) Set(mesh->parts[i].name, names[size_t(i)].data, 32);
    mesh->setSkeleton(&working);
    // working is local to this call, so the mesh must not stay attached to it.
    mesh->setSkeleton(nullptr);
  }
  if (skeleton) *skeleton = working;
  if (materials) {
    Str folder = FolderPart(name);
    for (Int i = 0; i < materials->count; i++) {
      ImportMaterial& m = (*materials)[i];
      m.fixTexturePaths(folder);
      // A material without a texture file is named after its index, the fourth one "3".
      if (!m.fileName().length) m.name = Str() + i;
    }
  }
  return true;
}

}  // namespace OE
