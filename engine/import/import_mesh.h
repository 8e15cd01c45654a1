#pragma once

// What the importers do with the engine's mesh: the geometry importers collect one mesh base
// per part, convert it, and hand the list over at the end.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/mesh/import_material.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

struct Mesh;

void ImportMeshDel(Mesh& mesh);
Bool ImportMeshLoad(Mesh& mesh, Str name);
// LOD 0 as the checks and descriptions read it.
Int ImportMeshPartCount(const Mesh& mesh);
const MeshBase& ImportMeshPart(const Mesh& mesh, Int i);
Box ImportMeshBox(const Mesh& mesh);
// Moves the bases into LOD 0's parts in order (the list is emptied), then sets the box; false
// (and the mesh left empty) when a position is not a finite number.
Bool ImportMeshSet(Mesh& mesh, _Memc<MeshBase>& parts);
// Every position of LOD 0 is a finite number.
Bool ImportMeshFinite(const Mesh& mesh);

// The geometry importers up to the hand-over: parts in mesh order, converted.
Bool ImportOBJParts(Str name, _Memc<MeshBase>* parts, _Memc<ImportMaterial>* materials,
                    _Memc<Int>* partMaterials);
Bool Import3DSParts(Str name, _Memc<MeshBase>* parts, _Memc<ImportMaterial>* materials,
                    _Memc<Int>* partMaterials);
Bool ImportVRMLParts(Str name, _Memc<MeshBase>* parts);

// A file a model names (a material library): resolved as texture names are, so that it lies
// inside the model's folder or the data folder; a plain relative name without ".." is kept
// for files inside paks. Empty when nothing may be opened.
Str ImportModelFile(const Str& text, const Str& folder);

}  // namespace OE
