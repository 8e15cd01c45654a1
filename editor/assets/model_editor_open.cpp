// The model editor's files: opening the engine's own files and an object's pieces, importing
// a foreign model into engine files beside it, and saving the skeleton, mesh and animations.

#include "editor/frame/editor_mode.h"
#include "editor/assets/imported_materials.h"
#include "editor/assets/particle_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/frame/open_file.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/path_part.h"
#include "engine/import/import.h"

namespace OE {
namespace Edit {

namespace {

Int Clamp(Int v, Int lo, Int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The stored name of a cached resource, empty when the cache does not hold it.
template <typename T>
Str CachedName(Cache<T>& cache, const T* resource) {
  const Char* n = resource ? cache.name(resource) : nullptr;
  return n ? Str(n) : Str();
}

// A name field, its dialog's folder and file-name text, from the name given.
void Record(Str& field, WindowIO& io, const Str& name, const Str& full) {
  field = full;
  if (full.length && IsAbsolutePath(full.data)) io.path(FolderPart(full), Str());
  io.nameField.set(name.length ? StripExt(FileNamePart(full)) : Str(), true);
}

// The bones and slots of two skeletons exchanged member by member; their animation bindings
// stay where they are.
void SwapBonesAndSlots(Skeleton& a, Skeleton& b) {
  std::swap(a.bones.data, b.bones.data);
  std::swap(a.bones.count, b.bones.count);
  std::swap(a.slots.data, b.slots.data);
  std::swap(a.slots.count, b.slots.count);
}

// An animation's file name from a name found inside a model file: no characters a file name
// may not hold, no control characters and no leading dots, so that it stays in the model's
// folder; the model's name and the index when nothing is left.
Str AnimationFileName(const Str& name, Int index, const Str& source) {
  Str clean = RemoveInvalidNameChars(name);
  Str out;
  for (Int i = 0; i < clean.length; i++) {
    const Char c = clean.data[i];
    if (c < 32 || c == 127) continue;
    if (c == u'.' && !out.length) continue;
    out += c;
  }
  if (!out.length) out = StripExt(FileNamePart(source)) + index;
  return out;
}

}  // namespace

// ---------------------------------------------------------------- names

void ModelEditorClass::setMeshName(Str name) {
  const Str full = name.length ? InDataFolder(name) : Str();
  Record(meshName, meshIO, name, full);
  if (full.length && IsAbsolutePath(full.data)) {
    const Str folder = FolderPart(full);
    skelIO.path(folder, Str());
    physIO.path(folder, Str());
    skelIO.nameField.set(Str(), true);
    physIO.nameField.set(Str(), true);
  }
  physIO.nameField.set(meshIO.nameField.text, true);
  UpdateTitle();
}

void ModelEditorClass::setSkeletonName(Str name) {
  Record(skelName, skelIO, name, name.length ? InDataFolder(name) : Str());
  UpdateTitle();
}

void ModelEditorClass::setAnimationName(Str name) {
  Record(animName, animIO, name, name.length ? InDataFolder(name) : Str());
  UpdateTitle();
}

void ModelEditorClass::setPhysName(Str name) {
  Record(physName, physIO, name, name.length ? InDataFolder(name) : Str());
  UpdateTitle();
}

void ModelEditorClass::setParticlesName(Str name) {
  Record(particlesName, particlesIO, name, name.length ? InDataFolder(name) : Str());
  UpdateTitle();
}

// ---------------------------------------------------------------- opening

void ModelEditorClass::completeParts(Mesh& m) {
  for (Int l = m.lodCount() - 1; l >= 0; l--) {
    MeshLod& lodParts = m.lod(l);
    for (Int i = lodParts.parts.count - 1; i >= 0; i--) {
      MeshPart& p = lodParts.parts[i];
      const Bool base = p.base.vtxs || p.base.edges || p.base.tris || p.base.quads;
      const Bool render = p.render.vtxs() || p.render.tris;
      if (!base && render)
        p.base.create(p.render);
      else if (base && !render)
        p.setRender(true);
    }
  }
}

void ModelEditorClass::refresh() {
  Matrix identity;
  identity.identity();
  animSkel.create(&skeleton, 1, identity);
  skelAnim.create(skeleton, &animation);
  bone = Clamp(bone, -1, skeleton.bones.count - 1);
  slot = Clamp(slot, -1, skeleton.slots.count - 1);
  physPart = Clamp(physPart, -1, phys.parts.count - 1);
  selectLod(lod);
  selectPart(part, false);
}

void ModelEditorClass::loadLinkedSkeleton(Str name) {
  skeleton.load(name);
  mesh.setSkeleton(&skeleton);
  mesh2.setSkeleton(&skeleton);
  setSkeletonName(name);
}

void ModelEditorClass::openMesh(Str name) {
  destructible.del();
  if (mesh.load(name)) completeParts(mesh);
  setMeshName(name);
  // The mesh came linked to the cached skeleton; the editor links its own copy.
  loadLinkedSkeleton(CachedName(SkeletonCache, mesh.skeleton));
  refresh();
  setMode(0);
  SetMode(1);
}

void ModelEditorClass::openSkeleton(Str name) {
  loadLinkedSkeleton(name);
  refresh();
  setMode(1);
  SetMode(1);
}

void ModelEditorClass::openAnimation(Str name) {
  if (animation.load(name)) {
    animation.removeDuplicateBones();
    setAnimationName(name);
  }
  refresh();
  setTime(0);
  setMode(2);
  SetMode(1);
}

void ModelEditorClass::openPhys(Str name) {
  if (phys.load(name)) setPhysName(name);
  refresh();
  setMode(3);
  SetMode(1);
}

void ModelEditorClass::openParticles(Str name) {
  if (particles.load(name)) {
    ParticleEditor.set(particles);
    ParticleEditor.lookAt();
    setParticlesName(name);
  }
  setMode(4);
  SetMode(1);
}

void ModelEditorClass::editObject(const Object& object) {
  // The names are taken first: opening one piece may release another's cache element.
  const PhysBody* body = object.physBody.body;
  const Str physFile = body && body->parts.count ? CachedName(PhysBodyCache, body) : Str();
  const Skeleton* skel = object.skeleton;
  const Str skelFile = skel && (skel->bones.count || skel->slots.count) ? CachedName(SkeletonCache, skel) : Str();
  const Mesh* m = object.mesh.mesh;
  const Str meshFile = m && m->parts.count ? CachedName(MeshCache, m) : Str();
  if (body && body->parts.count) openPhys(physFile);
  if (skel && (skel->bones.count || skel->slots.count)) openSkeleton(skelFile);
  if (m && m->parts.count) openMesh(meshFile);
}

// ---------------------------------------------------------------- import

void ModelEditorClass::importFile(Str name) {
  const Str ext = ExtensionPart(name);
  const Bool animationOnly = Equal(ext.data, u"bvh") || Equal(ext.data, u"psa");
  animation.del();
  _Memc<ImportAnimation> animations;
  _Memc<ImportMaterial> materials;
  _Memc<Int> partMaterials;
  if (Import(name, animationOnly ? nullptr : &mesh, &skeleton, &animations, &materials, &partMaterials)) {
    const Str base = importFolder.length ? importFolder + u"/" + StripExt(FileNamePart(name)) : StripExt(name);
    if (skeleton.bones.count || skeleton.slots.count)
      saveSkeleton(base + u".skel");
    else
      setSkeletonName(Str());
    if (animationOnly) {
      mesh.setSkeleton(&skeleton);
    } else {
      SetImportedMaterials(name, mesh, materials, partMaterials, importFolder);
      mesh.setRender(true);
      if (mesh.parts.count)
        saveMesh(base + u".mesh");
      else
        setMeshName(Str());
    }
    if (!animations.count) {
      setAnimationName(Str());
    } else {
      for (Int i = 0; i < animations.count; i++)
        animations[i].animation.optimize(0.001f, 0.0002f, 0.0002f, 0.01f, true);
      saveImportedAnimations(name, animations);
      animation = animations[0].animation;
      setAnimationName(animations[0].name);
    }
  }
  refresh();
  if (!animationOnly) {
    if (mode != 0 && mode != 1 && mode != 2) setMode(0);
  } else {
    if (mode != 1 && mode != 2) setMode(1);
  }
  SetMode(1);
}

// ---------------------------------------------------------------- saving

void ModelEditorClass::saveImportedAnimations(Str source, _Memc<ImportAnimation>& list) {
  const Str folder = importFolder.length ? importFolder : FolderPart(source);
  const Str prefix = folder + u"/";
  for (Int i = list.count - 1; i >= 0; i--) {
    ImportAnimation& a = list[i];
    a.name = prefix + AnimationFileName(a.name, i, source) + u".anim";
    // The cleaned name holds no separator; the test also catches a folder reached through a
    // link.
    if (!InsideFolder(a.name, folder.length ? folder : Str(u"."))) continue;
    saveAnimation(a.animation, a.name);
  }
}

Bool ModelEditorClass::saveAnimation(Animation& anim, Str name) {
  anim.removeDuplicateBones();
  if (!anim.save(name)) return false;
  if (Animation* held = AnimationCache.get(name))
    if (held != &anim) *held = anim;
  return true;
}

void ModelEditorClass::saveSkeleton(Str name) {
  if (!skeleton.save(name)) return;
  setSkeletonName(name);
  StoreSkeleton(skeleton, name);
}

void ModelEditorClass::saveMesh(Str name) {
  Mesh temp;
  temp.create(mesh, MESH_ALL);
  Skeleton tempSkel;
  tempSkel = skeleton;
  // While the mesh is saved the cached skeleton of the linked name holds the edited one, so
  // that the file names it and the bone indexes follow the edited bones.
  Skeleton* cached = skelName.length ? SkeletonCache.get(skelName) : nullptr;
  if (cached) {
    SwapBonesAndSlots(*cached, tempSkel);
    temp.setSkeleton(cached);
  } else {
    temp.setSkeleton(nullptr);
  }
  FinalizeMesh(temp);
  if (temp.save(name)) {
    setMeshName(name);
    StoreMesh(temp, name);
  }
  if (cached) SwapBonesAndSlots(*cached, tempSkel);
}

}  // namespace Edit
}  // namespace OE
