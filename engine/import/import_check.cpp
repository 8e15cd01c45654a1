/*
 * Validates what an import produced and renders it as text. ImportCheck goes from skeleton to mesh
 * to animations and returns the first fault as a sentence, or an empty string; the skeleton comes
 * first because its bone count bounds the bone indexes of the vertices. The index checks of one
 * part sit in PartFault, which ImportCheckParts also runs on parts that have no mesh, and so no
 * box, yet. ImportDescribe judges nothing and prints whichever outputs it is given.
 */
#include "engine/import/import_check.h"

#include <cmath>

#include "engine/core/chars.h"
#include "engine/core/memory.h"
#include "engine/core/path_part.h"
#include "engine/import/import_mesh.h"

namespace OE {

namespace {

Bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Room for rounding between a position and the box computed from it.
Bool Inside(const Vec& p, const Box& box) {
  auto in = [](float v, float lo, float hi) {
    // The margin grows with the coordinate: 0.0001 at 0, but 0.1 at 999, where float rounding is
    // coarser.
    float eps = 1e-4f * (1 + std::fabs(v));
    return v >= lo - eps && v <= hi + eps;
  };
  return in(p.x, box.min.x, box.max.x) && in(p.y, box.min.y, box.max.y) &&
         in(p.z, box.min.z, box.max.z);
}

Str PartFault(const MeshBase& b, Int part, Int bones) {
  Str where = Str(u"part ") + part + u": ";
  // ImportCheck reads vtxPos for every vertex once this function has found no fault, so the array
  // has to exist.
  if (b.vtxs && !b.vtxPos) return where + u"vertices without positions";
  for (Int i = 0; i < b.tris; i++)
    for (Int c = 0; c < 3; c++) {
      Int v = (&b.triInd[i].x)[c];
      // As unsigned, a negative index becomes huge (-1 is 4294967295), so one comparison refuses
      // both ends.
      if (UInt(v) >= UInt(b.vtxs)) return where + u"triangle " + i + u" uses vertex " + v;
    }
  for (Int i = 0; i < b.quads; i++)
    for (Int c = 0; c < 4; c++) {
      Int v = (&b.quadInd[i].x)[c];
      if (UInt(v) >= UInt(b.vtxs)) return where + u"quad " + i + u" uses vertex " + v;
    }
  // An edge count without an index array is passed over, not reported.
  for (Int i = 0; i < b.edges && b.edgeInd; i++)
    for (Int c = 0; c < 2; c++) {
      Int v = (&b.edgeInd[i].x)[c];
      if (UInt(v) >= UInt(b.vtxs)) return where + u"edge " + i + u" uses vertex " + v;
    }
  // Vertex bone values are skeleton indexes plus one, so a value equal to bones is still valid:
  // with 3 bones, 0 to 3 pass and 4 is a fault.
  if (b.vtxBone)
    for (Int i = 0; i < b.vtxs; i++)
      for (Int c = 0; c < 4; c++)
        if ((&b.vtxBone[i].x)[c] > bones)
          return where + u"vertex " + i + u" names bone " + Int((&b.vtxBone[i].x)[c]);
  return Str();
}

}  // namespace

Str ImportCheckParts(const MeshBase* parts, Int count, Int bones) {
  for (Int p = 0; p < count; p++) {
    Str fault = PartFault(parts[p], p, bones);
    if (fault.length) return fault;
  }
  return Str();
}

Bool ImportFillsPartMaterials(Str name) {
  // Files with another extension, such as psa, skip the part-material count test in ImportCheck.
  static const Char* const exts[] = {u"dae", u"b3d", u"ms3d", u"x", u"ase", u"obj", u"3ds", u"psk"};
  const Char* ext = ExtensionPart(name.data);
  for (const Char* e : exts)
    if (ext && Equal(ext, e)) return true;
  return false;
}

Str ImportCheck(Str name, const Mesh* mesh, const Skeleton* skeleton,
                const _Memc<ImportAnimation>* animations, const _Memc<ImportMaterial>*,
                const _Memc<Int>* partMaterials) {
  // Without a skeleton the limit is 255, which no byte exceeds, so the vertex bone test passes
  // everything.
  Int bones = skeleton ? skeleton->bones.count : 255;
  if (skeleton) {
    if (bones > 255) return Str(u"skeleton: ") + bones + u" bones";
    for (Int i = 0; i < bones; i++) {
      Int p = skeleton->bones[i].parent;
      if (p == BONE_NONE) continue;
      if (p >= bones) return Str(u"bone ") + i + u": parent " + p + u" does not exist";
      // Walking up from the bone must reach a root within the bone count.
      Int steps = 0;
      // In a tree of n bones a bone has at most n - 1 ancestors, so more than n steps prove a
      // cycle. With two bones naming each other, the third step reports it. The range test comes
      // before the loop uses b as an index.
      for (Int b = p; b != BONE_NONE; b = skeleton->bones[b].parent) {
        if (b >= bones) return Str(u"bone ") + i + u": an ancestor's parent does not exist";
        if (++steps > bones) return Str(u"bone ") + i + u": its parents form a cycle";
      }
    }
  }
  if (mesh) {
    Int parts = ImportMeshPartCount(*mesh);
    Box box = ImportMeshBox(*mesh);
    for (Int p = 0; p < parts; p++) {
      const MeshBase& b = ImportMeshPart(*mesh, p);
      // Has to precede the position loop, which relies on vtxPos being there.
      Str fault = PartFault(b, p, bones);
      if (fault.length) return fault;
      for (Int i = 0; i < b.vtxs; i++)
        if (!Finite(b.vtxPos[i]) || !Inside(b.vtxPos[i], box))
          return Str(u"part ") + p + u": vertex " + i + u" " + b.vtxPos[i] + u" outside the box";
    }
    if (partMaterials && ImportFillsPartMaterials(name) && partMaterials->count != parts)
      return Str(u"") + partMaterials->count + u" part materials for " + parts + u" parts";
  }
  if (animations)
    for (Int a = 0; a < animations->count; a++)
      if (!(*animations)[a].animation.is()) return Str(u"animation ") + a + u" is empty";
  return Str();
}

Str ImportDescribe(const Mesh* mesh, const Skeleton* skeleton,
                   const _Memc<ImportAnimation>* animations,
                   const _Memc<ImportMaterial>* materials, const _Memc<Int>* partMaterials) {
  Str out;
  auto line = [&](const Str& s) {
    out += s;
    out += u"\n";
  };
  if (mesh) {
    Int parts = ImportMeshPartCount(*mesh);
    Box box = ImportMeshBox(*mesh);
    line(Str(u"mesh: ") + parts + u" parts, box " + box.min + u" .. " + box.max);
    for (Int p = 0; p < parts; p++) {
      const MeshBase& b = ImportMeshPart(*mesh, p);
      Str s = Str(u"  part ") + p + u": " + b.vtxs + u" vertices, " + b.tris + u" triangles, " +
              b.quads + u" quads";
      if (b.vtxNrm) s += u", normals";
      if (b.vtxTex0) s += u", texture coordinates";
      if (b.vtxBone) s += u", bones";
      // A list shorter than the parts is tolerated; the parts beyond its end just show no
      // material.
      if (partMaterials && p < partMaterials->count) s += Str(u", material ") + (*partMaterials)[p];
      line(s);
    }
  }
  // With no mesh there are no part lines to carry the indexes, so they go on one line of their
  // own.
  if (partMaterials && !mesh) {
    Str s = u"part materials:";
    for (Int i = 0; i < partMaterials->count; i++) s += Str(u" ") + (*partMaterials)[i];
    line(s);
  }
  if (materials) {
    line(Str(u"materials: ") + materials->count);
    for (Int i = 0; i < materials->count; i++) {
      const ImportMaterial& m = (*materials)[i];
      line(Str(u"  ") + i + u" \"" + m.name + u"\" colour " + m.color);
      // Empty slots are left out, but the slot number is printed, so the remaining textures can
      // still be told apart.
      for (Int t = 0; t < 8; t++)
        if (m.textures[t].length) line(Str(u"    texture ") + t + u": " + m.textures[t]);
    }
  }
  if (skeleton) {
    line(Str(u"skeleton: ") + skeleton->bones.count + u" bones");
    for (Int i = 0; i < skeleton->bones.count; i++) {
      const SkelBone& b = skeleton->bones[i];
      // One byte more than the name field, so that a name filling all 32 bytes still ends in a
      // zero.
      Char8 n[33] = {};
      CopyMem(n, b.name, 32);
      line(Str(u"  ") + i + u" \"" + n + u"\" parent " + Int(b.parent) + u" pos " + b.pos +
           u" dir " + b.dir + u" length " + b.length);
    }
  }
  if (animations) {
    line(Str(u"animations: ") + animations->count);
    for (Int i = 0; i < animations->count; i++) {
      const ImportAnimation& a = (*animations)[i];
      line(Str(u"  \"") + a.name + u"\" length " + a.animation.length + u", " +
           a.animation.bones.count + u" bones");
    }
  }
  return out;
}

}  // namespace OE
