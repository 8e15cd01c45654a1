#pragma once

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/shader_param.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

struct Image;
struct Rect;
struct Shader;

// A texture slot a technique samples, and the sampler stage it is bound to.
struct ShaderTechImage {
  UInt sampler = 0;
  ShaderImage* image = nullptr;
};

// A constant a technique uploads: registers [first, first + count) from data.
struct ShaderTechConst {
  UInt first = 0;
  UInt count = 0;
  const Byte* data = nullptr;
  Byte* changed = nullptr;
  ShaderParam* param = nullptr;
};

// One named pair of a vertex and a pixel shader of a shader file, with the textures and
// constants bound before drawing with it.
struct ShaderTech {
  NarrowStr name;
  UInt vsIndex = ~0u;  // into the file's vertex code list
  UInt psIndex = ~0u;  // into the file's pixel code list
  _Memc<ShaderTechImage> images;
  _Memc<ShaderTechConst> vsConsts;
  _Memc<ShaderTechConst> psConsts;
  IDirect3DVertexShader9* vs = nullptr;  // owned by the file's code entry
  IDirect3DPixelShader9* ps = nullptr;

  ShaderTech() = default;
  ShaderTech(const ShaderTech&) = delete;
  ShaderTech& operator=(const ShaderTech&) = delete;

  // Makes the technique current: shaders, textures (with forced sampler states) and
  // every constant.
  void begin();
  // Uploads the constants whose change flag is set, then clears the flags.
  void commit();
  // Binds the texture of every slot again.
  void setImages();
  // Draws one quad with this technique: the whole target, or a screen rectangle.
  void draw(const Image* source = nullptr, const Rect* rect = nullptr);
  // Takes the shader objects from the file's code entries on first use; true when both exist.
  Bool createShaders(Shader& shader);
};

// The samplers whose states a technique forced, to be restored.
struct SamplerStack {
  UInt sampler[256] = {};
  Byte count = 0;

  void push(UInt s) { sampler[count++] = s; }
  UInt pop() { return sampler[--count]; }
};

constexpr Int SHADER_SAMPLERS = 7;
// The seven sampler presets that texture slots point to (filled by the main shader's load).
extern ShaderSampler ShaderSamplers[SHADER_SAMPLERS];
extern SamplerStack SamplerStates;
// The technique most recently begun, and how many begins there were.
extern ShaderTech* CurrentShaderTech;
extern ULong ShaderTechBegins;

// Pops every pushed sampler, putting back the display's default filters and addressing.
void RestoreSamplerStates();

}  // namespace OE
