#include "engine/import/import_mesh.h"

#include <cmath>

#include "engine/import/import.h"
#include "engine/mesh/mesh.h"

namespace OE {

void ImportMeshDel(Mesh& mesh) { mesh.del(); }
// Stand-in: mesh files are not read yet; a mesh file does not import until they are.
Bool ImportMeshLoad(Mesh&, Str) { return false; }

Bool ImportMeshSet(Mesh& mesh, _Memc<MeshBase>& parts) {
  // Coordinates beyond the float range (or made of them) are damage, not geometry.
  for (Int p = 0; p < parts.count; p++)
    for (Int i = 0; i < parts[p].vtxs && parts[p].vtxPos; i++) {
      const Vec& v = parts[p].vtxPos[i];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        parts.del();
        return false;
      }
    }
  mesh.create(parts.count);
  for (Int i = 0; i < parts.count; i++) mesh.parts[i].base.swap(parts[i]);
  parts.del();
  mesh.setBox();
  return true;
}

Int ImportMeshPartCount(const Mesh& mesh) { return mesh.parts.count; }
const MeshBase& ImportMeshPart(const Mesh& mesh, Int i) { return mesh.parts[i].base; }
Box ImportMeshBox(const Mesh& mesh) { return mesh.box; }

Bool ImportOBJ(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  _Memc<MeshBase> parts;
  if (mesh) ImportMeshDel(*mesh);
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
