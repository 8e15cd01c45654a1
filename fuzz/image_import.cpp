// Image import: the engine's BMP, TGA and layered-document readers, then the whole import
// as a user's file reaches it (the reader chosen by content and extension).
#include "engine/graphics/image.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device() || !size) return;
  static const char* kExt[] = {"bmp", "tga", "psd", "png"};
  OE::Str name = OEFuzz::TempFile(data + 1, size - 1, kExt[data[0] & 3]);
  OE::Image img;
  switch (data[0] >> 2 & 3) {
    case 0: img.importBMP(name); break;
    case 1: img.importTGA(name); break;
    case 2: img.importPSD(name); break;
    case 3: img.import(name, -1, data[0] & 16 ? OE::IMAGE_MODE_TEXTURE : -1, -1); break;
  }
}
