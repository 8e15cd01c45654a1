/*
 * Simulates, draws and loads particle systems. A system keeps a fixed array of particles: update()
 * ages and moves them and recycles expired ones in place through init(), which asks spawnPos() for
 * a point on the current source. update() also works out the emitter's opacity, which draw()
 * multiplies into the colours while writing one quad per particle to the shared batch. Particles,
 * bone list and palette are owned arrays, whereas sourcePtr is borrowed and must outlive its use.
 * renderMode ties a system to one pass and has to be recomputed when the palette mode changes.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/ball.h"
#include "engine/math/orientation.h"
#include "engine/math/random.h"
#include "engine/math/scalar.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

constexpr float FOLLOW_EPS = 3.5e-5f;

Bool LoadByName(void* p, Str name) { return static_cast<Particles*>(p)->load(name); }

// Climbs over the first tenth of life, then falls for the rest: s = 0.025 gives 0.5, s = 0.1 gives
// 1, s = 0.775 gives about 0.5 again. The factor 1.1111112 is 1 / 0.9, stretching the fall over
// the remaining nine tenths.
float FadeRiseFall(float s) { return s < 0.1f ? Sqrt(10 * s) : Sqrt(1 - (s - 0.1f) * 1.1111112f); }
// The clamp keeps the sine from going negative past the end of life; the peak of 1 is at half
// life.
float FadeSine(float s) { return std::sin(Clamp(s, 0.0f, 1.0f) * PI); }
float FadeNone(float) { return 1; }

// Colours of files before version 2 are stored blue first.
Color SwapRB(Color c) { return Color(c.b, c.g, c.r, c.a); }

template <typename T>
T* CopyArray(const T* src, Int n) {
  // Null or empty input gives null, so callers derive their count from the returned pointer.
  if (!src || n <= 0) return nullptr;
  T* out = new T[size_t(n)];
  // Copies raw bytes, so T must be a type for which that is a valid copy.
  std::memcpy(static_cast<void*>(out), src, sizeof(T) * size_t(n));
  return out;
}

// The header's fields by their byte offsets (the 159-byte form; the older form lacks
// paletteIndex at offset 3 and every later field sits one byte earlier).
struct HeaderReader {
  const Byte* b;
  Int shift;  // 0 or 1
  // Offsets 0 to 2 precede the missing field and need no shift; in the older form byte(4) reads
  // b[3].
  Byte byte(Int at) const { return b[at < 3 ? at : at - shift]; }
  template <typename T>
  T get(Int at) const {
    T v;
    // Copied rather than cast, because the fields sit at unaligned offsets.
    std::memcpy(&v, b + at - shift, sizeof(T));
    return v;
  }
};

}  // namespace

OE_REGISTRY(5) Cache<Particles> ParticlesCache(16, LoadByName);

void ClearParticlesCache() { ParticlesCache.del(); }

ParticleFadeFunc ParticleFade(UInt fadeType) {
  switch (fadeType) {
    case 0: return FadeRiseFall;
    case 1: return FadeSine;
    default: return FadeNone;
  }
}

// Uses the four channels of c as weights for four palette colours and returns the weighted mean.
// Pure red (255, 0, 0, 0) gives the first colour, and equal red and green give the average of the
// first two. The built-in colours serve when no usable palette image can be locked.
Color PaletteColor(Color c, Int paletteIndex) {
  Vec4 cols[4] = {Color(255, 198, 17, 213).asVec4(), Color(64, 255, 0, 213).asVec4(),
                  Color(204, 243, 249, 213).asVec4(), Color(128, 128, 128, 45).asVec4()};
  Image* p = paletteIndex >= 0 && paletteIndex < 2 ? TheRenderer.palette[paletteIndex].image : nullptr;
  // The lock is tried last, so the unlock below pairs with a lock that succeeded.
  if (p && p->w > 0 && p->h >= 4 && p->lock(LOCK_READ)) {
    // Samples the column three quarters across, one row per weight: an image 64 wide is read at x
    // = 48.
    const UInt x = UInt(p->w * 3 / 4);
    for (UInt y = 0; y < 4; y++) cols[y] = p->color(x, y).asVec4();
    p->unlock();
  }
  const float w[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
  Vec4 sum(0, 0, 0, 0);
  for (Int i = 0; i < 4; i++) sum += cols[i] * w[i];
  const float total = w[0] + w[1] + w[2] + w[3];
  // With four zero weights the sum is already zero and the division is skipped.
  if (total != 0) sum *= 1 / total;
  return Color(sum);
}

// ---------------------------------------------------------------- life cycle

Particles::Particles() = default;

Particles::Particles(const Particles& other) { copyFrom(other); }

Particles& Particles::operator=(const Particles& other) {
  if (this != &other) {
    // del() zeroes prevMatrix and copyFrom() leaves it alone, so it is put back by hand: the
    // target goes on following from its own last placement.
    const Matrix keep = prevMatrix;
    del();
    copyFrom(other);
    prevMatrix = keep;
  }
  return *this;
}

// Overwrites the owned pointers without freeing them, so it may run only on a new object or after
// del().
void Particles::copyFrom(const Particles& o) {
  particles = CopyArray(o.particles, o.count);
  count = particles ? o.count : 0;
  emit = o.emit, glow = o.glow, color = o.color, fadeType = o.fadeType;
  radius = o.radius, radiusGrowth = o.radiusGrowth, jitterRadius = o.jitterRadius;
  jitterSpeed = o.jitterSpeed, life = o.life, follow = o.follow, damping = o.damping;
  spinRange = o.spinRange, velRandom = o.velRandom, vel = o.vel, accel = o.accel;
  emitterLife = o.emitterLife, emitterAge = o.emitterAge, fadeIn = o.fadeIn, fadeOut = o.fadeOut;
  sizeBase = o.sizeBase, sizeGrowth = o.sizeGrowth, matrix = o.matrix, shape = o.shape;
  inside = o.inside, image = o.image, framesX = o.framesX, framesY = o.framesY;
  frameRate = o.frameRate, paletteMode = o.paletteMode, paletteIndex = o.paletteIndex;
  opacity = o.opacity, renderMode = o.renderMode, source = o.source, sourcePtr = o.sourcePtr;
  sourceCount = o.sourceCount, mesh = o.mesh;
  // The bone list is duplicated because both objects delete theirs; sourcePtr above is shared as
  // it is.
  bones = o.source == PARTICLE_SOURCE_BONES ? CopyArray(o.bones, Int(o.sourceCount)) : nullptr;
  // An entry is a pair of colours, so 3 entries copy 6.
  palette = CopyArray(o.palette, Int(o.paletteCount) * 2);
  paletteCount = palette ? o.paletteCount : 0;
}

// Pointers are nulled after the deletes, so a second call does no harm. The zeroed prevMatrix also
// tells update() that there is no earlier placement to follow from.
void Particles::del() {
  delete[] particles;
  delete[] bones;
  delete[] palette;
  image.clear();
  mesh.clear();
  const Matrix zero{};
  // Every plain field back to zero; the handles are already empty.
  particles = nullptr, count = 0, emit = 0, glow = 0, color = Color(0, 0, 0, 0), fadeType = 0;
  radius = radiusGrowth = jitterRadius = jitterSpeed = life = follow = damping = spinRange = velRandom = 0;
  vel = accel = Vec(0, 0, 0);
  emitterLife = emitterAge = fadeIn = fadeOut = sizeBase = sizeGrowth = 0;
  matrix = zero, shape = Shape(), inside = 0, framesX = framesY = 0, frameRate = 0;
  paletteMode = paletteIndex = 0, opacity = 0, renderMode = 0, source = 0, sourcePtr = nullptr;
  sourceCount = 0, bones = nullptr, palette = nullptr, paletteCount = 0, prevMatrix = zero;
}

void Particles::setCount(Int n) {
  if (n < 0) n = 0;
  if (n == count) return;
  Particle* p = n ? new Particle[size_t(n)] : nullptr;
  // New particles start zeroed: with a life of 0, the first update that advances time sends them
  // to init().
  if (n) std::memset(static_cast<void*>(p), 0, sizeof(Particle) * size_t(n));
  // Keeps the shared front part: growing from 10 to 15 copies 10, shrinking to 4 copies 4.
  if (particles && p) std::memcpy(static_cast<void*>(p), particles, sizeof(Particle) * size_t(Min(n, count)));
  delete[] particles;
  particles = p;
  count = n;
}

void Particles::setPalette(const Color* pairs, Int n) {
  // A null pointer or a number out of range removes the palette.
  if (!pairs || n < 1 || n > PARTICLE_PALETTE_MAX) {
    delete[] palette;
    palette = nullptr;
    paletteCount = 0;
    return;
  }
  // Indices are dealt anew only when the number of pairs changes; new colours in the same number
  // leave particles on their pair.
  if (UInt(n) != paletteCount)
    for (Int i = count - 1; i >= 0; i--) particles[i].paletteIdx = Byte(SharedRandom(UInt(n)));
  // Copied before the old array is freed, so pairs may point into the current palette.
  Color* p = CopyArray(pairs, n * 2);
  delete[] palette;
  palette = p;
  paletteCount = UInt(n);
}

void Particles::setShape(const Shape& s) {
  shape = s;
  source = PARTICLE_SOURCE_SHAPE;
}

void Particles::setSourceBones(const AnimatedSkeleton* skel, Bool listedOnly) {
  source = PARTICLE_SOURCE_BONES;
  sourcePtr = skel;
  mesh.clear();
  delete[] bones;
  bones = nullptr;
  sourceCount = 0;
  // Without a list spawnPos() picks among the whole skeleton; the same happens when no bone
  // carries the flag.
  if (!listedOnly || !skel || !skel->skeleton) return;
  const Mems<SkelBone>& b = skel->skeleton->bones;
  Int n = 0;
  // Adds 0 or 1 per bone, giving the exact size of the list filled below.
  for (Int i = 0; i < b.count; i++) n += b[i].flags & 1;
  if (!n) return;
  bones = new Byte[size_t(n)];
  for (Int i = b.count - 1; i >= 0; i--)
    if (b[i].flags & 1) bones[sourceCount++] = Byte(i);
}

void Particles::setSourceMesh(Mesh* m) {
  source = PARTICLE_SOURCE_MESH;
  mesh = m;
  sourcePtr = nullptr;
  sourceCount = 1;
}

void Particles::setRenderMode() {
  renderMode = !paletteMode ? RENDER_BLEND : paletteIndex ? RENDER_PALETTE1 : RENDER_PALETTE;
}

// Clearing paletteMode first makes a second call do nothing. renderMode is not touched, so
// setRenderMode() has to follow, as it does in load().
void Particles::bakePalette() {
  if (!paletteMode) return;
  paletteMode = 0;
  color = PaletteColor(color, paletteIndex);
  for (UInt i = 0; i < paletteCount * 2; i++) palette[i] = PaletteColor(palette[i], paletteIndex);
}

// ---------------------------------------------------------------- spawning and update

Vec Particles::spawnPos() const {
  // The built-in shape and the unposed mesh are placed by matrix; sources reached through
  // sourcePtr are taken as already placed. A source whose data is missing leaves the switch and
  // spawns at matrix.pos.
  Random& r = SharedRandom;
  switch (source) {
    case PARTICLE_SOURCE_SHAPE: return r(shape, inside != 0) * matrix;
    case PARTICLE_SOURCE_SHAPE_PTR:
      if (sourcePtr) return r(*static_cast<const Shape*>(sourcePtr), inside != 0);
      break;
    case PARTICLE_SOURCE_SHAPES:
      if (sourcePtr && sourceCount)
        return r(static_cast<const Shape*>(sourcePtr)[r(sourceCount)], inside != 0);
      break;
    case PARTICLE_SOURCE_OBJECT:
      if (sourcePtr) return static_cast<const PosOrientation*>(sourcePtr)->pos;
      break;
    case PARTICLE_SOURCE_BONES: {
      const AnimatedSkeleton* a = static_cast<const AnimatedSkeleton*>(sourcePtr);
      if (!a || !a->skeleton || !a->skeleton->bones.count) break;
      const Int last = a->skeleton->bones.count - 1;
      Int i = bones && sourceCount ? bones[r(sourceCount)] : Int(r(UInt(last + 1)));
      // The list was built from the skeleton given at that time, so an index is held within the
      // bones present now.
      if (i > last) i = last;
      const SkelBone& b = a->skeleton->bones[i];
      // A random point along the bone in the skeleton's own pose, then carried by the animated
      // bone's matrix.
      return (b.pos + b.dir * r(b.length)) * a->bone(i).matrix;
    }
    case PARTICLE_SOURCE_MESH:
      if (mesh) return r(*mesh, nullptr) * matrix;
      break;
    case PARTICLE_SOURCE_MESH_POSED:
      if (mesh && sourcePtr) return r(*mesh, static_cast<const AnimatedSkeleton*>(sourcePtr));
      break;
    default: break;
  }
  return matrix.pos;
}

void Particles::init(Int i) {
  if (i < 0 || i >= count) return;
  Particle& p = particles[i];
  // While emission is off a particle gets a life of 0, so it comes back here on later updates and
  // starts again once emit is set.
  if (!emit) {
    p.age = 0;
    p.lifeMax = 0;
    return;
  }
  Random& r = SharedRandom;
  // Read before the fields are overwritten; the age carried over below depends on them.
  const float prevAge = p.age, prevLife = p.lifeMax;
  p.pos = spawnPos();
  p.paletteIdx = Byte(r(paletteCount));
  p.vel = vel + r(Ball(velRandom, Vec(0, 0, 0)), true);
  p.spin = r(-spinRange, spinRange);
  p.radius = r(0.8f, 1.0f) * radius;
  p.lifeMax = r(0.8f, 1.0f) * life;
  // Expiring at age 2.1 of a 2.0 life starts the new life at 0.1, and fmod keeps a long frame from
  // overrunning it. A first spawn takes a random age instead, which spreads the particles over
  // their lives; nextafter keeps that age below lifeMax.
  if (prevLife > FOLLOW_EPS)
    // The overshoot of the old life carries over; a life of 0 keeps none.
    p.age = p.lifeMax > 0 ? std::fmod(prevAge - prevLife, p.lifeMax) : 0;
  else
    p.age = p.lifeMax > 0 ? Min(r(p.lifeMax), std::nextafter(p.lifeMax, 0.0f)) : 0;
}

void Particles::reset() {
  for (Int i = count - 1; i >= 0; i--) init(i);
}

Matrix Particles::currentMatrix() const {
  Matrix m;
  // Identity is the answer for a source with missing data, so such a system sees no movement.
  m.identity();
  switch (source) {
    case PARTICLE_SOURCE_SHAPE: shape.matrix().mul(matrix, m); break;
    case PARTICLE_SOURCE_SHAPE_PTR:
      if (sourcePtr) m = static_cast<const Shape*>(sourcePtr)->matrix();
      break;
    case PARTICLE_SOURCE_SHAPES:
      if (sourcePtr && sourceCount) m = static_cast<const Shape*>(sourcePtr)[SharedRandom(sourceCount)].matrix();
      break;
    case PARTICLE_SOURCE_OBJECT:
      if (sourcePtr) m = Matrix(*static_cast<const PosOrientation*>(sourcePtr));
      break;
    case PARTICLE_SOURCE_BONES:
    case PARTICLE_SOURCE_MESH_POSED:
      if (sourcePtr) m = static_cast<const AnimatedSkeleton*>(sourcePtr)->root.matrix;
      break;
    case PARTICLE_SOURCE_MESH: m = matrix; break;
    default: break;
  }
  return m;
}

Bool Particles::update() {
  if (!source) return false;
  const float dt = Clock.gameDelta;
  // A life of 0 or less means an endless emitter: its age stands still and its opacity is 1.
  if (emitterLife > 0) {
    emitterAge += dt;
    if (emitterAge >= emitterLife) {
      opacity = 0;
      return false;
    }
    const float left = emitterLife - emitterAge;
    // With a life of 10 and both fades at 2, opacity is 0.5 at age 1, 1 at age 5 and 0.5 at age 9.
    // The fade-in is tested first. A fade time of 0 fails its comparison here, so it is not
    // divided by.
    opacity = emitterAge < fadeIn ? emitterAge / fadeIn : left < fadeOut ? left / fadeOut : 1;
  } else {
    opacity = 1;
  }
  const Matrix cur = currentMatrix();
  // A zero x axis in prevMatrix marks that there is no earlier placement, so the first update does
  // not drag particles across the world.
  const Bool following = follow > FOLLOW_EPS && (prevMatrix.x.x != 0 || prevMatrix.x.y != 0 || prevMatrix.x.z != 0);
  const Bool full = follow >= 1 - FOLLOW_EPS;
  Matrix d;
  // d carries a point from the previous placement to where it would be had it stayed attached.
  if (following) GetTransform(d, prevMatrix, cur);
  // a weighs a pull that fades with age, b a constant one. follow = 0.25 gives a = 0.5, b = 0; 0.5
  // gives 1 and 0; 0.75 gives 0.5 and 0.5, so stronger settings hold on to older particles.
  const float a = 1 - std::abs(follow - 0.5f) * 2, b = Clamp(follow * 2 - 1, 0.0f, 1.0f);
  // Powers of the time step make the result independent of frame rate: damping 0.75 over half a
  // second keeps 0.25 ^ 0.5 = 0.5 of the speed.
  const float keep = Pow(1 - damping, dt), grow = Pow(radiusGrowth, dt);
  const Vec push = accel * dt;
  for (Int i = count - 1; i >= 0; i--) {
    Particle& p = particles[i];
    p.age += dt;
    // An expired particle is respawned and skips this frame's motion, since its new position
    // already belongs to the current placement.
    if (p.age > p.lifeMax) {
      init(i);
      continue;
    }
    if (following) {
      const Vec q = p.pos * d;
      if (full) {
        p.pos = q;
      } else {
        // Runs from 1 at birth to 0 at the end of life; squared, it loosens the pull quickly.
        const float t = 1 - p.age / p.lifeMax;
        p.pos += (q - p.pos) * (t * t * a + b);
      }
    }
    p.vel = p.vel * keep + push;
    p.pos += p.vel * dt;
    p.radius *= grow;
  }
  // Stored after the loop, so the next update measures movement from here.
  prevMatrix = cur;
  return true;
}

// ---------------------------------------------------------------- drawing

void Particles::draw(float opacityMul) const {
  Renderer& r = TheRenderer;
  const float alphaAll = opacity * opacityMul;
  // A system draws in the one pass that matches renderMode. The negated comparison also turns away
  // a NaN opacity.
  if (!source || !image || r.pass != renderMode || !(alphaAll > 0)) return;
  const Bool palettePass = r.pass != RENDER_BLEND;
  // Soft edges need a depth buffer to read, and are dropped when depth is locked in the off state.
  const Bool soft = D.particlesSoft && r.depthAvailable() && !(D.depthLocked && !D.depthOn);
  const Bool atlas = framesX >= 2 || framesY >= 2;
  ShaderTech* tech;
  if (atlas) {
    tech = MainShader.ParticleTex[ParticleTexIndex(palettePass, soft, Min(Int(D.particleFrameBlend), 2))];
  } else if (!palettePass && !soft) {
    tech = MainShader.ParticleCol;
  } else {
    // Without an atlas the single frame of a 1 x 1 atlas is the whole image, whatever frame
    // the kind-9 vertices leave the shader.
    tech = MainShader.ParticleTex[ParticleTexIndex(palettePass, soft, 0)];
  }
  if (!tech) return;

  DrawBatch& batch = TheDrawBatch;
  // Ends a batch left open by earlier drawing, so its vertices are not drawn with the states set
  // below.
  if (batch.kind) batch.end();
  if (palettePass) {
    D.alpha(ALPHA_ADD);
  } else {
    D.alpha(ALPHA_BLEND_FACTOR);
    // Accumulated with or, so one glowing system is enough to raise the renderer's flag and a
    // later dull one does not clear it.
    r.glow |= glow != 0;
  }
  Matrix identity;
  identity.identity();
  // Particle positions are already placed in the world, so the object matrix must add nothing.
  SetObjMatrix(identity);
  D.blendFactor(Color(0, 0, 0, glow));
  D.depthWrite(false);
  if (MainShader.ParticleFrames)
    MainShader.ParticleFrames->set(atlas ? Vec2(float(Max(1, Int(framesX))), float(Max(1, Int(framesY)))) : Vec2(1, 1));
  batch.image(image);
  batch.shader(tech);
  // The two layouts differ by the frame number: 48 bytes are written per atlas vertex, 44 per
  // plain one.
  const Byte kind = atlas ? VTX3D_PARTICLE : VTX3D_BILB;
  batch.begin(kind, PRIM_TRIANGLES);

  const ParticleFadeFunc fade = ParticleFade(fadeType);
  // Grows linearly with emitter age: base 1 and growth 0.5 give 3 at age 4. An endless emitter's
  // age does not advance, so its size multiplier stays put.
  const float sizeMul = sizeBase + sizeGrowth * emitterAge;
  const Bool jitter = jitterRadius > 0.0002f;
  const float jitterTime = Clock.gameTime * jitterSpeed;
  // The jitter's random values are the same every frame: only the game time moves them.
  Random jr;
  const Ball sphere(jitterRadius, Vec(0, 0, 0));
  for (Int i = count - 1; i >= 0; i--) {
    const Particle& p = particles[i];
    const float s = p.lifeMax > 0 ? p.age / p.lifeMax : 0;
    Vec pos = p.pos;
    if (jitter) {
      // Particles take their random values in loop order, so one that skipped its draws would
      // shift the jitter of those after it.
      const Vec a = jr(sphere, false), b = jr(sphere, false);
      const float pa = jr(PI2), pb = jr(PI2);
      pos += a * std::sin(pa + jitterTime) + b * std::sin(pb + jitterTime * 0.7f);
    }
    Color c = color;
    if (palette && paletteCount) {
      // Pair 2 uses colours 4 and 5, blended from the first to the second over the particle's
      // life. The index is held to the last pair.
      const UInt k = std::min(UInt(p.paletteIdx), paletteCount - 1) * 2;
      c = Lerp(palette[k], palette[k + 1], s);
    }
    const float alpha = fade(s) * alphaAll;
    // The palette pass adds, and its channels act as weights, so the four are scaled together; the
    // blend pass applies the fade to alpha.
    c = palettePass ? ColorMulRGBA(c, alpha) : ColorAlpha(c, alpha);
    // The frame keeps its fraction: at 10 frames a second, age 0.35 gives 3.5.
    const float size = p.radius * sizeMul, angle = p.spin * p.age, frame = p.age * frameRate;

    Byte* v;
    UShort* ind;
    const Int first = batch.addVtxInd(4, v, 6, ind);
    // A negative index means the batch took no more, so the remaining particles are dropped and
    // those already added are still drawn.
    if (first < 0) break;
    const Int stride = DrawBatchStride(kind);
    static const float corner[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (Int k = 0; k < 4; k++, v += stride) {
      // The four vertices share one position and differ in their corner; size and angle travel
      // with them. These offsets must match the layout of the vertex kind.
      std::memcpy(v, &pos, 12);
      std::memcpy(v + 12, &p.vel, 12);
      std::memcpy(v + 24, corner[k], 8);
      std::memcpy(v + 32, &size, 4);
      std::memcpy(v + 36, &angle, 4);
      if (atlas) {
        std::memcpy(v + 40, &frame, 4);
        std::memcpy(v + 44, &c, 4);
      } else {
        std::memcpy(v + 40, &c, 4);
      }
    }
    static const UShort order[6] = {0, 1, 3, 3, 1, 2};
    // Two triangles share the edge between corners 1 and 3: with first = 8 the indices are 8, 9,
    // 11, 11, 9, 10.
    for (Int k = 0; k < 6; k++) ind[k] = UShort(first + order[k]);
  }
  batch.end();
}

// ---------------------------------------------------------------- files

Bool LoadImageAtlas(Str imageName, UShort& framesX, UShort& framesY) {
  if (!imageName.length) return false;
  Str name = imageName;
  name += u".imga";
  File f;
  return f.openRead(name) && LoadImageAtlas(f, framesX, framesY);
}

Bool LoadImageAtlas(File& f, UShort& framesX, UShort& framesY) {
  // The version starts at an impossible value, so a read that stores nothing is rejected below.
  UInt tag = 0, version = ~0u;
  if (!f.get(&tag, 4) || tag != IMGA_TAG || f.atEnd()) return false;
  f.getVarUInt(version);
  UShort xy[2];
  if (version != 0 || !f.get(xy, 4)) return false;
  // Written only after the reads succeed, so a failed load leaves the caller's frame counts alone.
  framesX = xy[0];
  framesY = xy[1];
  return true;
}

// Empties the system first, and a failure further down empties it again, so false means an empty
// system. Header fields go straight in, while the counts wait in locals until they have been
// checked.
Bool Particles::load(File& f, const Char* folder) {
  del();
  UInt tag = 0, version = ~0u;
  if (!f.get(&tag, 4) || tag != PRTC_TAG || f.atEnd()) return false;
  f.getVarUInt(version);
  if (version > PRTC_VERSION) return false;
  Bool ok = true;
  if (version >= 1) {
    Byte hasData = 0;
    if (!f.get(&hasData, 1)) return false;
    // A stored system without data is a valid empty one, so this counts as success.
    if (!hasData) return true;
  }
  // Versions before 3 use the shorter header: 158 bytes are read instead of 159 and paletteIndex
  // becomes 0.
  const Int shift = version >= 3 ? 0 : 1;
  Byte raw[PARTICLE_HEADER_SIZE];
  if (!f.get(raw, PARTICLE_HEADER_SIZE - shift)) return false;
  const HeaderReader h{raw, shift};
  emit = h.byte(0);
  paletteMode = h.byte(1);
  inside = h.byte(2);
  paletteIndex = shift ? 0 : h.byte(3);
  glow = h.byte(4);
  fadeType = h.byte(5);
  source = h.byte(6);
  const UInt n = h.get<UInt>(7), pairs = h.get<UInt>(11);
  color = h.get<Color>(15);
  float* f9[9] = {&radius, &radiusGrowth, &jitterRadius, &jitterSpeed, &life, &follow, &damping, &spinRange, &velRandom};
  for (Int i = 0; i < 9; i++) *f9[i] = h.get<float>(19 + 4 * i);
  emitterLife = h.get<float>(55);
  emitterAge = h.get<float>(59);
  opacity = h.get<float>(63);
  fadeIn = h.get<float>(67);
  fadeOut = h.get<float>(71);
  sizeBase = h.get<float>(75);
  sizeGrowth = h.get<float>(79);
  frameRate = h.get<float>(83);
  vel = h.get<Vec>(87);
  accel = h.get<Vec>(99);
  matrix = h.get<Matrix>(111);

  Byte hasParticles = 0;
  ok = f.get(&hasParticles, 1);
  // Counts are checked against what the stream still holds before anything is made.
  if (ok && pairs > UInt(PARTICLE_PALETTE_MAX)) ok = false;
  // Multiplied in 64 bits, so a huge count cannot wrap round to a small size and pass.
  if (ok && hasParticles && ULong(n) * sizeof(Particle) > f.left()) ok = false;
  // With no particle data to measure against, a fixed cap limits the allocation.
  if (ok && !hasParticles && n > UInt(PARTICLE_FILE_COUNT_MAX)) ok = false;
  if (ok) {
    setCount(Int(n));
    if (hasParticles) ok = f.get(particles, count * Int(sizeof(Particle)));
  }
  if (ok && pairs) {
    if (ULong(pairs) * 8 > f.left()) {
      ok = false;
    } else {
      // The fixed buffer suffices because pairs was checked against the maximum above; the palette
      // is made only once the read succeeds.
      Color buf[PARTICLE_PALETTE_MAX * 2];
      ok = f.get(buf, Int(pairs) * 8);
      if (ok) {
        if (version <= 1)
          for (UInt i = 0; i < pairs * 2; i++) buf[i] = SwapRB(buf[i]);
        palette = CopyArray(buf, Int(pairs) * 2);
        paletteCount = pairs;
      }
    }
  }
  if (ok && version <= 1) color = SwapRB(color);
  // A stored index at or beyond the palette would read past it.
  if (ok)
    for (Int i = 0; i < count; i++)
      if (particles[i].paletteIdx >= paletteCount) particles[i].paletteIdx = Byte(paletteCount ? paletteCount - 1 : 0);
  Str imageName;
  if (ok) {
    // The stored length must fit in what is left.
    UInt len = 0;
    const ULong at = f.pos;
    ok = f.get(&len, 4);
    // The low 31 bits are the length and the top bit marks two-byte characters: 0x80000005 needs
    // 10 bytes, 5 needs 5.
    const ULong need = ULong(len & 0x7FFFFFFFu) * (len & 0x80000000u ? 2 : 1);
    ok = ok && need <= f.left();
    if (ok) {
      // Steps back to the length, because getString() reads it again itself.
      f.seek(Long(at));
      f.getString(imageName);
    }
  }
  ok = ok && shape.load(f);
  if (!ok) {
    del();
    return false;
  }
  if (imageName.length) {
    image.get(imageName, folder);
    // Without a valid atlas file the frame counts stay 0 from del(), which draw() treats as a
    // single image.
    if (image) LoadImageAtlas(Str(Images.name(image)), framesX, framesY);
  }
  // Baking clears paletteMode, so it has to come before the render mode is derived from it.
  if (TheApp.flags & APP_PARTICLE_COLOURS_AT_LOAD) bakePalette();
  setRenderMode();
  return true;
}

Bool Particles::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    del();
    return false;
  }
  Char folder[260];
  GetPath(name.data, folder);
  return load(f, folder);
}

}  // namespace OE
