#include "editor/assets/imported_materials.h"

#include "editor/assets/material_editor.h"
#include "editor/frame/open_file.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/graphics/material.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

// Texture slots of an imported material.
enum { TEX_COLOR = 0, TEX_ALPHA = 1, TEX_BUMP = 2, TEX_FURTHER = 3, TEX_LIGHT = 4, TEX_NORMAL = 5, TEX_SPECULAR = 6, TEX_REFLECTION = 7 };

// The image a single-texture slot is built into: beside the texture when that lies in the
// data folder or the material's folder, else (or with only) in the material's folder.
Str SingleImage(const Str& texture, const Str& matFolder, Bool only, Str& dest) {
  dest = only ? matFolder : ChooseFolder(FolderPart(texture), matFolder);
  return dest + u"/" + StripExt(FileNamePart(texture)) + u".gfx";
}

// A single-texture slot (reflection, light map): the image already built from the texture is
// taken, else `create(texture, dest)` builds it; nothing without a texture.
template <typename Create>
void SingleTexture(const Str& texture, const Str& matFolder, Bool only, ImagePtr& slot, Create create) {
  if (!texture.length) return;
  Str dest;
  const Str img = SingleImage(texture, matFolder, only, dest);
  if (FileExistsOS(img))
    slot.require(img);
  else
    create(texture, dest);
}

}  // namespace

void CreateImportedMaterials(Str folder, _Memc<ImportMaterial>& mats, _Memc<Str>& names, Bool only) {
  names.clear();
  names.setCount(mats.count);
  // The material editor's eighth and ninth toggles.
  const Bool compress = MaterialEditor.buttons[7].on, pow2 = MaterialEditor.buttons[8].on;
  for (Int i = 0; i < mats.count; i++) {
    const ImportMaterial& m = mats[i];
    Str fileName = m.fileName();
    const Str matFolder = only ? folder : ChooseFolder(m.textureFolder(), folder);
    if (!fileName.length) continue;
    fileName = matFolder + u"/" + fileName;
    names[i] = fileName;
    if (FileExistsOS(fileName)) continue;  // never overwritten

    Material mat;
    mat.reset();
    mat.color = m.color;
    mat.cull = m.cull;
    mat.technique = m.technique;
    mat.specular = Max(m.specularColor.x, Max(m.specularColor.y, m.specularColor.z));
    mat.lightMapColor = m.lightColor;

    SingleTexture(m.textures[TEX_REFLECTION], matFolder, only, mat.reflectionMap, [&](const Str& t, const Str& dest) {
      mat.createReflection(t, dest, compress, pow2);
    });
    SingleTexture(m.textures[TEX_LIGHT], matFolder, only, mat.lightMap, [&](const Str& t, const Str& dest) {
      mat.createLightMap(t, dest, compress, pow2);
    });

    // Base images are made from a colour map only (the builder refuses without one), so a
    // material without one looks for none: a stray "<dest>/.gfx" is never this system's.
    const Str& color = m.textures[TEX_COLOR];
    if (color.length) {
      Str srcFolder;
      for (Int slot : {TEX_COLOR, TEX_ALPHA, TEX_BUMP, TEX_NORMAL, TEX_SPECULAR}) {
        const Str& t = m.textures[slot];
        if (!t.length) continue;
        const Str f = FolderPart(t);
        if (f.length && FileExistsOS(f)) {
          srcFolder = f;
          break;
        }
      }
      const Str dest = only ? matFolder : ChooseFolder(srcFolder, matFolder);
      const Str img = dest + u"/" + StripExt(StripExt(FileNamePart(color))) + u".gfx";
      if (FileExistsOS(img)) {
        mat.base0.require(img);
        const Str normal = StripExt(img) + u".n.gfx";
        if (FileExistsOS(normal)) mat.base1.require(normal);
        mat.fitToTextures(m.textures[TEX_BUMP].length > 0, m.textures[TEX_NORMAL].length > 0,
                          m.textures[TEX_SPECULAR].length > 0, m.textures[TEX_FURTHER].length > 0,
                          m.textures[TEX_ALPHA].length > 0, false);
      } else {
        mat.createBaseTextures(color, m.textures[TEX_ALPHA], m.textures[TEX_BUMP], m.textures[TEX_NORMAL],
                               m.textures[TEX_SPECULAR], Str(), dest, compress, pow2);
      }
    }
    if (mat.lightMap.image) mat.lightMapColor = Vec(1, 1, 1);
    mat.validate();
    if (mat.save(fileName)) StoreMaterial(mat, fileName);
  }
}

void SetImportedMaterials(Str modelPath, Mesh& mesh, _Memc<ImportMaterial>& mats, _Memc<Int>& partMaterials,
                          Str outFolder) {
  _Memc<Str> names;
  if (outFolder.length)
    CreateImportedMaterials(outFolder, mats, names, true);
  else
    CreateImportedMaterials(FolderPart(modelPath), mats, names);
  for (Int i = 0; i < mesh.parts.count && i < partMaterials.count; i++) {
    const UInt m = UInt(partMaterials[i]);
    // A material without a file name has no material to give: the part keeps its own.
    if (m >= UInt(names.count) || !names[Int(m)].length) continue;
    Material* held = MaterialCache.get(names[Int(m)], nullptr, true);
    mesh.parts[i].setMaterial(MaterialPtr(held), 0);
    if (held) MaterialCache.decRef(held);
  }
  mesh.setAutoTanBin();
}

}  // namespace Edit
}  // namespace OE
