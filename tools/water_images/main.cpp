// water_images: writes the water's default images into a folder (the build packs them as
// "water/..." into Data/Engine.pak):
//   0.gfx           the water's colour, a soft tileable mottle
//   0.n.gfx         its normals (tangent space, z up) with the wave height in alpha, tileable
//   reflection.gfx  the fixed reflection: a cube of sky over a dark horizon
//   water_images OUT_FOLDER
// The images are made on the hidden device. Exit code 0 on success, 1 when one cannot be
// written, 2 for bad usage.

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/app/bare_device.h"
#include "engine/graphics/image.h"
#include "engine/math/vec.h"

namespace {

using namespace OE;

constexpr float PI2 = 6.2831853f;

// A tileable height in 0..1: a few waves with whole numbers of periods over the tile.
float Height(float u, float v) {
  const float waves[][4] = {{3, 1, 0.35f, 0.1f}, {-2, 3, 0.25f, 1.7f}, {5, -4, 0.15f, 2.9f}, {1, 7, 0.1f, 4.1f},
                            {9, 5, 0.08f, 0.6f}, {-7, 10, 0.07f, 5.3f}};
  float h = 0;
  for (const auto& w : waves) h += w[2] * std::sin(PI2 * (w[0] * u + w[1] * v) + w[3]);
  return 0.5f + h * 0.5f;
}

bool Fail(const std::string& what) {
  std::fprintf(stderr, "water_images: can't write %s\n", what.c_str());
  return false;
}

bool WriteColour(const std::string& path) {
  const Int n = 128;
  Image i;
  if (!i.create(n, n, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) || !i.lock(LOCK_WRITE)) return Fail(path);
  for (Int y = 0; y < n; y++)
    for (Int x = 0; x < n; x++) {
      const float h = Height(float(x) / n * 2, float(y) / n * 2);
      const float k = 0.85f + 0.3f * (h - 0.5f);
      i.setColor(UInt(x), UInt(y), Color(Byte(200 * k), Byte(230 * k), Byte(245 * k), 255));
    }
  i.unlock().updateMipMaps();
  return i.save(Str(path.c_str())) || Fail(path);
}

bool WriteNormals(const std::string& path) {
  const Int n = 256;
  Image i;
  if (!i.create(n, n, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) || !i.lock(LOCK_WRITE)) return Fail(path);
  const float d = 1.0f / n, slope = 6;
  for (Int y = 0; y < n; y++)
    for (Int x = 0; x < n; x++) {
      const float u = float(x) * d, v = float(y) * d;
      const float h = Height(u, v);
      Vec nrm((Height(u - d, v) - Height(u + d, v)) * slope * n * d * 4,
              (Height(u, v - d) - Height(u, v + d)) * slope * n * d * 4, 1);
      nrm.normalize();
      i.setColor(UInt(x), UInt(y), Color(Byte(127.5f + nrm.x * 127.5f), Byte(127.5f + nrm.y * 127.5f),
                                         Byte(127.5f + nrm.z * 127.5f), Byte(h * 255 + 0.5f)));
    }
  i.unlock().updateMipMaps();
  return i.save(Str(path.c_str())) || Fail(path);
}

bool WriteReflection(const std::string& path) {
  const Int n = 32;
  Image i;
  if (!i.create(n, n, 1, IMAGE_B8G8R8A8, IMAGE_MODE_CUBE, 0)) return Fail(path);
  for (Int face = 0; face < 6; face++) {
    if (!i.lock(LOCK_WRITE, 0, face)) return Fail(path);
    for (Int y = 0; y < n; y++)
      for (Int x = 0; x < n; x++) {
        // The height of the direction: +y face up, -y down, the side faces by their row.
        float up = face == 2 ? 1.0f : face == 3 ? -1.0f : 1.0f - 2.0f * (float(y) + 0.5f) / n;
        up = up < -1 ? -1 : up > 1 ? 1 : up;
        const float sky = up > 0 ? up : 0;
        const Color c = up >= 0 ? Color(Byte(170 - 90 * sky), Byte(200 - 70 * sky), Byte(230 - 20 * sky), 255)
                                : Color(40, 50, 45, 255);
        i.setColor(UInt(x), UInt(y), c);
      }
    i.unlock();
  }
  i.updateMipMaps();
  return i.save(Str(path.c_str())) || Fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: water_images OUT_FOLDER\n");
    return 2;
  }
  if (!AttachBareDevice()) {
    std::fprintf(stderr, "water_images: no device\n");
    return 1;
  }
  const std::string out = argv[1];
  const bool ok = WriteColour(out + "/0.gfx") && WriteNormals(out + "/0.n.gfx") &&
                  WriteReflection(out + "/reflection.gfx");
  return ok ? 0 : 1;
}
