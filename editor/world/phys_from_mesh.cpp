// A physical body made from the current object's mesh: a box, a capsule, a convex hull of 16
// or 32 vertices or a triangle mesh, saved beside the mesh's name as a ".phys" file and set
// as the object's overriding body.

#include "editor/frame/open_file.h"
#include "editor/world/object_properties.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"
#include "engine/math/ball.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/physics.h"

namespace OE {
namespace Edit {

void ObjectProperties::createPhysBody() {
  ComboBox& list = lists[7];
  const Int choice = list.selection;
  list.set(-1, true);  // the same item can be chosen again
  if (!cur || choice < 0) return;
  MeshPtr mesh = cur->mesh;
  if (!mesh.mesh || mesh->lodCount() < 1) {
    TheGui.msgBox(u"Error", u"Can't create Physical Body from object without Mesh");
    return;
  }
  const Char* cached = MeshCache.name(mesh.mesh);
  if (!cached || !*cached) return;
  const Str path = InDataFolder(StripExt(Str(cached)) + u".phys");

  PhysBody body;
  const Box& box = mesh->box;
  switch (choice) {
    case 0:
      body.addPart().create(box, 1.0f);
      break;
    case 1: {
      const float h = box.max.y - box.min.y;
      body.addPart().create(Capsule(h * 0.25f, h, box.center(), Vec(0, 1, 0)), 1.0f);
    } break;
    case 2:
    case 3: {
      // Without the physics runtime's cooking interface no convex part can be made.
      Bool ok = Physics.cooking != nullptr;
      if (ok) {
        MeshBase geometry, hull;
        geometry.createPhys(*mesh);
        hull.createConvex(geometry.vtxPos, geometry.vtxs, choice == 2 ? 16 : 32);
        ok = body.addPart().createConvex(&hull, 1.0f, true);
      }
      if (!ok) {
        TheGui.msgBox(u"Error", u"Error while creating Convex Physical Body");
        return;
      }
    } break;
    default: {
      const Bool ok = Physics.cooking != nullptr && body.addPart().createMesh(static_cast<const MeshLod&>(*mesh));
      if (!ok) {
        TheGui.msgBox(u"Error", u"Error while creating Mesh Physical Body");
        return;
      }
    } break;
  }
  if (!body.save(path)) {
    TheGui.msgBox(u"Error", Str(u"Error while saving to path: ") + path);
    return;
  }
  StorePhysBody(body, path);
  PhysBodyPtr held;
  held.require(path);
  setPhysBody(held);
}

}  // namespace Edit
}  // namespace OE
