// The sync client's checks of what a server sends: a packed file unpacked with its raw size
// capped, and names that must read as an area file, a safe name or a global object's entry.
// The first byte picks the check; the rest is its input.
#include "editor/world/sync_client.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  using namespace OE;
  using namespace OE::Edit;
  if (size < 1) return;
  File f;
  f.openMemory(data + 1, Int(size - 1));
  switch (data[0] % 3) {
    case 0: {
      File out;
      out.openGrowingMemory(4096);
      if (SyncUnpack(f, out, 1u << 20) && out.size > (1u << 20)) __builtin_trap();
      break;
    }
    case 1: {
      // UTF-16 text, as a Str from a reply holds it.
      Str name;
      for (size_t i = 1; i + 1 < size; i += 2) name += Char(data[i] | (data[i + 1] << 8));
      VecI2 xy;
      Str canonical;
      if (SyncAreaName(name, xy, canonical)) {
        VecI2 again;
        Str twice;
        // The rebuilt name reads back as the same area, and is a safe name.
        if (!SyncAreaName(canonical, again, twice) || again.x != xy.x || again.y != xy.y || !SyncSafeName(canonical))
          __builtin_trap();
      }
      SyncSafeName(name);
      SyncHexName(name);
      break;
    }
    default: {
      // A list reply as the synchronisation reads it: only area names are kept.
      Str folder;
      Byte present = 0;
      _Memc<SyncListEntry> entries;
      if (SyncReadList(f, folder, present, entries))
        for (Int i = 0; i < entries.count; i++) {
          VecI2 xy;
          Str canonical;
          SyncAreaName(entries[i].name, xy, canonical);
        }
      break;
    }
  }
}
