#include "engine/import/import_mesh.h"

#include "engine/import/import.h"

namespace OE {

// Stand-in: the engine's mesh with its levels of detail is not built yet; until it is, the
// geometry importers' parts are not handed over and mesh files are not read.
void ImportMeshDel(Mesh&) {}
Bool ImportMeshLoad(Mesh&, Str) { return false; }
void ImportMeshSet(Mesh&, _Memc<MeshBase>& parts) { parts.del(); }
Int ImportMeshPartCount(const Mesh&) { return 0; }
const MeshBase& ImportMeshPart(const Mesh&, Int) {
  static const MeshBase none;
  return none;
}
Box ImportMeshBox(const Mesh&) { return Box{Vec(0, 0, 0), Vec(0, 0, 0)}; }

Bool ImportOBJ(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  _Memc<MeshBase> parts;
  if (mesh) ImportMeshDel(*mesh);
  if (!ImportOBJParts(name, mesh ? &parts : nullptr, materials, partMaterials)) return false;
  if (mesh) ImportMeshSet(*mesh, parts);
  return true;
}

Bool Import3DS(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  _Memc<MeshBase> parts;
  if (mesh) ImportMeshDel(*mesh);
  if (!Import3DSParts(name, mesh ? &parts : nullptr, materials, partMaterials)) return false;
  if (mesh) ImportMeshSet(*mesh, parts);
  return true;
}

Bool ImportVRML(Str name, Mesh* mesh) {
  _Memc<MeshBase> parts;
  if (mesh) ImportMeshDel(*mesh);
  if (!ImportVRMLParts(name, mesh ? &parts : nullptr)) return false;
  if (mesh) ImportMeshSet(*mesh, parts);
  return true;
}

}  // namespace OE
