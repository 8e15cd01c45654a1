// particle_image: writes a particle image: a soft white dot, or with an atlas a grid of
// frames whose dot shrinks and sharpens from the first frame to the last (read across, then
// down), with the atlas description beside it ("OUT.gfx.imga").
//   particle_image OUT.gfx SIZE [FRAMES_X FRAMES_Y]
// SIZE is the pixel size of one frame (4 to 256). The image is made on the hidden device.
// Exit code 0 on success, 1 when it cannot be written, 2 for bad usage.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/app/bare_device.h"
#include "engine/graphics/image.h"
#include "tools/prtc_write/prtc_writer.h"

namespace {

bool Number(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  out = std::strtol(s, &end, 10);
  return end != s && !*end && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace OE;
  long size = 0, fx = 1, fy = 1;
  if ((argc != 3 && argc != 5) || !Number(argv[2], 4, 256, size) ||
      (argc == 5 && (!Number(argv[3], 1, 16, fx) || !Number(argv[4], 1, 16, fy)))) {
    std::fprintf(stderr, "usage: particle_image OUT.gfx SIZE [FRAMES_X FRAMES_Y]\n");
    return 2;
  }
  const Int w = Int(size * fx), h = Int(size * fy), frames = Int(fx * fy);
  Image image;
  if (!AttachBareDevice() || !image.create(w, h, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1) ||
      !image.lock(LOCK_WRITE)) {
    std::fprintf(stderr, "particle_image: can't make the image\n");
    return 1;
  }
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) {
      const Int frame = Int(y / size * fx + x / size);
      const float t = frames > 1 ? float(frame) / float(frames - 1) : 0;
      const float radius = 0.95f - 0.5f * t, hardness = 1.5f + 3 * t;
      const float dx = (float(x % size) + 0.5f) / float(size) * 2 - 1;
      const float dy = (float(y % size) + 0.5f) / float(size) * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy) / radius;
      const float a = r >= 1 ? 0 : std::pow(1 - r, hardness);
      image.setColor(UInt(x), UInt(y), Color(255, 255, 255, Byte(a * 255 + 0.5f)));
    }
  image.unlock();
  if (!image.save(Str(argv[1])) || (argc == 5 && !PrtcWriter::SaveAtlas(Str(argv[1]), UShort(fx), UShort(fy)))) {
    std::fprintf(stderr, "particle_image: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
