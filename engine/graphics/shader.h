#pragma once

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/shader_tech.h"

namespace OE {

struct File;

// SHDR files: the magic, a zero word and the version 0.
constexpr UInt SHADER_FILE_MAGIC = 0x52444853u;  // "SHDR"
constexpr UInt SHADER_FILE_VERSION = 0;

// Compiled code of one shader stage; the bytes are dropped once the object exists.
struct ShaderCode {
  Mems<Byte> code;
  IUnknown* object = nullptr;  // IDirect3DVertexShader9 or IDirect3DPixelShader9

  ShaderCode() = default;
  ~ShaderCode() { del(); }
  ShaderCode(const ShaderCode&) = delete;
  ShaderCode& operator=(const ShaderCode&) = delete;

  // The stage object, created from the code on first use (under the display lock); the
  // code is freed whether or not creation succeeded.
  IUnknown* create(Bool pixel);
  void del();
};

// A loaded shader file: its code lists and its techniques sorted by name.
struct Shader {
  _Memc<ShaderCode> vsCode;
  _Memc<ShaderCode> psCode;
  _Memc<ShaderTech> techs;

  Shader() = default;
  ~Shader() { del(); }
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Reads the file ShaderFolder + name; false (and empty) when it is missing or damaged.
  Bool load(const Str& name);
  Bool load(File& f, const Str& name);
  // The technique of that name with its shader objects, or null.
  ShaderTech* findTech(const Char8* name);
  // The same; a missing technique ends the program.
  ShaderTech* getTech(const Char8* name);
  void del();
};

// Every shader file loaded by name. Look-ups count no references: files stay until the
// display is deleted (ShaderCacheClear).
extern Cache<Shader> ShaderCache;

}  // namespace OE
