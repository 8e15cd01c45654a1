#include "engine/mesh/import_material.h"

#include "engine/core/file_name.h"
#include "engine/core/file_system.h"

namespace OE {

Str ImportMaterial::fileName() const {
  Str n = RemoveInvalidNameChars(name);
  if (!n.length) n = RemoveInvalidNameChars(FileNamePart(textures[0]));
  if (!n.length) return n;
  n += u".mtrl";
  return n;
}

Str ImportMaterial::textureFolder() const {
  Str folder;
  for (const Str& t : textures) {
    if (t.length) folder = FolderPart(t);
    if (folder.length && FileExistsOS(folder)) return folder;
  }
  return Str();
}

void ImportMaterial::fixTexturePaths(Str folder) {
  if (folder.length) folder.tailSlash(true);
  for (Int slot : {0, 1, 4, 2, 5, 6, 7}) FixTexturePath(textures[slot], folder);
}

void FixTexturePath(Str& texture, const Str& folder) {
  if (!texture.length || FileExistsOS(texture)) return;
  if (!IsAbsolutePath(texture.data)) {
    Str c = folder;
    c += texture;
    c = ResolveDotDot(c);
    if (FileExistsOS(c)) {
      texture = c;
      return;
    }
  }
  Str c = folder;
  c += FileNamePart(texture);
  if (FileExistsOS(c))
    texture = c;
  else
    texture.clear();
}

NamedAnimation& NamedAnimation::operator=(const NamedAnimation& other) {
  if (this == &other) return *this;
  name = other.name;
  animation = other.animation;
  return *this;
}

}  // namespace OE
