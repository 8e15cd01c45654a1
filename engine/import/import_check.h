#pragma once

// What every import leaves, checked and told as text: the shared validator of the importers'
// tests and damaged-input corpus, and the description the import tool prints.

#include "engine/import/import.h"

namespace OE {

// Empty when the outputs hold together, else the first fault found: a face index at or
// beyond its part's vertex count, a vertex bone index beyond the skeleton's bones, a parent
// that is neither 255 nor an existing bone or that closes a cycle, a position that is not
// finite or lies outside the mesh box, or a part-material list whose count differs from the parts (for the formats
// whose readers fill it). name is the imported file's name.
Str ImportCheck(Str name, const Mesh* mesh, const Skeleton* skeleton,
                const _Memc<ImportAnimation>* animations, const _Memc<ImportMaterial>* materials,
                const _Memc<Int>* partMaterials);

// The face and bone checks of ImportCheck over mesh bases (parts of an import before they
// are handed to a mesh).
Str ImportCheckParts(const MeshBase* parts, Int count, Int bones);

// Lines: the parts with vertex and face counts and materials, the materials with their
// textures, the bones with their parents, the animations with their lengths.
Str ImportDescribe(const Mesh* mesh, const Skeleton* skeleton,
                   const _Memc<ImportAnimation>* animations,
                   const _Memc<ImportMaterial>* materials, const _Memc<Int>* partMaterials);

// The readers of this extension fill a part-material list.
Bool ImportFillsPartMaterials(Str name);

}  // namespace OE
