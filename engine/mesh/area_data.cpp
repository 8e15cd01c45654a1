#include "engine/mesh/area_data.h"

#include "engine/mesh/physics.h"

namespace OE::Game {

Area::Area() { file.openGrowingMemory(1024); }

Area::~Area() { delete data; }

Area::Data::Data(Area* a) : area(a) {}

Area::Data::~Data() {
  ReleasePhysActor(actor);
  delete path;
  path = nullptr;
  delete[] materials;
  materials = nullptr;
  materialCount = materialsUsed = 0;
  embeds.del();
  objs.del();
  objects2.del();
  objects.del();
  overlays.del();
  decals.del();
  waters.del();
  phys.del();
  meshes.del();
  image0.del();
  image1.del();
}

void ReleasePhysActor(Phys::Actor*& actor) {
  if (!actor) return;
  SectionHold hold(Physics.lock);
  if (Physics.scene) {
    // Step-list entries of the actor's shapes would lose them here; nothing adds entries
    // without a runtime.
    Physics.scene->releaseActor(*actor);
  }
  actor = nullptr;
}

}  // namespace OE::Game
