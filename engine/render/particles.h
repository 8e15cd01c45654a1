#pragma once

// Particle emitters: a fixed number of particles spawned in an emission shape, aged, moved
// and respawned every frame, and drawn as camera-facing quads through the draw batch in the
// renderer's blend pass or palette passes. Emitters come from "PRTC" particle files; an
// image may have an "IMGA" atlas description beside it. Main thread only.

#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/shape.h"
#include "engine/math/vec.h"
#include "engine/mesh/mesh.h"

namespace OE {

struct File;
struct AnimatedSkeleton;

// One particle, stored raw (44 bytes) in particle files.
struct Particle {
  Byte paletteIdx;  // its colour pair in the emitter's palette
  Byte pad[3];
  float age;      // seconds since spawn
  float lifeMax;  // life length in seconds
  float radius;   // current size
  float spin;     // radians per second; the drawn angle is spin x age
  Vec pos;        // world space
  Vec vel;
};
static_assert(sizeof(Particle) == 44, "a particle is stored as 44 bytes");

// Emission source kinds.
enum : UInt {
  PARTICLE_SOURCE_NONE = 0,
  PARTICLE_SOURCE_SHAPE = 1,       // the emitter's own shape moved by its matrix
  PARTICLE_SOURCE_SHAPE_PTR = 2,   // a Shape given by pointer
  PARTICLE_SOURCE_SHAPES = 3,      // one of sourceCount Shapes given by pointer, at random
  PARTICLE_SOURCE_OBJECT = 4,      // the position of a PosOrientation given by pointer
  PARTICLE_SOURCE_BONES = 5,       // the bones of an AnimatedSkeleton given by pointer
  PARTICLE_SOURCE_MESH = 6,        // the surface of mesh moved by the emitter matrix
  PARTICLE_SOURCE_MESH_POSED = 7,  // the surface of mesh posed by an AnimatedSkeleton
};

constexpr UInt PRTC_TAG = 0x43545250;  // "PRTC"
constexpr UInt PRTC_VERSION = 3;
constexpr UInt IMGA_TAG = 0x41474D49;  // "IMGA"
constexpr Int PARTICLE_HEADER_SIZE = 159;  // 158 before version 3 (no paletteIndex)
constexpr Int PARTICLE_PALETTE_MAX = 256;  // colour pairs of a palette at most
// Particles a file may ask for without storing them (they are spawned by reset).
constexpr Int PARTICLE_FILE_COUNT_MAX = 1 << 20;

// The alpha curve of a fade type over a particle's life (0..1).
using ParticleFadeFunc = float (*)(float s);
// 0 rise and fall, 1 sine; other types a constant 1.
ParticleFadeFunc ParticleFade(UInt fadeType);

// The entry of the main shader's "ParticleTex" family (P, S, then A repeated a times).
inline Int ParticleTexIndex(Bool palette, Bool soft, Int a) { return (palette ? 0 : 6) + (soft ? 0 : 3) + (2 - a); }

// The colour through the palette of that index: the average of the palette's four colours
// weighted by the input's red, green, blue and alpha.
Color PaletteColor(Color c, Int paletteIndex);

struct Particles {
  Particle* particles = nullptr;
  Int count = 0;
  Byte emit = 0;  // 0: a particle that ends its life stays invisible
  Byte glow = 0;
  Color color{0, 0, 0, 0};  // without a palette
  UInt fadeType = 0;
  float radius = 0, radiusGrowth = 0, jitterRadius = 0, jitterSpeed = 0, life = 0, follow = 0,
        damping = 0, spinRange = 0, velRandom = 0;
  Vec vel{0, 0, 0}, accel{0, 0, 0};
  float emitterLife = 0, emitterAge = 0;
  float fadeIn = 0, fadeOut = 0;
  float sizeBase = 0, sizeGrowth = 0;
  Matrix matrix{};
  Shape shape;
  Byte inside = 0;
  ImagePtr image;
  UShort framesX = 0, framesY = 0;  // atlas frames across and down
  float frameRate = 0;              // atlas frames per second of particle age
  Byte paletteMode = 0;
  Byte paletteIndex = 0;  // 0: the first palette pass, 1: the second
  float opacity = 0;
  UInt renderMode = 0;  // 9, 14 or 15
  UInt source = 0;      // PARTICLE_SOURCE_*
  const void* sourcePtr = nullptr;  // not owned
  UInt sourceCount = 0;
  MeshPtr mesh;
  Byte* bones = nullptr;  // bone indexes allowed for kind 5 (sourceCount of them)
  Color* palette = nullptr;  // pairs: a particle fades from the first to the second
  UInt paletteCount = 0;
  Matrix prevMatrix{};

  Particles();
  Particles(const Particles& other);
  ~Particles() { del(); }
  // Every field but prevMatrix; the arrays are copied, the image and mesh shared.
  Particles& operator=(const Particles& other);

  // Frees and releases everything and zeroes the emitter.
  void del();
  void setCount(Int n);  // exactly n particles (negative: 0), new ones zeroed
  // n pairs (two colours each); n outside 1..256 or no data clears the palette.
  void setPalette(const Color* pairs, Int n);
  void setShape(const Shape& s);
  // Kind 5 with that skeleton; listedOnly: only its bones whose flag bit 0 is set.
  void setSourceBones(const AnimatedSkeleton* skel, Bool listedOnly);
  void setSourceMesh(Mesh* m);
  void setRenderMode();
  // Maps the colours through their palette once, so that the blend pass draws them.
  void bakePalette();

  void init(Int i);  // spawns particle i
  void reset();      // spawns every particle
  // Once per frame with the game delta; false when inactive or its life has ended.
  Bool update();
  // In the renderer's pass equal to renderMode.
  void draw(float opacityMul = 1) const;

  // A particle file; image names are relative to folder.
  Bool load(File& f, const Char* folder);
  Bool load(Str name);

 private:
  Vec spawnPos() const;
  Matrix currentMatrix() const;
  void copyFrom(const Particles& other);
};

// The particle emitters loaded by name.
extern Cache<Particles> ParticlesCache;
void ClearParticlesCache();

// Reads the atlas file beside the image ("name.imga"): false for a missing or damaged file,
// which leaves the counts as they were.
Bool LoadImageAtlas(Str imageName, UShort& framesX, UShort& framesY);
// The same from an open stream of the atlas file.
Bool LoadImageAtlas(File& f, UShort& framesX, UShort& framesY);

}  // namespace OE
