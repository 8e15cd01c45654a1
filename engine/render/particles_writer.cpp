/*
 * Flattens an emitter into a stream by packing its fixed-size fields into one header buffer, then
 * appending the variable-length parts, whose sizes follow from the two counts in that header.
 */
#include "engine/render/particles_writer.h"

#include <cstring>

#include "engine/core/file.h"
#include "engine/render/particles.h"

namespace OE {

Bool WriteParticles(File& f, const Particles& p, const Str& imageName, Bool hasData, Bool withParticles) {
  UInt tag = PRTC_TAG;
  Bool ok = f.put(&tag, 4);
  f.putVarUInt(PRTC_VERSION);
  Byte has = hasData ? 1 : 0;
  ok = ok && f.put(&has, 1);
  if (!hasData) return ok;
  Byte h[PARTICLE_HEADER_SIZE] = {};
  // Copied bytewise because the layout has no padding: the floats from offset 19 on are unaligned.
  auto at = [&](Int offset, const void* v, Int n) { std::memcpy(h + offset, v, size_t(n)); };
  h[0] = p.emit;
  h[1] = p.paletteMode;
  h[2] = p.inside;
  h[3] = p.paletteIndex;
  h[4] = p.glow;
  h[5] = Byte(p.fadeType);
  h[6] = Byte(p.source);
  // A count whose array is null is stored as 0.
  const UInt count = UInt(p.particles ? p.count : 0), pairs = p.palette ? p.paletteCount : 0;
  at(7, &count, 4);
  at(11, &pairs, 4);
  at(15, &p.color, 4);
  const float f9[9] = {p.radius, p.radiusGrowth, p.jitterRadius, p.jitterSpeed, p.life,
                       p.follow, p.damping,      p.spinRange,    p.velRandom};
  at(19, f9, 36);
  const float f3[3] = {p.emitterLife, p.emitterAge, p.opacity};
  at(55, f3, 12);
  const float f4[4] = {p.fadeIn, p.fadeOut, p.sizeBase, p.sizeGrowth};
  at(67, f4, 16);
  at(83, &p.frameRate, 4);
  at(87, &p.vel, 12);
  at(99, &p.accel, 12);
  // The matrix ends the header exactly: 111 + 48 = 159.
  at(111, &p.matrix, 48);
  ok = ok && f.put(h, PARTICLE_HEADER_SIZE);
  // The header keeps its count when this flag is 0, so the number of particles to spawn is not
  // lost.
  Byte hasParticles = withParticles && count ? 1 : 0;
  ok = ok && f.put(&hasParticles, 1);
  if (hasParticles) ok = ok && f.put(p.particles, Int(count) * Int(sizeof(Particle)));
  if (pairs) ok = ok && f.put(p.palette, Int(pairs) * 8);
  f.putString(imageName);
  p.shape.save(f);
  return ok;
}

}  // namespace OE
