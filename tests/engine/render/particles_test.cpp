// Particle emitters: the particle file of every version (written by the writer tool's code
// for version 3, byte by byte before it) with its damaged forms, the atlas file, the fades,
// spawning by source, the update's life, motion and following, palettes, and the quads the
// draw batch gets on the display's device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/draw_batch.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/orientation.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh_part.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/engine/mesh/byte_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/prtc_write/prtc_writer.h"

using namespace OE;

namespace {

// Emitters are written to memory files, loaded again and compared, then stepped and drawn. Sample
// supplies the filled emitter for most file tests; the current version's bytes come from the
// writer tool and the older ones from OldFile. Loading into an emitter that already holds data
// shows that a failure empties it. Time reaches update only through Clock.gameDelta, which the
// clock fixture sets per step and restores. The drawing tests count primitives on the device, and
// an emitter draws only in the renderer pass that matches its renderMode.
std::vector<Byte> Contents(File& f) {
  std::vector<Byte> out(size_t(f.size));
  f.seek(0);
  f.get(out.data(), Int(out.size()));
  return out;
}

Shape Point(const Vec& p) {
  Shape s;
  s.type = SHAPE_POINT;
  s.point = p;
  return s;
}

// Uses the shape's own save, so the hand-built old files need no knowledge of how a shape is laid
// out.
std::vector<Byte> ShapeBytes(const Shape& s) {
  File f;
  f.openGrowingMemory(64);
  s.save(f);
  return Contents(f);
}

// An emitter with every header field set to a value of its own.
Particles Sample() {
  Particles p;
  p.emit = 1, p.paletteMode = 1, p.inside = 1, p.paletteIndex = 1, p.glow = 7, p.fadeType = 1;
  p.source = PARTICLE_SOURCE_SHAPE;
  p.color = Color(10, 20, 30, 40);
  p.radius = 0.5f, p.radiusGrowth = 1.5f, p.jitterRadius = 0.01f, p.jitterSpeed = 2, p.life = 3;
  p.follow = 0.25f, p.damping = 0.1f, p.spinRange = 1, p.velRandom = 0.2f;
  p.emitterLife = 9, p.emitterAge = 1, p.opacity = 0.75f, p.fadeIn = 0.5f, p.fadeOut = 0.6f;
  p.sizeBase = 1.25f, p.sizeGrowth = 0.125f, p.frameRate = 12;
  p.vel = Vec(1, 2, 3), p.accel = Vec(0, -9.8f, 0);
  p.matrix.setPos(Vec(4, 5, 6));
  p.shape = Point(Vec(1, 1, 1));
  // The count comes first, because it makes the array that the loop below fills.
  p.setCount(3);
  for (Int i = 0; i < 3; i++) {
    p.particles[i].age = float(i);
    p.particles[i].lifeMax = 5;
    p.particles[i].pos = Vec(float(i), 0, 0);
  }
  const Color pairs[4] = {Color(1, 2, 3, 4), Color(5, 6, 7, 8), Color(9, 10, 11, 12), Color(13, 14, 15, 16)};
  // Two pairs are four colours: palette[2] and palette[3] belong to index 1.
  p.setPalette(pairs, 2);
  p.particles[0].paletteIdx = 1;
  return p;
}

// The last argument has the particle records stored as well. With hasData false the file stands
// for an empty emitter.
std::vector<Byte> Written(const Particles& p, Bool hasData = true) {
  File f;
  f.openGrowingMemory(256);
  PrtcWriter::Write(f, p, Str(u""), hasData, true);
  return Contents(f);
}

Bool Load(Particles& p, const std::vector<Byte>& bytes) {
  File f;
  OpenBytes(f, bytes);
  return p.load(f, u"");
}

// A file of version 0, 1 or 2: the 158-byte header (no paletteIndex), the colours as stored.
std::vector<Byte> OldFile(Byte version, Color colour, Color pairFirst, Byte glow, Byte paletteIdx) {
  Bytes b;
  b.raw("PRTC", 4).u8(version);
  // Version 0 has no hasData byte, so its header starts one byte earlier than in version 1.
  if (version >= 1) b.u8(1);
  b.u8(1).u8(0).u8(0).u8(glow).u8(0).u8(PARTICLE_SOURCE_SHAPE);  // emit .. source
  b.u32(1).u32(1).raw(&colour, 4);
  for (Int i = 0; i < 9; i++) b.f32(i == 4 ? 2.0f : 0.0f);  // life 2
  b.zeros(12 + 16).f32(4);  // emitter life, age, opacity; fades and sizes; frameRate 4
  b.vec(0, 0, 0).vec(0, 0, 0);
  b.f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).vec(0, 0, 0);  // matrix
  // Guards the hand-written layout: a field too many or too few above would shift everything after
  // it.
  EXPECT_EQ(b.b.size(), size_t(5 + (version >= 1) + 158));
  // The first byte says that records are stored. A record is 44 bytes and starts with its palette
  // index, hence 1 + 43.
  b.u8(1).u8(paletteIdx).zeros(43);  // one particle
  b.raw(&pairFirst, 4).u8(0).u8(0).u8(0).u8(255);
  b.u32(0);  // no image
  std::vector<Byte> s = ShapeBytes(Point(Vec(0, 0, 0)));
  b.raw(s.data(), s.size());
  return b.b;
}

}  // namespace

TEST(ParticleFile, Version3RoundTripsThroughTheWriter) {
  Particles src = Sample();
  Particles p;
  ASSERT_TRUE(Load(p, Written(src)));
  EXPECT_EQ(p.emit, 1);
  EXPECT_EQ(p.inside, 1);
  EXPECT_EQ(p.glow, 7);
  EXPECT_EQ(p.fadeType, 1u);
  EXPECT_EQ(p.source, PARTICLE_SOURCE_SHAPE);
  EXPECT_EQ(p.color.r, 10);
  EXPECT_EQ(p.color.a, 40);
  EXPECT_FLOAT_EQ(p.radiusGrowth, 1.5f);
  EXPECT_FLOAT_EQ(p.velRandom, 0.2f);
  EXPECT_FLOAT_EQ(p.emitterAge, 1);
  EXPECT_FLOAT_EQ(p.opacity, 0.75f);
  EXPECT_FLOAT_EQ(p.sizeGrowth, 0.125f);
  EXPECT_FLOAT_EQ(p.frameRate, 12);
  EXPECT_FLOAT_EQ(p.accel.y, -9.8f);
  EXPECT_FLOAT_EQ(p.matrix.pos.z, 6);
  EXPECT_EQ(p.shape.type, UInt(SHAPE_POINT));
  ASSERT_EQ(p.count, 3);
  EXPECT_FLOAT_EQ(p.particles[2].age, 2);
  EXPECT_FLOAT_EQ(p.particles[1].pos.x, 1);
  EXPECT_EQ(p.particles[0].paletteIdx, 1);
  ASSERT_EQ(p.paletteCount, 2u);
  EXPECT_EQ(p.palette[3].r, 13);
  // Palette mode with the second palette draws in the second palette pass.
  EXPECT_EQ(p.paletteIndex, 1);
  // The pass follows from two fields: paletteMode 1 asks for a palette pass and paletteIndex 1
  // picks the second one.
  EXPECT_EQ(p.renderMode, UInt(RENDER_PALETTE1));
  EXPECT_FALSE(p.image);

  // hasData 0: an empty emitter, and success.
  Particles empty = Sample();
  // The target starts as a full sample, so the zeros below prove that loading cleared the old
  // content.
  ASSERT_TRUE(Load(empty, Written(src, false)));
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.source, 0u);
  EXPECT_EQ(empty.paletteCount, 0u);
}

TEST(ParticleFile, OlderVersionsShiftTheHeaderAndSwapColours) {
  struct Case {
    Byte version;
    Color colour, pairFirst;  // as loaded
  } cases[] = {
      {0, Color(30, 20, 10, 40), Color(3, 2, 1, 4)},
      {1, Color(30, 20, 10, 40), Color(3, 2, 1, 4)},
      {2, Color(10, 20, 30, 40), Color(1, 2, 3, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    Particles p;
    // The same stored bytes go in for each version. Versions 0 and 1 keep red and blue the other
    // way round, so 10, 20, 30, 40 loads as 30, 20, 10, 40; version 2 loads them unchanged.
    ASSERT_TRUE(Load(p, OldFile(c.version, Color(10, 20, 30, 40), Color(1, 2, 3, 4), 9, 0)));
    // Glow comes right after the place of paletteIndex. Read at the version 3 offset it would take
    // the fade type, which is 0 here, instead of 9.
    EXPECT_EQ(p.glow, 9) << "the fields after the missing byte";
    EXPECT_EQ(p.paletteIndex, 0);
    EXPECT_FLOAT_EQ(p.life, 2);
    EXPECT_FLOAT_EQ(p.frameRate, 4);
    EXPECT_FLOAT_EQ(p.matrix.z.z, 1);
    EXPECT_EQ(std::vector<int>({p.color.r, p.color.g, p.color.b, p.color.a}),
              std::vector<int>({c.colour.r, c.colour.g, c.colour.b, c.colour.a}));
    ASSERT_EQ(p.paletteCount, 1u);
    EXPECT_EQ(std::vector<int>({p.palette[0].r, p.palette[0].g, p.palette[0].b, p.palette[0].a}),
              std::vector<int>({c.pairFirst.r, c.pairFirst.g, c.pairFirst.b, c.pairFirst.a}));
    EXPECT_EQ(p.renderMode, UInt(RENDER_BLEND));
  }
}

TEST(ParticleFile, DamagedFilesFailAndStoredIndexesAreClamped) {
  const std::vector<Byte> good = Written(Sample());
  Particles p;
  ASSERT_TRUE(Load(p, good));

  // Every cut of the file fails cleanly and leaves an empty emitter.
  for (size_t n = 0; n < good.size(); n++) {
    std::vector<Byte> cut(good.begin(), good.begin() + long(n));
    Particles q = Sample();
    // Even the loss of the last byte has to fail: the cuts run from an empty file to one byte
    // short.
    EXPECT_FALSE(Load(q, cut)) << n << " bytes";
    EXPECT_EQ(q.count, 0) << n << " bytes";
    EXPECT_EQ(q.palette, nullptr);
  }

  const size_t header = 4 + 1 + 1;  // tag, version, hasData
  // In the version 3 header the particle count lies at byte 7, after seven one-byte fields, and
  // the palette pair count at byte 11. The patches below rely on these offsets.
  const size_t afterHeader = header + PARTICLE_HEADER_SIZE;
  // Copies the four bytes with memcpy because the offsets need not be aligned: the particle count
  // lies at byte 13 of the file.
  auto patched = [&](size_t at, UInt v) {
    std::vector<Byte> b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  std::vector<Byte> tag = good, version = good;
  tag[0] = 'X';
  version[4] = 4;
  // With the stored flag set to 0 below, no records follow and the stream's length says nothing
  // about the count, so only the fixed limit can refuse it.
  std::vector<Byte> noParticles = patched(header + 7, UInt(PARTICLE_FILE_COUNT_MAX) + 1);
  noParticles[afterHeader] = 0;
  // The length of the image name follows the stored flag, three records of 44 bytes and two pairs
  // of 8, that is 1 + 132 + 16 = 149 bytes after the header. The 200 pairs are within the limit of
  // 256 but need 1600 bytes, more than the stream has left.
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } failing[] = {
      {"signature", tag},
      {"version 4", version},
      {"more particles than the stream holds", patched(header + 7, 0x10000000)},
      {"a particle count of 2^32 - 1", patched(header + 7, 0xFFFFFFFFu)},
      {"257 palette pairs", patched(header + 11, 257)},
      {"more pairs than the stream holds", patched(header + 11, 200)},
      {"an unstored particle count beyond the limit", noParticles},
      {"an image name longer than the stream", patched(afterHeader + 1 + 3 * 44 + 2 * 8, 0x7FFFFFFF)},
      {"a wide image name longer than the stream", patched(afterHeader + 1 + 3 * 44 + 2 * 8, 0xFFFFFFFFu)},
  };
  for (const Case& c : failing) {
    Particles q;
    EXPECT_FALSE(Load(q, c.bytes)) << c.what;
    EXPECT_EQ(q.count, 0) << c.what;
  }

  // A stored palette index at or beyond the palette is clamped to its last pair.
  std::vector<Byte> index = good;
  // Skips the stored flag and the first 44-byte record to reach the palette index of particle 1.
  index[afterHeader + 1 + 44] = 200;
  ASSERT_TRUE(Load(p, index));
  EXPECT_EQ(p.particles[1].paletteIdx, 1);
  Particles none;
  // With a single pair the last valid index is 0, so the stored 5 becomes 0.
  ASSERT_TRUE(Load(none, OldFile(2, Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 5)));
  EXPECT_EQ(none.particles[0].paletteIdx, 0);
}

TEST(ParticleFile, AtlasBesideTheImage) {
  const TempFolder folder;
  const std::string dir = folder / "particle_atlas";
  const Str image(dir.c_str());
  Str full = image;
  full += u".gfx";
  // Values unlike those in the file, so a failed load that writes to them is noticed.
  UShort x = 5, y = 6;
  EXPECT_FALSE(LoadImageAtlas(full, x, y)) << "no atlas file";
  EXPECT_EQ(x, 5);
  ASSERT_TRUE(PrtcWriter::SaveAtlas(full, 4, 2));
  EXPECT_TRUE(LoadImageAtlas(full, x, y));
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 2);

  // The atlas file is named after the whole image name, extension included, with .imga added.
  const std::string name = dir + ".gfx.imga";
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } bad[] = {
      {"version 1", Bytes().raw("IMGA", 4).u8(1).u16(3).u16(3).b},
      {"signature", Bytes().raw("IMGB", 4).u8(0).u16(3).u16(3).b},
      {"short", Bytes().raw("IMGA", 4).u8(0).u16(3).b},
      {"empty", {}},
  };
  for (const Case& c : bad) {
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    // Set again for each case. The short file still holds a readable first number, 3, so the
    // loader must have both numbers before it writes either.
    x = 4, y = 2;
    EXPECT_FALSE(LoadImageAtlas(full, x, y)) << c.what;
    EXPECT_EQ(x, 4) << c.what;
    EXPECT_EQ(y, 2) << c.what;
  }
}

TEST(ParticleFile, CacheLoadsByNameAndIsCleared) {
  const TempFolder folder;
  const std::string name = folder / "cached.particle";
  ASSERT_TRUE(PrtcWriter::Save(Str(name.c_str()), Sample(), Str(u"")));
  // The cache is global; entries left by other tests would spoil the count of 1 below.
  ClearParticlesCache();
  Particles* p = ParticlesCache.get(Str(name.c_str()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 3);
  // Save keeps the count in the header but no records, unlike Written above, so the three
  // particles come back blank.
  EXPECT_EQ(p->particles[0].lifeMax, 0) << "the particles themselves are not stored";
  EXPECT_EQ(ParticlesCache.get(Str(name.c_str())), p) << "held by name";
  EXPECT_EQ(ParticlesCache.elms(), 1);
  ClearParticlesCache();
  EXPECT_EQ(ParticlesCache.elms(), 0);
}

TEST(ParticleFile, ByNameLoadFailureDeletesTheEmitter) {
  Particles p = Sample();
  EXPECT_FALSE(p.load(Str(u"no such folder/none.particle")));
  EXPECT_EQ(p.count, 0);
  // A source of 0 marks an inactive emitter, which neither updates nor draws.
  EXPECT_EQ(p.source, 0u);
}

TEST(Particles, FadeCurves) {
  const float e = 1e-5f;
  // Half way up its rise, which ends at 0.1, the curve is already at about 0.707, so the rise is
  // not linear. Type 1 behaves the same half way to its peak at 0.5.
  EXPECT_NEAR(ParticleFade(0)(0.05f), std::sqrt(0.5f), e);
  EXPECT_NEAR(ParticleFade(0)(0.1f), 1, e);
  EXPECT_NEAR(ParticleFade(0)(1.0f), 0, e);
  EXPECT_NEAR(ParticleFade(1)(0.5f), 1, e);
  // Past the end of life the curve stays at 0 and does not turn negative.
  EXPECT_NEAR(ParticleFade(1)(1.5f), 0, e);
  EXPECT_NEAR(ParticleFade(1)(0.25f), std::sqrt(0.5f), e);
  EXPECT_EQ(ParticleFade(2)(0.3f), 1);
  // Type numbers without a curve of their own give a constant 1, that is no fading.
  EXPECT_EQ(ParticleFade(255)(0.9f), 1);
}

class ParticleClock : public ::testing::Test {
 protected:
  float delta = 0;
  void SetUp() override { delta = Clock.gameDelta; }
  void TearDown() override { Clock.gameDelta = delta; }
  // Update takes no time argument, so the step is put into the clock first. The result is false
  // once the emitter has ended or when it has no source.
  static Bool Step(Particles& p, float dt) {
    Clock.gameDelta = dt;
    return p.update();
  }
};

TEST_F(ParticleClock, EmitterLifeFadesInAndOut) {
  Particles p;
  p.setShape(Point(Vec(0, 0, 0)));
  p.emitterLife = 2, p.fadeIn = 0.5f, p.fadeOut = 0.5f;
  struct Case {
    // The ages after the steps are 0.25, 1 and 1.75. The first is half of the fade in, 0.25 / 0.5,
    // and the last has 0.25 of the life of 2 left, again half of the fade. One more step of 0.25
    // reaches the end.
    float dt, opacity;
  } steps[] = {{0.25f, 0.5f}, {0.75f, 1}, {0.75f, 0.5f}};
  for (const Case& c : steps) {
    ASSERT_TRUE(Step(p, c.dt));
    EXPECT_NEAR(p.opacity, c.opacity, 1e-5f) << p.emitterAge;
  }
  EXPECT_FALSE(Step(p, 0.25f)) << "the life has ended";
  EXPECT_EQ(p.opacity, 0);

  Particles forever;
  forever.setShape(Point(Vec(0, 0, 0)));
  EXPECT_TRUE(Step(forever, 0.5f));
  EXPECT_EQ(forever.opacity, 1);
  Particles inactive;
  EXPECT_FALSE(Step(inactive, 0.5f));
}

TEST_F(ParticleClock, RespawnCarriesTheOvershoot) {
  Particles p;
  p.setShape(Point(Vec(0, 0, 0)));
  p.emit = 1, p.life = 1;
  p.setCount(1);
  p.particles[0].age = 0.9f, p.particles[0].lifeMax = 1;
  ASSERT_TRUE(Step(p, 0.4f));
  // The age would be 0.9 + 0.4 = 1.3. The old life of 1 is taken off and the new particle starts
  // at 0.3, which keeps the emission even when frames are long.
  EXPECT_NEAR(p.particles[0].age, 0.3f, 1e-5f);
  // A new life is drawn at random between 0.8 and 1 times the emitter's life.
  EXPECT_GE(p.particles[0].lifeMax, 0.8f);
  EXPECT_LE(p.particles[0].lifeMax, 1.0f);

  // A fresh emitter's particles start at ages within their lives.
  p.setCount(50);
  for (Int i = 0; i < 50; i++) p.particles[i] = Particle{};
  p.reset();
  for (Int i = 0; i < 50; i++) {
    EXPECT_GE(p.particles[i].age, 0);
    EXPECT_LT(p.particles[i].age, p.particles[i].lifeMax);
  }
  // Without emission a particle that ends stays empty.
  p.emit = 0;
  // Beyond the longest life of 1, so this step ends the particle. A lifeMax of 0 marks the empty
  // slot.
  p.particles[0].age = 2;
  ASSERT_TRUE(Step(p, 0.1f));
  EXPECT_EQ(p.particles[0].lifeMax, 0);
  EXPECT_EQ(p.particles[0].age, 0);
}

TEST_F(ParticleClock, MotionDampingGrowthAndFollowing) {
  Particles p;
  p.setSourceMesh(nullptr);  // no mesh: spawned at the matrix, which is the emitter matrix
  p.matrix.identity();
  p.emit = 1, p.life = 100;
  // Damping and growth are rates per second, raised to the power of the step: 1 - 0.75 = 0.25 of
  // the speed stays after a second, 0.5 of it after half a second, and the radius grows by 4^0.5 =
  // 2.
  p.damping = 0.75f, p.accel = Vec(0, -10, 0), p.radiusGrowth = 4;
  p.setCount(1);
  // A reference into the emitter's array: it holds only as long as the count is not set again.
  Particle& q = p.particles[0];
  q = Particle{};
  q.lifeMax = 100, q.radius = 1, q.vel = Vec(2, 0, 0);
  ASSERT_TRUE(Step(p, 0.5f));
  EXPECT_NEAR(q.vel.x, 1, 1e-5f);  // 2 x 0.25^0.5
  // The acceleration is added undamped, -10 x 0.5 = -5. The position then moves by the new
  // velocity, 1 x 0.5 and -5 x 0.5.
  EXPECT_NEAR(q.vel.y, -5, 1e-5f);
  EXPECT_NEAR(q.pos.x, 0.5f, 1e-5f);
  EXPECT_NEAR(q.pos.y, -2.5f, 1e-5f);
  EXPECT_NEAR(q.radius, 2, 1e-5f);

  // Full following moves the particle with the emitter; half following moves a newborn
  // particle fully and an old one hardly at all.
  struct Case {
    float follow, age, moved;
  } cases[] = {{1, 50, 3}, {0.5f, 0, 3}, {0.5f, 99.9999f, 0}, {0.75f, 100, 1.5f}};
  // A particle follows fully at birth, and its share falls with age towards 2 x follow - 1. At the
  // end that is 1 for follow 1, 0 for 0.5 and 0.5 for 0.75, so a move of 3 gives 3, 0 and 1.5.
  for (const Case& c : cases) {
    Particles e;
    e.setSourceMesh(nullptr);
    e.matrix.identity();
    e.emit = 1, e.life = 100, e.radiusGrowth = 1, e.follow = c.follow;
    e.setCount(1);
    e.particles[0] = Particle{};
    // Slightly above 100, so the particle of age 100 is still alive and is not spawned anew.
    e.particles[0].lifeMax = 100.0001f;
    e.particles[0].age = c.age;
    ASSERT_TRUE(Step(e, 0));  // the first update only notes the matrix
    e.matrix.pos = Vec(3, 0, 0);
    // A step of no time: the move measured below comes from the emitter's matrix alone, not from
    // velocity.
    ASSERT_TRUE(Step(e, 0));
    EXPECT_NEAR(e.particles[0].pos.x, c.moved, 1e-3f) << c.follow << " at " << c.age;
  }
}

TEST(Particles, SpawnBySource) {
  Particles p;
  p.emit = 1, p.life = 1, p.radius = 1;
  p.matrix.setPos(Vec(5, 0, 0));
  p.setCount(1);

  Shape ball;
  ball.type = SHAPE_BALL;
  ball.ball = Ball(1, Vec(0, 0, 0));
  p.setShape(ball);
  p.inside = 1;
  for (Int i = 0; i < 20; i++) {
    p.init(0);
    EXPECT_LE(Dist(p.particles[0].pos, Vec(5, 0, 0)), 1.0001f);
  }
  p.inside = 0;
  p.init(0);
  EXPECT_NEAR(Dist(p.particles[0].pos, Vec(5, 0, 0)), 1, 1e-4f) << "on the surface";

  PosOrientation object;
  object.identity();
  object.pos = Vec(7, 8, 9);
  p.source = PARTICLE_SOURCE_OBJECT;
  // The emitter keeps a plain pointer and reads it at each spawn, so the source has to outlive its
  // use.
  p.sourcePtr = &object;
  p.init(0);
  EXPECT_FLOAT_EQ(p.particles[0].pos.y, 8);

  Shape shapes[2] = {Point(Vec(1, 0, 0)), Point(Vec(1, 0, 0))};
  p.source = PARTICLE_SOURCE_SHAPES, p.sourcePtr = shapes, p.sourceCount = 2;
  p.init(0);
  // Two equal points make the random choice irrelevant. The result is 1 and not 6: listed shapes
  // are not moved by the emitter matrix, unlike the ball above.
  EXPECT_FLOAT_EQ(p.particles[0].pos.x, 1);

  // A bone of the skeleton, along its length, posed by its matrix.
  Skeleton skel;
  skel.bones.setCount(2);
  skel.bones[0].reset().identity();
  skel.bones[0].pos = Vec(0, 0, 0), skel.bones[0].length = 0;
  skel.bones[1].reset().identity();
  skel.bones[1].pos = Vec(0, 0, 0), skel.bones[1].length = 2, skel.bones[1].flags = 1;
  AnimatedSkeleton anim;
  anim.create(&skel, 1, Matrix().setPos(Vec(0, 10, 0)));
  anim.updateMatrix(Matrix().setPos(Vec(0, 10, 0)));
  p.setSourceBones(&anim, true);
  // Only bone 1 is taken; bone 0 has no length to spawn along.
  ASSERT_EQ(p.sourceCount, 1u);
  EXPECT_EQ(p.bones[0], 1);
  for (Int i = 0; i < 10; i++) {
    p.init(0);
    EXPECT_NEAR(p.particles[0].pos.y, 10, 1e-4f);
    EXPECT_GE(p.particles[0].pos.z, -1e-4f);
    EXPECT_LE(p.particles[0].pos.z, 2.0001f);
  }

  // A mesh's surface moved by the emitter matrix.
  Mesh box;
  box.create(1);
  box.parts[0].base.createBox(Box(Vec(-1, -1, -1), Vec(1, 1, 1)));
  p.setSourceMesh(&box);
  for (Int i = 0; i < 10; i++) {
    p.init(0);
    // Taking off the emitter's position leaves a point of the box itself, whose largest coordinate
    // is 1 in size exactly when it lies on the surface.
    const Vec q = p.particles[0].pos - Vec(5, 0, 0);
    EXPECT_NEAR(std::max(std::abs(q.x), std::max(std::abs(q.y), std::abs(q.z))), 1, 1e-4f) << "on a face";
  }

  // Missing sources and unknown kinds spawn at the emitter matrix.
  for (UInt kind : {2u, 3u, 4u, 5u, 6u, 7u, 9u}) {
    p.source = kind, p.sourcePtr = nullptr, p.sourceCount = 0;
    // The mesh is held apart from sourcePtr, so it has to be emptied separately.
    p.mesh.clear();
    p.init(0);
    EXPECT_FLOAT_EQ(p.particles[0].pos.x, 5) << kind;
  }
}

TEST(Particles, PalettesCopiesAndBaking) {
  EXPECT_EQ(PaletteColor(Color(255, 0, 0, 0), 0).g, 198);
  const Color first = PaletteColor(Color(255, 0, 0, 0), 0);
  EXPECT_EQ(std::vector<int>({first.r, first.g, first.b, first.a}), std::vector<int>({255, 198, 17, 213}));
  const Color none = PaletteColor(Color(0, 0, 0, 0), 0);
  EXPECT_EQ(std::vector<int>({none.r, none.g, none.b, none.a}), std::vector<int>({0, 0, 0, 0}));
  const Color half = PaletteColor(Color(0, 0, 128, 128), 0);  // (204,243,249,213) and (128,128,128,45)
  // Channels act as weights. Blue and alpha weigh the same here, so the result is their mean: (204
  // + 128) / 2 = 166 and (213 + 45) / 2 = 129.
  EXPECT_EQ(half.r, 166);
  EXPECT_EQ(half.a, 129);

  // The palette image's column at three quarters of its width, rows 0 to 3.
  Image pal;
  pal.createSoft(8, 4, IMAGE_R8G8B8A8);
  // Column 6 is three quarters of the width of 8. Each channel reads its own row, so blue takes
  // row 2 with 10 x 3 = 30.
  for (UInt y = 0; y < 4; y++) pal.setColor(6, y, Color(Byte(10 * (y + 1)), 0, 0, 255));
  TheRenderer.palette[1] = &pal;
  EXPECT_EQ(PaletteColor(Color(0, 0, 255, 0), 1).r, 30);
  // The renderer outlives the local image and must not go on referring to it.
  TheRenderer.palette[1].clear();

  Particles p = Sample();
  std::vector<Color> pairs(257 * 2, Color(1, 1, 1, 1));
  p.setPalette(pairs.data(), 257);
  // A particle's palette index is one byte, which reaches 256 pairs at most.
  EXPECT_EQ(p.paletteCount, 0u) << "more than 256 pairs clear it";
  p.setPalette(pairs.data(), 3);
  EXPECT_EQ(p.paletteCount, 3u);
  // The particles must not point past the end after the palette has been replaced.
  for (Int i = 0; i < p.count; i++) EXPECT_LT(p.particles[i].paletteIdx, 3);

  Particles copy;
  copy.prevMatrix.setPos(Vec(1, 2, 3));
  copy = p;
  // Both arrays are copied, so changing or deleting one emitter leaves the other's data alone.
  EXPECT_NE(copy.palette, p.palette);
  EXPECT_NE(copy.particles, p.particles);
  EXPECT_EQ(copy.palette[5].r, 1);
  EXPECT_EQ(copy.count, 3);
  // The note of the previous matrix belongs to the target's own motion and is not taken over by
  // assignment.
  EXPECT_FLOAT_EQ(copy.prevMatrix.pos.y, 2) << "kept";

  // Baking maps every colour through its palette and leaves the palette passes.
  Particles b = Sample();
  b.paletteIndex = 0;
  b.color = Color(255, 0, 0, 0);
  b.palette[0] = Color(0, 255, 0, 0);
  b.bakePalette();
  EXPECT_EQ(b.paletteMode, 0);
  EXPECT_EQ(b.color.g, 198);
  EXPECT_EQ(b.palette[0].r, 64);
  // Baking has cleared paletteMode, and from that the blend pass is chosen; baked colours sent
  // through a palette pass would be mapped twice.
  b.setRenderMode();
  EXPECT_EQ(b.renderMode, UInt(RENDER_BLEND));

  // The application's flag bakes at load.
  const UInt flags = TheApp.flags;
  TheApp.flags |= APP_PARTICLE_COLOURS_AT_LOAD;
  Particles loaded;
  ASSERT_TRUE(Load(loaded, Written(Sample())));
  TheApp.flags = flags;
  EXPECT_EQ(loaded.paletteMode, 0);
  EXPECT_EQ(loaded.renderMode, UInt(RENDER_BLEND));
}

// ---------------------------------------------------------------- drawing

class ParticleDraw : public DisplayTest {
 protected:
  Image img;
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;
    ASSERT_TRUE(img.create(4, 4, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
  }
  void TearDown() override {
    TheRenderer.pass = 0;
    TheRenderer.glow = false;
    img.del();
    DisplayTest::TearDown();
  }
  // Reset brings the particles to life, and the opacity is set by hand because no update runs
  // before drawing. The render mode is chosen last, from the finished fields.
  Particles emitter(Int n) {
    Particles p;
    p.setShape(Point(Vec(0, 0, 2)));
    p.emit = 1, p.life = 1, p.radius = 0.1f, p.sizeBase = 1, p.color = Color(255, 255, 255, 255);
    p.setCount(n);
    p.reset();
    p.opacity = 1;
    p.image = &img;
    p.setRenderMode();
    return p;
  }
  const D3D9GlStats& Stats() { return *D3D9GlGetStats(D3DDevice); }
};

TEST_F(ParticleDraw, QuadsOfFourVerticesAndSixIndexesInTheirPass) {
  EXPECT_EQ(DrawBatchStride(VTX3D_BILB), 44);
  EXPECT_EQ(DrawBatchStride(VTX3D_PARTICLE), 48);
  ASSERT_NE(MainShader.ParticleCol, nullptr);
  for (ShaderTech* t : MainShader.ParticleTex) ASSERT_NE(t, nullptr);
  // The first argument adds the P, the second the S, and the third is the number of A letters.
  EXPECT_STREQ(MainShader.ParticleTex[ParticleTexIndex(true, true, 2)]->name.data, "ParticleTexPSAA");
  EXPECT_STREQ(MainShader.ParticleTex[ParticleTexIndex(false, true, 0)]->name.data, "ParticleTexS");
  EXPECT_STREQ(MainShader.ParticleTex[ParticleTexIndex(false, false, 1)]->name.data, "ParticleTexA");

  // 50 particles are more than one batch buffer holds: no quad is split between two draws.
  Particles p = emitter(50);
  p.glow = 3;
  TheRenderer.pass = RENDER_BLEND;
  D3D9GlResetStats(D3DDevice);
  p.draw(1);
  // Two triangles per particle. The sum stays exactly 100 across several draws, so nothing is lost
  // or repeated where one buffer ends and the next begins.
  EXPECT_EQ(Stats().primitives, 100u);
  EXPECT_GT(Stats().draws, 1u);
  EXPECT_TRUE(TheRenderer.glow);
  EXPECT_EQ(D.alphaMode, ALPHA_BLEND_FACTOR);
  // The emitter's glow of 3 travels as the alpha of the blend factor, and drawing it also raises
  // the renderer's glow flag.
  EXPECT_EQ(D.blendFactorColor.a, 3);
  EXPECT_EQ(TheDrawBatch.kind, 0) << "the batch is ended";

  // An atlas draws kind 10, the palette passes add.
  Particles a = emitter(5);
  a.framesX = 4;
  a.paletteMode = 1;
  // Chosen again because paletteMode changed after emitter() had picked the blend pass; otherwise
  // nothing would be drawn in the palette pass.
  a.setRenderMode();
  TheRenderer.pass = RENDER_PALETTE;
  D3D9GlResetStats(D3DDevice);
  a.draw(1);
  EXPECT_EQ(Stats().primitives, 10u);
  EXPECT_EQ(D.alphaMode, ALPHA_ADD);

  // Nothing in another pass, without an image, at no opacity or inactive.
  struct Case {
    const char* what;
    Byte pass;
    float opacity, mul;
    Bool image;
    UInt source;
  } none[] = {{"other pass", RENDER_PALETTE, 1, 1, true, 1},
              {"no image", RENDER_BLEND, 1, 1, false, 1},
              {"zero opacity", RENDER_BLEND, 0, 1, true, 1},
              {"zero multiplier", RENDER_BLEND, 1, 0, true, 1},
              {"inactive", RENDER_BLEND, 1, 1, true, 0}};
  for (const Case& c : none) {
    // Each row spoils one condition of an emitter that would otherwise draw, so a failure points
    // at the check concerned.
    Particles q = emitter(3);
    q.opacity = c.opacity;
    if (!c.image) q.image.clear();
    q.source = c.source;
    TheRenderer.pass = c.pass;
    D3D9GlResetStats(D3DDevice);
    q.draw(c.mul);
    EXPECT_EQ(Stats().primitives, 0u) << c.what;
  }
}
