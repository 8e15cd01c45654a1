#pragma once

#include "engine/core/str.h"
#include "engine/math/vec.h"
#include "engine/mesh/animation.h"

namespace OE {

// A material as a model importer found it, before it becomes a material file.
struct ImportMaterial {
  Byte cull = 1;
  UInt technique = 0;
  Vec lightColor = Vec(0, 0, 0);
  Vec specularColor = Vec(0, 0, 0);
  Vec4 color = Vec4(1, 1, 1, 1);
  Str name;
  // 0 colour, 1 opacity, 2 bump, 3 further, 4 glow, 5 normal, 6 specular, 7 reflection.
  Str textures[8];

  // The material file name: the name (or texture 0's file name) without the characters a
  // file name may not hold, then ".mtrl"; empty when nothing is left.
  Str fileName() const;
  // The folder of the first texture whose folder exists; empty when none does.
  Str textureFolder() const;
  // Resolves every texture but slot 3 against the folder of the imported model.
  void fixTexturePaths(Str folder);
};

// Finds a texture of an imported model: an absolute name as named, a relative one under the
// folder, else its file name in the folder; each only when the file exists and lies (links
// followed) inside the folder or the data folder. Cleared when none does.
void FixTexturePath(Str& texture, const Str& folder);

// An animation of an importer's list.
struct NamedAnimation {
  Str name;
  Animation animation;

  NamedAnimation() = default;
  NamedAnimation(const NamedAnimation& other) { *this = other; }
  NamedAnimation& operator=(const NamedAnimation& other);
};

}  // namespace OE
