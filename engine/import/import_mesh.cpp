/*
 * Hands imported geometry to a Mesh and refuses positions that are not finite numbers. ImportOBJ,
 * Import3DS and ImportVRML share one path: empty the mesh, let the parts reader fill a local list,
 * then have ImportMeshSet check the list, swap it into the mesh and set the box. The small
 * accessors let code that sees only the forward declaration of Mesh reach its parts and box.
 */
#include "engine/import/import_mesh.h"

#include <cmath>

#include "engine/import/import.h"
#include "engine/mesh/mesh.h"

namespace OE {

void ImportMeshDel(Mesh& mesh) { mesh.del(); }

namespace {

// Coordinates beyond the float range (or made of them) are damage, not geometry.
Bool FinitePositions(const MeshBase& b) {
  for (Int i = 0; i < b.vtxs && b.vtxPos; i++)
    if (!std::isfinite(b.vtxPos[i].x) || !std::isfinite(b.vtxPos[i].y) || !std::isfinite(b.vtxPos[i].z))
      return false;
  return true;
}

}  // namespace

// The box stored in a mesh file is not trusted: it is computed again from the editable
// geometry when the file holds some.
Bool ImportMeshLoad(Mesh& mesh, Str name) {
  if (!mesh.load(name)) return false;
  Bool geometry = false;
  for (Int i = 0; i < mesh.parts.count; i++) {
    if (!FinitePositions(mesh.parts[i].base)) {
      mesh.del();
      return false;
    }
    geometry |= mesh.parts[i].base.vtxs > 0;
  }
  if (geometry) mesh.setBox();
  return true;
}

Bool ImportMeshSet(Mesh& mesh, _Memc<MeshBase>& parts) {
  // All parts are checked before the mesh is touched, so a refusal leaves it as the caller passed
  // it; the importers below have emptied it by then.
  for (Int p = 0; p < parts.count; p++)
    if (!FinitePositions(parts[p])) {
      parts.del();
      return false;
    }
  mesh.create(parts.count);
  // What the new part held goes back into the list and is released with it.
  for (Int i = 0; i < parts.count; i++) mesh.parts[i].base.swap(parts[i]);
  parts.del();
  mesh.setBox();
  return true;
}

Bool ImportMeshFinite(const Mesh& mesh) {
  for (Int i = 0; i < mesh.parts.count; i++)
    if (!FinitePositions(mesh.parts[i].base)) return false;
  return true;
}

Int ImportMeshPartCount(const Mesh& mesh) { return mesh.parts.count; }
const MeshBase& ImportMeshPart(const Mesh& mesh, Int i) { return mesh.parts[i].base; }
Box ImportMeshBox(const Mesh& mesh) { return mesh.box; }

Bool ImportOBJ(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  _Memc<MeshBase> parts;
  if (mesh) ImportMeshDel(*mesh);
  // A null list tells the reader that no geometry is wanted; the last line then succeeds without a
  // hand-over.
  if (!ImportOBJParts(name, mesh ? &parts : nullptr, materials, partMaterials)) return false;
  return !mesh || ImportMeshSet(*mesh, parts);
}

Bool Import3DS(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  _Memc<MeshBase> parts;
  if (mesh) ImportMeshDel(*mesh);
  if (!Import3DSParts(name, mesh ? &parts : nullptr, materials, partMaterials)) return false;
  return !mesh || ImportMeshSet(*mesh, parts);
}

Bool ImportVRML(Str name, Mesh* mesh) {
  _Memc<MeshBase> parts;
  if (mesh) ImportMeshDel(*mesh);
  if (!ImportVRMLParts(name, mesh ? &parts : nullptr)) return false;
  return !mesh || ImportMeshSet(*mesh, parts);
}

}  // namespace OE
