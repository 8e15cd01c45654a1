#pragma once

// Particle files written: a version-3 "PRTC" file, field by field as Particles::load reads
// it: the version, hasData, the 159-byte header, hasParticles, the particles, the palette,
// the image name and the emission shape.

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

struct File;
struct Particles;

// imageName as the file stores it (relative to the file's folder); hasData false writes an
// empty emitter; withParticles stores the particles as they are (without them the
// emitter's reset spawns them). False when the stream took less than was written.
Bool WriteParticles(File& f, const Particles& p, const Str& imageName, Bool hasData = true,
                    Bool withParticles = true);

}  // namespace OE
