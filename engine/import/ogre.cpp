// Ogre XML meshes: submeshes with faces, vertices and bone assignments, and through the
// skeleton link the skeleton file beside the mesh with its bones, hierarchy and the rotation
// tracks of its first animation. Both files go through the pull reader.

#include <cmath>
#include <utility>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/number_text.h"
#include "engine/core/xml.h"
#include "engine/import/import.h"
#include "engine/import/import_skeleton.h"
#include "engine/mesh/mesh.h"

namespace OE {

namespace {

// Fewest bytes a "<face/>" or "<vertex/>" element takes: counts the rest of the file cannot
// hold are damage, not sizes to allocate.
constexpr Int MIN_FACE_BYTES = 7;
constexpr Int MIN_VERTEX_BYTES = 9;

// The reader hands out attributes and child elements through the same next call, so kind must be
// checked along with the name.
Bool IsElement(const XmlReader& x, const Char* name) { return x.kind == XML_ELEMENT && x.nameIs(name); }
Bool IsAttribute(const XmlReader& x, const Char* name) { return x.kind == XML_ATTRIBUTE && x.nameIs(name); }
Int AttrInt(const XmlReader& x) { return TextToInt(x.value.data); }
float AttrReal(const XmlReader& x) { return TextToReal(x.value.data); }

// A count that sizes arrays: not negative, and not more elements than the file still holds.
Bool CountFits(const XmlReader& x, Int count, Int minBytes) {
  // The product is formed in 64 bits, so a huge count cannot wrap into a small one. A count of
  // 1000 faces needs at least 7000 bytes left in the file.
  return count >= 0 && Long(count) * minBytes <= Long(x.file.file.left());
}

// The x, y, z attributes of the element just returned.
Vec ReadXYZ(XmlReader& x) {
  Vec v(0, 0, 0);
  // The pattern used throughout: enter the element, then call next until it returns false, which
  // covers its attributes and children. Attributes that are absent keep the defaults set before
  // the loop.
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"x")) v.x = AttrReal(x);
    else if (IsAttribute(x, u"y")) v.y = AttrReal(x);
    else if (IsAttribute(x, u"z")) v.z = AttrReal(x);
  }
  return v;
}

// A "rotation" or "rotate" element: its angle and its "axis" child as a matrix.
Matrix3 ReadRotation(XmlReader& x) {
  float angle = 0;
  Vec axis(0, 0, 0);
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"angle")) angle = AttrReal(x);
    else if (IsElement(x, u"axis")) axis = ReadXYZ(x);
  }
  // Built after the loop, because the angle and the axis arrive separately and both are needed.
  Matrix3 m;
  m.setRotate(axis, angle);
  return m;
}

// A vertex component the file creates, zeroed: vertices the file leaves out keep zeros.
void IncludeZeroed(MeshBase& b, UInt component) {
  // A component that exists is left alone, so a later buffer declaring it again does not wipe
  // values already read. The vertex count must be set before, as it gives the size.
  if (b.flag() & component) return;
  b.include(component);
  if (component == MESH_VTX_POSITION && b.vtxPos) ZeroMem(b.vtxPos, b.vtxs * Int(sizeof(Vec)));
  if (component == MESH_VTX_NORMAL && b.vtxNrm) ZeroMem(b.vtxNrm, b.vtxs * Int(sizeof(Vec)));
  if (component == MESH_VTX_UV0 && b.vtxTex0) ZeroMem(b.vtxTex0, b.vtxs * Int(sizeof(Vec2)));
}

// The up to four strongest bones of one vertex while the assignments are read. Bone bytes are the
// file's index plus one, so 0 means no bone.
struct Influences {
  Byte count = 0;
  Byte bone[4];
  float weight[4];
};

// Carries the state shared by the read methods for one import. Mesh and animation may be null and
// are filled in place; ImportXML sets them by member order.
struct OgreReader {
  Mesh* mesh;
  Animation* animation;
  // Filled even if the caller wants no skeleton: tracks find their bones by name in it, and the
  // mesh's bone bytes are checked against its bone count.
  Skeleton working;
  Bool failed = false;  // a count the file cannot hold

  void readSubmesh(XmlReader& x, MeshBase& b);
  void readFaces(XmlReader& x, MeshBase& b, Int& faces);
  void readGeometry(XmlReader& x, MeshBase& b, Int& vertices);
  void readAssignments(XmlReader& x, MeshBase& b);
  void readSkeleton(const Str& file);
  void readBones(XmlReader& x);
  void readHierarchy(XmlReader& x);
  void readAnimations(XmlReader& x);
  void readKeyframes(XmlReader& x, AnimBone& bone, Int skelBone, const Mems<Orientation>& bind);
};

void OgreReader::readSubmesh(XmlReader& x, MeshBase& b) {
  // Kept outside the read methods so that numbering goes on if an element occurs more than once.
  Int faces = 0, vertices = 0;
  x.enterElement();
  while (x.next() && !failed) {
    if (IsElement(x, u"faces")) readFaces(x, b, faces);
    else if (IsElement(x, u"geometry")) readGeometry(x, b, vertices);
    else if (IsElement(x, u"boneassignments")) readAssignments(x, b);
  }
  // Faces keep their indexes as written: those naming no vertex of the submesh are dropped.
  Int kept = 0;
  // Checked after the loop, because faces may stand before the geometry that sets the vertex
  // count. The kept triangles move forward in place; kept never passes i, so no unread triangle is
  // overwritten.
  for (Int i = 0; i < b.tris; i++) {
    const VecI& t = b.triInd[i];
    if (UInt(t.x) < UInt(b.vtxs) && UInt(t.y) < UInt(b.vtxs) && UInt(t.z) < UInt(b.vtxs))
      b.triInd[kept++] = t;
  }
  if (kept < b.tris) {
    // The triangle array is sized by its count, so a shorter one means a new mesh that takes over
    // the vertices and the kept triangles.
    MeshBase copy(b.vtxs, 0, kept, 0, b.flag() & ~(MESH_EDGE_ALL | MESH_QUAD_ALL));
    MeshBase::copyVtxs(copy, b);
    for (Int i = 0; i < kept; i++) copy.triInd[i] = b.triInd[i];
    b.swap(copy);
  }
}

void OgreReader::readFaces(XmlReader& x, MeshBase& b, Int& faces) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"count")) {
      Int count = AttrInt(x);
      // Checked before anything is allocated. The failed flag then ends the loops in readSubmesh
      // and ImportXML, and the import returns false.
      if (!CountFits(x, count, MIN_FACE_BYTES)) {
        failed = true;
        return;
      }
      // The old arrays go before the count changes, since include allocates by the new count.
      b.exclude(MESH_TRI_ALL);
      b.tris = count;
      b.include(MESH_TRI_INDEXES);
      // Faces that are announced but never listed stay at (0, 0, 0) instead of holding undefined
      // indexes.
      for (Int i = 0; i < count; i++) b.triInd[i] = VecI(0, 0, 0);
    } else if (IsElement(x, u"face")) {
      VecI f(0, 0, 0);
      x.enterElement();
      while (x.next()) {
        if (IsAttribute(x, u"v1")) f.x = AttrInt(x);
        else if (IsAttribute(x, u"v2")) f.y = AttrInt(x);
        else if (IsAttribute(x, u"v3")) f.z = AttrInt(x);
      }
      // Faces beyond the announced count are read and dropped: with a count of 2 the third one is
      // ignored.
      if (faces < b.tris) b.triInd[faces++] = f;
    }
  }
}

void OgreReader::readGeometry(XmlReader& x, MeshBase& b, Int& vertices) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"vertexcount")) {
      Int count = AttrInt(x);
      if (!CountFits(x, count, MIN_VERTEX_BYTES)) {
        failed = true;
        return;
      }
      // As with the faces, the vertex arrays are released before the count that sizes them
      // changes.
      b.exclude(MESH_VTX_ALL);
      b.vtxs = count;
    } else if (IsElement(x, u"vertexbuffer")) {
      x.enterElement();
      while (x.next()) {
        // Attributes come before child elements in XML, so the arrays exist by the time the first
        // vertex of the buffer is read.
        if (IsAttribute(x, u"positions")) {
          if (Equal(x.value.data, u"true")) IncludeZeroed(b, MESH_VTX_POSITION);
        } else if (IsAttribute(x, u"normals")) {
          if (Equal(x.value.data, u"true")) IncludeZeroed(b, MESH_VTX_NORMAL);
        } else if (IsAttribute(x, u"texture_coords")) {
          if (AttrInt(x) >= 1) IncludeZeroed(b, MESH_VTX_UV0);
        } else if (IsElement(x, u"vertex")) {
          // The counter runs on through the following buffers of the submesh.
          Int v = vertices < b.vtxs ? vertices++ : -1;
          x.enterElement();
          while (x.next()) {
            // A vertex beyond the announced count has v at -1; it is still walked through, but its
            // values are not stored.
            if (v < 0 || x.kind != XML_ELEMENT) continue;
            if (x.nameIs(u"position")) {
              Vec p = ReadXYZ(x);
              if (b.vtxPos) b.vtxPos[v] = p;
            } else if (x.nameIs(u"normal")) {
              Vec n = ReadXYZ(x);
              if (b.vtxNrm) b.vtxNrm[v] = n;
            } else if (x.nameIs(u"texcoord")) {
              Vec2 t(0, 0);
              x.enterElement();
              while (x.next()) {
                if (IsAttribute(x, u"u")) t.x = AttrReal(x);
                else if (IsAttribute(x, u"v")) t.y = AttrReal(x);
              }
              if (b.vtxTex0) b.vtxTex0[v] = t;
            }
          }
        }
      }
    }
  }
}

void OgreReader::readAssignments(XmlReader& x, MeshBase& b) {
  Mems<Influences> table;
  // One entry per vertex, so the geometry must have been read before. While the vertex count is 0
  // the range check below drops all assignments.
  table.setCount(b.vtxs);
  ZeroMem(table.data, b.vtxs * Int(sizeof(Influences)));
  x.enterElement();
  while (x.next()) {
    if (!IsElement(x, u"vertexboneassignment")) continue;
    Int vertex = -1, bone = -1;
    float weight = -1;
    Bool hasVertex = false, hasBone = false, hasWeight = false;
    x.enterElement();
    while (x.next()) {
      // The index is stored plus one as a byte: 0 becomes 1, and 255 wraps to 0, which means no
      // bone. Adding as unsigned avoids signed overflow.
      if (IsAttribute(x, u"vertexindex")) vertex = AttrInt(x), hasVertex = true;
      else if (IsAttribute(x, u"boneindex")) bone = Int(Byte(UInt(AttrInt(x)) + 1)), hasBone = true;
      else if (IsAttribute(x, u"weight")) weight = AttrReal(x), hasWeight = true;
    }
    // An assignment counts just when all three attributes are present and the vertex exists.
    if (!hasVertex || !hasBone || !hasWeight || vertex < 0 || vertex >= table.count) continue;
    Influences& in = table[vertex];
    if (in.count < 4) {
      in.bone[in.count] = Byte(bone);
      in.weight[in.count++] = weight;
      continue;
    }
    // With four entries taken, a heavier newcomer replaces the lightest: against 0.4, 0.3, 0.2 and
    // 0.1 a weight of 0.15 takes the place of 0.1. On a tie the earlier entry stays.
    Int smallest = 0;
    for (Int i = 1; i < 4; i++)
      if (in.weight[i] < in.weight[smallest]) smallest = i;
    if (weight > in.weight[smallest]) {
      in.bone[smallest] = Byte(bone);
      in.weight[smallest] = weight;
    }
  }
  b.include(MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
  for (Int v = 0; v < table.count; v++) {
    Influences& in = table[v];
    // Heaviest first; equal weights keep their order.
    for (Int i = 1; i < in.count; i++)
      for (Int j = i; j > 0 && in.weight[j] > in.weight[j - 1]; j--) {
        // Weight and bone must move together, or the weight would end up with another bone.
        std::swap(in.weight[j], in.weight[j - 1]);
        std::swap(in.bone[j], in.bone[j - 1]);
      }
    // The mesh keeps two bones per vertex, so after sorting the third and fourth entries are left
    // out.
    b.vtxBone[v] = ByteVec4(in.count ? in.bone[0] : 0, in.count > 1 ? in.bone[1] : 0, 0, 0);
    if (in.count < 2) {
      b.vtxBlend[v] = 1;
    } else {
      // The blend is the first bone's share of the two kept weights: 0.6, 0.3 and 0.1 give 0.6 /
      // 0.9, about 0.67. A sum of zero is caught to avoid the division.
      float sum = in.weight[0] + in.weight[1];
      b.vtxBlend[v] = sum != 0 ? in.weight[0] / sum : 0;
    }
  }
}

void OgreReader::readBones(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (!IsElement(x, u"bone")) continue;
    Int index = -1;
    x.enterElement();
    while (x.next()) {
      if (IsAttribute(x, u"id")) {
        // Low byte 255 would be a 256th bone, which bone bytes cannot name (255 is none).
        index = AttrInt(x) & 0xFF;
        if (index == BONE_NONE) index = -1;
        // Bones may come in any order: an id of 5 in an empty list makes room for six bones. An id
        // turned into -1 never grows the list.
        if (index >= working.bones.count) working.setBones(index + 1);
      } else if (index < 0) {
        // Without a usable id there is no bone to write to, so the rest of the element is passed
        // over.
        continue;
      } else if (IsAttribute(x, u"name")) {
        Set(working.bones[index].name, x.value.data, 32);
      } else if (IsElement(x, u"position")) {
        working.bones[index].pos = ReadXYZ(x);
      } else if (IsElement(x, u"rotation")) {
        Matrix3 r = ReadRotation(x);
        // The z axis of the rotation becomes the direction and the y axis the perpendicular. Other
        // code here exchanges the two later, after the parent transforms.
        working.bones[index].dir = r.z;
        working.bones[index].perp = r.y;
      }
    }
  }
}

void OgreReader::readHierarchy(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (!IsElement(x, u"boneparent")) continue;
    Char8 bone[256] = {}, parent[256] = {};
    x.enterElement();
    while (x.next()) {
      if (IsAttribute(x, u"bone")) Set(bone, x.value.data, 256);
      else if (IsAttribute(x, u"parent")) Set(parent, x.value.data, 256);
    }
    // Parents are given by name, so the bones must have been read before. A pair with an unknown
    // name is ignored.
    Int b = working.findBoneI(bone), p = working.findBoneI(parent);
    if (b >= 0 && p >= 0) working.bones[b].parent = Byte(p);
  }
  // Two bones naming each other (or one itself) would leave no root to sort from.
  ImportCutParents(working);
  _Memc<Byte> map;
  working.sortBones(&map);
  // Sorting renumbers the bones while the mesh still holds the file's numbers, so its bytes follow
  // the same map. This reaches the submeshes read so far, which therefore have to stand before the
  // skeleton link.
  if (mesh) mesh->boneRemap(map);
}

void OgreReader::readKeyframes(XmlReader& x, AnimBone& animBone, Int skelBone,
                               const Mems<Orientation>& bind) {
  const SkelBone& bone = working.bones[skelBone];
  Bool parent = bone.parent != BONE_NONE && bone.parent < bind.count;
  Matrix3 own, parentInv;
  if (parent) {
    // The table from readAnimations has direction and perpendicular exchanged; exchanging them
    // again gives the bone's own model space axes.
    Orientation back;
    back.dir = bind[skelBone].perp;
    back.perp = bind[skelBone].dir;
    own = Matrix3(back);
    Matrix3(bind[bone.parent]).inverse(parentInv, false);
  } else {
    // A root bone has no parent transform, so its stored orientation is already in model space.
    own = Matrix3(static_cast<const Orientation&>(bone));
  }
  // Starts from the keys the bone already has, so a second track for the same bone adds to them
  // instead of replacing them.
  _Memc<AnimKeys::OrientKey> keys;
  for (Int i = 0; i < animBone.keys.orns.count; i++) keys.add(animBone.keys.orns[i]);
  x.enterElement();
  while (x.next()) {
    if (!IsElement(x, u"keyframe")) continue;
    float time = 0;
    x.enterElement();
    while (x.next()) {
      if (x.kind == XML_ATTRIBUTE) {
        if (x.nameIs(u"time")) time = AttrReal(x);
        // A key later than the stated length extends the animation, so no key lies past its end.
        if (time > animation->length) animation->setLength(time, false);
      } else if (IsElement(x, u"rotate")) {
        Matrix3 k = ReadRotation(x), d;
        // The file's rotation is combined with the bone's bind orientation, so the key holds a
        // complete orientation rather than a difference from the bind pose.
        k.mul(own, d);
        AnimKeys::OrientKey key;
        key.time = time;
        // The same exchange as in the bind table: direction from y, perpendicular from z. It must
        // be done before parentInv is applied, which comes from an exchanged orientation too.
        key.orn.dir = d.y;
        key.orn.perp = d.z;
        if (parent) key.orn.mul(parentInv, false);
        // Tangents depend on neighbouring keys, so ImportXML sets them once all keys are in and
        // sorted.
        key.tan.zero();
        keys.add(key);
      }
    }
  }
  animBone.keys.orns.setCount(keys.count);
  for (Int i = 0; i < keys.count; i++) animBone.keys.orns[i] = keys[i];
}

void OgreReader::readAnimations(XmlReader& x) {
  // The bones' bind orientations in model space, then with direction and perpendicular
  // exchanged.
  Int n = working.bones.count;
  Mems<Orientation> bind;
  bind.setCount(n);
  for (Int i = 0; i < n; i++) bind[i] = working.bones[i];
  // Relies on parents standing before their children, as sortBones leaves them. In a chain 0, 1, 2
  // the entry of bone 1 already includes bone 0 when bone 2 is multiplied by it.
  for (Int i = 0; i < n; i++) {
    Byte p = working.bones[i].parent;
    if (p != BONE_NONE && p < n) bind[i].mul(Matrix3(bind[p]), false);
  }
  // Needs a loop of its own: exchanging inside the loop above would multiply children by an
  // already exchanged parent.
  for (Int i = 0; i < n; i++) std::swap(bind[i].dir, bind[i].perp);

  x.enterElement();
  while (x.next()) {
    // Once the animation has content, further animation elements are passed over.
    if (!IsElement(x, u"animation") || animation->is()) continue;
    x.enterElement();
    while (x.next()) {
      if (IsAttribute(x, u"length")) {
        animation->setLength(AttrReal(x), false);
      } else if (IsElement(x, u"tracks")) {
        x.enterElement();
        while (x.next()) {
          if (!IsElement(x, u"track")) continue;
          Char8 name[256] = {};
          x.enterElement();
          while (x.next()) {
            if (IsAttribute(x, u"bone")) {
              Set(name, x.value.data, 256);
            } else if (x.kind == XML_ELEMENT) {
              Int b = working.findBoneI(name);
              // Tested before getBone, so a track for a bone the skeleton does not have leaves the
              // animation untouched.
              if (b < 0) continue;
              AnimBone& animBone = animation->getBone(name);
              if (x.nameIs(u"keyframes")) readKeyframes(x, animBone, b, bind);
            }
          }
        }
      }
    }
  }
}

void OgreReader::readSkeleton(const Str& file) {
  XmlReader x;
  // A skeleton file that does not open is no error: working stays without bones, and ImportXML
  // drops the mesh's bone assignments.
  if (!x.open(file)) return;
  x.enterElement();
  while (x.next()) {
    if (!IsElement(x, u"skeleton")) continue;
    x.enterElement();
    while (x.next()) {
      // The order in the file matters: the hierarchy looks up bones by name, and the animations
      // need the parents and the sorted order that the hierarchy sets up.
      if (IsElement(x, u"bones")) readBones(x);
      else if (IsElement(x, u"bonehierarchy")) readHierarchy(x);
      else if (IsElement(x, u"animations") && animation) readAnimations(x);
    }
  }
}

}  // namespace

// The outputs are optional and emptied first. A false result can leave a mesh with the parts read
// up to then, so callers should not use the outputs after it.
Bool ImportXML(Str name, Mesh* mesh, Skeleton* skeleton, Animation* animation) {
  if (mesh) mesh->del();
  if (skeleton) skeleton->del();
  if (animation) animation->del();
  XmlReader x;
  if (!x.open(name)) return false;
  OgreReader r{mesh, animation};
  Bool found = false;
  x.enterElement();
  // Just the first mesh element is read.
  while (!found && x.next()) {
    if (!IsElement(x, u"mesh")) continue;
    found = true;
    x.enterElement();
    while (x.next() && !r.failed) {
      if (IsElement(x, u"submeshes") && mesh) {
        x.enterElement();
        while (x.next() && !r.failed) {
          if (!IsElement(x, u"submesh")) continue;
          MeshBase& b = mesh->addPart().base;
          r.readSubmesh(x, b);
        }
      } else if (IsElement(x, u"skeletonlink")) {
        // The skeleton file is looked for in the mesh's folder with ".xml" added: a link to
        // "a.skeleton" opens "a.skeleton.xml".
        x.enterElement();
        while (x.next())
          if (IsAttribute(x, u"name")) r.readSkeleton(FolderPart(name) + u"\\" + x.value + u".xml");
      }
    }
  }
  // Damage ends the import here, before the steps below work on half-read arrays.
  if (!found || r.failed) return false;

  if (mesh) {
    for (Int p = 0; p < mesh->parts.count; p++) {
      MeshBase& b = mesh->parts[p].base;
      // Vertices without a positions buffer still have places; a position that is not a
      // number is damage.
      IncludeZeroed(b, MESH_VTX_POSITION);
      for (Int i = 0; i < b.vtxs; i++)
        if (!std::isfinite(b.vtxPos[i].x) || !std::isfinite(b.vtxPos[i].y) || !std::isfinite(b.vtxPos[i].z))
          return false;
    }
    // Bone assignments that name no bone of the skeleton (or name bones of a skeleton that
    // was not found) are dropped.
    _Memc<Byte> keep;
    keep.setCount(256);
    // The map covers all byte values: with three bones 0, 1 and 2 map to themselves and 3 to 255
    // become BONE_NONE.
    for (Int i = 0; i < 256; i++) keep[i] = i < r.working.bones.count ? Byte(i) : BONE_NONE;
    mesh->boneRemap(keep);
    mesh->setSkeleton(&r.working);
    // The working skeleton ends with this function, so the mesh must not stay attached to it.
    mesh->setSkeleton(nullptr);
    mesh->setBox();
  }
  if (skeleton) {
    *skeleton = r.working;
    // Turns bones given relative to their parents into model space, in place. As in
    // readAnimations, a parent must come before its children, so that it is finished when they use
    // it.
    for (Int i = 0; i < skeleton->bones.count; i++) {
      SkelBone& bone = skeleton->bones[i];
      if (bone.parent != BONE_NONE && bone.parent < skeleton->bones.count)
        bone.transform(Matrix(skeleton->bones[bone.parent]));
    }
    // Done after all transforms, which need the parents' axes not yet exchanged. The result
    // matches the axis convention of the animation keys.
    for (Int i = 0; i < skeleton->bones.count; i++) std::swap(skeleton->bones[i].dir, skeleton->bones[i].perp);
    skeleton->setBoneLengths();
  }
  if (animation) {
    // Keys were appended in file order, possibly from several tracks. They must be in time order
    // before tangents are derived from their neighbours.
    animation->sortKeys();
    animation->setTangents();
  }
  return true;
}

}  // namespace OE
