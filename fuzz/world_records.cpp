// The world's small records: waypoint files ("WPNT"), world settings and path maps; the first
// byte chooses the reader.
#include "engine/core/file.h"
#include "engine/mesh/area_objects.h"
#include "engine/mesh/waypoint.h"
#include "engine/mesh/world_settings.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!size) return;
  OE::File f;
  f.openMemory(data + 1, OE::Int(size - 1));
  switch (data[0] % 3) {
    case 0: {
      OE::Game::Waypoint w;
      if (w.loadFile(f)) w.updateLengths();
      break;
    }
    case 1: {
      OE::Game::WorldSettings s;
      if (s.load(f)) s.asText();
      break;
    }
    default: {
      OE::Game::AreaPath p;
      if (p.load(f) && p.image.w <= 64 && p.image.h <= 64) p.buildGraph();
      break;
    }
  }
}
