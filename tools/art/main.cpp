// art: turns an SVG drawing into a GFX image: rsvg-convert renders it to a PNG of the given
// size beside the output (removed again), the engine's image import reads that PNG into a
// texture and the GFX writer stores it.
//   art OUT.gfx DRAWING.svg WIDTH HEIGHT [--mips N] [--type bgra|dxt5]
// --mips 0 (the default) stores the whole mip chain. The texture is made on the hidden device
// (SDL's off-screen driver works). Exit code 0 on success, 1 when something failed (told on
// standard error), 2 for bad usage.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/app/bare_device.h"
#include "engine/graphics/image.h"

extern char** environ;

namespace {

using namespace OE;

struct Options {
  std::string out, svg;
  int width = 0, height = 0, mips = 0;
  ImageType type = IMAGE_B8G8R8A8;
};

int Usage() {
  std::fprintf(stderr, "usage: art OUT.gfx DRAWING.svg WIDTH HEIGHT [--mips N] [--type bgra|dxt5]\n");
  return 2;
}

bool Size(const char* text, int& v, int low, int high) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (!*text || *end || n < low || n > high) return false;
  v = int(n);
  return true;
}

bool Parse(int argc, char** argv, Options& o) {
  if (argc < 5) return false;
  o.out = argv[1];
  o.svg = argv[2];
  if (!Size(argv[3], o.width, 1, 4096) || !Size(argv[4], o.height, 1, 4096)) return false;
  for (int i = 5; i < argc; i++) {
    std::string a = argv[i];
    if (i + 1 >= argc) return false;
    std::string v = argv[++i];
    if (a == "--mips") {
      if (!Size(v.c_str(), o.mips, 0, 16)) return false;
    } else if (a == "--type") {
      if (v == "bgra") o.type = IMAGE_B8G8R8A8;
      else if (v == "dxt5") o.type = IMAGE_DXT5;
      else return false;
    } else {
      return false;
    }
  }
  return true;
}

// rsvg-convert started with an argument vector (no shell); true when it exits with 0.
bool Render(const Options& o, const std::string& png) {
  std::string w = std::to_string(o.width), h = std::to_string(o.height);
  const char* args[] = {"rsvg-convert", "--width", w.c_str(), "--height", h.c_str(), "--format", "png",
                        "--output", png.c_str(), o.svg.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "rsvg-convert", nullptr, nullptr, const_cast<char**>(args), environ)) {
    std::fprintf(stderr, "art: can't start rsvg-convert\n");
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status)) {
    std::fprintf(stderr, "art: rsvg-convert failed on %s\n", o.svg.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) return Usage();
  std::string png = o.out + ".png";
  if (!Render(o, png)) {
    std::remove(png.c_str());
    return 1;
  }
  if (!AttachBareDevice()) {
    std::fprintf(stderr, "art: no device for the texture\n");
    return 1;
  }
  Image img;
  Bool imported = img.import(Str(png.c_str()), o.type, IMAGE_MODE_TEXTURE, o.mips);
  std::remove(png.c_str());
  if (!imported) {
    std::fprintf(stderr, "art: can't import %s\n", png.c_str());
    return 1;
  }
  if (img.w != o.width || img.h != o.height) {
    std::fprintf(stderr, "art: %s came out %d x %d\n", png.c_str(), img.w, img.h);
    return 1;
  }
  if (!img.save(Str(o.out.c_str()))) {
    std::remove(o.out.c_str());
    std::fprintf(stderr, "art: can't write %s\n", o.out.c_str());
    return 1;
  }
  return 0;
}
