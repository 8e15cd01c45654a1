// palette: writes the renderer's colour palette "gfx/fx/color palette.gfx": the four palette
// colours of the palette passes, one per row (rows 0 to 3), across the whole row, so that the
// column a reader picks (width * 3 / 4) holds them.
//   palette OUT.gfx
// The image is made on the hidden device. Exit code 0 on success, 1 when it cannot be written,
// 2 for bad usage.

#include <cstdio>

#include "engine/app/bare_device.h"
#include "engine/graphics/image.h"

int main(int argc, char** argv) {
  using namespace OE;
  if (argc != 2) {
    std::fprintf(stderr, "usage: palette OUT.gfx\n");
    return 2;
  }
  const Color colours[4] = {Color(255, 198, 17, 213), Color(64, 255, 0, 213), Color(204, 243, 249, 213),
                            Color(128, 128, 128, 45)};
  const Int w = 16, h = 4;
  Image image;
  if (!AttachBareDevice() || !image.create(w, h, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1) ||
      !image.lock(LOCK_WRITE)) {
    std::fprintf(stderr, "palette: can't make the image\n");
    return 1;
  }
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) image.setColor(UInt(x), UInt(y), colours[y]);
  image.unlock();
  if (!image.save(Str(argv[1]))) {
    std::fprintf(stderr, "palette: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
