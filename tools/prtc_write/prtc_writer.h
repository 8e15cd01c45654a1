#pragma once

// Writes an emitter as a version-3 particle file (the engine's writer) and an image's
// atlas description.

#include "engine/core/file.h"
#include "engine/render/particles.h"
#include "engine/render/particles_writer.h"

namespace PrtcWriter {

using namespace OE;

// hasData 0 writes an empty emitter; withParticles stores the particles as they are.
inline Bool Write(File& f, const Particles& p, const Str& imageName, Bool hasData = true,
                  Bool withParticles = true) {
  return WriteParticles(f, p, imageName, hasData, withParticles);
}

// Writes the file on disk (the particles themselves only with withParticles: without them
// the emitter's reset spawns them); false when it cannot be written whole.
inline Bool Save(const Str& name, const Particles& p, const Str& imageName, Bool withParticles = false) {
  File f;
  if (!f.openWrite(name)) return false;
  Write(f, p, imageName, true, withParticles);
  return f.flush() && f.close();
}

// The atlas description beside an image ("name.imga").
inline Bool SaveAtlas(const Str& imageName, UShort framesX, UShort framesY) {
  Str name = imageName;
  name += u".imga";
  File f;
  if (!f.openWrite(name)) return false;
  UInt tag = IMGA_TAG;
  f.put(&tag, 4);
  f.putVarUInt(0);
  const UShort xy[2] = {framesX, framesY};
  f.put(xy, 4);
  return f.flush() && f.close();
}

}  // namespace PrtcWriter
