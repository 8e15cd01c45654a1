#include "engine/mesh/import_material.h"

#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/path_part.h"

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

namespace {

// A name from a model file is taken only when the file exists and lies, links followed,
// inside the model's folder or the data folder: a model can reach nothing else.
struct AllowedFolders {
  Str model, data;

  explicit AllowedFolders(const Str& folder)
      : model(CanonicalPathOS(folder.length ? folder : Str(u"."))),
        data(CanonicalPathOS(GetDataFolder())) {}

  Bool allows(const Str& name) const {
    Str full = CanonicalPathOS(name);
    return full.length && (CanonicalInside(full, model) || CanonicalInside(full, data));
  }
};

}  // namespace

void FixTexturePath(Str& texture, const Str& folder) {
  if (!texture.length) return;
  AllowedFolders allowed(folder);
  // Relative names start at the model's folder, never at the process's current folder.
  if (IsAbsolutePath(texture.data)) {
    if (FileExistsOS(texture) && allowed.allows(texture)) return;
  } else {
    Str c = folder;
    c += texture;
    c = ResolveDotDot(c);
    if (FileExistsOS(c) && allowed.allows(c)) {
      texture = c;
      return;
    }
  }
  Str c = folder;
  c += FileNamePart(texture);
  if (FileExistsOS(c) && allowed.allows(c))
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
