// The world editor's object list files ("obj_list.txt"), in any of the text encodings.
#include "editor/world/obj_list.h"
#include "engine/app/game_hooks.h"
#include "engine/core/text_file.h"
#include "fuzz/support/target.h"

// The target starts no game.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

FUZZ_TARGET(data, size) {
  OE::TextFile f;
  f.file.openMemory(data, OE::Int(size));
  f.detectEncoding();
  OE::Edit::ObjListFile out;
  OE::Edit::ReadObjList(f, out);
}
