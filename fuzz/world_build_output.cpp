// The world build's area output files as the mesh-overlay stage reads them back: the meshes of
// the "Mesh" and "Terrain" chunks and the embedded-object records.
#include "editor/world/world_build.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file.h"
#include "engine/graphics/material.h"
#include "fuzz/support/target.h"

// The target starts no game.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

FUZZ_TARGET(data, size) {
  // Names inside the records are only looked up, never loaded from the disk.
  OE::MaterialCache.mode = OE::CACHE_FIND;
  OE::MeshCache.mode = OE::CACHE_FIND;
  OE::PhysBodyCache.mode = OE::CACHE_FIND;
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::MeshGroup group;
  OE::Memb<OE::Game::AreaObj> embedded(32);
  OE::Edit::BuildReadTargets(f, group, embedded);
}
