// The world editor's files: area files ("CHNK" chunks with their heightmaps and objects) and
// global-object kind paks; the first byte chooses the reader.
#include "editor/world/world_editor.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "engine/graphics/material.h"
#include "fuzz/support/target.h"

// The target starts no game.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

// A global object of the base record alone.
struct Plain : OE::Edit::ObjGlobal {
  OE::Bool valid() override { return true; }
  void setBounds() override {}
};

}  // namespace

FUZZ_TARGET(data, size) {
  if (!size) return;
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
    OE::MemPool pool(OE::Int(sizeof(Plain)), 16, OE::ElementConstructor<Plain>(), OE::ElementDestructor<Plain>());
    OE::Memb<OE::Edit::ObjGlobalRemoved> removed(16);
    OE::Edit::WorldEditor::ReadKindPak(pool, removed, pak);
  }
}
