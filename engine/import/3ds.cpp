// 3D Studio mesh files: a tree of chunks walked as one flat sequence.

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/import/import.h"
#include "engine/import/import_mesh.h"
#include "engine/math/color.h"

namespace OE {

namespace {

// Ids the walk knows. Others fall to the default case and are skipped whole by their length,
// together with everything nested in them.
enum : UInt {
  CHUNK_MAIN = 0x4D4D,
  CHUNK_EDITOR = 0x3D3D,
  CHUNK_OBJECT = 0x4000,
  CHUNK_TRI_OBJECT = 0x4100,
  CHUNK_POINTS = 0x4110,
  CHUNK_FACES = 0x4120,
  CHUNK_FACE_MATERIAL = 0x4130,
  CHUNK_TEX_COORDS = 0x4140,
  CHUNK_LOCAL_AXES = 0x4160,
  CHUNK_MATERIAL = 0xAFFF,
  CHUNK_MATERIAL_NAME = 0xA000,
  CHUNK_DIFFUSE = 0xA020,
  CHUNK_COLOR_24 = 0x0011,
  CHUNK_MAP_COLOR = 0xA200,
  CHUNK_MAP_SPECULAR = 0xA204,
  CHUNK_MAP_OPACITY = 0xA210,
  CHUNK_MAP_REFLECTION = 0xA220,
  CHUNK_MAP_BUMP = 0xA230,
  CHUNK_MAP_FILE = 0xA300,
};

// A 2-byte id and a 4-byte length; the length counts these 6 bytes too.
constexpr Int CHUNK_HEADER = 6;

// Little-endian fields of a byte range; reads past its end give zeros and set short.
struct ByteReader {
  const Byte* data;
  Int pos, end;

  Int left() const { return end > pos ? end - pos : 0; }
  Byte u8() { return pos < end ? data[pos++] : (pos++, Byte(0)); }
  // The low byte is fetched in a statement of its own because C++ leaves the evaluation order of
  // the operands of | open. Bytes 4D 3D give 0x3D4D.
  UInt u16() {
    UInt a = u8();
    return a | UInt(u8()) << 8;
  }
  UInt u32() {
    UInt a = u16();
    return a | u16() << 16;
  }
  float f32() {
    UInt u = u32();
    float f;
    CopyMem(&f, &u, 4);
    return f;
  }
  // Zero-terminated 8-bit text, each character through the code page.
  Str name() {
    Str s;
    while (pos < end) {
      Byte c = data[pos++];
      if (!c) break;
      s += NarrowToWideChar(Char8(c));
    }
    return s;
  }
};

// The geometry of one triangle object while it is read.
struct Object3ds {
  MeshBase base;
  // Only the first chunk of each kind fills an object; these flags make later ones count as
  // repeats.
  Bool pointsRead = false, facesRead = false, texRead = false;
  _Memc<Int> faceIndex;  // file face -> kept triangle, -1 for a dropped face
};

Int FindMaterial(const _Memc<ImportMaterial>& materials, const Str& name) {
  for (Int i = materials.count - 1; i >= 0; i--)
    if (Equal(materials[i].name.data, name.data)) return i;
  return -1;
}

// Faces are checked against the points read so far, so the point chunk has to come first; with no
// points every face is dropped. If the middle one of three faces is dropped, faceIndex becomes 0,
// -1, 1.
void ReadFaces(ByteReader& r, Object3ds& o) {
  Int count = Int(r.u16());
  MeshBase& b = o.base;
  o.faceIndex.setCount(count);
  // A face naming a point beyond the point list is dropped.
  _Memc<VecI> kept;
  for (Int i = 0; i < count; i++) {
    VecI f;
    f.x = Int(r.u16());
    f.y = Int(r.u16());
    f.z = Int(r.u16());
    r.u16();  // flags
    if (f.x < b.vtxs && f.y < b.vtxs && f.z < b.vtxs) {
      o.faceIndex[i] = kept.count;
      kept.add(f);
    } else {
      o.faceIndex[i] = -1;
    }
  }
  b.exclude(MESH_TRI_ALL);
  b.tris = kept.count;
  b.include(MESH_TRI_INDEXES);
  for (Int i = 0; i < kept.count; i++) b.triInd[i] = kept[i];
}

}  // namespace

// Walks the chunks into objects, then splits each object into one part per material. Each output
// may be null and is emptied even when the file cannot be opened. Broken chunks do not make it
// fail: what was read up to them is returned.
Bool Import3DSParts(Str name, _Memc<MeshBase>* parts, _Memc<ImportMaterial>* materials,
                    _Memc<Int>* partMaterials) {
  if (parts) parts->del();
  if (materials) materials->del();
  if (partMaterials) partMaterials->del();
  File f;
  if (!f.openRead(name)) return false;
  // The whole file in memory: every read below is bounded by its chunk and the file.
  ULong size = f.left();
  // Keeps offsets within Int: the limit lies 15 below its maximum, so adding a 6-byte header
  // cannot overflow.
  if (size > 0x7FFFFFF0) return false;
  Mems<Byte> bytes;
  bytes.setCount(Int(size));
  if (!f.get(bytes.data, Int(size))) return false;

  Memb<Object3ds> objects(32);
  UInt mapKind = 0;
  Int pos = 0, fileEnd = Int(size);
  // Containers are entered by stepping past their header only, so their children come up as the
  // next chunks; other chunks are left by jumping to their end.
  while (fileEnd - pos >= CHUNK_HEADER) {
    ByteReader h{bytes.data, pos, fileEnd};
    UInt id = h.u16();
    UInt length = h.u32();
    Int start = pos;
    // Compared unsigned before the cast, so a length above the Int range is cut to the file's end
    // instead of turning negative.
    Int end = length > UInt(fileEnd - start) ? fileEnd : start + Int(length);
    ByteReader r{bytes.data, start + CHUNK_HEADER, end};
    Object3ds* object = objects.count ? &objects[objects.count - 1] : nullptr;
    Bool enter = false;
    switch (id) {
      case CHUNK_MAIN:
      case CHUNK_EDITOR:
      case CHUNK_MATERIAL:
      case CHUNK_DIFFUSE:
        enter = true;
        break;
      case CHUNK_OBJECT:
        // The name has no chunk of its own, so the walk resumes right behind its terminating zero.
        r.name();
        pos = r.pos;
        continue;
      case CHUNK_TRI_OBJECT:
        objects.addNew();
        enter = true;
        break;
      case CHUNK_POINTS:
        if (object && !object->pointsRead) {
          object->pointsRead = true;
          MeshBase& b = object->base;
          Int count = Int(r.u16());
          b.exclude(MESH_VTX_ALL);
          b.vtxs = count;
          b.include(MESH_VTX_POSITION);
          for (Int i = 0; i < count; i++) {
            b.vtxPos[i].x = r.f32();
            b.vtxPos[i].y = r.f32();
            b.vtxPos[i].z = r.f32();
          }
        }
        break;
      case CHUNK_TEX_COORDS:
        if (object && !object->texRead) {
          object->texRead = true;
          MeshBase& b = object->base;
          // The stored count is passed over; the loop runs over the object's points, so the two
          // arrays keep the same length.
          r.u16();
          b.include(MESH_VTX_UV0);
          // One pair per point; a short chunk leaves the rest at (0, 0).
          for (Int i = 0; i < b.vtxs && b.vtxTex0; i++) {
            b.vtxTex0[i].x = r.f32();
            b.vtxTex0[i].y = r.f32();
          }
        }
        break;
      case CHUNK_FACES:
        if (object && !object->facesRead) {
          object->facesRead = true;
          ReadFaces(r, *object);
        } else {
          Int count = Int(r.u16());
          // Each face takes 8 bytes, three corners and the flags, so 12 faces skip 96 bytes.
          r.pos += count * 8;
        }
        // The face list's sub-chunks follow its faces.
        pos = r.pos < end ? r.pos : end;
        // A length of 0 puts end at start, and without this step the loop would read the same
        // chunk forever.
        if (pos <= start) pos = start + CHUNK_HEADER;
        continue;
      case CHUNK_FACE_MATERIAL: {
        Str material = r.name();
        // Without a material list no ids are set, so each object later stays in one piece with
        // material -1.
        if (!materials || !object) break;
        Int m = FindMaterial(*materials, material);
        if (m < 0) {
          m = materials->count;
          materials->addNew()->name = material;
        }
        MeshBase& b = object->base;
        if (!b.triId) {
          b.include(MESH_TRI_IDS);
          for (Int i = 0; i < b.tris; i++) b.triId[i] = VecI2(-1, -1);
        }
        Int count = Int(r.u16());
        for (Int i = 0; i < count && r.left() >= 2; i++) {
          Int face = Int(r.u16());
          // The file's numbering counts dropped faces as well. With faceIndex 0, -1, 1 its face 2
          // is triangle 1, and face 1 is ignored.
          Int t = face < object->faceIndex.count ? object->faceIndex[face] : -1;
          if (t >= 0 && t < b.tris) b.triId[t] = VecI2(m, m);
        }
        break;
      }
      case CHUNK_MATERIAL_NAME: {
        Str material = r.name();
        if (materials && FindMaterial(*materials, material) < 0)
          materials->addNew()->name = material;
        break;
      }
      case CHUNK_COLOR_24:
        if (materials && materials->count) {
          Color c;
          c.r = r.u8();
          c.g = r.u8();
          c.b = r.u8();
          c.a = 255;
          (*materials)[materials->count - 1].color = c.asVec4();
        }
        break;
      case CHUNK_MAP_COLOR:
      case CHUNK_MAP_SPECULAR:
      case CHUNK_MAP_OPACITY:
      case CHUNK_MAP_REFLECTION:
      case CHUNK_MAP_BUMP:
        // The flat walk keeps no parent, so the kind of map is remembered here for the file name
        // chunk inside it.
        mapKind = id;
        enter = true;
        break;
      case CHUNK_MAP_FILE:
        if (materials && materials->count) {
          Str file = r.name();
          ImportMaterial& m = (*materials)[materials->count - 1];
          switch (mapKind) {
            case CHUNK_MAP_COLOR: m.textures[0] = file; break;
            case CHUNK_MAP_SPECULAR: m.textures[6] = file; break;
            case CHUNK_MAP_OPACITY: m.textures[1] = file; break;
            case CHUNK_MAP_REFLECTION: m.textures[7] = file; break;
            case CHUNK_MAP_BUMP: m.textures[2] = file; break;
            default: break;
          }
        }
        break;
      default:
        break;
    }
    if (enter) {
      pos = start + CHUNK_HEADER;
      continue;
    }
    // A length below the header would step backwards or stand still: the file ends here.
    if (length < UInt(CHUNK_HEADER)) break;
    pos = end;
  }

  if (parts) {
    for (Int o = 0; o < objects.count; o++) {
      MeshBase& b = objects[o].base;
      Int top = b.maxId();
      if (top < 0) {
        parts->addNew()->swap(b);
        if (partMaterials) partMaterials->add(-1);
        continue;
      }
      // Starts at -1 so that triangles without a material form a part too. Ids -1 and 2 give two
      // parts, with 0 and 1 passed over.
      for (Int id = -1; id <= top; id++) {
        if (!b.hasId(id)) continue;
        b.extractPartId(*parts->addNew(), id, MESH_ALL);
        if (partMaterials) partMaterials->add(id);
      }
    }
    for (Int i = 0; i < parts->count; i++) {
      MeshBase& b = (*parts)[i];
      b.exclude(MESH_TRI_IDS | MESH_QUAD_IDS);
      b.changeAxes();
      b.texScale(Vec2(1, -1), 0);
      // Comes last, so that the normals are made from positions already in the new axes.
      b.setNormals();
    }
  }
  if (materials) {
    Str folder = FolderPart(name);
    for (Int i = materials->count - 1; i >= 0; i--) (*materials)[i].fixTexturePaths(folder);
  }
  return true;
}

}  // namespace OE
