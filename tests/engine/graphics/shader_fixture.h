// SHDR files made byte by byte for the shader tests, and their loading from memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/graphics/shader.h"

struct ShdrBytes {
  std::vector<uint8_t> b;

  ShdrBytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  ShdrBytes& u16(uint16_t v) { return raw(&v, 2); }
  ShdrBytes& u32(uint32_t v) { return raw(&v, 4); }
  ShdrBytes& f32(float v) { return raw(&v, 4); }
  ShdrBytes& raw(const void* p, size_t n) {
    const uint8_t* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  ShdrBytes& str(const std::string& s) { return u32(uint32_t(s.size())).raw(s.data(), s.size()); }
  ShdrBytes& header() { return u32(OE::SHADER_FILE_MAGIC).u32(0).u8(0); }
  // A plain float4 constant (one register) with its default value.
  ShdrBytes& float4(const std::string& name, float x, float y, float z, float w) {
    str(name).u32(16).u32(16).u32(0).u32(1).u32(0).u32(0).u32(16).u8(1);
    return f32(x).f32(y).f32(z).f32(w);
  }
  // GLSL code entries (the text and its 0 byte).
  ShdrBytes& code(const std::vector<std::string>& texts) {
    u32(uint32_t(texts.size()));
    for (const std::string& t : texts) u32(uint32_t(t.size() + 1)).raw(t.c_str(), t.size() + 1);
    return *this;
  }
};

// The same stage texts for every test: the vertex stage reads VC[0], the pixel stage PC[0]
// and sampler 0.
inline const std::string kTestVS =
    "layout(location = OE_ATTR_POSITION0) in vec2 aPos;\n"
    "void main() { gl_Position = vec4(aPos, 0.0, 1.0) + VC[0] * 0.0; }\n";
inline const std::string kTestPS =
    "uniform sampler2D S0;\n"
    "layout(location = 0) out vec4 oC0;\n"
    "void main() { oC0 = PC[0] + texture(S0, vec2(0.5)) * 0.0; }\n";

inline bool LoadShdr(OE::Shader& s, const ShdrBytes& bytes, const char16_t* name = u"Test") {
  OE::File f;
  if (!f.openMemory(bytes.b.data(), OE::Int(bytes.b.size()))) return false;
  return s.load(f, OE::Str(name));
}
