// Writing SHDR files, field by field, with the engine's file stream; and the device check.

#include <cstdlib>

#include "engine/core/file.h"
#include "engine/graphics/shader.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/utf.h"
#include "tools/shader_pack/pack.h"

namespace Pack {

namespace {

// The parameter type fixes the width written: a caller's value is converted to 32 bits before it
// reaches the stream.
void PutU32(OE::File& f, uint32_t v) { f << v; }
void PutU16(OE::File& f, uint16_t v) { f << v; }

// Each member becomes three numbers: where to read in the engine's structure, where to put it in
// the registers, and how many bytes. The table is indexed by Type and must keep its order.
void PutEntries(OE::File& f, const Constant& c) {
  for (const Member& m : c.members) {
    static const uint32_t bytes[] = {4, 8, 12, 16, 48, 64};
    PutU32(f, m.src);
    PutU32(f, m.dest);
    PutU32(f, bytes[int(m.type)]);
  }
}

bool PutConstant(OE::File& f, const Constant& c, std::string& error) {
  f.putString(c.name.c_str());
  uint32_t size = c.bytes();
  PutU32(f, size);  // gpu size
  PutU32(f, size);
  PutU32(f, c.elements);
  // Two layouts follow, and elements, written just before, tells which. Arrays also store the
  // register and source sizes of one element, so the member entries need describing only once.
  if (c.elements <= 1) {
    PutU32(f, uint32_t(c.members.size()));
    PutEntries(f, c);
  } else {
    PutU16(f, uint16_t(c.regs * 16));
    PutU16(f, uint16_t(c.srcSize));
    PutU16(f, uint16_t(c.members.size()));
    PutEntries(f, c);
  }
  if (c.defaults.empty()) {
    f << uint8_t(0);
    return true;
  }
  // Defaults come member by member, element by element, as the members' floats.
  std::vector<float> value(size / 4, 0.0f);
  size_t k = 0;
  uint32_t elements = c.elements ? c.elements : 1;
  for (uint32_t e = 0; e < elements; e++)
    for (const Member& m : c.members) {
      static const uint32_t floats[] = {1, 2, 3, 4, 12, 16};
      for (uint32_t i = 0; i < floats[int(m.type)]; i++) {
        if (k >= c.defaults.size()) {
          error = "constant \"" + c.name + "\" has too few default values";
          return false;
        }
        // Converts a byte position to a float index. In an array of two-register elements, a
        // member at byte 16 of element 1 starts at (1 * 2 * 16 + 16) / 4 = 12. Gaps between
        // members keep their zeros, so for an array of plain floats the values land at 0, 4, 8 and
        // so on.
        value[(e * c.regs * 16 + m.dest) / 4 + i] = c.defaults[k++];
      }
    }
  // The count must match exactly: a float3 array of 2 takes 6 values, without padding for the
  // unused fourth components.
  if (k != c.defaults.size()) {
    error = "constant \"" + c.name + "\" has too many default values";
    return false;
  }
  f << uint8_t(1);
  f.put(value.data(), int(size));
  return true;
}

void PutCode(OE::File& f, const std::vector<std::string>& list) {
  PutU32(f, uint32_t(list.size()));
  for (const std::string& text : list) {
    PutU32(f, uint32_t(text.size() + 1));  // the text and its 0 byte
    f.put(text.c_str(), int(text.size() + 1));
  }
}

void PutConsts(OE::File& f, const std::vector<TechConst>& list) {
  PutU32(f, uint32_t(list.size()));
  for (const TechConst& c : list) {
    f.putString(c.name.c_str());
    PutU32(f, c.first);
    PutU32(f, c.count);
    PutU32(f, c.offset);
  }
}

}  // namespace

// The order of the calls is the file format, so a change here needs the same change in whatever
// reads it. Default values are counted only while constants are written, so a false result can
// come after the file has been created and partly filled.
bool Write(const FileOut& file, const std::string& path, std::string& error) {
  OE::File f;
  if (!f.openWrite(OE::Str(OS::Utf8ToUtf16(path).c_str()))) {
    error = "can't create " + path;
    return false;
  }
  PutU32(f, OE::SHADER_FILE_MAGIC);
  PutU32(f, 0);
  f.putVarUInt(OE::SHADER_FILE_VERSION);
  PutU32(f, uint32_t(file.constants.size()));
  for (const Constant* c : file.constants)
    if (!PutConstant(f, *c, error)) return false;
  PutU32(f, uint32_t(file.images.size()));
  for (const std::string& i : file.images) f.putString(i.c_str());
  PutCode(f, file.vsCode);
  PutCode(f, file.psCode);
  PutU32(f, uint32_t(file.techs.size()));
  for (const TechOut& t : file.techs) {
    f.putString(t.name.c_str());
    // Indices into the two code lists written above, which is how techniques share a stage.
    PutU32(f, t.vs);
    PutU32(f, t.ps);
    PutU32(f, uint32_t(t.images.size()));
    for (const auto& i : t.images) {
      PutU32(f, i.first);
      f.putString(i.second.c_str());
    }
    PutConsts(f, t.vsConsts);
    PutConsts(f, t.psConsts);
  }
  // The results of the single writes aren't looked at; a failed write is reported from here.
  if (!f.flush()) {
    error = "can't write " + path;
    return false;
  }
  f.close();
  return true;
}

// The device is made on the first call and kept in statics for the files that follow; the shaders
// are created and released on each call.
bool CheckOnDevice(const FileOut& file, std::string& error) {
  static IDirect3D9* d3d = nullptr;
  static IDirect3DDevice9* dev = nullptr;
  static IDirect3DVertexDeclaration9* decl = nullptr;
  if (!dev) {
    // Must come before Direct3DCreate9 to have an effect. The final 0 keeps a value already set in
    // the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = p.BackBufferHeight = 4;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev))) {
      error = "no device to compile the shaders on";
      return false;
    }
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    dev->CreateVertexDeclaration(elements, &decl);
  }
  // Starting with null lets release skip the stages that were never created because an earlier one
  // failed.
  std::vector<IDirect3DVertexShader9*> vs(file.vsCode.size(), nullptr);
  std::vector<IDirect3DPixelShader9*> ps(file.psCode.size(), nullptr);
  bool ok = true;
  auto release = [&] {
    for (auto* o : vs)
      if (o) o->Release();
    for (auto* o : ps)
      if (o) o->Release();
  };
  for (size_t i = 0; ok && i < vs.size(); i++)
    if (FAILED(D3D9GlCreateVertexShader(dev, file.vsCode[i].c_str(), file.vsCode[i].size(), &vs[i]))) ok = false;
  for (size_t i = 0; ok && i < ps.size(); i++)
    if (FAILED(D3D9GlCreatePixelShader(dev, file.psCode[i].c_str(), file.psCode[i].size(), &ps[i]))) ok = false;
  // A draw links the pair: stages that do not fit together fail here.
  const float tri[6] = {-1, -1, 1, -1, 0, 1};
  for (size_t i = 0; ok && i < file.techs.size(); i++) {
    const TechOut& t = file.techs[i];
    dev->SetVertexDeclaration(decl);
    // The indices refer to objects created above in the order of the code lists; the loop runs
    // only if all of them compiled.
    dev->SetVertexShader(vs[t.vs]);
    dev->SetPixelShader(ps[t.ps]);
    // The stride of 8 bytes is the two floats of one corner, matching the single FLOAT2 position
    // in the declaration.
    if (FAILED(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 8))) {
      error = "technique \"" + t.name + "\": ";
      ok = false;
    }
  }
  // The log is appended: a failed draw gives the technique's name and then the log, while a failed
  // compile adds the log to whatever error already held.
  if (!ok) error += D3D9GlLastShaderLog(dev);
  release();
  return ok;
}

}  // namespace Pack
