// The world editor's files: area files ("CHNK" chunks with their heightmaps and objects) and
// global-object kind paks of a plain test kind, lakes, rivers or waypoints; the first byte
// chooses the reader.
#include "editor/world/world_editor.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader.h"
#include "fuzz/support/target.h"

// The target starts no game.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

// A global object of the base record alone.
struct Plain : OE::Edit::ObjGlobal {
  OE::Bool valid() override { return true; }
  void setBounds() override {}
};

// Lakes or rivers read from the pak, each then building its surface's geometry (the render
// data fails without a device), so that what a reader let through is used.
template <typename T>
void ReadAndBuild(OE::Pak& pak, OE::Memb<OE::Edit::ObjGlobalRemoved>& removed) {
  OE::MemPool pool(OE::Int(sizeof(T)), 16, OE::ElementConstructor<T>(), OE::ElementDestructor<T>());
  OE::Edit::WorldEditor::ReadKindPak(pool, removed, pak);
  for (OE::Int i = 0; i < pool.count(); i++) static_cast<T*>(pool[i])->buildMesh();
}

}  // namespace

FUZZ_TARGET(data, size) {
  if (!size) return;
  // Shaders are not at hand: a surface build finds none instead of ending the program.
  OE::ShaderCache.mode = OE::CACHE_NULL;
  if (data[0] % 2 == 0) {
    // Material names of heightmaps are only looked up, never loaded from the disk.
    OE::MaterialCache.mode = OE::CACHE_FIND;
    OE::File f;
    f.openMemory(data + 1, OE::Int(size - 1));
    OE::Edit::Area a(OE::VecI2(0, 0));
    OE::Edit::WorldEdit.areaDataCreator(a.data, a);
    if (a.read(f)) {
      OE::File out;
      out.openGrowingMemory(4096);
      a.write(out, true);
    }
    // The objects read went into the world's areas and pool: forgotten again.
    OE::Edit::WorldEdit.reset();
  } else {
    OE::Pak pak;
    if (!pak.loadFromMemory(data + 1, OE::Int(size - 1))) return;
    OE::Memb<OE::Edit::ObjGlobalRemoved> removed(16);
    switch ((data[0] / 2) % 4) {
      case 0: {
        OE::MemPool pool(OE::Int(sizeof(Plain)), 16, OE::ElementConstructor<Plain>(), OE::ElementDestructor<Plain>());
        OE::Edit::WorldEditor::ReadKindPak(pool, removed, pak);
      } break;
      case 1: ReadAndBuild<OE::Edit::Lake>(pak, removed); break;
      case 2: ReadAndBuild<OE::Edit::River>(pak, removed); break;
      default: {
        OE::MemPool pool(OE::Int(sizeof(OE::Edit::Waypoint)), 16, OE::ElementConstructor<OE::Edit::Waypoint>(),
                         OE::ElementDestructor<OE::Edit::Waypoint>());
        OE::Edit::WorldEditor::ReadKindPak(pool, removed, pak);
      }
    }
  }
}
