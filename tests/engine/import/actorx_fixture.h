#pragma once

// ActorX mesh and animation files written chunk by chunk for the importer tests, the
// damaged-input corpus and the fuzz seeds.

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "import_fixture.h"

inline LeBytes ChunkHeader(const char* id, int size, int count) {
  LeBytes h;
  h.text(id, 20).i32(0).i32(size).i32(count);
  return h;
}

struct PskBone {
  std::string name;
  int parent;
  OE::Quaternion q;
  OE::Vec pos;
};

inline LeBytes BoneRecord(const PskBone& b) {
  LeBytes r;
  r.text(b.name, 64).i32(0).i32(0).i32(b.parent);
  r.f32(b.q.x).f32(b.q.y).f32(b.q.z).f32(b.q.w).f32(b.pos.x).f32(b.pos.y).f32(b.pos.z);
  return r.f32(1).f32(1).f32(1).f32(1);
}

// A skeletal mesh file written chunk by chunk; record sizes can be set wrong on purpose.
struct PskFile {
  struct Wedge {
    int point;
    float u, v;
  };
  struct Face {
    int w0, w1, w2, material;
  };
  struct Weight {
    float weight;
    int point, bone;
  };
  std::vector<OE::Vec> points;
  std::vector<Wedge> wedges;
  std::vector<Face> faces;
  std::vector<std::string> materials;
  std::vector<PskBone> bones;
  std::vector<Weight> weights;
  int sizes[6] = {12, 16, 12, 88, 120, 12};

  LeBytes bytes() const {
    LeBytes f = ChunkHeader("ACTRHEAD", 0, 0);
    f.add(ChunkHeader("PNTS0000", sizes[0], int(points.size())));
    for (const OE::Vec& p : points) f.f32(p.x).f32(p.y).f32(p.z);
    f.add(ChunkHeader("VTXW0000", sizes[1], int(wedges.size())));
    for (const Wedge& w : wedges) f.u16(w.point).u16(0).f32(w.u).f32(w.v).u8(0).zeros(3);
    f.add(ChunkHeader("FACE0000", sizes[2], int(faces.size())));
    for (const Face& x : faces) f.u16(x.w0).u16(x.w1).u16(x.w2).u8(x.material).u8(0).u32(1);
    f.add(ChunkHeader("MATT0000", sizes[3], int(materials.size())));
    for (const std::string& m : materials) f.text(m, 64).zeros(24);
    f.add(ChunkHeader("REFSKELT", sizes[4], int(bones.size())));
    for (const PskBone& b : bones) f.add(BoneRecord(b));
    f.add(ChunkHeader("RAWWEIGHTS", sizes[5], int(weights.size())));
    for (const Weight& w : weights) f.f32(w.weight).i32(w.point).i32(w.bone);
    return f;
  }
};

inline const OE::Quaternion ActorXIdentity(0, 0, 0, 1);

// Three faces with the materials 0, 1 and 3 over five points, three bones.
inline PskFile SkinnedPsk() {
  PskFile f;
  f.points = {OE::Vec(0, 0, 0), OE::Vec(1, 0, 0), OE::Vec(0, 1, 0), OE::Vec(1, 1, 0), OE::Vec(0, 0, 1)};
  f.wedges = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0.5f, 0.5f}};
  f.faces = {{0, 1, 2, 0}, {1, 3, 2, 1}, {0, 4, 1, 3}};
  f.materials = {"skin", "cloth", "unused", "metal"};
  // Bone 1 names itself as parent: it is a second root, so sorting moves it after bone 2.
  f.bones = {{"root", 5, ActorXIdentity, OE::Vec(0, 0, 0)},
             {"other  ", 1, ActorXIdentity, OE::Vec(0, 2, 0)},
             {"arm", 0, ActorXIdentity, OE::Vec(1, 0, 0)}};
  f.weights = {{0.25f, 0, 0}, {0.75f, 0, 1}, {1, 1, 2}, {0.5f, 3, 0}, {0.5f, 3, 2}};
  return f;
}

struct PsaInfo {
  std::string name;
  int total;
  float rate;
  int first, frames;
};
struct PsaKey {
  OE::Vec pos;
  OE::Quaternion q;
  float time;
};

inline LeBytes PsaBytes(const std::vector<PskBone>& bones, const std::vector<PsaInfo>& infos,
                        const std::vector<PsaKey>& keys) {
  LeBytes f = ChunkHeader("ANIMHEAD", 0, 0);
  f.add(ChunkHeader("BONENAMES", 120, int(bones.size())));
  for (const PskBone& b : bones) f.add(BoneRecord(b));
  f.add(ChunkHeader("ANIMINFO", 168, int(infos.size())));
  for (const PsaInfo& a : infos) {
    f.text(a.name, 64).text("group", 64).i32(a.total).i32(0).i32(0).i32(0).f32(0).f32(0);
    f.f32(a.rate).i32(0).i32(a.first).i32(a.frames);
  }
  f.add(ChunkHeader("ANIMKEYS", 32, int(keys.size())));
  for (const PsaKey& k : keys)
    f.f32(k.pos.x).f32(k.pos.y).f32(k.pos.z).f32(k.q.x).f32(k.q.y).f32(k.q.z).f32(k.q.w).f32(k.time);
  return f;
}

inline const float ActorXHalf = std::sqrt(0.5f);
inline const std::vector<PskBone> PsaBones = {
    {"root", -1, OE::Quaternion(0, 0, ActorXHalf, ActorXHalf), OE::Vec(0, 0, 1)},
    {"child", 0, ActorXIdentity, OE::Vec(0, 2, 0)}};

// Frames 0-2 hold the bind pose; frames 3-5 turn the root and move it.
inline std::vector<PsaKey> PsaKeys(const std::vector<float>& durations) {
  std::vector<PsaKey> keys;
  for (int k = 0; k < 6; k++)
    for (const PskBone& b : PsaBones) {
      PsaKey key{b.pos, b.q, durations[size_t(k) % durations.size()]};
      if (k >= 3 && b.name == "root") key = {OE::Vec(0, 0, 1 + float(k)), OE::Quaternion(ActorXHalf, 0, 0, ActorXHalf), key.time};
      keys.push_back(key);
    }
  return keys;
}


// Two animations over the bones above: the bind pose at rate 30, the turn at rate 0.
inline LeBytes TwoAnimationPsa() {
  return PsaBytes(PsaBones, {{"bind", 2, 30, 0, 3}, {"turn", 2, 0, 3, 3}}, PsaKeys({1, 1, 1, 1, 2, 1}));
}
