/*
 * Reads shader files into code lists and techniques, and creates Direct3D 9 shader objects when a
 * technique is looked up. Shader::load drives a ShaderReader through the stream in file order:
 * constants, images, vertex code, pixel code, techniques. Constants and image slots live in maps
 * shared between files, so techniques of different files can point at the same value. A failed
 * check clears the reader's ok flag, which stops the load and empties the Shader. Later, findTech
 * picks a technique and createShaders turns its code into objects.
 */
#include "engine/graphics/shader.h"

#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/shader_main.h"

namespace OE {

namespace {

// Limits that no shader file comes near; anything above is damage.
constexpr UInt MAX_CONSTANT_BYTES = 1u << 20;
constexpr UInt MAX_TRANSLATIONS = 1u << 16;
constexpr UInt VERTEX_REGISTERS = 256;
constexpr UInt PIXEL_REGISTERS = 224;

Bool LoadShaderFile(void* resource, Str name) { return static_cast<Shader*>(resource)->load(name); }

// The reader of one file: every count, size and index is checked against what the
// stream still holds before anything is allocated.
struct ShaderReader {
  File& f;
  const Str& fileName;
  // Once false it stays false. A read past the end gives 0, so callers may read several values in
  // a row and test ok once.
  Bool ok = true;

  UInt u32() {
    UInt v = 0;
    if (f.left() < 4) ok = false;
    else f >> v;
    return v;
  }
  UShort u16() {
    UShort v = 0;
    if (f.left() < 2) ok = false;
    else f >> v;
    return v;
  }
  Byte u8() {
    Byte v = 0;
    if (f.left() < 1) ok = false;
    else f >> v;
    return v;
  }
  // A count of records of at least minBytes each.
  UInt count(UInt minBytes) {
    UInt n = u32();
    // The product is taken in ULong because 0x40000000 records of 4 bytes would wrap to 0 in a
    // 32-bit UInt and pass.
    if (ok && ULong(n) * minBytes > f.left()) ok = false;
    return ok ? n : 0;
  }
  void name(NarrowStr& s) {
    s.clear();
    UInt stored = u32();
    if (!ok) return;
    // The top bit marks two-byte characters and the rest is the length: 0x80000003 means three
    // characters in six bytes, 5 means five single bytes.
    Bool wide = stored & 0x80000000u;
    UInt n = stored & 0x7FFFFFFFu;
    if (ULong(n) * (wide ? 2 : 1) > f.left()) {
      ok = false;
      return;
    }
    if (!n) return;
    s.reserve(Int(n) + 1);
    if (wide) {
      for (UInt i = 0; i < n; i++) {
        Char c = 0;
        f >> c;
        s.data[i] = WideToNarrowChar(c);
      }
    } else if (f.getUpTo(s.data, Int(n)) != Int(n)) {  // a file holds thousands of names: one read each
      ok = false;
      return;
    }
    s.data[n] = 0;
    s.length = Int(n);
  }
  // A translation list as stored for a constant of e elements, expanded.
  void translation(_Memc<ShaderTranslation>& list, UInt elements, UInt size) {
    list.clear();
    // Up to one element, the records are listed in full. With more, only the first element's
    // records are stored, after the strides that place the others.
    if (elements <= 1) {
      UInt n = count(12);
      if (!ok || n > MAX_TRANSLATIONS) {
        ok = false;
        return;
      }
      list.setCount(Int(n));
      for (UInt i = 0; i < n; i++) {
        ShaderTranslation& t = list[Int(i)];
        t.src = u32();
        t.dest = u32();
        t.size = u32();
      }
    } else {
      UInt destStride = u16(), srcStride = u16(), n = u16();
      if (!ok || ULong(n) * 12 > f.left() || ULong(n) * elements > MAX_TRANSLATIONS) {
        ok = false;
        return;
      }
      // The check above keeps n * elements at 65536 or less, so it cannot wrap. With 3 elements
      // and n = 2, record 1 of element 2 lands at index 5.
      list.setCount(Int(n * elements));
      for (UInt i = 0; i < n; i++) {
        ShaderTranslation& t = list[Int(i)];
        t.src = u32();
        t.dest = u32();
        t.size = u32();
      }
      for (UInt k = 1; k < elements; k++)
        for (UInt i = 0; i < n; i++) {
          ShaderTranslation& t = list[Int(k * n + i)];
          t = list[Int(i)];
          t.src += k * srcStride;
          t.dest += k * destStride;
        }
    }
    // Every member must land inside the value storage, whole words included.
    for (Int i = 0; ok && i < list.count; i++) {
      const ShaderTranslation& t = list[i];
      if (ULong(t.dest) + ((ULong(t.size) + 3) & ~ULong(3)) > size) ok = false;
    }
  }

  [[noreturn]] void conflict(const NarrowStr& name) {
    Exit(Str("Shader Param \"") + name + "\"\nfrom Shader File \"" + fileName +
         "\"\nAlready exists in Shader Constants Map but with different parameters");
  }

  void constant() {
    NarrowStr key;
    name(key);
    if (!ok || !key.length) {
      ok = false;
      return;
    }
    ShaderParam& p = *ShaderParamMap(key);
    // gpuSize 0 marks an entry that has not been defined yet, which is why a stored gpuSize of 0
    // is refused below.
    if (!p.gpuSize) {
      UInt gpuSize = u32(), size = u32(), elements = u32();
      if (!ok || !gpuSize || !size || size > MAX_CONSTANT_BYTES || elements > MAX_TRANSLATIONS) {
        ok = false;
        return;
      }
      _Memc<ShaderTranslation> list;
      translation(list, elements, size);
      Byte hasDefault = u8();
      if (!ok || (hasDefault && f.left() < size)) {
        ok = false;
        return;
      }
      // The entry is filled only after the checks, so a damaged constant leaves it undefined.
      // Without a stored default the value stays all zeros.
      p.external = 0;
      p.gpuSize = gpuSize;
      p.size = size;
      p.elements = elements;
      p.translation = static_cast<_Memc<ShaderTranslation>&&>(list);
      p.data = static_cast<Byte*>(AllocZero(size));
      p.changed = static_cast<Byte*>(AllocZero(1));
      if (hasDefault) f.get(p.data, Int(size));
      p.buildCopyList();
      return;
    }
    // The constant is already defined and must match. ok is tested before each comparison so that
    // a cut-off file counts as damaged, not as a conflict.
    UInt gpuSize = u32();
    if (ok && gpuSize != p.gpuSize) conflict(key);
    UInt size = u32();
    if (ok && size != p.size) conflict(key);
    UInt elements = u32();
    if (ok && elements != p.elements) conflict(key);
    if (!ok) return;
    _Memc<ShaderTranslation> list;
    translation(list, elements, size);
    if (!ok) return;
    if (list.count != p.translation.count) conflict(key);
    for (Int i = 0; i < list.count; i++) {
      const ShaderTranslation &a = list[i], &b = p.translation[i];
      if (a.src != b.src || a.dest != b.dest || a.size != b.size) conflict(key);
    }
    // A repeated default is skipped, so loading another file does not reset the shared value.
    if (u8()) {
      if (f.left() < size) ok = false;
      else f.skip(size);
    }
  }

  void code(_Memc<ShaderCode>& list) {
    UInt n = count(4);
    list.setCount(Int(n));
    for (UInt i = 0; ok && i < n; i++) {
      Int bytes = Int(u32());
      if (!ok || bytes < 0 || ULong(bytes) > f.left()) {
        ok = false;
        return;
      }
      ShaderCode& c = list[Int(i)];
      c.code.setCount(bytes);
      f.get(c.code.data, bytes);
    }
  }

  void techConsts(_Memc<ShaderTechConst>& list, UInt registers) {
    UInt n = count(16);
    list.setCount(Int(n));
    for (UInt i = 0; ok && i < n; i++) {
      NarrowStr key;
      name(key);
      // first and regs count registers of 16 bytes. With 256 registers, first 250 and regs 6 just
      // fit, while regs 7 is refused.
      UInt first = u32(), regs = u32(), offset = u32();
      if (!ok) return;
      ShaderParam& p = *ShaderParamMap(key);
      if (!p.gpuSize) Exit("Shader Technique refers to non existing constant");
      // The upload must stay inside the register file and inside the value.
      if (ULong(first) + regs > registers || ULong(offset) + ULong(regs) * 16 > p.size) {
        ok = false;
        return;
      }
      ShaderTechConst& c = list[Int(i)];
      c.first = first;
      c.count = regs;
      c.param = &p;
      // Both pointers lead into the shared parameter, so its storage must not move while
      // techniques refer to it.
      c.changed = p.changed;
      c.data = p.data + offset;
    }
  }

  void technique(ShaderTech& t) {
    name(t.name);
    // The indices are stored as read; createShaders compares them with the code lists.
    t.vsIndex = u32();
    t.psIndex = u32();
    UInt n = count(8);
    t.images.setCount(Int(n));
    for (UInt i = 0; ok && i < n; i++) {
      ShaderTechImage& img = t.images[Int(i)];
      img.sampler = u32();
      NarrowStr key;
      name(key);
      if (!ok) return;
      img.image = ShaderImageMap(key);
    }
    if (ok) techConsts(t.vsConsts, VERTEX_REGISTERS);
    if (ok) techConsts(t.psConsts, PIXEL_REGISTERS);
  }
};

}  // namespace

OE_REGISTRY(2) Cache<Shader> ShaderCache(64, LoadShaderFile);

// ---- code entries

IUnknown* ShaderCode::create(Bool pixel) {
  if (!object && code.data) {
    DisplayLocker locker;
    if (D.created()) {
      const char* text = reinterpret_cast<const char*>(code.data);
      if (pixel) {
        IDirect3DPixelShader9* ps = nullptr;
        if (SUCCEEDED(D3D9GlCreatePixelShader(D3DDevice, text, size_t(code.count), &ps))) object = ps;
      } else {
        IDirect3DVertexShader9* vs = nullptr;
        if (SUCCEEDED(D3D9GlCreateVertexShader(D3DDevice, text, size_t(code.count), &vs))) object = vs;
      }
    }
    // This also runs when there is no display or creation failed; calls then return null until the
    // file is loaded again.
    code.del();
  }
  return object;
}

void ShaderCode::del() {
  if (object) {
    DisplayLocker locker;
    if (D.created()) object->Release();
    object = nullptr;
  }
  code.del();
}

// ---- the file

void Shader::del() {
  // The techniques go first because they borrow the objects that the code lists release.
  techs.del();
  vsCode.del();
  psCode.del();
}

Bool Shader::load(const Str& name) {
  del();
  File f;
  if (!f.openRead(ShaderFolder + name)) return false;
  return load(f, name);
}

Bool Shader::load(File& f, const Str& name) {
  del();
  ShaderReader r{f, name};
  // A read past the end gives 0, which would pass as the zero word, so ok is tested as well.
  if (r.u32() != SHADER_FILE_MAGIC || r.u32() != 0 || !r.ok) return false;
  // Starting from ~0u keeps a failed read from passing as version 0.
  UInt version = ~0u;
  f.getVarUInt(version);
  if (version != SHADER_FILE_VERSION) return false;

  // Constants must come before techniques: techConsts ends the program when a name has no
  // definition.
  ShaderParamMap.lock();
  UInt constants = r.count(17);
  for (UInt i = 0; r.ok && i < constants; i++) r.constant();
  ShaderParamMap.unlock();

  UInt images = r.count(4);
  for (UInt i = 0; r.ok && i < images; i++) {
    NarrowStr key;
    r.name(key);
    if (r.ok) ShaderImageMap(key);
  }
  if (r.ok) r.code(vsCode);
  if (r.ok) r.code(psCode);
  if (r.ok) {
    UInt n = r.count(24);
    techs.setCount(Int(n));
    for (UInt i = 0; r.ok && i < n; i++) r.technique(techs[Int(i)]);
  }
  // Constants already entered in ShaderParamMap stay there.
  if (!r.ok) del();
  return r.ok;
}

// A binary search, so the file must store its techniques in the order of Compare; load does not
// sort them. An empty list starts with hi = -1 and gives null. A technique whose shaders cannot be
// created gives null too.
ShaderTech* Shader::findTech(const Char8* name) {
  if (!name || !name[0]) return nullptr;
  Int lo = 0, hi = techs.count - 1;
  while (lo <= hi) {
    Int mid = (lo + hi) / 2;
    Int c = Compare(name, techs[mid].name.data, true);
    if (c == 0) {
      ShaderTech& t = techs[mid];
      return t.createShaders(*this) ? &t : nullptr;
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

ShaderTech* Shader::getTech(const Char8* name) {
  ShaderTech* t = findTech(name);
  if (!t && name && name[0]) {
    // The main shader is loaded directly, not through the cache, so it may have no name there.
    const Char* held = ShaderCache.name(this);
    Exit(Str("Error loading ShaderTech \"") + name + "\" in Shader \"" + (held ? Str(held) : Str()) + "\".");
  }
  return t;
}

// Both stages are needed: an index past its list leaves that stage null and the result false.
// Techniques with the same index share one object, which stays owned by its ShaderCode.
Bool ShaderTech::createShaders(Shader& shader) {
  if (!vs && vsIndex < UInt(shader.vsCode.count))
    vs = static_cast<IDirect3DVertexShader9*>(shader.vsCode[Int(vsIndex)].create(false));
  if (!ps && psIndex < UInt(shader.psCode.count))
    ps = static_cast<IDirect3DPixelShader9*>(shader.psCode[Int(psIndex)].create(true));
  return vs && ps;
}

}  // namespace OE
