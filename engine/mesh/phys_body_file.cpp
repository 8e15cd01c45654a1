// Physical-body files: "PHYS" bodies, "PHSP" single parts (and the older "PHSB"), part
// records of versions 0 to 3.

#include <cstring>

#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/core/memory.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/phys_body.h"
#include "engine/mesh/record_io.h"

namespace OE {

namespace {

// Tags are compared as little-endian words, so the lowest byte, 0x50 or "P", comes first in the
// file.
constexpr UInt PHYS_TAG = 0x53594850;  // "PHYS"
constexpr UInt PHSP_TAG = 0x50534850;  // "PHSP"
constexpr UInt PHSB_TAG = 0x42534850;  // "PHSB"
constexpr UInt PART_VERSION = 3;
constexpr ULong PART_MIN_BYTES = 6;   // version, kind and density
constexpr Int OLD_SHAPE_AREA = 72;    // the shape's bytes in version 0 parts

// A shape in its file form through checked writes.
Bool PutShape(File& f, const Shape& s) {
  // The shape is written to memory first because its save() result is not used here; copying the
  // staged bytes to the real file is what reports a failed write. The length is taken before
  // seeking back to 0.
  File staged;
  if (!staged.openGrowingMemory(128)) return false;
  s.save(staged);
  const Long bytes = Long(staged.pos);
  return staged.seek(0) && staged.copyTo(f, 0, nullptr, bytes);
}

// The version-0 shape: a u32 whose low byte is the type, then a 72-byte area holding the
// type's record from its start.
Bool GetOldShape(File& f, Shape& s) {
  UInt type = 0;
  Byte area[OLD_SHAPE_AREA];
  if (!f.get(&type, 4) || !f.get(area, OLD_SHAPE_AREA)) return false;
  // Rebuilds the layout that Shape::load reads: a zero byte, the type byte, then the 72 bytes, 74
  // in all. Only the low byte of the stored type counts, so 0x00000102 is read as type 2.
  Byte record[2 + OLD_SHAPE_AREA] = {0, Byte(type)};
  std::memcpy(record + 2, area, OLD_SHAPE_AREA);
  File in;
  in.openMemory(record, Int(sizeof(record)));
  s = Shape();
  return s.load(in);
}

// A counted block of bytes the stream holds.
Bool GetBlock(File& f, Byte*& data, UInt& size) {
  UInt n = 0;
  // The length is compared with what the stream still holds before anything is allocated, so a
  // damaged length cannot ask for a huge block. If the read below fails, the block already belongs
  // to the part and the caller's del() frees it.
  if (!f.get(&n, 4) || ULong(n) > f.left()) return false;
  size = n;
  if (!n) return true;
  data = static_cast<Byte*>(Alloc(Int(n)));
  return f.get(data, Int(n));
}

}  // namespace

// An absent form is still recorded, as a 0 flag or a 0 length, so load() can tell what follows. An
// empty part writes just its version, kind and density.
Bool PhysPart::saveData(File& f) const {
  RecordWriter w(f);
  w.var(PART_VERSION).u8(Byte(kind)).f32(density);
  if (kind == PHYS_SHAPE) {
    w.ok = w.ok && PutShape(f, shape);
  } else if (kind == PHYS_CONVEX || kind == PHYS_MESH) {
    w.u8(source ? 1 : 0);
    if (source) w.ok = w.ok && source->saveData(f);
    w.u32(cooked ? cookedSize : 0);
    if (cooked) w.put(cooked, Int(cookedSize));
    w.var(bvh ? 1 : 0);
    if (bvh) w.u32(bvhSize).put(bvh, Int(bvhSize));
  }
  return w.ok;
}

Bool PhysPart::save(File& f) const {
  UInt tag = PHSP_TAG;
  return f.put(&tag, 4) && saveData(f);
}

// The old content goes first, and each failure after that ends with an empty part.
Bool PhysPart::load(File& f) {
  del();
  UInt version = 0;
  Byte k = 0;
  if (!ReadVar(f, version) || version > PART_VERSION) return false;
  if (version == 0 && !f.skip(1)) return false;
  if (!f.get(&k, 1) || k > PHYS_MESH || !f.get(&density, 4)) return del(), false;
  kind = PhysPartKind(k);
  if (kind == PHYS_SHAPE) {
    Bool ok = version == 0 ? GetOldShape(f, shape) : shape.load(f);
    if (!ok) return del(), false;
  } else if (kind == PHYS_CONVEX || kind == PHYS_MESH) {
    // Records grow with the version: 0 and 1 hold only the cooked block, 2 adds the optional
    // source before it, and 3 adds the hierarchy after it.
    if (version >= 2) {
      Byte hasSource = 0;
      if (!f.get(&hasSource, 1)) return del(), false;
      if (hasSource) {
        source = new MeshBase;
        if (!source->load(f)) return del(), false;
      }
    }
    if (!GetBlock(f, cooked, cookedSize)) return del(), false;
    if (version >= 3) {
      UInt flag = 0, size = 0;
      if (!ReadVar(f, flag)) return del(), false;
      if (flag == 1) {
        if (!f.get(&size, 4) || ULong(size) > f.left() || !allocBvh(size) ||
            !f.get(bvh, Int(size)))
          return del(), false;
      } else if (flag != 0) {
        // Another non-zero flag marks a block this code does not use; its size lets the reader
        // step over it and carry on with the next part.
        if (!f.get(&size, 4) || ULong(size) > f.left() || !f.skip(size)) return del(), false;
      }
    }
    createSdk();
  }
  return true;
}

Bool PhysPart::loadBody(File& f) {
  UInt tag = 0;
  if (!f.get(&tag, 4)) return del(), false;
  if (tag == PHSP_TAG || tag == PHSB_TAG) return load(f);
  // Steps back over the tag because PhysBody::load reads it again.
  if (tag == PHYS_TAG && f.seek(Long(f.pos) - 4)) {
    PhysBody body;
    if (body.load(f) && body.parts.count) {
      // Takes the first part by exchange, without copying; this part's old content is destroyed
      // with the temporary body, along with further parts and the body's density.
      swap(body.parts[0]);
      return true;
    }
  }
  del();
  return false;
}

Bool PhysBody::save(File& f) const {
  RecordWriter w(f);
  // The two zero bytes around the count match the two single-byte skips in load(), so both
  // functions must change together.
  w.u32(PHYS_TAG).var(0).u8(0).u32(UInt(parts.count)).u8(0).f32(density);
  for (Int i = 0; i < parts.count && w.ok; i++) w.ok = parts[i].saveData(f);
  return w.ok;
}

Bool PhysBody::save(Str name) const {
  FileReplace out;
  if (!out.open(name)) return false;
  return out.commit(save(out.file));
}

Bool PhysBody::load(File& f) {
  UInt tag = 0, version = 0, count = 0;
  // del() leaves the density alone, so it is reset here to bring the body back to its default
  // state.
  auto fail = [this] {
    del();
    density = 1.0f;
    return false;
  };
  if (!f.get(&tag, 4)) return fail();
  if (tag == PHSP_TAG || tag == PHSB_TAG) {
    // Called for its reset only; the result is ignored.
    fail();
    if (!addPart().load(f)) return fail();
    return true;
  }
  if (tag != PHYS_TAG || !ReadVar(f, version) || version != 0) return fail();
  // Bounds the count before storage is made for it: with 600 bytes left, 100 parts pass and 101
  // (606 bytes) fail. The product is 64-bit, so a large count cannot wrap around.
  if (!f.skip(1) || !f.get(&count, 4) || !f.skip(1) || !f.get(&density, 4) ||
      ULong(count) * PART_MIN_BYTES > f.left())
    return fail();
  del();
  setParts(Int(count));
  for (Int i = 0; i < parts.count; i++)
    if (!parts[i].load(f)) return false;
  return true;
}

Bool PhysBody::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    del();
    density = 1.0f;
    return false;
  }
  return load(f);
}

}  // namespace OE
