// Wavefront OBJ geometry with the materials of its MTL files.

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/path_part.h"
#include "engine/core/text_file.h"
#include "engine/import/import.h"
#include "engine/import/import_mesh.h"
#include "engine/math/triangle.h"

namespace OE {

namespace {

// Indexes count from 0 and -1 stands for a missing one. The x, y and z of a member belong to the
// first, second and third corner, whereas a parsed corner holds its own position, normal and
// texture index. AddTri turns one layout into the other.
struct ObjTri {
  VecI pos, nrm, tex;
};
struct ObjQuad {
  VecI4 pos, nrm, tex;
};

}  // namespace

// One run of faces with one material.
struct ImportObjPart {
  _Memc<ObjTri> tris;
  _Memc<ObjQuad> quads;
  // Index into the caller's material list, or -1 when no known material applies.
  Int material = -1;

  // Decides whether a group or material change needs a new part or can go on using the current
  // one, so that no empty parts pile up.
  Bool hasFaces() const { return tris.count || quads.count; }
};

namespace {

constexpr Char LF = u'\n';

// Reads the rest of a keyword; on a mismatch the rest of the line is skipped (unless the
// mismatching character already ended it).
Bool ReadKeyword(TextFile& f, const Char* rest) {
  for (const Char* k = rest; *k; k++) {
    Char c = f.getChar();
    if (c != *k) {
      if (c != LF && !f.atEnd()) f.skipLine();
      return false;
    }
  }
  return true;
}

// The rest of a face line without its leading spaces; tabs are kept (they separate corners,
// and a second one ends the list), other control characters dropped.
const Str& FaceLine(TextFile& f) {
  // The line is built in the reader's own buffer, so the returned reference holds this line just
  // until that buffer is written again.
  Str& t = f.text;
  t.clear();
  while (!f.atEnd()) {
    Char c = f.getChar();
    if (c == LF) break;
    // This also drops the carriage return of a CR LF line end.
    if ((c < 32 && c != u'\t') || (c == u' ' && !t.length)) continue;
    AppendChar(t, c);
  }
  return t;
}

// An index counted from 1 as counted from 0, without overflow.
Int FromOne(Int i) { return i == INT32_MIN ? i : i - 1; }

// Moves p past what was read and reports through found whether there was a number. A written 1
// becomes 0 and a written 0 becomes -1, which the range checks later treat as missing.
Int ReadIndex(const Char*& p, Bool& found) {
  CalcValue v;
  p = TextNumber(p, v);
  found = v.type != CalcValue::NONE;
  return found ? FromOne(v.asInt()) : -1;
}

// The corners of a face line: (position, normal, texture-coordinate) indexes from 0.
void ParseCorners(const Char* p, _Memc<VecI>& corners) {
  // The text order is position/texture/normal but the stored order is position, normal, texture:
  // "1/2/3" becomes (0, 2, 1). Parts that are left out keep their -1.
  corners.clear();
  for (;;) {
    Bool found;
    Int pos = ReadIndex(p, found);
    if (!found) break;
    VecI& c = corners.add(VecI(pos, -1, -1));
    // p already stands past the number, so p[-1] is the character before the new reading place. A
    // slash there means that another index of the same corner follows.
    if (p[-1] == u'/') {
      Int tex = ReadIndex(p, found);
      if (found) c.z = tex;
      if (p[-1] == u'/') {
        Int nrm = ReadIndex(p, found);
        if (found) c.y = nrm;
      }
    }
    if (!*p) break;
  }
}

Vec PosOf(const _Memc<Vec>& positions, Int i) {
  // The unsigned comparison covers both ends of the range: -1 turns into the largest unsigned
  // value and fails like any index past the end. Such corners land on the origin.
  return UInt(i) < UInt(positions.count) ? positions[i] : Vec(0, 0, 0);
}

void AddTri(ImportObjPart& part, const VecI& a, const VecI& b, const VecI& c) {
  ObjTri& t = part.tris.add(ObjTri{});
  // Transposes three corner triples into one triple per attribute.
  t.pos = VecI(a.x, b.x, c.x);
  t.nrm = VecI(a.y, b.y, c.y);
  t.tex = VecI(a.z, b.z, c.z);
}

// Polygons of five or more corners: passes cut off the corners that turn like the polygon.
void SplitPolygon(ImportObjPart& part, _Memc<VecI>& corners, const _Memc<Vec>& positions) {
  Int n = corners.count;
  Vec normal(0, 0, 0);
  // Adding up the normals at all corners, wrapping around at the end, gives the direction the
  // polygon faces as a whole, even if some of its corners turn inwards.
  for (Int i = n - 1; i >= 0; i--)
    normal += GetNormalU(PosOf(positions, corners[i].x), PosOf(positions, corners[(i + 1) % n].x),
                         PosOf(positions, corners[(i + 2) % n].x));
  for (;;) {
    Bool added = false;
    // Going backwards, a removal moves just corners already visited. For a convex pentagon 0 to 4
    // one pass emits (2,3,4), (1,2,4) and (0,1,4), which leaves two corners and ends the work.
    for (Int i = corners.count - 3; i >= 0; i--) {
      if (i + 2 >= corners.count) continue;
      const VecI &a = corners[i], &b = corners[i + 1], &c = corners[i + 2];
      Vec nu = GetNormalU(PosOf(positions, a.x), PosOf(positions, b.x), PosOf(positions, c.x));
      if (Dot(nu, normal) > 0) {
        AddTri(part, a, b, c);
        // The middle corner is cut off by the new triangle. The others must keep their order, as
        // they still form the outline.
        corners.remove(i + 1, true);
        added = true;
      }
    }
    // A pass that cuts nothing would repeat forever, so what is left of such a polygon yields no
    // more triangles.
    if (!added || corners.count < 3) break;
  }
}

template <typename T>
T ItemOf(const _Memc<T>& list, Int i) {
  return UInt(i) < UInt(list.count) ? list[i] : T{};
}

void BuildPart(MeshBase& base, const ImportObjPart& part, const _Memc<Vec>& positions,
               const _Memc<Vec>& normals, const _Memc<Vec2>& texs) {
  Int t = part.tris.count, q = part.quads.count;
  // The components depend on the lists of the whole file, so the parts of one file all get the
  // same set.
  UInt flag = MESH_VTX_POSITION;
  if (normals.count) flag |= MESH_VTX_NORMAL;
  if (texs.count) flag |= MESH_VTX_UV0;
  // Corners are not shared at first: 2 triangles and 1 quad give 10 vertices, with the quad's at 6
  // to 9. The weld at the end merges the matching ones.
  base.create(3 * t + 4 * q, 0, t, q, flag);
  auto corner = [&](Int v, Int p, Int n, Int x) {
    base.vtxPos[v] = PosOf(positions, p);
    if (base.vtxNrm) base.vtxNrm[v] = ItemOf(normals, n);
    if (base.vtxTex0) base.vtxTex0[v] = ItemOf(texs, x);
  };
  for (Int i = 0; i < t; i++) {
    const ObjTri& f = part.tris[i];
    // Indexing from the address of x relies on x, y and z lying next to each other in memory.
    for (Int c = 0; c < 3; c++) corner(3 * i + c, (&f.pos.x)[c], (&f.nrm.x)[c], (&f.tex.x)[c]);
    base.triInd[i] = VecI(3 * i, 3 * i + 1, 3 * i + 2);
  }
  for (Int i = 0; i < q; i++) {
    const ObjQuad& f = part.quads[i];
    Int v = 3 * t + 4 * i;
    for (Int c = 0; c < 4; c++) corner(v + c, (&f.pos.x)[c], (&f.nrm.x)[c], (&f.tex.x)[c]);
    base.quadInd[i] = VecI4(v, v + 1, v + 2, v + 3);
  }
  base.weldVtx(IMPORT_WELD_MASK, IMPORT_WELD_EPS, true);
}

}  // namespace

const Char* AfterChar(const Char* text, Char c) {
  // Passing null through lets calls be nested without a check between them. The result points into
  // text and is no copy.
  if (!text) return nullptr;
  for (; *text; text++)
    if (*text == c) return text + 1;
  return nullptr;
}

Str ImportModelFile(const Str& text, const Str& folder) {
  // An empty result means that there is no usable file; the caller tests for it before reading
  // materials.
  if (!text.length) return Str();
  Str dir = folder;
  if (dir.length) dir.tailSlash(true);
  Str resolved = text;
  FixTexturePath(resolved, dir);
  if (resolved.length) return resolved;
  // Not on disk: a plain relative name may still be a file inside a pak.
  if (IsAbsolutePath(text.data)) return Str();
  // Two dots in a row anywhere refuse the name, so text adds no step up to a parent folder. A name
  // such as "a..b" is refused as well.
  for (Int i = 0; i + 1 < text.length; i++)
    if (text.data[i] == u'.' && text.data[i + 1] == u'.') return Str();
  Str c = dir;
  c += text;
  return c;
}

void ImportMTL(Str name, _Memc<ImportMaterial>& materials) {
  TextFile f;
  if (!f.openRead(name)) return;
  // Materials are appended, so several library files can add to one list. Those before this index
  // had their texture paths fixed against their own file's folder and must not go through it
  // again.
  Int first = materials.count;
  while (!f.atEnd()) {
    const Str& line = f.getLineTrimmed();
    const Char* rest = AfterChar(line.data, u' ');
    if (Starts(line.data, u"newmtl ")) {
      materials.addNew()->name = rest;
      continue;
    }
    // The properties below belong to the last material added; with an empty list there is none to
    // take them.
    if (!materials.count) continue;
    ImportMaterial& m = materials[materials.count - 1];
    if (Starts(line.data, u"Ke ")) {
      m.lightColor = TextToVec(rest);
    } else if (Starts(line.data, u"Kd ")) {
      Vec c = TextToVec(rest);
      // The line carries three components, so the fourth keeps the value it had.
      m.color = Vec4(c.x, c.y, c.z, m.color.w);
    } else if (Starts(line.data, u"Ks ")) {
      m.specularColor = TextToVec(rest);
    } else if (Starts(line.data, u"map_Ke ")) {
      m.textures[4] = rest;
    } else if (Starts(line.data, u"map_Kd ")) {
      m.textures[0] = rest;
    } else if (Starts(line.data, u"map_Ks ")) {
      m.textures[6] = rest;
    } else if (Starts(line.data, u"map_bump ")) {
      // Skips the option and its number: "-bm 0.5 a.png" becomes "a.png".
      if (Starts(rest, u"-bm")) rest = AfterChar(AfterChar(rest, u' '), u' ');
      m.textures[5] = rest;
    }
  }
  Str folder = FolderPart(name);
  for (Int i = materials.count - 1; i >= first; i--) materials[i].fixTexturePaths(folder);
}

Bool ImportOBJParts(Str name, _Memc<MeshBase>* parts, _Memc<ImportMaterial>* materials,
                    _Memc<Int>* partMaterials) {
  // The outputs are optional and are emptied before the file is opened, so a failed open leaves no
  // old content in them.
  if (parts) parts->del();
  if (materials) materials->clear();
  if (partMaterials) partMaterials->clear();
  TextFile f;
  if (!f.openRead(name)) return false;

  _Memc<Vec> positions, normals;
  _Memc<Vec2> texs;
  Memb<ImportObjPart> objParts(32);
  ImportObjPart* current = nullptr;
  // Outlives the parts: a part started by a group line takes over the material in force.
  Int material = -1;
  _Memc<VecI> corners;
  Str folder = FolderPart(name);
  auto newPart = [&]() {
    current = objParts.addNew();
    current->material = material;
  };

  while (!f.atEnd()) {
    Char c = f.getChar();
    switch (c) {
      case u'm':
        // The switch has already taken the first letter, so just the rest of the keyword is
        // compared, including its space.
        if (!ReadKeyword(f, u"tllib ")) break;
        if (materials) {
          Str file = ImportModelFile(f.getLineTrimmed(), folder);
          if (file.length) ImportMTL(file, *materials);
        }
        break;
      case u'v': {
        Char d = f.getChar();
        if (d == u' ') {
          positions.add(f.getVec());
        } else if (d == u'n' || d == u't') {
          Char e = f.getChar();
          if (e != u' ') break;  // dropped; reading goes on after them
          if (d == u'n') {
            Vec n = f.getVec();
            n.normalize();
            normals.add(n);
          } else {
            Vec2 t = f.getVec2();
            // Flips the vertical texture coordinate: 0.25 becomes 0.75.
            texs.add(Vec2(t.x, 1 - t.y));
          }
        }
        break;
      }
      case u'g': {
        Char d = f.getChar();
        // The group name is not kept. Several group lines in a row start no more than one part,
        // since a part without faces is used on.
        if (d == u' ' && current && current->hasFaces()) newPart();
        if (d != LF) f.skipLine();
        break;
      }
      case u'u':
        if (!ReadKeyword(f, u"semtl ")) break;
        if (materials) {
          const Str& n = f.getLineTrimmed();
          // A name that is not found leaves -1, not the previous material. The search runs from
          // the end, so of equal names the latest definition wins.
          material = -1;
          for (Int i = materials->count - 1; i >= 0; i--)
            if (Equal((*materials)[i].name.data, n.data)) {
              material = i;
              break;
            }
        } else {
          f.skipLine();
        }
        // Before the first face there is no part yet; newPart picks the material up later. A part
        // without faces is simply relabelled.
        if (current) {
          if (current->hasFaces())
            newPart();
          else
            current->material = material;
        }
        break;
      case u'f': {
        Char d = f.getChar();
        if (d != u' ') {
          if (d != LF) f.skipLine();
          break;
        }
        if (!current) newPart();
        ParseCorners(FaceLine(f).data, corners);
        // Lines with fewer than three corners match no branch and add nothing.
        if (corners.count == 3) {
          AddTri(*current, corners[0], corners[1], corners[2]);
        } else if (corners.count == 4) {
          ObjQuad& q = current->quads.add(ObjQuad{});
          for (Int i = 0; i < 4; i++) {
            (&q.pos.x)[i] = corners[i].x;
            (&q.nrm.x)[i] = corners[i].y;
            (&q.tex.x)[i] = corners[i].z;
          }
        } else if (corners.count >= 5) {
          // Splitting needs the positions at once, so a position defined further down the file
          // counts as the origin here. Triangles and quads just keep indexes and look them up at
          // the end.
          SplitPolygon(*current, corners, positions);
        }
        break;
      }
      // The line end is already consumed; the default branch would skip the whole next line.
      case LF:
        break;
      default:
        f.skipLine();
        break;
    }
  }

  // Built after the whole file is read, when the lists the indexes refer to are complete.
  if (parts) {
    parts->setCount(objParts.count);
    for (Int i = 0; i < objParts.count; i++) {
      MeshBase& base = (*parts)[i];
      BuildPart(base, objParts[i], positions, normals, texs);
      base.mirrorX();
      // Without normals in the file they are computed from the final geometry, after welding and
      // mirroring.
      if (!normals.count) base.setNormals();
    }
  }
  // Entry i belongs to mesh part i, as both lists follow objParts.
  if (partMaterials)
    for (Int i = 0; i < objParts.count; i++) partMaterials->add(objParts[i].material);
  return true;
}

}  // namespace OE
