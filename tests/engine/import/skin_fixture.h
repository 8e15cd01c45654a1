#pragma once

// MilkShape and Blitz3D files written field by field for the importer tests, the damaged-input
// corpus and the fuzz seeds.

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "import_fixture.h"

struct Ms3dFile {
  struct Vertex {
    OE::Vec pos;
    int bone = -1;
    int extra[3] = {0, 0, 0};
    int weights[3] = {0, 0, 0};
  };
  struct Triangle {
    int v[3];
    OE::Vec normal = OE::Vec(0, 0, 1);
    float s[3] = {0, 1, 0}, t[3] = {0, 0, 1};
  };
  struct Group {
    std::string name;
    std::vector<int> tris;
    int material = -1;
  };
  struct Material {
    std::string name;
    float diffuse[4] = {1, 0, 0, 1};
    float transparency = 1;
    std::string texture;
  };
  struct Key {
    float time;
    OE::Vec value;
  };
  struct Joint {
    std::string name, parent;
    OE::Vec rot = OE::Vec(0, 0, 0), pos = OE::Vec(0, 0, 0);
    std::vector<Key> rotKeys, posKeys;
  };

  std::string id = "MS3D000000";
  int version = 4;
  std::vector<Vertex> vertices;
  std::vector<Triangle> triangles;
  std::vector<Group> groups;
  std::vector<Material> materials;
  std::vector<Joint> joints;
  float fps = 24;
  int totalFrames = 30;
  bool weights = true;  // the comments and vertex-weight blocks

  LeBytes bytes() const {
    LeBytes b;
    b.text(id, 10).i32(version);
    b.u16(int(vertices.size()));
    for (const Vertex& v : vertices) b.u8(0).f32(v.pos.x).f32(v.pos.y).f32(v.pos.z).u8(v.bone & 0xFF).u8(1);
    b.u16(int(triangles.size()));
    for (const Triangle& t : triangles) {
      b.u16(0).u16(t.v[0]).u16(t.v[1]).u16(t.v[2]);
      for (int c = 0; c < 3; c++) b.f32(t.normal.x).f32(t.normal.y).f32(t.normal.z);
      for (float s : t.s) b.f32(s);
      for (float v : t.t) b.f32(v);
      b.u8(1).u8(0);
    }
    b.u16(int(groups.size()));
    for (const Group& g : groups) {
      b.u8(0).text(g.name, 32).u16(int(g.tris.size()));
      for (int t : g.tris) b.u16(t);
      b.u8(g.material & 0xFF);
    }
    b.u16(int(materials.size()));
    for (const Material& m : materials) {
      b.text(m.name, 32);
      for (int i = 0; i < 4; i++) b.f32(0.2f);
      for (float d : m.diffuse) b.f32(d);
      for (int i = 0; i < 4; i++) b.f32(0.5f);
      for (int i = 0; i < 4; i++) b.f32(0.1f);
      b.f32(8).f32(m.transparency).u8(0).text(m.texture, 128).text("", 128);
    }
    b.f32(fps).f32(0).i32(totalFrames);
    b.u16(int(joints.size()));
    for (const Joint& j : joints) {
      b.u8(0).text(j.name, 32).text(j.parent, 32);
      b.f32(j.rot.x).f32(j.rot.y).f32(j.rot.z).f32(j.pos.x).f32(j.pos.y).f32(j.pos.z);
      b.u16(int(j.rotKeys.size())).u16(int(j.posKeys.size()));
      for (const auto* keys : {&j.rotKeys, &j.posKeys})
        for (const Key& k : *keys) b.f32(k.time).f32(k.value.x).f32(k.value.y).f32(k.value.z);
    }
    if (weights) {
      // Comments: one for group 0, none for materials, one for a joint that does not exist;
      // no model comment.
      b.i32(1).i32(1).i32(0).i32(5).text("hello", 5);
      b.i32(0);
      b.i32(1).i32(99).i32(3).text("off", 3);
      b.i32(0);
      b.i32(2);
      for (const Vertex& v : vertices) {
        for (int e : v.extra) b.u8(e & 0xFF);
        for (int w : v.weights) b.u8(w);
        b.u32(0);
      }
    }
    return b;
  }
};

// Joints: a root along x, an arm under it turned 90 degrees about z, one whose parent name
// differs in case, one whose parent comes later and one that is its own parent. Vertices: no
// bone, weights 50/30/0 over three bones, a plain bone.
inline Ms3dFile SkinnedMs3d() {
  Ms3dFile f;
  Ms3dFile::Vertex a, b, c;
  a.pos = OE::Vec(1, 0, 0);
  b.pos = OE::Vec(0, 1, 0);
  b.bone = 0;
  b.extra[0] = 1, b.extra[1] = -1, b.extra[2] = 2;
  b.weights[0] = 50, b.weights[1] = 30, b.weights[2] = 0;
  c.pos = OE::Vec(0, 0, 1);
  c.bone = 1;
  f.vertices = {a, b, c};
  Ms3dFile::Triangle t{{0, 1, 2}};
  t.normal = OE::Vec(0, 0, -1);
  f.triangles = {t};
  f.groups = {{"body", {0}, 0}, {"empty", {}, -1}};
  Ms3dFile::Material m;
  m.name = "skin";
  m.transparency = 0.5f;
  f.materials = {m};
  Ms3dFile::Joint root, arm, loose, early, self;
  root.name = "root";
  root.pos = OE::Vec(1, 2, 3);
  arm.name = "arm";
  arm.parent = "root";
  arm.rot = OE::Vec(0, 0, float(M_PI / 2));
  arm.pos = OE::Vec(0, 1, 0);
  loose.name = "loose";
  loose.parent = "Root";
  early.name = "early";
  early.parent = "late";
  self.name = "late";
  self.parent = "late";
  f.joints = {root, arm, loose, early, self};
  return f;
}

// Blitz3D chunks: a tag, the content's size, the content.
inline LeBytes B3dChunk(const char* tag, const LeBytes& content) {
  LeBytes c;
  c.text(tag, 4).i32(int(content.b.size()));
  return c.add(content);
}

inline LeBytes B3dString(const std::string& s) {
  LeBytes b;
  return b.text(s, s.size() + 1);
}

// A node's header: name, position, scale, rotation (w, x, y, z as the file holds it).
inline LeBytes B3dNodeHead(const std::string& name, OE::Vec pos, OE::Vec scale = OE::Vec(1, 1, 1),
                           float w = 1, float x = 0, float y = 0, float z = 0) {
  LeBytes b = B3dString(name);
  b.f32(pos.x).f32(pos.y).f32(pos.z).f32(scale.x).f32(scale.y).f32(scale.z);
  return b.f32(w).f32(x).f32(y).f32(z);
}

inline LeBytes B3dFile(const LeBytes& chunks) {
  LeBytes b;
  b.text("BB3D", 4).i32(int(chunks.b.size()) + 4).i32(1);
  return b.add(chunks);
}

// A skinned Blitz3D model: textures and brushes (a light map to move second, an alpha
// texture, a second-set texture), a mesh node with two triangle sets, and two bones with a
// plain node between them, each with keys that repeat its rest pose (the bones' own rotation
// and position), and an ANIM record when anim is set.
inline LeBytes SkinnedB3d(bool anim) {
  LeBytes texs;
  texs.add(B3dString("wall_lightmap.png")).i32(1).i32(2).f32(0).f32(0).f32(1).f32(1).f32(0);
  texs.add(B3dString("wall.png")).i32(1).i32(2).f32(0).f32(0).f32(1).f32(1).f32(0);
  texs.add(B3dString("Leaf.png")).i32(2).i32(2).f32(0).f32(0).f32(1).f32(1).f32(0);
  texs.add(B3dString("grass_LM.png")).i32(1).i32(2).f32(0).f32(0).f32(1).f32(1).f32(0);
  texs.add(B3dString("detail.png")).i32(65536).i32(2).f32(0).f32(0).f32(1).f32(1).f32(0);
  LeBytes brus;
  brus.i32(2);
  brus.add(B3dString("stone")).f32(0.5f).f32(0.5f).f32(0.5f).f32(1).f32(0.25f).i32(1).i32(0).i32(0).i32(1);
  brus.add(B3dString("leaf")).f32(0).f32(1).f32(0).f32(1).f32(0).i32(1).i32(16).i32(2).i32(3);
  brus.add(B3dString("glow")).f32(1).f32(1).f32(1).f32(1).f32(0).i32(1).i32(1).i32(4).i32(-1);

  LeBytes vrts;
  vrts.i32(1).i32(2).i32(2);
  const float p[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
  for (int i = 0; i < 5; i++)
    vrts.f32(p[i][0]).f32(p[i][1]).f32(p[i][2]).f32(0).f32(0).f32(1).f32(float(i)).f32(0).f32(0).f32(float(i));
  LeBytes tris0, tris1;
  tris0.i32(0).i32(0).i32(1).i32(2);
  tris1.i32(2).i32(0).i32(2).i32(3);
  LeBytes mesh;
  mesh.i32(-1).add(B3dChunk("VRTS", vrts)).add(B3dChunk("TRIS", tris0)).add(B3dChunk("TRIS", tris1));

  // The hand: turned 90 degrees about y, keyed at its rest pose.
  const float h = 0.70710678f;
  LeBytes handKeys;
  handKeys.i32(5).i32(3).f32(0).f32(1).f32(0).f32(h).f32(0).f32(h).f32(0);
  LeBytes bone1;
  bone1.i32(1).f32(1);
  LeBytes hand = B3dNodeHead("hand", OE::Vec(0, 1, 0), OE::Vec(1, 1, 1), h, 0, h, 0);
  hand.add(B3dChunk("BONE", bone1)).add(B3dChunk("KEYS", handKeys));
  LeBytes plain = B3dNodeHead("plain", OE::Vec(0, 0, 1));
  plain.add(B3dChunk("NODE", hand));

  LeBytes rootKeys, rootRot;
  rootKeys.i32(1).i32(5).f32(0).f32(2).f32(0);
  rootRot.i32(4).i32(0).f32(1).f32(0).f32(0).f32(0);
  LeBytes bone0;
  bone0.i32(0).f32(1).i32(2).f32(0.5f).i32(99).f32(1);
  LeBytes rootBone = B3dNodeHead("rootbone", OE::Vec(0, 2, 0));
  rootBone.add(B3dChunk("BONE", bone0)).add(B3dChunk("KEYS", rootKeys)).add(B3dChunk("KEYS", rootRot));
  rootBone.add(B3dChunk("NODE", plain));

  LeBytes model = B3dNodeHead("model", OE::Vec(10, 0, 0));
  model.add(B3dChunk("MESH", mesh)).add(B3dChunk("NODE", rootBone));
  LeBytes a;
  a.i32(0).i32(10).f32(20);
  if (anim) model.add(B3dChunk("ANIM", a));
  model.add(B3dChunk("XTRA", LeBytes().i32(7)));

  LeBytes all;
  all.add(B3dChunk("TEXS", texs)).add(B3dChunk("BRUS", brus)).add(B3dChunk("NODE", model));
  return B3dFile(all);
}
