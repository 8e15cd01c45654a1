#pragma once

// The materials of an imported model turned into material files beside it (an existing file
// is never overwritten), their source textures into the engine's image files, and the mesh
// parts given their materials.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/mesh/import_material.h"
#include "engine/mesh/mesh.h"

namespace OE {
namespace Edit {

// names receives, per imported material, the full name of its material file (empty for one
// without a name and without textures). With only, every file goes into folder, never beside
// the textures.
void CreateImportedMaterials(Str folder, _Memc<ImportMaterial>& mats, _Memc<Str>& names, Bool only = false);

// The materials written beside the model and bound to the parts of LOD 0 by partMaterials
// (indexes outside the list keep the part's material); tangents where the materials need
// them. A non-empty outFolder takes every file written instead.
void SetImportedMaterials(Str modelPath, Mesh& mesh, _Memc<ImportMaterial>& mats, _Memc<Int>& partMaterials,
                          Str outFolder = Str());

}  // namespace Edit
}  // namespace OE
