// ASCII scene exports: brace levels of keywords with their values. Geometry objects become
// mesh parts (one per used sub-material), materials are flattened depth first.

#include <cmath>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/text_file.h"
#include "engine/import/import.h"
#include "engine/import/import_mesh.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh.h"

namespace OE {

// A material with its tree of sub-materials. flat is its place in the flattened list and stays -1
// until Flatten numbers it.
struct ImportAseMaterial {
  ImportMaterial material;
  Int flat = -1;
  Memb<ImportAseMaterial> subs{16};
};

namespace {

struct AseFace {
  Int a, b, c, id;
};

// Lists as the file gives them: faces index vertices, texFaces runs parallel to faces and indexes
// texVertices, and normals holds three entries per face, one for each corner.
struct AseObject {
  Int materialRef = -1;
  Char8 name[256] = {};
  Char8 parent[256] = {};
  Matrix tm;
  _Memc<Vec> vertices, normals;
  _Memc<Vec2> texVertices;
  _Memc<AseFace> faces;
  _Memc<VecI> texFaces;

  AseObject() { tm.identity(); }
};

Bool Is(const TextFile& f, const Char* keyword) { return Equal(f.text.data, keyword); }

// The quoted text after a keyword as an 8-bit name of at most 255 characters.
void ReadName(TextFile& f, Char8 (&name)[256]) { Set(name, f.getQuoted().data, 256); }

// The "*BITMAP" of a map level into the texture slot; onlyEmpty keeps a name already there.
void ReadMap(TextFile& f, Str& texture, Bool onlyEmpty, Str* nestedGeneric) {
  if (!f.enterLevel()) return;
  while (f.nextWord()) {
    if (Is(f, u"*BITMAP")) {
      Str bitmap = f.getQuoted();
      if (!onlyEmpty || !texture.length) texture = bitmap;
    } else if (nestedGeneric && Is(f, u"*MAP_GENERIC")) {
      ReadMap(f, *nestedGeneric, true, nullptr);
    }
  }
}

void ReadMaterial(TextFile& f, ImportAseMaterial& m, const Str& folder, Int depth) {
  ImportMaterial& im = m.material;
  while (f.nextWord()) {
    if (Is(f, u"*MATERIAL_TWOSIDED")) {
      im.cull = 0;
    } else if (Is(f, u"*MATERIAL_NAME")) {
      im.name = f.getQuoted();
    } else if (Is(f, u"*MATERIAL_DIFFUSE")) {
      Vec c = f.getVec();
      im.color.x = c.x, im.color.y = c.y, im.color.z = c.z;
    } else if (Is(f, u"*MATERIAL_SHINE")) {
      float s = f.getReal();
      im.specularColor = Vec(s, s, s);
    } else if (Is(f, u"*MATERIAL_TRANSPARENCY")) {
      // The file gives transparency and w holds opacity, so 0.25 becomes 0.75.
      im.color.w = 1 - f.getReal();
    } else if (Is(f, u"*MAP_GENERIC")) {
      // Takes the slot only while it is empty, and *MAP_DIFFUSE overwrites it, so the diffuse map
      // wins whichever of the two comes first.
      ReadMap(f, im.textures[0], true, nullptr);
    } else if (Is(f, u"*MAP_DIFFUSE")) {
      ReadMap(f, im.textures[0], false, nullptr);
    } else if (Is(f, u"*MAP_OPACITY")) {
      ReadMap(f, im.textures[1], false, nullptr);
    } else if (Is(f, u"*MAP_SHINE")) {
      ReadMap(f, im.textures[6], false, nullptr);
    } else if (Is(f, u"*MAP_BUMP")) {
      // The same slot is passed twice: a bitmap directly in the bump level replaces what is there,
      // while one from a generic map nested in it only fills an empty slot.
      ReadMap(f, im.textures[5], false, &im.textures[5]);
    } else if (Is(f, u"*SUBMATERIAL")) {
      // Deeper nests are passed over whole with their level.
      if (depth < IMPORT_MAX_DEPTH && f.enterLevel()) ReadMaterial(f, *m.subs.addNew(), folder, depth + 1);
    }
  }
  im.fixTexturePaths(folder);
}

void ReadMesh(TextFile& f, AseObject& o) {
  while (f.nextWord()) {
    if (Is(f, u"*MESH_VERTEX_LIST")) {
      if (!f.enterLevel()) continue;
      while (f.nextWord())
        if (Is(f, u"*MESH_VERTEX")) {
          // The printed index is passed over, so an entry's place in the list is its index.
          f.getWord();
          o.vertices.add(f.getVec());
        }
    } else if (Is(f, u"*MESH_FACE_LIST")) {
      if (!f.enterLevel()) continue;
      while (f.nextWord()) {
        if (Is(f, u"*MESH_FACE")) {
          AseFace face;
          // Skips the face number and the first corner label. A line such as 0: A: 5 B: 6 C: 7
          // gives the corners 5, 6 and 7.
          f.getWord();
          f.getWord();
          face.a = f.getInt();
          f.getWord();
          face.b = f.getInt();
          f.getWord();
          face.c = f.getInt();
          face.id = 0;
          o.faces.add(face);
        } else if (Is(f, u"*MESH_MTLID")) {
          Int id = f.getInt();
          // The id follows its face in the text and so belongs to the last one added; a face
          // without one keeps 0.
          if (o.faces.count) o.faces[o.faces.count - 1].id = id;
        }
      }
    } else if (Is(f, u"*MESH_TVERTLIST")) {
      if (!f.enterLevel()) continue;
      while (f.nextWord())
        if (Is(f, u"*MESH_TVERT")) {
          f.getWord();
          o.texVertices.add(f.getVec2());
        }
    } else if (Is(f, u"*MESH_TFACELIST")) {
      if (!f.enterLevel()) continue;
      while (f.nextWord())
        if (Is(f, u"*MESH_TFACE")) {
          f.getWord();
          VecI t;
          t.x = f.getInt();
          t.y = f.getInt();
          t.z = f.getInt();
          o.texFaces.add(t);
        }
    } else if (Is(f, u"*MESH_NORMALS")) {
      if (!f.enterLevel()) continue;
      // Sized by the faces read so far, so the face list has to come before the normals. Corners
      // the file leaves out keep a zero normal.
      o.normals.setCount(3 * o.faces.count);
      for (Int i = 0; i < o.normals.count; i++) o.normals[i] = Vec(0, 0, 0);
      Int face = -1, corner = 0;
      while (f.nextWord()) {
        if (Is(f, u"*MESH_FACENORMAL")) {
          face = f.getInt();
          corner = 0;
        } else if (Is(f, u"*MESH_VERTEXNORMAL")) {
          // Vertex normals before a valid face line, or beyond its third, are ignored; otherwise
          // they would write into another face's slots. Face 2, corner 1 is slot 7.
          if (face < 0 || face >= o.faces.count || corner >= 3) continue;
          f.getWord();
          o.normals[3 * face + corner++] = f.getVec();
        }
      }
    }
  }
}

void ReadObject(TextFile& f, AseObject& o) {
  while (f.nextWord()) {
    if (Is(f, u"*NODE_NAME")) {
      ReadName(f, o.name);
    } else if (Is(f, u"*NODE_PARENT")) {
      ReadName(f, o.parent);
    } else if (Is(f, u"*NODE_TM")) {
      if (!f.enterLevel()) continue;
      while (f.nextWord()) {
        if (Is(f, u"*TM_ROW0")) o.tm.x = f.getVec();
        else if (Is(f, u"*TM_ROW1")) o.tm.y = f.getVec();
        else if (Is(f, u"*TM_ROW2")) o.tm.z = f.getVec();
        else if (Is(f, u"*TM_ROW3")) o.tm.pos = f.getVec();
      }
    } else if (Is(f, u"*MESH")) {
      if (f.enterLevel()) ReadMesh(f, o);
    } else if (Is(f, u"*MATERIAL_REF")) {
      o.materialRef = f.getInt();
    }
  }
}

// The folder has to be set before read is called, because each material fixes its texture paths as
// it is read.
struct AseScene {
  Memb<ImportAseMaterial> materials{16};
  Memb<AseObject> objects{16};
  Str folder;

  // The file level, or a group's content read as if it were the file level.
  void read(TextFile& f, Int depth) {
    while (f.nextWord()) {
      if (Is(f, u"*MATERIAL_LIST")) {
        if (!f.enterLevel()) continue;
        while (f.nextWord())
          if (Is(f, u"*MATERIAL") && f.enterLevel()) ReadMaterial(f, *materials.addNew(), folder, 1);
      } else if (Is(f, u"*GROUP")) {
        if (depth < IMPORT_MAX_DEPTH && f.enterLevel()) read(f, depth + 1);
      } else if (Is(f, u"*GEOMOBJECT")) {
        if (f.enterLevel()) ReadObject(f, *objects.addNew());
      }
    }
  }
};

// Numbers a material before its sub-materials, depth first: a first material with two subs takes
// 0, 1 and 2, and the next top-level one 3. The count advances even when out is null.
void Flatten(ImportAseMaterial& m, Int& count, _Memc<ImportMaterial>* out) {
  m.flat = count++;
  if (out) *out->addNew() = m.material;
  for (Int i = 0; i < m.subs.count; i++) Flatten(m.subs[i], count, out);
}

Bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The object's faces as one corner per vertex. Faces whose corners name no vertex (or no
// texture vertex), whose positions are not numbers or whose id is negative are skipped.
void BuildBase(const AseObject& o, Bool ids, MeshBase& b) {
  Bool tex = o.texFaces.count > 0, nrm = o.normals.count > 0;
  _Memc<Int> kept;
  for (Int i = 0; i < o.faces.count; i++) {
    const AseFace& f = o.faces[i];
    // As unsigned numbers negative indexes turn huge, so one comparison rejects both ends: -1
    // becomes 4294967295.
    Bool ok = UInt(f.a) < UInt(o.vertices.count) && UInt(f.b) < UInt(o.vertices.count) &&
              UInt(f.c) < UInt(o.vertices.count) && (!ids || f.id >= 0);
    if (ok) ok = Finite(o.vertices[f.a]) && Finite(o.vertices[f.b]) && Finite(o.vertices[f.c]);
    if (ok && tex) {
      // Once the object has any texture faces, a face without one is dropped.
      ok = i < o.texFaces.count;
      if (ok) {
        const VecI& t = o.texFaces[i];
        ok = UInt(t.x) < UInt(o.texVertices.count) && UInt(t.y) < UInt(o.texVertices.count) &&
             UInt(t.z) < UInt(o.texVertices.count);
      }
    }
    if (ok) kept.add(i);
  }
  UInt flag = MESH_VTX_POSITION | MESH_TRI_INDEXES;
  if (nrm) flag |= MESH_VTX_NORMAL;
  if (tex) flag |= MESH_VTX_UV0;
  if (ids) flag |= MESH_TRI_IDS;
  // Each kept face gets three vertices of its own, so 2 faces make 6; ImportASE welds equal ones
  // afterwards.
  b.create(3 * kept.count, 0, kept.count, 0, flag);
  // The matrix turns the normals only; positions are copied as the file gives them.
  Matrix3 rotation = o.tm;
  for (Int k = 0; k < kept.count; k++) {
    // k counts kept faces and i names the source face. If face 1 was dropped, k = 1 means i = 2,
    // whose normals start at 6.
    Int i = kept[k];
    const AseFace& f = o.faces[i];
    const Int corners[3] = {f.a, f.b, f.c};
    b.triInd[k] = VecI(3 * k, 3 * k + 1, 3 * k + 2);
    if (ids) b.triId[k] = VecI2(f.id, f.id);
    for (Int c = 0; c < 3; c++) {
      Int v = 3 * k + c;
      b.vtxPos[v] = o.vertices[corners[c]];
      if (nrm) {
        Vec n = 3 * i + c < o.normals.count ? o.normals[3 * i + c] : Vec(0, 0, 0);
        n *= rotation;
        n.normalize();
        b.vtxNrm[v] = n;
      }
      if (tex) b.vtxTex0[v] = o.texVertices[(&o.texFaces[i].x)[c]];
    }
  }
}

}  // namespace

// Each output may be null and is emptied before the file is opened. partMaterials is filled only
// together with a mesh and gets one entry per part, an index into the flattened materials or -1.
Bool ImportASE(Str name, Mesh* mesh, _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  if (mesh) mesh->del();
  if (materials) materials->del();
  if (partMaterials) partMaterials->del();
  TextFile f;
  if (!f.openRead(name)) return false;
  AseScene scene;
  scene.folder = FolderPart(name);
  scene.read(f, 1);

  // Flat indexes are given whether or not the list is wanted: part materials use them.
  Int flat = 0;
  for (Int i = 0; i < scene.materials.count; i++) Flatten(scene.materials[i], flat, materials);

  if (!mesh) return true;
  _Memc<MeshBase> parts;
  _Memc<Str> names;
  for (Int oi = 0; oi < scene.objects.count; oi++) {
    const AseObject& o = scene.objects[oi];
    // A reference outside the top-level list counts as none: the object is not split and its part
    // gets -1.
    const ImportAseMaterial* ref =
        o.materialRef >= 0 && o.materialRef < scene.materials.count ? &scene.materials[o.materialRef] : nullptr;
    Bool ids = ref && ref->subs.count > 0;
    MeshBase b;
    BuildBase(o, ids, b);
    b.weldVtx(IMPORT_WELD_MASK, IMPORT_WELD_EPS, true);
    if (ids) {
      // One part per id used, in rising id order (only the ids present: an id far past the
      // sub-materials costs no empty parts).
      _Memc<Int> used;
      for (Int i = 0; i < b.tris; i++) {
        Int id = b.triId[i].x, at = 0;
        while (at < used.count && used[at] < id) at++;
        if (at < used.count && used[at] == id) continue;
        // Grows the list by one, then shifts larger ids up to open the gap. Ids 3, 1, 3 give first
        // 3, then 1 and 3; the repeat is passed over.
        used.add(id);
        for (Int j = used.count - 1; j > at; j--) used[j] = used[j - 1];
        used[at] = id;
      }
      for (Int u = 0; u < used.count; u++) {
        Int id = used[u];
        MeshBase& part = *parts.addNew();
        b.extractPartId(part, id, MESH_ALL & ~(MESH_TRI_IDS | MESH_QUAD_IDS | MESH_EDGE_IDS));
        // An empty entry keeps names in step with parts.
        names.addNew();
        // An id past the sub-materials falls back to the material itself: with 4 subs, id 6 uses
        // ref->flat.
        if (partMaterials) partMaterials->add(id < ref->subs.count ? ref->subs[id].flat : ref->flat);
      }
    } else if (b.vtxs || b.tris) {
      parts.addNew()->swap(b);
      *names.addNew() = Str(o.name);
      if (partMaterials) partMaterials->add(ref ? ref->flat : -1);
    }
  }
  for (Int i = 0; i < parts.count; i++) {
    MeshBase& b = parts[i];
    b.texScale(Vec2(1, -1), 0);
    b.changeAxes();
    // Normals from the file are kept; missing ones are computed after the change of axes, from the
    // final positions.
    if (!b.vtxNrm) b.setNormals();
  }
  if (!ImportMeshSet(*mesh, parts)) return false;
  for (Int i = 0; i < names.count; i++) Set(mesh->parts[i].name, names[i].data, 32);
  return true;
}

}  // namespace OE
