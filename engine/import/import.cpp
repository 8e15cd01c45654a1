// The import dispatch: the reader is chosen by the file's extension.

#include "engine/import/import.h"

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/import/import_mesh.h"

namespace OE {

namespace {

// Empties the outputs it was given, matches the file's extension against a table and runs the
// reader for that format. Outputs are optional pointers, and null means the part isn't wanted,
// though formats that hold a single part fail without theirs. Readers that yield one animation go
// through a wrapper that manages the list entry for them. A false result may leave outputs partly
// filled, so callers must check it before using them.
enum ImportBranch {
  BRANCH_MESH, BRANCH_SKEL, BRANCH_ANIM, BRANCH_MTRL, BRANCH_DAE, BRANCH_B3D, BRANCH_MS3D,
  BRANCH_BVH, BRANCH_XML, BRANCH_X, BRANCH_ASE, BRANCH_OBJ, BRANCH_3DS, BRANCH_PSK, BRANCH_PSA,
  BRANCH_WRL,
};

struct ImportExtension {
  const Char* ext;
  ImportBranch branch;
};

// In the order the extensions are compared.
const ImportExtension Extensions[] = {
    {u"mesh", BRANCH_MESH}, {u"mshb", BRANCH_MESH}, {u"mshr", BRANCH_MESH},
    {u"mshg", BRANCH_MESH}, {u"skel", BRANCH_SKEL}, {u"anim", BRANCH_ANIM},
    {u"mtrl", BRANCH_MTRL}, {u"dae", BRANCH_DAE},   {u"b3d", BRANCH_B3D},
    {u"ms3d", BRANCH_MS3D}, {u"bvh", BRANCH_BVH},   {u"xml", BRANCH_XML},
    {u"x", BRANCH_X},       {u"ase", BRANCH_ASE},   {u"obj", BRANCH_OBJ},
    {u"3ds", BRANCH_3DS},   {u"psk", BRANCH_PSK},   {u"psa", BRANCH_PSA},
    {u"wrl", BRANCH_WRL},
};

// Names imported records after their file: "models/tree.mtrl" gives "tree".
Str FileTitle(const Str& name) { return StripExt(FileNamePart(name)); }

// A skeleton file may name a bone as its own ancestor; what an import gives never does.
Bool ImportSkeletonFile(const Str& name, Skeleton& skeleton) {
  if (!skeleton.load(name)) return false;
  for (Int i = 0; i < skeleton.bones.count; i++) {
    // Follows the parents up from each bone. If bones 2 and 3 name each other, the walk goes 3, 2,
    // 3, 2 and never meets BONE_NONE, so the step limit ends it. The skeleton is emptied then,
    // because any later walk to the root would hang as well.
    Int steps = 0;
    for (Int p = skeleton.bones[i].parent; p != BONE_NONE; p = skeleton.bones[p].parent)
      if (++steps > IMPORT_MAX_BONES) {
        skeleton.del();
        return false;
      }
  }
  return true;
}

Bool ImportMaterialFile(const Str& name, _Memc<ImportMaterial>* materials) {
  if (!materials) return false;
  // Loaded into a local first, so that a file that can't be read adds no entry to the list.
  Material m;
  if (!m.load(name)) return false;
  ImportMaterial& im = *materials->addNew();
  im.name = FileTitle(name);
  im.color = m.color;
  im.lightColor = m.lightMapColor;
  // The engine's material has one specular strength; it is spread over the three channels, so 0.4
  // becomes a grey of (0.4, 0.4, 0.4).
  im.specularColor = Vec(m.specular, m.specular, m.specular);
  im.cull = m.cull;
  im.technique = m.technique;
  // Colour (base 0), normal (base 1), reflection and light map by their image-cache names;
  // the detail and macro textures are not carried over.
  auto cached = [](const ImagePtr& p) { return Str(p.image ? Images.name(p.image) : nullptr); };
  im.textures[0] = cached(m.base0);
  im.textures[5] = cached(m.base1);
  im.textures[7] = cached(m.reflectionMap);
  im.textures[4] = cached(m.lightMap);
  return true;
}

}  // namespace

Bool Import(Str name, Mesh* mesh, Skeleton* skeleton, _Memc<ImportAnimation>* animations,
            _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  // Cleared before the extension is looked at, so that even a refused file leaves nothing from an
  // earlier import behind.
  if (mesh) ImportMeshDel(*mesh);
  if (skeleton) skeleton->del();
  if (animations) animations->del();
  if (materials) materials->del();
  if (partMaterials) partMaterials->del();

  const Char* ext = ExtensionPart(name.data);
  if (!ext) return false;
  const ImportExtension* found = nullptr;
  for (const ImportExtension& e : Extensions)
    if (Equal(ext, e.ext)) {
      found = &e;
      break;
    }
  if (!found) return false;

  // Importers of one animation: the element is added first and dropped again when the file
  // held no animation.
  auto one = [&](auto&& call) -> Bool {
    // The list was emptied above, so the new entry is number 0, which the code below relies on.
    // Without a list the reader gets null and the caller receives no animation.
    Animation* anim = animations ? &animations->addNew()->animation : nullptr;
    if (!call(anim)) return false;
    if (animations) {
      // A file may import well and still hold no animation. The entry is then removed, so a count
      // of 0 tells the caller so.
      if ((*animations)[0].animation.is())
        (*animations)[0].name = FileTitle(name);
      else
        animations->del();
    }
    return true;
  };

  switch (found->branch) {
    case BRANCH_MESH:
      // This format holds nothing but a mesh, so without one to fill the import fails before the
      // file is opened.
      return mesh && ImportMeshLoad(*mesh, name);
    case BRANCH_SKEL:
      return skeleton && ImportSkeletonFile(name, *skeleton);
    case BRANCH_ANIM: {
      if (!animations) return false;
      ImportAnimation& a = *animations->addNew();
      if (!a.animation.load(name)) return false;
      a.name = FileTitle(name);
      return true;
    }
    case BRANCH_MTRL:
      return ImportMaterialFile(name, materials);
    case BRANCH_DAE:
      // The reader gets the outputs as they came, null ones included; only the animation is
      // replaced by the single entry.
      return one([&](Animation* anim) {
        return ImportDAE(name, mesh, skeleton, anim, materials, partMaterials);
      });
    case BRANCH_MS3D:
      return one([&](Animation* anim) {
        return ImportMS3D(name, mesh, skeleton, anim, materials, partMaterials);
      });
    case BRANCH_B3D:
      return one([&](Animation* anim) {
        return ImportB3D(name, mesh, skeleton, anim, materials, partMaterials);
      });
    case BRANCH_BVH:
      return one([&](Animation* anim) { return ImportBVH(name, skeleton, anim); });
    case BRANCH_XML:
      return one([&](Animation* anim) { return ImportXML(name, mesh, skeleton, anim); });
    case BRANCH_ASE:
      return ImportASE(name, mesh, materials, partMaterials);
    case BRANCH_PSK:
      return ImportPSK(name, mesh, skeleton, materials, partMaterials);
    case BRANCH_PSA:
      // Receives the whole list instead of one entry, so the reader itself decides how many
      // animations to add. ImportX below works the same way.
      return ImportPSA(name, skeleton, animations);
    case BRANCH_OBJ:
      return ImportOBJ(name, mesh, materials, partMaterials);
    case BRANCH_3DS:
      return Import3DS(name, mesh, materials, partMaterials);
    case BRANCH_WRL:
      return ImportVRML(name, mesh);
    case BRANCH_X:
      return ImportX(name, mesh, skeleton, animations, materials, partMaterials);
  }
  // Every branch above returns, so this is reached only by a value outside the enumeration.
  return false;
}

}  // namespace OE
