#pragma once

// Model import: one entry that reads an engine resource file or a foreign model file into a
// mesh, a skeleton, named animations, import materials and the material of each mesh part.
// Every output is optional (null: not wanted). Importers empty what they are given, write
// only that, and return false on failure (the caller then discards every output).

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/import_material.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/skeleton.h"

namespace OE {

struct Mesh;

// An element of the animation list: a name and an animation.
using ImportAnimation = NamedAnimation;

// The vertex welding every corner-per-vertex importer ends its parts with.
constexpr UInt IMPORT_WELD_MASK = MESH_VTX_ALL;
constexpr float IMPORT_WELD_EPS = 3.5e-5f;

// Deepest nesting the recursive readers follow; a deeper file is refused.
constexpr Int IMPORT_MAX_DEPTH = 256;
// Bone indexes and parents are bytes with 255 for none.
constexpr Int IMPORT_MAX_BONES = 255;

Bool Import(Str name, Mesh* mesh, Skeleton* skeleton, _Memc<ImportAnimation>* animations,
            _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials);

// The importers of the foreign formats.
Bool ImportBVH(Str name, Skeleton* skeleton, Animation* animation);
Bool ImportOBJ(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials);
void ImportMTL(Str name, _Memc<ImportMaterial>& materials);
Bool Import3DS(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials);
Bool ImportVRML(Str name, Mesh* mesh);
Bool ImportDAE(Str name, Mesh* mesh, Skeleton* skeleton, Animation* animation,
               _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials);
Bool ImportXML(Str name, Mesh* mesh, Skeleton* skeleton, Animation* animation);
Bool ImportPSK(Str name, Mesh* mesh, Skeleton* skeleton, _Memc<ImportMaterial>* materials,
               _Memc<Int>* partMaterials);
Bool ImportPSA(Str name, Skeleton* skeleton, _Memc<ImportAnimation>* animations);
Bool ImportMS3D(Str name, Mesh* mesh, Skeleton* skeleton, Animation* animation,
                _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials);
Bool ImportB3D(Str name, Mesh* mesh, Skeleton* skeleton, Animation* animation,
               _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials);
Bool ImportX(Str name, Mesh* mesh, Skeleton* skeleton, _Memc<ImportAnimation>* animations,
             _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials);
Bool ImportASE(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials);
// Skeleton bones from count ActorX bone records of 120 bytes each.
void BuildActorXSkeleton(Skeleton& skeleton, const Byte* records, Int count);

// The text that follows the first c, or null when c does not occur.
const Char* AfterChar(const Char* text, Char c);

}  // namespace OE
