// sky_images: writes the images of the sky, the clouds and the fur, made from noise with the
// engine's image writer on the hidden device.
//   sky_images engine ENGINE_FOLDER
//     gfx/sky/sun.gfx                 the sun: a disk with a soft edge and a glow
//     gfx/fx/fur/0.gfx .. 47.gfx      fur strands, thinning from the first to the last
//   sky_images scene SCENE_FOLDER
//     Sky/Clouds.gfx                  a cloud layer (white, the clouds in alpha, tiling)
//     Sky/Stars.gfx                   a cube of stars on black
//     Sky/Day.gfx, Sky/Dusk.gfx       a skybox pair (cubes)
//     Sky/CloudVolume.gfx             the volumetric clouds' volume (tiling)
//     Sky/CloudDetail.gfx             and their detail volume
// Exit code 0 on success, 1 when something failed (told on standard error), 2 for bad usage.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/app/bare_device.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"

namespace {

using namespace OE;

std::string Folder;

Str Path(const std::string& name) { return Str((Folder + "/" + name).c_str()); }

bool Fail(const std::string& what) {
  std::fprintf(stderr, "sky_images: can't write %s\n", what.c_str());
  return false;
}

Byte ToByte(float v) { return Byte(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); }

// A hash of integer coordinates to 0..1.
float Hash(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(z) * 2147483647u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise on a lattice repeating every period cells in each axis.
float Noise(float x, float y, float z, int period, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const float tx = Smooth(x - fx), ty = Smooth(y - fy), tz = Smooth(z - fz);
  auto at = [&](int dx, int dy, int dz) {
    auto wrap = [&](float f, int d) { return int32_t(((int(f) + d) % period + period) % period); };
    return Hash(wrap(fx, dx), wrap(fy, dy), wrap(fz, dz), seed);
  };
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  const float x00 = lerp(at(0, 0, 0), at(1, 0, 0), tx), x10 = lerp(at(0, 1, 0), at(1, 1, 0), tx);
  const float x01 = lerp(at(0, 0, 1), at(1, 0, 1), tx), x11 = lerp(at(0, 1, 1), at(1, 1, 1), tx);
  return lerp(lerp(x00, x10, ty), lerp(x01, x11, ty), tz);
}

// Four octaves of tiling noise over u, v, w in 0..1.
float Fbm(float u, float v, float w, int period, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < 4; o++) {
    const int p = period << o;
    sum += Noise(u * float(p), v * float(p), w * float(p), p, seed + uint32_t(o)) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

bool Save(Image& image, const std::string& name) {
  if (!image.save(Path(name))) return Fail(name);
  return true;
}

// ---------------------------------------------------------------- engine images

bool WriteSun() {
  const Int n = 128;
  Image image;
  if (!image.create(n, n, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) || !image.lock(LOCK_WRITE))
    return Fail("gfx/sky/sun.gfx");
  for (Int y = 0; y < n; y++)
    for (Int x = 0; x < n; x++) {
      const float u = (float(x) + 0.5f) / float(n) * 2 - 1, v = (float(y) + 0.5f) / float(n) * 2 - 1;
      const float r = std::sqrt(u * u + v * v);
      // The disk to radius 0.3 with an edge fading to 0.4, then a faint glow to the border.
      const float disk = 1 - Smooth(std::fmin(std::fmax((r - 0.3f) / 0.1f, 0.0f), 1.0f));
      const float glow = std::pow(std::fmax(1 - r, 0.0f), 3.0f) * 0.5f;
      image.setColor(UInt(x), UInt(y), Color(255, 248, 224, ToByte(disk + glow * (1 - disk))));
    }
  image.unlock().updateMipMaps();
  return Save(image, "gfx/sky/sun.gfx");
}

// Image i: the strands whose noise value passes a threshold rising with i, so that fewer and
// fewer strands reach the outer shells.
bool WriteFur() {
  const Int n = 64;
  for (Int i = 0; i < 48; i++) {
    Image image;
    const std::string name = "gfx/fx/fur/" + std::to_string(i) + ".gfx";
    if (!image.create(n, n, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) || !image.lock(LOCK_WRITE)) return Fail(name);
    const float threshold = 0.3f + 0.65f * float(i) / 47;
    for (Int y = 0; y < n; y++)
      for (Int x = 0; x < n; x++) {
        const float s = Hash(x, y, 0, 7);
        const Byte a = s > threshold ? ToByte(0.6f + 0.4f * s) : 0;
        image.setColor(UInt(x), UInt(y), Color(255, 255, 255, a));
      }
    image.unlock().updateMipMaps();
    if (!Save(image, name)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- test scene images

bool WriteCloudLayer() {
  const Int n = 256;
  Image image;
  if (!image.create(n, n, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) || !image.lock(LOCK_WRITE))
    return Fail("Sky/Clouds.gfx");
  for (Int y = 0; y < n; y++)
    for (Int x = 0; x < n; x++) {
      const float f = Fbm(float(x) / float(n), float(y) / float(n), 0, 4, 11);
      image.setColor(UInt(x), UInt(y), Color(255, 255, 255, ToByte((f - 0.45f) * 3)));
    }
  image.unlock().updateMipMaps();
  return Save(image, "Sky/Clouds.gfx");
}

// The direction of a texel of a cube face (faces +x, -x, +y, -y, +z, -z; u right, v down).
Vec CubeDir(Int face, float u, float v) {
  Vec d(0, 0, 0);
  switch (face) {
    case 0: d = Vec(1, -v, -u); break;
    case 1: d = Vec(-1, -v, u); break;
    case 2: d = Vec(u, 1, v); break;
    case 3: d = Vec(u, -1, -v); break;
    case 4: d = Vec(u, -v, 1); break;
    default: d = Vec(-u, -v, -1); break;
  }
  d.normalize();
  return d;
}

template <typename F>
bool WriteCube(const std::string& name, Int n, F colour) {
  Image image;
  if (!image.create(n, n, 1, IMAGE_B8G8R8A8, IMAGE_MODE_CUBE, 1)) return Fail(name);
  for (Int face = 0; face < 6; face++) {
    if (!image.lock(LOCK_WRITE, 0, face)) return Fail(name);
    for (Int y = 0; y < n; y++)
      for (Int x = 0; x < n; x++) {
        const float u = (float(x) + 0.5f) / float(n) * 2 - 1, v = (float(y) + 0.5f) / float(n) * 2 - 1;
        image.setColor(UInt(x), UInt(y), colour(CubeDir(face, u, v), face, x, y));
      }
    image.unlock();
  }
  return Save(image, name);
}

bool WriteSkyboxes() {
  auto gradient = [](const Vec& d, const Vec& horizon, const Vec& zenith, const Vec& ground) {
    const float up = d.y;
    const Vec c = up >= 0 ? horizon + (zenith - horizon) * std::pow(up, 0.6f) : horizon + (ground - horizon) * std::fmin(-up * 4, 1.0f);
    return Color(ToByte(c.x), ToByte(c.y), ToByte(c.z), 255);
  };
  return WriteCube("Sky/Day.gfx", 64,
                   [&](const Vec& d, Int, Int, Int) {
                     return gradient(d, Vec(0.75f, 0.85f, 0.95f), Vec(0.2f, 0.4f, 0.85f), Vec(0.45f, 0.4f, 0.3f));
                   }) &&
         WriteCube("Sky/Dusk.gfx", 64, [&](const Vec& d, Int, Int, Int) {
           return gradient(d, Vec(0.95f, 0.6f, 0.3f), Vec(0.25f, 0.2f, 0.45f), Vec(0.3f, 0.2f, 0.15f));
         });
}

bool WriteStars() {
  return WriteCube("Sky/Stars.gfx", 128, [](const Vec&, Int face, Int x, Int y) {
    const float s = Hash(x, y, face, 3);
    const Byte b = s > 0.992f ? ToByte((s - 0.992f) / 0.008f * 0.7f + 0.3f) : 0;
    return Color(b, b, b, 255);
  });
}

bool WriteVolume(const std::string& name, Int n, int period, uint32_t seed) {
  Image image;
  if (!image.create(n, n, n, IMAGE_B8G8R8A8, IMAGE_MODE_VOLUME, 1) || !image.lock(LOCK_WRITE)) return Fail(name);
  for (Int z = 0; z < n; z++)
    for (Int y = 0; y < n; y++)
      for (Int x = 0; x < n; x++) {
        const float f = Fbm(float(x) / float(n), float(y) / float(n), float(z) / float(n), period, seed);
        const Byte b = ToByte((f - 0.3f) * 2);
        image.setColor(UInt(x), UInt(y), UInt(z), Color(b, b, b, 255));
      }
  image.unlock();
  return Save(image, name);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "engine" && what != "scene") {
    std::fprintf(stderr, "usage: sky_images engine|scene OUT_FOLDER\n");
    return 2;
  }
  Folder = argv[2];
  if (what == "engine")
    for (const char* sub : {"", "/gfx", "/gfx/sky", "/gfx/fx", "/gfx/fx/fur"}) FolderCreate(Str((Folder + sub).c_str()));
  else
    for (const char* sub : {"", "/Sky"}) FolderCreate(Str((Folder + sub).c_str()));
  if (!AttachBareDevice()) {
    std::fprintf(stderr, "sky_images: no device for the images\n");
    return 1;
  }
  bool ok;
  if (what == "engine")
    ok = WriteSun() && WriteFur();
  else
    ok = WriteCloudLayer() && WriteStars() && WriteSkyboxes() && WriteVolume("Sky/CloudVolume.gfx", 32, 2, 21) &&
         WriteVolume("Sky/CloudDetail.gfx", 16, 2, 31);
  return ok ? 0 : 1;
}
