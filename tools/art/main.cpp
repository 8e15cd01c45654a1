// art: turns an SVG drawing into a GFX image: rsvg-convert renders it to a PNG of the given
// size beside the output (removed again), the engine's image import reads that PNG into a
// texture and the GFX writer stores it.
//   art OUT.gfx DRAWING.svg WIDTH HEIGHT [--mips N] [--type bgra|dxt5]
//   art --atlas OUT.gfx LIST.dat IMAGE_NAME DRAWING.svg:WIDTH:HEIGHT...
// --mips 0 (the default) stores the whole mip chain. The atlas form draws every drawing at its
// size, packs them in rows into one texture (as wide as the widest power of two needed, at
// most 2048) and writes the sprite list LIST.dat: one "Sprite" block per drawing, in order,
// with IMAGE_NAME (the texture's name in the pack), its texture rectangle "Tx", "Ty", "Tw",
// "Th" and scale 1. The texture is made on the hidden device
// (SDL's off-screen driver works). Exit code 0 on success, 1 when something failed (told on
// standard error), 2 for bad usage.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
  std::fprintf(stderr,
               "usage: art OUT.gfx DRAWING.svg WIDTH HEIGHT [--mips N] [--type bgra|dxt5]\n"
               "       art --atlas OUT.gfx LIST.dat IMAGE_NAME DRAWING.svg:WIDTH:HEIGHT...\n");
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

constexpr int ATLAS_MAX = 2048;
constexpr int ATLAS_GAP = 2;  // empty pixels around each drawing, so that filtering keeps apart

struct Piece {
  Options o;
  Image pixels;  // software copy
  int x = 0, y = 0;
};

// "drawing.svg:W:H"
bool ParsePiece(const std::string& text, Piece& p) {
  size_t b = text.rfind(':'), a = b == std::string::npos ? b : text.rfind(':', b - 1);
  if (a == std::string::npos || a == 0) return false;
  p.o.svg = text.substr(0, a);
  return Size(text.substr(a + 1, b - a - 1).c_str(), p.o.width, 1, ATLAS_MAX - 2 * ATLAS_GAP) &&
         Size(text.substr(b + 1).c_str(), p.o.height, 1, ATLAS_MAX - 2 * ATLAS_GAP);
}

// Rows left to right, top to bottom, in the given order; the atlas height (0 when it does
// not fit).
int Pack(std::vector<Piece>& pieces, int width) {
  int x = 0, y = 0, row = 0;
  for (Piece& p : pieces) {
    int w = p.o.width + 2 * ATLAS_GAP, h = p.o.height + 2 * ATLAS_GAP;
    if (x + w > width) x = 0, y += row, row = 0;
    p.x = x + ATLAS_GAP, p.y = y + ATLAS_GAP;
    x += w;
    row = std::max(row, h);
  }
  int height = y + row;
  return height <= ATLAS_MAX ? height : 0;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

int Atlas(int argc, char** argv) {
  if (argc < 6) return Usage();
  std::string out = argv[2], list = argv[3], imageName = argv[4];
  std::vector<Piece> pieces(size_t(argc - 5));
  int widest = 1;
  for (int i = 5; i < argc; i++) {
    if (!ParsePiece(argv[i], pieces[size_t(i - 5)])) return Usage();
    widest = std::max(widest, pieces[size_t(i - 5)].o.width + 2 * ATLAS_GAP);
  }
  if (!AttachBareDevice()) {
    std::fprintf(stderr, "art: no device for the texture\n");
    return 1;
  }
  for (Piece& p : pieces) {
    std::string png = out + ".png";
    bool ok = Render(p.o, png) && p.pixels.import(Str(png.c_str()), IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1);
    std::remove(png.c_str());
    if (!ok || p.pixels.w != p.o.width || p.pixels.h != p.o.height) {
      std::fprintf(stderr, "art: can't draw %s\n", p.o.svg.c_str());
      return 1;
    }
  }
  int width = 1, height = 0;
  while (width < widest) width *= 2;
  for (; width <= ATLAS_MAX && !(height = Pack(pieces, width)); width *= 2) {
  }
  if (!height) {
    std::fprintf(stderr, "art: the drawings do not fit into %d x %d\n", ATLAS_MAX, ATLAS_MAX);
    return 1;
  }
  Image atlas;
  if (!atlas.create(width, height, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1)) return 1;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) atlas.setColor(UInt(x), UInt(y), Color(0, 0, 0, 0));
  std::string text;
  for (Piece& p : pieces) {
    for (int y = 0; y < p.o.height; y++)
      for (int x = 0; x < p.o.width; x++) atlas.setColor(UInt(p.x + x), UInt(p.y + y), p.pixels.color(UInt(x), UInt(y)));
    text += "Sprite\n{\n   Image = " + imageName + "\n   Tx = " + Number(double(p.x) / width) +
            "\n   Ty = " + Number(double(p.y) / height) + "\n   Tw = " + Number(double(p.x + p.o.width) / width) +
            "\n   Th = " + Number(double(p.y + p.o.height) / height) + "\n   Sx = 1\n   Sy = 1\n}\n";
  }
  if (!atlas.copy(atlas, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0, 1) || !atlas.save(Str(out.c_str()))) {
    std::remove(out.c_str());
    std::fprintf(stderr, "art: can't write %s\n", out.c_str());
    return 1;
  }
  std::FILE* f = std::fopen(list.c_str(), "wb");
  bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f)) written = false;
  if (!written) {
    std::remove(list.c_str());
    std::fprintf(stderr, "art: can't write %s\n", list.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--atlas") return Atlas(argc, argv);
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
