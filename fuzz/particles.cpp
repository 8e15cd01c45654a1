// Particle files ("PRTC") and image atlas files ("IMGA"); the first byte chooses the reader.
// A loaded emitter of a modest size is also spawned, updated and copied.
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/render/particles.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!size) return;
  OE::File f;
  f.openMemory(data + 1, OE::Int(size - 1));
  if (data[0] & 1) {
    OE::UShort x = 0, y = 0;
    OE::LoadImageAtlas(f, x, y);
    return;
  }
  OE::Particles p;
  if (!p.load(f, u"") || p.count > 4096) return;
  p.reset();
  OE::Clock.gameDelta = 0.02f;
  p.update();
  OE::Particles copy;
  copy = p;
}
