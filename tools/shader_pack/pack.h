// The shader packer's model: annotated GLSL sources in, SHDR files out.
//
// Annotations are comment lines starting with "//@":
//   //@const <type> <Name>[<n>] [= v ...]        a constant (types float, float2, float3,
//                                                float4, float3x4, float4x4); [n] an array
//   //@const struct <Name>[<n>] size=<bytes> { <type> <member> @<offset>; ... } [= v ...]
//                                                a constant that takes an engine structure:
//                                                members at their byte offsets in it
//   //@image <Name> <2D|Cube|3D>                 a texture slot
//   //@file <Name>                               this source makes the shader file <Name>
//   //@declare <Name> ...                        constants the file declares without using
//   //@shared                                    GLSL put before every stage of the file
//   //@vs <section>, //@ps <section>             a vertex or pixel stage (a GLSL main); one
//                                                written before any //@file serves every file
//   //@tech <pattern> vs=<section> ps=<section> [def=NAME:value,...] [placeholder[=<issue>]]
// A pattern is a name with parts: [X] the character X or nothing (defines OPT_X 1 or 0),
// {a,b} one of the numbers (defines NUM<k>, k counting the number groups), (s|t|) one of
// the texts (defines ALT<k> as the chosen index). A def= value that is exactly such a name
// (NUM1, ALT0, OPT_X) takes the chosen value: def=SKIN:NUM0 defines SKIN as the first number,
// so a stage that reads SKIN but no other number is shared by the names that differ only
// in the others. A placeholder names the issue that replaces it (placeholder=B06); the
// packer lists the placeholders grouped by it.
// Constants and slots are declared once for all files (the common source); a stage reads a
// constant through generated names: the constant itself (one register), Name(i) for arrays
// and matrix rows, Name(i, r) for arrays of matrices, Name_member or Name_member(i) for
// structures; texture slots by their names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pack {

enum class Type { Float, Float2, Float3, Float4, Float3x4, Float4x4 };

struct Member {
  std::string name;  // empty for a plain constant
  Type type = Type::Float4;
  uint32_t src = 0;   // byte offset in the engine's structure
  uint32_t dest = 0;  // byte offset in the register layout of one element
};

struct Constant {
  std::string name;
  bool isStruct = false;
  uint32_t elements = 0;  // 0: not an array
  uint32_t srcSize = 0;   // bytes of one element in the engine's structure
  uint32_t regs = 0;      // registers of one element
  std::vector<Member> members;
  std::vector<float> defaults;  // empty: zeros

  uint32_t bytes() const { return regs * 16 * (elements ? elements : 1); }
};

struct Image {
  std::string name;
  std::string sampler;  // sampler2D, samplerCube, sampler3D
};

struct Tech {
  std::string name;
  std::string vs, ps;
  std::vector<std::pair<std::string, std::string>> defines;
  bool placeholder = false;
  std::string replacedBy;  // the issue that replaces a placeholder (may be empty)
};

struct FileSource {
  std::string name;
  std::string path;
  std::vector<std::string> declare;
  std::string shared;
  std::vector<std::pair<std::string, std::string>> vs, ps;  // section name, code
  std::vector<Tech> techs;
};

struct Sources {
  std::vector<Constant> constants;
  std::vector<Image> images;
  std::string common;  // GLSL put before every stage of every file
  std::vector<std::pair<std::string, std::string>> vs, ps;  // stages every file may name
  std::vector<FileSource> files;
};

// Reads one source text into the model; false with a message naming path and line.
bool Parse(const std::string& path, const std::string& text, Sources& out, std::string& error);

// ---- the laid-out file

struct TechConst {
  std::string name;
  uint32_t first = 0, count = 0, offset = 0;
};

struct TechOut {
  std::string name;
  uint32_t vs = 0, ps = 0;
  std::vector<std::pair<uint32_t, std::string>> images;  // sampler index, slot
  std::vector<TechConst> vsConsts, psConsts;
  bool placeholder = false;
  std::string replacedBy;
};

struct FileOut {
  std::string name;
  std::vector<const Constant*> constants;
  std::vector<std::string> images;
  std::vector<std::string> vsCode, psCode;  // GLSL texts
  std::vector<TechOut> techs;              // sorted by name
};

// Lays out one file: techniques expanded and sorted, stage texts generated and shared,
// registers and samplers assigned.
bool Build(const Sources& sources, const FileSource& file, FileOut& out, std::string& error);

// Writes the SHDR file.
bool Write(const FileOut& file, const std::string& path, std::string& error);

// Compiles every stage and links every technique on the device; false with the log.
bool CheckOnDevice(const FileOut& file, std::string& error);

}  // namespace Pack
