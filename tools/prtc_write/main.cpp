// prtc_write: writes a particle emitter file from key=value arguments, or an image's atlas
// description.
//
//   prtc_write <file.particle> [key=value ...]
//   prtc_write atlas <image file> <framesX> <framesY>
//
// Keys: emit, glow, inside, paletteMode, paletteIndex, fadeType, source, count (integers);
// radius, radiusGrowth, jitterRadius, jitterSpeed, life, follow, damping, spinRange,
// velRandom, emitterLife, emitterAge, fadeIn, fadeOut, sizeBase, sizeGrowth, frameRate
// (numbers); color=r,g,b,a; vel, accel, pos (the emitter's place) = x,y,z; image=name (as
// the file stores it, relative to the particle file's folder); shape=point, shape=ball:r,
// shape=box:x0,y0,z0,x1,y1,z1; palette=r,g,b,a,r,g,b,a (one colour pair, repeatable, at
// most 256). Defaults: emit 1, source 1, radiusGrowth 1, sizeBase 1, opacity 1, a point shape.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/prtc_write/prtc_writer.h"

using namespace OE;

namespace {

// Builds a particle emitter from key=value arguments and saves it, or, when the first argument is
// atlas, only writes an image's frame counts. main fills a Particles with defaults, then hands the
// arguments in turn to Apply, which parses each value and stores it over the default. Palette
// colours and the image name are gathered outside the emitter, because the palette is set in one
// call after the loop and the name goes to PrtcWriter::Save. A bad argument ends the run before
// any file is opened.
int Usage() {
  std::fprintf(stderr,
               "usage: prtc_write <file.particle> [key=value ...]\n"
               "       prtc_write atlas <image file> <framesX> <framesY>\n");
  return 2;
}

// Comma-separated numbers; false unless exactly n of them.
bool Numbers(const char* text, float* out, int n) {
  // Values parsed before a failure stay in out, so callers must give up on false; Apply often
  // passes an emitter field directly, and main then exits without saving.
  int got = 0;
  const char* p = text;
  while (*p && got < n) {
    char* end = nullptr;
    out[got] = std::strtof(p, &end);
    if (end == p) return false;
    got++;
    p = end;
    if (*p == ',') p++;
    else if (*p) return false;
  }
  return got == n && !*p;
}

// strtol clamps a number too large for long, so the range test refuses overflow too while min and
// max lie inside the limits of long. Empty text and trailing characters, as in 12x, also fail.
bool Integer(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end != text && !*end && out >= min && out <= max;
}

// The range test is negated so that NaN, which strtof can read, fails as well. Fractions are cut
// off: 127.9 becomes 127.
bool ColorOf(const float* v, Color& c) {
  for (int i = 0; i < 4; i++)
    if (!(v[i] >= 0 && v[i] <= 255)) return false;
  c = Color(Byte(v[0]), Byte(v[1]), Byte(v[2]), Byte(v[3]));
  return true;
}

bool Apply(Particles& p, std::vector<Color>& palette, Str& image, const std::string& key, const char* v) {
  // Both key tables hold pointers into this call's p, so they can't be made static.
  struct ByteKey {
    const char* name;
    Byte* field;
  } bytes[] = {{"emit", &p.emit},   {"glow", &p.glow}, {"inside", &p.inside},
               {"paletteMode", &p.paletteMode}, {"paletteIndex", &p.paletteIndex}};
  for (const ByteKey& k : bytes)
    if (key == k.name) {
      long n;
      if (!Integer(v, 0, 255, n)) return false;
      *k.field = Byte(n);
      return true;
    }
  struct FloatKey {
    const char* name;
    float* field;
  } floats[] = {{"radius", &p.radius},           {"radiusGrowth", &p.radiusGrowth}, {"jitterRadius", &p.jitterRadius},
                {"jitterSpeed", &p.jitterSpeed}, {"life", &p.life},                 {"follow", &p.follow},
                {"damping", &p.damping},         {"spinRange", &p.spinRange},       {"velRandom", &p.velRandom},
                {"emitterLife", &p.emitterLife}, {"emitterAge", &p.emitterAge},     {"fadeIn", &p.fadeIn},
                {"fadeOut", &p.fadeOut},         {"sizeBase", &p.sizeBase},         {"sizeGrowth", &p.sizeGrowth},
                {"frameRate", &p.frameRate}};
  for (const FloatKey& k : floats)
    if (key == k.name) return Numbers(v, k.field, 1);
  long n;
  float f[8];
  // The comma expression stores the value only after Integer succeeded, then yields true.
  if (key == "fadeType") return Integer(v, 0, 255, n) && (p.fadeType = UInt(n), true);
  if (key == "source") return Integer(v, 0, 255, n) && (p.source = UInt(n), true);
  if (key == "count") return Integer(v, 0, PARTICLE_FILE_COUNT_MAX, n) && (p.setCount(Int(n)), true);
  if (key == "color") return Numbers(v, f, 4) && ColorOf(f, p.color);
  // Numbers writes three floats starting at x, which relies on y and z following it directly.
  if (key == "vel") return Numbers(v, &p.vel.x, 3);
  if (key == "accel") return Numbers(v, &p.accel.x, 3);
  if (key == "pos") return Numbers(v, &p.matrix.pos.x, 3);
  if (key == "image") {
    image = Str(v);
    return true;
  }
  if (key == "palette") {
    Color a, b;
    // palette counts single colours, two to a pair, hence the doubled limit.
    if (!Numbers(v, f, 8) || !ColorOf(f, a) || !ColorOf(f + 4, b) || palette.size() >= 2 * PARTICLE_PALETTE_MAX)
      return false;
    palette.push_back(a);
    palette.push_back(b);
    return true;
  }
  if (key == "shape") {
    // Filled aside and copied to p only once the text has parsed. The point and the ball sit at
    // the origin; pos moves the emitter through its matrix instead.
    Shape s;
    if (!std::strcmp(v, "point")) {
      s.type = SHAPE_POINT;
      s.point = Vec(0, 0, 0);
    } else if (!std::strncmp(v, "ball:", 5) && Numbers(v + 5, f, 1)) {
      s.type = SHAPE_BALL;
      s.ball = Ball(f[0], Vec(0, 0, 0));
    } else if (!std::strncmp(v, "box:", 4) && Numbers(v + 4, f, 6)) {
      s.type = SHAPE_BOX;
      s.box = Box(Vec(f[0], f[1], f[2]), Vec(f[3], f[4], f[5]));
    } else {
      return false;
    }
    p.shape = s;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (!std::strcmp(argv[1], "atlas")) {
    long x, y;
    if (argc != 5 || !Integer(argv[3], 0, 65535, x) || !Integer(argv[4], 0, 65535, y)) return Usage();
    if (!PrtcWriter::SaveAtlas(Str(argv[2]), UShort(x), UShort(y))) {
      std::fprintf(stderr, "prtc_write: can't write %s.imga\n", argv[2]);
      return 1;
    }
    return 0;
  }
  Particles p;
  p.emit = 1;
  p.source = PARTICLE_SOURCE_SHAPE;
  p.radiusGrowth = 1;
  p.sizeBase = 1;
  p.opacity = 1;
  p.matrix.identity();
  p.shape.type = SHAPE_POINT;
  p.shape.point = Vec(0, 0, 0);
  std::vector<Color> palette;
  Str image;
  // The first = splits the argument, so a value may contain more of them. A repeated key
  // overwrites, except palette, which adds another pair.
  for (int i = 2; i < argc; i++) {
    const char* eq = std::strchr(argv[i], '=');
    if (!eq || !Apply(p, palette, image, std::string(argv[i], size_t(eq - argv[i])), eq + 1)) {
      std::fprintf(stderr, "prtc_write: bad argument %s\n", argv[i]);
      return 2;
    }
  }
  // The count is in pairs: two palette arguments give four colours and a count of 2.
  if (!palette.empty()) p.setPalette(palette.data(), Int(palette.size() / 2));
  if (!PrtcWriter::Save(Str(argv[1]), p, image)) {
    std::fprintf(stderr, "prtc_write: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
