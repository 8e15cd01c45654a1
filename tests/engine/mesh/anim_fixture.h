// ANIM files of every version built field by field: root keys (version 3 on), one bone and
// one event. Shared by the animation tests and the fuzz seeds.
#pragma once

#include <vector>

#include "engine/mesh/animation.h"
#include "tests/engine/mesh/byte_fixture.h"

namespace animfx {

using OE::Byte;

inline void OrnKey(Bytes& out, float time) { out.f32(time).vec(0, 0, 1).vec(0, 1, 0).vec(0.1f, 0, 0).vec(0, 0.2f, 0); }
inline void RotKey(Bytes& out, float time) { out.f32(time).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8); }
inline void PosKey(Bytes& out, float time) { out.f32(time).vec(1, 2, 3).vec(4, 5, 6); }

// A key block of a version 3 to 5 file: one key in every array the version has.
inline void KeyBlock(Bytes& out, Byte version) {
  out.u16(1).u16(1).u16(1);
  if (version >= 4) out.u16(1);
  if (version == 5) out.u16(1);
  OrnKey(out, 0.5f);
  RotKey(out, 0.25f);
  PosKey(out, 0.75f);
  if (version == 4) out.f32(0.1f).f32(0.5f).f32(0.1f);
  if (version == 5) out.f32(0.1f).vec(0.5f, 0.6f, 0.7f).vec(0.1f, 0.2f, 0.3f);
  if (version == 5) out.f32(0.2f).f32(1).f32(2).f32(3).f32(4).f32(0).f32(0).f32(0).f32(1);
}

// An ANIM file of the given version: root keys (version 3 on), one bone, one event.
inline std::vector<Byte> Fixture(Byte version) {
  Bytes out;
  out.raw("ANIM", 4).u8(version);
  if (version <= 1) out.u8(0xAA);
  out.u16(1).u16(1).u16(OE::ANIM_LOOP).f32(2.5f);
  if (version >= 3) {
    KeyBlock(out, version);
    out.name("AVeryLongBoneNameOfTwentyFive", 32);
    KeyBlock(out, version);
    out.name("Step", 32).f32(1.25f);
  } else {
    out.u16(1);
    if (version >= 1) out.u16(1);
    if (version == 2) out.u16(1);
    out.name("AVeryLongBoneNameOfTwentyFive", 16);
    OrnKey(out, 0.5f);
    if (version == 2) RotKey(out, 0.25f);
    if (version >= 1) PosKey(out, 0.75f);
    out.name("Step", 16).f32(1.25f);
  }
  return out.b;
}

}  // namespace animfx
