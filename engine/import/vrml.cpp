// VRML 97 worlds: the indexed face sets of the shapes inside "Transform" nodes.

#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "engine/core/text_file.h"
#include "engine/import/import.h"
#include "engine/import/import_mesh.h"
#include "engine/math/matrix.h"

namespace OE {

// The collected data of one shape.
struct ImportVrmlShape {
  _Memc<Vec> points, normals;
  _Memc<Vec2> texs;
  // Points, normals and texture coordinates have separate index lists, stored as read; ItemOf
  // deals with indexes out of range.
  _Memc<VecI> pointTris, normalTris, texTris;
  _Memc<VecI4> pointQuads, normalQuads, texQuads;
};

namespace {

Bool StartsWithHash(const Str& t) { return t.length && t.data[0] == u'#'; }

// Separates values from words such as "point" or "[", which the readers pass over.
Bool StartsWithNumber(const Str& t) {
  CalcValue v;
  TextNumber(t.data, v);
  return v.type != CalcValue::NONE;
}

Bool HasChar(const Str& t, Char c) {
  for (Int i = 0; i < t.length; i++)
    if (t.data[i] == c) return true;
  return false;
}

// A node of numbers: points by m, normals by n, texture coordinates as written.
enum VrmlList { VRML_POINTS, VRML_NORMALS, VRML_TEXS };

// A number opens a tuple and its remaining values are taken straight after it; words between
// tuples are ignored. Points and normals are transformed while they are read, so BuildShape needs
// no matrix.
void ReadNumbers(TextFile& f, ImportVrmlShape& shape, VrmlList list, const Matrix& m,
                 const Matrix3& n) {
  if (!f.enterLevel()) return;
  while (f.nextWord()) {
    if (!StartsWithNumber(f.text)) continue;
    float a = TextToReal(f.text.data);
    if (list == VRML_TEXS) {
      float b = f.getReal();
      shape.texs.add(Vec2(a, b));
      continue;
    }
    float b = f.getReal();
    float c = f.getReal();
    Vec v(a, b, c);
    if (list == VRML_POINTS) {
      v *= m;
      shape.points.add(v);
    } else {
      // The 3x3 matrix carries no position, so moving a shape leaves its normals alone.
      v *= n;
      shape.normals.add(v);
    }
  }
}

// An index list up to the word that holds "]": faces of three and four corners.
void ReadIndexes(TextFile& f, _Memc<VecI>& tris, _Memc<VecI4>& quads) {
  while (!f.atEnd()) {
    const Str& w = f.getWord();
    if (StartsWithNumber(w)) {
      Int a = TextToInt(w.data);
      if (a != -1) {
        // In "0 1 2 -1 3 4 5 6 -1" the fourth value of the first face is -1, giving a triangle.
        // The second face has 6 there and becomes a quad, and its closing -1 is then read as a
        // first value and dropped.
        Int b = f.getInt(), c = f.getInt(), d = f.getInt();
        if (d == -1)
          tris.add(VecI(a, b, c));
        else
          quads.add(VecI4(a, b, c, d));
        continue;
      }
    }
    // Also reached after a lone -1, because the bracket can be attached to it, as in "-1]".
    if (HasChar(f.text, u']')) break;
  }
}

// The lists may come in any order: they are only stored here, and BuildShape joins values with
// indexes afterwards.
void ReadGeometry(TextFile& f, ImportVrmlShape& shape, const Matrix& m, const Matrix3& n) {
  if (!f.enterLevel()) return;
  while (f.nextWord()) {
    const Str& w = f.text;
    if (Equal(w.data, u"coord", true))
      ReadNumbers(f, shape, VRML_POINTS, m, n);
    else if (Equal(w.data, u"normal", true))
      ReadNumbers(f, shape, VRML_NORMALS, m, n);
    else if (Equal(w.data, u"texCoord", true))
      ReadNumbers(f, shape, VRML_TEXS, m, n);
    else if (Equal(w.data, u"coordIndex", true))
      ReadIndexes(f, shape.pointTris, shape.pointQuads);
    else if (Equal(w.data, u"normalIndex", true))
      ReadIndexes(f, shape.normalTris, shape.normalQuads);
    else if (Equal(w.data, u"texCoordIndex", true))
      ReadIndexes(f, shape.texTris, shape.texQuads);
  }
}

template <typename T>
T ItemOf(const _Memc<T>& list, Int i) {
  // As UInt, -1 becomes 4294967295, so one comparison rejects negative and too large indexes
  // alike; they yield a zero value instead of a read outside the list.
  return UInt(i) < UInt(list.count) ? list[i] : T{};
}

// Per-corner values of one list: triangle t at vertex 3t, quad q at 3 * (its triangle
// count) + 4q; corners beyond the part's vertices are not written.
template <typename T>
void FillCorners(T* dest, Int vtxs, const _Memc<T>& values, const _Memc<VecI>& tris,
                 const _Memc<VecI4>& quads) {
  for (Int t = 0; t < tris.count; t++)
    for (Int c = 0; c < 3; c++) {
      Long v = Long(3) * t + c;
      if (v < vtxs) dest[v] = ItemOf(values, (&tris[t].x)[c]);
    }
  for (Int q = 0; q < quads.count; q++)
    for (Int c = 0; c < 4; c++) {
      // With 2 triangles, corner 2 of quad 1 lands at 3 * 2 + 4 * 1 + 2 = 12. Long keeps the sum
      // from overflowing before it is compared.
      Long v = Long(3) * tris.count + Long(4) * q + c;
      if (v < vtxs) dest[v] = ItemOf(values, (&quads[q].x)[c]);
    }
}

// Each corner gets its own vertex, triangles first: 2 triangles and 1 quad make 10 vertices, the
// quad using 6 to 9.
void BuildShape(MeshBase& base, const ImportVrmlShape& s) {
  Int t = s.pointTris.count, q = s.pointQuads.count;
  base.create(3 * t + 4 * q, 0, t, q, MESH_VTX_POSITION);
  FillCorners(base.vtxPos, base.vtxs, s.points, s.pointTris, s.pointQuads);
  for (Int i = 0; i < t; i++) base.triInd[i] = VecI(3 * i, 3 * i + 1, 3 * i + 2);
  for (Int i = 0; i < q; i++) {
    Int v = 3 * t + 4 * i;
    base.quadInd[i] = VecI4(v, v + 1, v + 2, v + 3);
  }
  // Without normal indexes the array stays absent, which ImportVRMLParts takes as the sign to
  // compute normals.
  if (s.normalTris.count || s.normalQuads.count) {
    base.include(MESH_VTX_NORMAL);
    FillCorners(base.vtxNrm, base.vtxs, s.normals, s.normalTris, s.normalQuads);
  }
  if (s.texTris.count || s.texQuads.count) {
    base.include(MESH_VTX_UV0);
    FillCorners(base.vtxTex0, base.vtxs, s.texs, s.texTris, s.texQuads);
  }
  // Welding comes last, when normals and texture coordinates are in place to be compared too.
  base.weldVtx(IMPORT_WELD_MASK, IMPORT_WELD_EPS, true);
}

}  // namespace

// One "Transform" or "Group" level; false when the nesting goes deeper than the readers
// follow.
Bool ImportVrmlTransform(TextFile& f, Memb<ImportVrmlShape>& shapes, const Matrix& parent,
                         Int depth) {
  if (depth > IMPORT_MAX_DEPTH) return false;
  Vec translation(0, 0, 0), axis(1, 0, 0), scale(1, 1, 1);
  float angle = 0;
  // A level without fields of its own passes its parent's matrix on unchanged.
  Matrix m = parent;
  // Rebuilds the matrix from all three values after each field, so the order of the fields does
  // not matter. The position is set after the scaling and is therefore not scaled.
  auto update = [&]() {
    m.setRotate(axis, angle);
    m.scale(scale);
    m.pos = translation;
    m.mul(parent, m);
  };
  while (f.nextWord()) {
    const Str& w = f.text;
    if (StartsWithHash(w)) {
      f.skipLine();
    } else if (Equal(w.data, u"Transform") || Equal(w.data, u"Group")) {
      // The child gets the matrix as read so far; fields that follow it in this node do not reach
      // it.
      if (f.enterLevel() && !ImportVrmlTransform(f, shapes, m, depth + 1)) return false;
    } else if (Equal(w.data, u"translation")) {
      f.get(translation);
      update();
    } else if (Equal(w.data, u"rotation")) {
      f.get(axis);
      angle = f.getReal();
      update();
    } else if (Equal(w.data, u"scale")) {
      f.get(scale);
      update();
    } else if (Equal(w.data, u"shape")) {
      if (!f.enterLevel()) continue;
      // Added before any geometry is found, so a shape without geometry still yields a part, an
      // empty one.
      ImportVrmlShape& shape = *shapes.addNew();
      Matrix3 n = m;
      // Takes the scale out, so that scaled shapes keep the length of their normals.
      n.normalize();
      while (f.nextWord())
        if (Equal(f.text.data, u"geometry")) ReadGeometry(f, shape, m, n);
    }
  }
  return true;
}

// The whole text is read before a part is built, so a failed import leaves parts empty. With null
// parts the file is just read through.
Bool ImportVRMLParts(Str name, _Memc<MeshBase>* parts) {
  if (parts) parts->del();
  TextFile f;
  if (!f.openRead(name)) return false;
  Memb<ImportVrmlShape> shapes(32);
  Matrix identity;
  identity.identity();
  while (f.nextWord()) {
    const Str& w = f.text;
    if (StartsWithHash(w)) {
      f.skipLine();
    } else if (Equal(w.data, u"Transform")) {
      if (f.enterLevel() && !ImportVrmlTransform(f, shapes, identity, 1)) return false;
    }
  }
  if (parts) {
    parts->setCount(shapes.count);
    for (Int i = 0; i < shapes.count; i++) BuildShape((*parts)[i], shapes[i]);
    for (Int i = 0; i < parts->count; i++)
      if (!(*parts)[i].vtxNrm) (*parts)[i].setNormals();
  }
  return true;
}

}  // namespace OE
