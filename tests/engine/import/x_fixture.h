#pragma once

// .X files written object by object in the text, binary and MSZIP forms, for the importer
// tests, the damaged-input corpus and the fuzz seeds.

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "import_fixture.h"

struct XWriter {
  std::string text;
  LeBytes bin;

  XWriter& open(const std::string& type, const std::string& name = "") {
    text += type + (name.empty() ? "" : " " + name) + " {\n";
    word(1).u32(unsigned(type.size())).text(type, type.size());
    if (!name.empty()) word(1).u32(unsigned(name.size())).text(name, name.size());
    word(10);
    return *this;
  }
  XWriter& close() {
    text += "}\n";
    word(11);
    return *this;
  }
  XWriter& ints(const std::vector<unsigned>& v) {
    for (size_t i = 0; i < v.size(); i++) text += std::to_string(v[i]) + (i + 1 < v.size() ? "," : ";");
    text += "\n";
    word(6).u32(unsigned(v.size()));
    for (unsigned x : v) bin.u32(x);
    return *this;
  }
  XWriter& floats(const std::vector<float>& v) {
    char b[64];
    for (size_t i = 0; i < v.size(); i++) {
      std::snprintf(b, sizeof b, "%.9g%s", double(v[i]), i + 1 < v.size() ? "," : ";");
      text += b;
    }
    text += "\n";
    word(7).u32(unsigned(v.size()));
    for (float f : v) bin.f32(f);
    return *this;
  }
  XWriter& str(const std::string& s) {
    text += "\"" + s + "\";\n";
    word(2).u32(unsigned(s.size())).text(s, s.size());
    word(20);
    return *this;
  }
  XWriter& ref(const std::string& name) {
    text += "{ " + name + " }\n";
    word(10);
    word(1).u32(unsigned(name.size())).text(name, name.size());
    word(11);
    return *this;
  }
  // A whole object of floats (a matrix, a key list's body is written by the caller).
  XWriter& matrix(const std::string& type, const std::vector<float>& m) { return open(type).floats(m).close(); }

  // The file in one of the forms "txt ", "bin ", "tzip", "bzip"; the compressed forms in
  // blocks of at most block bytes.
  std::vector<OE::Byte> file(const std::string& format, size_t block = 32768) const {
    std::string head = "xof 0303" + format + "0032";
    std::vector<OE::Byte> body;
    if (format[0] == 't')
      body.assign(text.begin(), text.end());
    else
      body = bin.b;
    std::vector<OE::Byte> out(head.begin(), head.end());
    if (format == "txt " || format == "bin ") {
      out.insert(out.end(), body.begin(), body.end());
      return out;
    }
    LeBytes z;
    z.u32(unsigned(body.size() + 16));
    for (size_t start = 0; start < body.size(); start += block) {
      size_t n = std::min(block, body.size() - start);
      z_stream s{};
      deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
      if (start) deflateSetDictionary(&s, body.data() + start - std::min(start, block), uInt(std::min(start, block)));
      std::vector<OE::Byte> packed(deflateBound(&s, uLong(n)) + 16);
      s.next_in = const_cast<Bytef*>(body.data() + start);
      s.avail_in = uInt(n);
      s.next_out = packed.data();
      s.avail_out = uInt(packed.size());
      deflate(&s, Z_FINISH);
      packed.resize(s.total_out);
      deflateEnd(&s);
      z.u16(int(n)).u16(int(packed.size() + 2)).u8('C').u8('K');
      z.b.insert(z.b.end(), packed.begin(), packed.end());
    }
    out.insert(out.end(), z.b.begin(), z.b.end());
    return out;
  }

 private:
  LeBytes& word(int token) { return bin.u16(token); }
};

// Row-vector 4x4 matrices.
inline std::vector<float> XTranslation(float x, float y, float z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// A rotation key list body (type 0): keys of (time, angle about z in degrees).
inline void XRotationKeys(XWriter& w, const std::vector<std::pair<unsigned, float>>& keys) {
  w.open("AnimationKey").ints({0, unsigned(keys.size())});
  for (const auto& k : keys) {
    float half = k.second * 3.14159265f / 360.0f;
    w.ints({k.first, 4}).floats({std::cos(half), 0, 0, std::sin(half)});
  }
  w.close();
}

inline void XPositionKeys(XWriter& w, const std::vector<std::pair<unsigned, std::vector<float>>>& keys) {
  w.open("AnimationKey").ints({2, unsigned(keys.size())});
  for (const auto& k : keys) w.ints({k.first, 3}).floats(k.second);
  w.close();
}

// A skinned mesh of one triangle moved by the named bones (offsets: the inverse of each
// bone's bind translation).
inline void XSkinnedMesh(XWriter& w, const std::string& name, const std::vector<std::pair<std::string, float>>& bones) {
  w.open("Mesh", name).ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2});
  w.open("XSkinMeshHeader").ints({2, 2, unsigned(bones.size())}).close();
  for (const auto& b : bones) {
    w.open("SkinWeights").str(b.first).ints({3, 0, 1, 2}).floats({0.5f, 0.5f, 0.5f});
    w.floats(XTranslation(0, -b.second, 0)).close();
  }
  w.close();
}

// Two frames of skinned meshes under a root with a two-bone chain: the first mesh moved by
// both bones, the second by the lower bone only; two animation sets of different poses, the
// first played once.
inline XWriter SkinnedX() {
  XWriter w;
  w.open("AnimTicksPerSecond").ints({100}).close();
  w.open("Frame", "Root").matrix("FrameTransformMatrix", XTranslation(0, 0, 0));
  w.open("Frame", "Bone1").matrix("FrameTransformMatrix", XTranslation(0, 1, 0));
  w.open("Frame", "Bone2").matrix("FrameTransformMatrix", XTranslation(0, 1, 0)).close();
  w.close();
  w.open("Frame", "MeshA").matrix("FrameTransformMatrix", XTranslation(0, 0, 0));
  XSkinnedMesh(w, "a", {{"Bone1", 1}, {"Bone2", 2}});
  w.close();
  w.open("Frame", "MeshB").matrix("FrameTransformMatrix", XTranslation(5, 0, 0));
  XSkinnedMesh(w, "b", {{"Bone2", 2}});
  w.close();
  w.close();
  w.open("AnimationSet", "wave");
  w.open("Animation").ref("Bone1");
  XRotationKeys(w, {{0, 0}, {100, 90}});
  XPositionKeys(w, {{0, {0, 1, 0}}, {100, {0, 2, 0}}});
  w.open("AnimationOptions").ints({0, 0}).close();
  w.close();
  w.open("Animation").ref("Bone2");
  XRotationKeys(w, {{0, 0}, {100, 30}});
  XPositionKeys(w, {{0, {0, 1, 0}}});
  w.close();
  w.close();
  w.open("AnimationSet", "still");
  w.open("Animation").ref("Bone1");
  XRotationKeys(w, {{0, 45}, {50, 45}});
  w.close();
  w.close();
  return w;
}
