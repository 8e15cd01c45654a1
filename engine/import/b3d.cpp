// Blitz3D models: a tree of tagged chunks holding textures, brushes and a node tree with
// meshes, bone weights and key frames. The file's axes are the engine's.

#include <memory>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/import/import.h"
#include "engine/import/import_binary.h"
#include "engine/import/import_mesh.h"
#include "engine/mesh/mesh.h"

namespace OE {

namespace {

// One entry of a TEXS chunk. Brushes refer to entries by their place in Reader::textures, so
// entries must keep file order.
struct B3DTexture {
  Byte alpha = 0, secondSet = 0;
  Str file;
  Vec2 position, scale;
  float rotation = 0;
  Byte lightMapScore = 0;
};

// Its textures are indexes into Reader::textures. readBrushes keeps only indexes in range, so
// later code looks them up without a check.
struct B3DBrush {
  Byte cull = 1, fullBright = 0;
  Str name;
  float color[4] = {1, 1, 1, 1};
  float shininess = 0;
  std::vector<Int> textures;
};

struct B3DVertex {
  Vec position = Vec(0, 0, 0), normal = Vec(0, 0, 0);
  float color[4] = {};
  Vec2 tex[8] = {};
  std::vector<BoneInfluence> influences;
};

struct B3DTriangles {
  Int brush = -1;
  std::vector<VecI> triangles;
};

struct B3DNode;

// The node pointer does not own. It points into the tree held by Reader::roots, so it is valid
// only while that tree lives.
struct B3DBoneRef {
  Byte parent;
  B3DNode* node;
};

// The bones list stays empty while reading. B3DAssignBones fills it later, together with the
// influences of the vertices.
struct B3DMesh {
  Byte hasNormals = 0, hasColors = 0;
  Int sets = 0;
  Int brush = -1;
  std::vector<B3DVertex> vertices;
  std::vector<B3DTriangles> triangleSets;
  std::vector<B3DBoneRef> bones;
};

// A component that its key set lacks keeps the default here: no offset, unit scale, no rotation.
struct B3DKey {
  Int frame = 0;
  Vec position = Vec(0, 0, 0), scale = Vec(1, 1, 1);
  Quaternion rotation = Quaternion(0, 0, 0, 1);
};

struct B3DKeySet {
  Byte hasPosition = 0, hasScale = 0, hasRotation = 0;
  std::vector<B3DKey> keys;
};

struct B3DAnim {
  Int flags = 0, frames = 0;
  float fps = 60;
};

// Owns its children, while parent is a plain back pointer. Since each node is allocated on its
// own, that pointer stays valid when a sibling list grows.
struct B3DNode {
  Str name;
  Char8 name8[32] = {};
  // After B3DAssignBones, bone holds the node's own number or, for a node that got none, the
  // number of its nearest bone ancestor.
  Byte isBone = 0, bone = BONE_NONE;
  Matrix local, world;
  B3DNode* parent = nullptr;
  std::vector<B3DMesh> meshes;
  std::vector<std::pair<Int, float>> weights;
  std::vector<B3DKeySet> keySets;
  std::vector<B3DAnim> anims;
  std::vector<std::unique_ptr<B3DNode>> children;
};

using B3DNodes = std::vector<std::unique_ptr<B3DNode>>;

// Turns a tag literal into a number that compares with the tags NextChunk reads. The literal needs
// at least four characters.
UInt Tag(const char* t) { return ImportU32(reinterpret_cast<const Byte*>(t)); }

// The next chunk of a range: its tag and its content, held to the range's end (a negative or
// overlong size ends at the range's end, so every walk moves forward).
Bool NextChunk(ImportBytes& r, UInt& tag, ImportBytes& content) {
  // A chunk header takes 8 bytes, tag and size. A shorter rest is skipped, so the range counts as
  // ended.
  if (!r.fits(1, 8)) {
    r.skip(r.left());
    return false;
  }
  tag = r.u32();
  Int size = r.i32();
  content = r.take(size >= 0 && size <= r.left() ? size : r.left());
  return true;
}

// Ends at a zero byte or at the end of the range, so a string without a terminator takes all that
// is left.
Str ReadString(ImportBytes& r) {
  Str s;
  while (!r.atEnd()) {
    Byte c = r.u8();
    if (!c) break;
    s += NarrowToWideChar(Char8(c));
  }
  return s;
}

Vec2 ReadVec2(ImportBytes& r) {
  // x is read in its own statement because C++ does not fix the order in which arguments are
  // evaluated. Two reads in one call could swap the values.
  float x = r.f32();
  return Vec2(x, r.f32());
}

// The file's quaternion (w, x, y, z).
Quaternion ReadQuaternion(ImportBytes& r) {
  float w = r.f32(), x = r.f32(), y = r.f32();
  return Quaternion(x, y, r.f32(), w);
}

// Rates how much a file name looks like a light map. "lightmap.png" gets 10 + 2 and one each for
// "li" and "map", 14 in all, while "wall_lm.png" gets 1. The highest sum is 15, so it fits a byte.
Byte LightMapScore(const Str& file) {
  Int score = 0;
  if (Contains(file.data, u"lightmap")) score += 10;
  if (Contains(file.data, u"light")) score += 2;
  for (const Char* w : {u"lm", u"li", u"map"})
    if (Contains(file.data, w)) score++;
  return Byte(score);
}

// Collects the file's content before anything is built. The read methods take their range by
// value, so each walks its own copy and the caller's position stays put. Setting bad refuses the
// whole file.
struct Reader {
  std::vector<B3DTexture> textures;
  std::vector<B3DBrush> brushes;
  B3DNodes roots;
  Bool bad = false;

  void readTextures(ImportBytes r) {
    while (!r.atEnd()) {
      B3DTexture t;
      t.file = ReadString(r);
      Int flags = r.i32();
      r.i32();  // blend
      t.position = ReadVec2(r);
      t.scale = ReadVec2(r);
      t.rotation = r.f32();
      // An entry that ran past the end of the chunk is dropped, and those before it stay.
      if (r.failed) break;
      t.alpha = (flags & 2) != 0;
      t.secondSet = (flags & 65536) != 0;
      t.lightMapScore = LightMapScore(t.file);
      textures.push_back(t);
    }
  }

  void readBrushes(ImportBytes r) {
    // The number of texture slots is given once for the chunk and holds for each brush in it.
    Int n = r.i32();
    while (!r.atEnd()) {
      B3DBrush b;
      b.name = ReadString(r);
      for (float& c : b.color) c = r.f32();
      b.shininess = r.f32();
      r.i32();  // blend
      Int fx = r.i32();
      b.cull = (fx & 16) ? 0 : 1;
      b.fullBright = (fx & 1) != 0;
      // The end test stops a huge slot count from looping on after the data has run out.
      for (Int i = 0; i < n && !r.atEnd(); i++) {
        Int t = r.i32();
        // Tested against the textures read so far, so TEXS has to come before BRUS. Empty slots
        // vanish and later ones move up: slots -1, 3 leave a list holding only 3.
        if (t >= 0 && t < Int(textures.size())) b.textures.push_back(t);
      }
      if (r.failed) break;
      // The texture that looks like a light map comes second.
      if (b.textures.size() >= 2 && textures[b.textures[0]].lightMapScore > textures[b.textures[1]].lightMapScore)
        std::swap(b.textures[0], b.textures[1]);
      brushes.push_back(b);
    }
  }

  void readVertices(ImportBytes r, B3DMesh& mesh) {
    Int flags = r.i32(), sets = r.i32(), components = r.i32();
    if (r.failed) return;
    if (sets < 0 || components < 0) {
      bad = true;
      return;
    }
    mesh.hasNormals = (flags & 1) != 0;
    mesh.hasColors = (flags & 2) != 0;
    mesh.sets = sets;
    // Coordinates beyond the bytes left leave no vertex (and no overflow).
    Long coordinates = Long(sets) * components;
    if (coordinates > r.left()) return;
    // Bytes per vertex: position 12, normal 12, colour 16, and 4 for each coordinate. With normals
    // and one set of two components that is 12 + 12 + 8 = 32, so 3200 bytes hold 100 vertices. The
    // size is at least 12, so the division is always defined, and a partial vertex at the end is
    // ignored.
    Long size = 12 + (mesh.hasNormals ? 12 : 0) + (mesh.hasColors ? 16 : 0) + coordinates * 4;
    Long count = r.left() / size;
    mesh.vertices.resize(size_t(count));
    for (B3DVertex& v : mesh.vertices) {
      v.position = r.vec();
      if (mesh.hasNormals) v.normal = r.vec();
      if (mesh.hasColors)
        for (float& c : v.color) c = r.f32();
      for (Int s = 0; s < sets; s++)
        for (Int c = 0; c < components; c++) {
          float f = r.f32();
          // Only two components of the first eight sets are stored. The others must still be read
          // to reach the next vertex.
          if (s < 8 && c < 2) (c ? v.tex[s].y : v.tex[s].x) = f;
        }
    }
  }

  // Triangle indexes are taken unchecked here, as TRIS may come before VRTS. indexesValid checks
  // them once the whole file is read.
  void readMesh(ImportBytes r, B3DNode& node) {
    node.meshes.emplace_back();
    B3DMesh& mesh = node.meshes.back();
    mesh.brush = r.i32();
    UInt tag;
    ImportBytes c;
    while (NextChunk(r, tag, c)) {
      if (tag == Tag("VRTS")) {
        readVertices(c, mesh);
      } else if (tag == Tag("TRIS")) {
        B3DTriangles set;
        set.brush = c.i32();
        // A triangle is three 4-byte indexes, and a shorter rest is ignored.
        while (c.fits(1, 12)) {
          Int a = c.i32(), b = c.i32();
          set.triangles.push_back(VecI(a, b, c.i32()));
        }
        mesh.triangleSets.push_back(std::move(set));
      }
    }
  }

  // Reads a node's header, then its chunks, calling itself for child nodes. The depth limit bounds
  // the recursion, and exceeding it marks the file bad, which also ends the loops of all enclosing
  // nodes.
  void readNode(ImportBytes r, B3DNodes& list, B3DNode* parent, Int depth) {
    if (depth >= IMPORT_MAX_DEPTH) {
      bad = true;
      return;
    }
    list.push_back(std::make_unique<B3DNode>());
    B3DNode& node = *list.back();
    node.parent = parent;
    node.name = ReadString(r);
    Set(node.name8, node.name.data, 32);
    Vec position = r.vec(), scale = r.vec();
    Quaternion q = ReadQuaternion(r);
    static_cast<Matrix3&>(node.local) = Matrix3(q);
    node.local.scale(scale);
    // Set after the scaling, so the node's scale does not change its own position.
    node.local.pos = position;
    // The parent's world matrix is already final, because a node's header is read before its child
    // chunks.
    if (parent)
      node.local.mul(parent->world, node.world);
    else
      node.world = node.local;

    UInt tag;
    ImportBytes c;
    while (!bad && NextChunk(r, tag, c)) {
      if (tag == Tag("NODE")) {
        readNode(c, node.children, &node, depth + 1);
      } else if (tag == Tag("MESH")) {
        readMesh(c, node);
      } else if (tag == Tag("BONE")) {
        // The chunk alone makes the node a bone, even when it holds no weights. Vertex numbers are
        // checked later in B3DAssignBones, when the mesh is known.
        node.isBone = 1;
        while (c.fits(1, 8)) {
          Int v = c.i32();
          node.weights.push_back({v, c.f32()});
        }
      } else if (tag == Tag("KEYS")) {
        B3DKeySet set;
        Int flags = c.i32();
        set.hasPosition = (flags & 1) != 0;
        set.hasScale = (flags & 2) != 0;
        set.hasRotation = (flags & 4) != 0;
        // Bytes per key: frame 4, position 12, scale 12, rotation 16. A set with position and
        // rotation has keys of 32 bytes.
        Int size = 4 + (set.hasPosition ? 12 : 0) + (set.hasScale ? 12 : 0) + (set.hasRotation ? 16 : 0);
        while (c.fits(1, size)) {
          B3DKey k;
          k.frame = c.i32();
          if (set.hasPosition) k.position = c.vec();
          if (set.hasScale) k.scale = c.vec();
          if (set.hasRotation) k.rotation = ReadQuaternion(c);
          set.keys.push_back(k);
        }
        node.keySets.push_back(std::move(set));
      } else if (tag == Tag("ANIM")) {
        B3DAnim a;
        a.flags = c.i32();
        a.frames = c.i32();
        a.fps = c.f32();
        // An ANIM chunk that is too short leaves no entry, so B3DBuildAnimation goes on looking in
        // the ancestors.
        if (!c.failed) node.anims.push_back(a);
      }
    }
  }

  // Every triangle names a vertex of its mesh.
  Bool indexesValid(const B3DNodes& nodes) const {
    // A mesh without vertices fails on its first triangle. B3DBuildParts relies on this check when
    // it copies triangles into parts.
    for (const auto& n : nodes) {
      for (const B3DMesh& m : n->meshes)
        for (const B3DTriangles& s : m.triangleSets)
          for (const VecI& t : s.triangles)
            for (Int i : {t.x, t.y, t.z})
              if (i < 0 || i >= Int(m.vertices.size())) return false;
      if (!indexesValid(n->children)) return false;
    }
    return true;
  }
};

// Bones numbered in tree order per mesh, each with its nearest bone ancestor as parent; false
// when a mesh gets more bones than bone bytes can name.
Bool B3DAssignBones(B3DNodes& nodes, Byte parentBone, B3DMesh* mesh) {
  for (auto& p : nodes) {
    B3DNode& node = *p;
    // From here on bones belong to this node's first mesh, in its subtree and for later siblings
    // in this list.
    if (!node.meshes.empty()) mesh = &node.meshes[0];
    node.bone = parentBone;
    if (node.isBone && mesh) {
      if (Int(mesh->bones.size()) >= IMPORT_MAX_BONES) return false;
      node.bone = Byte(mesh->bones.size());
      mesh->bones.push_back({parentBone, &node});
      // Influences count bones from 1, so bone 0 is stored as 1. Weights that name no vertex of
      // the mesh are skipped.
      for (const auto& w : node.weights)
        if (w.first >= 0 && w.first < Int(mesh->vertices.size()))
          mesh->vertices[size_t(w.first)].influences.push_back({Byte(node.bone + 1), w.second});
    }
    if (!B3DAssignBones(node.children, node.bone, mesh)) return false;
  }
  return true;
}

// Searches depth first, a node's own meshes before its children. The mesh found supplies the
// skeleton for the whole import, and null means that no mesh has bones.
const B3DMesh* FirstSkinnedMesh(const B3DNodes& nodes) {
  for (const auto& n : nodes) {
    for (const B3DMesh& m : n->meshes)
      if (!m.bones.empty()) return &m;
    if (const B3DMesh* m = FirstSkinnedMesh(n->children)) return m;
  }
  return nullptr;
}

Matrix3 Inverse(const Matrix3& m) {
  Matrix3 inv;
  // Gives the result a defined value even if inverseGeneral should leave it untouched.
  inv.identity();
  m.inverseGeneral(inv);
  return inv;
}

// Turns the nodes' absolute local keys into differences from the skeleton's rest pose. The refs
// must be the list the skeleton was built from, since one index b serves refs, skeleton bones and
// animation bones.
void B3DBuildAnimation(const std::vector<B3DBoneRef>& refs, Skeleton& skeleton, Animation& animation) {
  animation.setBones(Int(refs.size()));
  for (Int b = 0; b < Int(refs.size()); b++) {
    const B3DNode& node = *refs[size_t(b)].node;
    const SkelBone& bone = skeleton.bones[b];
    AnimBone& ab = animation.bones[b];
    ab.setName(bone.name);
    Bool parentBone = bone.parent != BONE_NONE;
    Matrix3 P;
    if (parentBone) P = Matrix3(skeleton.bones[bone.parent]);
    // Two parents matter here: the parent node, bone or not, gives the space of the file's keys,
    // while the parent bone P gives the space of the engine's keys.
    const Matrix3* parentWorld = node.parent ? &static_cast<const Matrix3&>(node.parent->world) : nullptr;

    const B3DKeySet* rotations = nullptr;
    const B3DKeySet* positions = nullptr;
    // Of several key sets, the last with rotations and the first with positions are used.
    for (const B3DKeySet& s : node.keySets) {
      if (s.hasRotation) rotations = &s;
      if (s.hasPosition && !positions) positions = &s;
    }
    if (rotations) {
      Matrix3 invLocal = Inverse(node.local);
      ab.keys.rots.setCount(Int(rotations->keys.size()));
      for (Int k = 0; k < ab.keys.rots.count; k++) {
        const B3DKey& key = rotations->keys[size_t(k)];
        float t = float(key.frame);
        if (t > animation.length) animation.length = t;
        // Starts from the bone's rest pose, takes it into the parent node's space, applies the
        // turn from rest to key there, and brings it back to world space. With unit scale, a key
        // equal to the node's rest rotation makes turn the identity, so the delta is zero.
        Orientation o = bone;
        if (parentWorld) o = o * Inverse(*parentWorld);
        Matrix3 turn;
        invLocal.mul(Matrix3(key.rotation), turn);
        o = o * turn;
        if (parentWorld) o = o * *parentWorld;
        AxisRoll delta;
        GetDelta(delta, bone, o);
        // Only the axis vector depends on the space, so it alone is taken into the parent bone's
        // axes. The roll is a plain number and stays.
        if (parentBone) delta.axis_angle.div(P, false);
        ab.keys.rots[k] = {t, Vec4(delta.axis_angle.x, delta.axis_angle.y, delta.axis_angle.z, delta.roll),
                           Vec4(0, 0, 0, 0)};
      }
    }
    if (positions) {
      ab.keys.poss.setCount(Int(positions->keys.size()));
      for (Int k = 0; k < ab.keys.poss.count; k++) {
        const B3DKey& key = positions->keys[size_t(k)];
        float t = float(key.frame);
        if (t > animation.length) animation.length = t;
        // Rest position (0, 2, 0) and key (0, 3, 0) give the offset (0, 1, 0). parentWorld is only
        // a Matrix3, so it turns and scales the offset without moving it.
        Vec v = key.position - node.local.pos;
        if (parentWorld) v *= *parentWorld;
        if (parentBone) v.div(P, false);
        ab.keys.poss[k] = {t, v, Vec(0, 0, 0)};
      }
    }
    ab.keys.sort();
  }
  // The first ANIM found from the first bone up to its root sets the timing. Key times are frame
  // numbers until then: with 100 frames at 25 fps and no later key, the length becomes 4 seconds.
  if (!refs.empty())
    for (const B3DNode* n = refs[0].node; n; n = n->parent)
      if (!n->anims.empty()) {
        const B3DAnim& a = n->anims[0];
        if (float(a.frames) > animation.length) animation.length = float(a.frames);
        // A rate of zero would divide by zero, so it counts as 60.
        float fps = a.fps != 0 ? a.fps : 60;
        animation.setLength(animation.length / fps, true);
        break;
      }
  animation.adjustToSkeleton(skeleton);
  animation.setTangents();
  // Comes last, because the loop above needs an animation bone for every skeleton bone, including
  // those without keys.
  animation.removeUnusedBones();
}

// Skeleton bones keep the order of the mesh's bone list, so parent numbers and vertex influences
// fit without renumbering. Returns false without touching its outputs when no mesh has bones.
Bool B3DBuildSkeleton(const B3DNodes& nodes, Skeleton& skeleton, Animation* animation) {
  const B3DMesh* mesh = FirstSkinnedMesh(nodes);
  if (!mesh) return false;
  skeleton.setBones(Int(mesh->bones.size()));
  for (Int i = 0; i < skeleton.bones.count; i++) {
    const B3DBoneRef& ref = mesh->bones[size_t(i)];
    SkelBone& b = skeleton.bones[i];
    Set(b.name, ref.node->name8, 32);
    b.pos = ref.node->world.pos;
    // A bone points along its node's y axis with perp along minus z. World matrices carry scale,
    // hence the normalizing of both.
    b.dir = ref.node->world.y;
    b.dir.normalize();
    b.perp = -ref.node->world.z;
    b.perp.normalize();
    b.parent = ref.parent;
  }
  skeleton.setBoneLengths();
  if (animation) B3DBuildAnimation(mesh->bones, skeleton, *animation);
  return true;
}

// Makes one part for each non-empty triangle set. The names and partMaterials entries are added
// along with the part, so index i means the same part in all three.
void B3DBuildParts(const B3DNodes& nodes, _Memc<MeshBase>& parts, std::vector<Str>& names,
                   _Memc<Int>* partMaterials, const std::vector<B3DTexture>& textures,
                   const std::vector<B3DBrush>& brushes, Int skeletonBones) {
  for (const auto& p : nodes) {
    const B3DNode& node = *p;
    // Normals use a copy of the matrix without scale, so that a scaled node does not change their
    // length.
    Matrix3 normals = node.world;
    normals.normalize();
    for (const B3DMesh& mesh : node.meshes) {
      if (mesh.vertices.empty()) continue;
      for (const B3DTriangles& set : mesh.triangleSets) {
        if (set.triangles.empty()) continue;
        names.push_back(node.name);
        if (partMaterials) partMaterials->add(set.brush);
        UInt flag = MESH_VTX_POSITION | MESH_TRI_INDEXES;
        if (mesh.hasNormals) flag |= MESH_VTX_NORMAL;
        if (mesh.sets >= 1) flag |= MESH_VTX_UV0;
        if (mesh.sets >= 2) flag |= MESH_VTX_UV1;
        if (!mesh.bones.empty()) flag |= MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT;
        Int n = Int(mesh.vertices.size()), tris = Int(set.triangles.size());
        MeshBase& base = *parts.addNew();
        // Each part first gets all vertices of the mesh, so the file's triangle indexes hold
        // unchanged. removeUnusedVtx drops the surplus afterwards.
        base.create(n, 0, tris, 0, flag);
        for (Int i = 0; i < n; i++) {
          const B3DVertex& v = mesh.vertices[size_t(i)];
          base.vtxPos[i] = v.position;
          // Vertices are moved to world space, the space the skeleton's bones were taken from.
          base.vtxPos[i] *= node.world;
          if (base.vtxNrm) {
            base.vtxNrm[i] = v.normal;
            base.vtxNrm[i] *= normals;
          }
          if (base.vtxTex0) base.vtxTex0[i] = v.tex[0];
          if (base.vtxTex1) base.vtxTex1[i] = v.tex[1];
          if (base.vtxBone) {
            // Bones of another mesh than the skeleton's own are kept only where they
            // name a skeleton bone.
            BoneInfluence in[256];
            Int count = 0;
            for (const BoneInfluence& b : v.influences)
              if (count < 256 && b.bone <= skeletonBones) in[count++] = b;
            ReduceBoneWeights(in, count, base.vtxBone[i], base.vtxBlend[i]);
          }
        }
        for (Int t = 0; t < tris; t++) base.triInd[t] = set.triangles[size_t(t)];
        base.removeUnusedVtx(false);
        if (!mesh.hasNormals) base.setNormals();

        // Coordinate set 0 belongs to the colour map.
        if (set.brush >= 0 && set.brush < Int(brushes.size()) && base.vtxTex1) {
          const std::vector<Int>& t = brushes[size_t(set.brush)].textures;
          // Swaps when the only texture uses the second set, or when the first of two does and the
          // second does not. Two textures on the same set leave the coordinates as they are.
          Bool swap = (t.size() == 1 && textures[size_t(t[0])].secondSet) ||
                      (t.size() == 2 && textures[size_t(t[0])].secondSet && !textures[size_t(t[1])].secondSet);
          if (swap)
            for (Int i = 0; i < base.vtxs; i++) std::swap(base.vtxTex0[i], base.vtxTex1[i]);
        }
      }
    }
    B3DBuildParts(node.children, parts, names, partMaterials, textures, brushes, skeletonBones);
  }
}

}  // namespace

// Reads all chunks, checks indexes, numbers the bones, then builds skeleton, animation, mesh and
// materials in that order. Any output pointer may be null. Outputs are cleared before the file is
// opened, so an unreadable file leaves them empty.
Bool ImportB3D(Str name, Mesh* mesh, Skeleton* skeleton, Animation* animation,
               _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  if (mesh) ImportMeshDel(*mesh);
  if (skeleton) skeleton->del();
  if (animation) animation->del();
  if (materials) materials->del();
  if (partMaterials) partMaterials->del();

  Mems<Byte> bytes;
  if (!ImportReadFile(name, bytes)) return false;
  ImportBytes r(bytes);
  if (!r.fits(1, 8) || r.u32() != Tag("BB3D")) return false;
  r.u32();  // size
  r.i32();  // version

  Reader reader;
  UInt tag;
  ImportBytes c;
  while (!reader.bad && NextChunk(r, tag, c)) {
    if (tag == Tag("TEXS"))
      reader.readTextures(c);
    else if (tag == Tag("BRUS"))
      reader.readBrushes(c);
    else if (tag == Tag("NODE"))
      reader.readNode(c, reader.roots, nullptr, 0);
  }
  if (reader.bad || !reader.indexesValid(reader.roots)) return false;
  // Must come before the skeleton and the parts are built, as both use the bone lists and
  // influences it fills.
  if (!B3DAssignBones(reader.roots, BONE_NONE, nullptr)) return false;

  // Built even when the caller wants no skeleton, because the animation and the mesh parts depend
  // on it.
  Skeleton working;
  B3DBuildSkeleton(reader.roots, working, animation);
  if (skeleton) *skeleton = working;

  if (mesh) {
    _Memc<MeshBase> parts;
    std::vector<Str> names;
    B3DBuildParts(reader.roots, parts, names, partMaterials, reader.textures, reader.brushes,
                  working.bones.count);
    if (!ImportMeshSet(*mesh, parts)) {
      if (partMaterials) partMaterials->del();
      return false;
    }
    for (Int i = 0; i < mesh->parts.count; i++) Set(mesh->parts[i].name, names[size_t(i)].data, 32);
    // The mesh must not keep a pointer to working, which is a local, so the link is cleared again
    // right after it is made.
    mesh->setSkeleton(&working);
    mesh->setSkeleton(nullptr);
    mesh->setBox();
  }

  if (materials) {
    Str folder = FolderPart(name);
    // One material per brush in the same order, so the brush numbers in partMaterials also index
    // this list.
    for (const B3DBrush& b : reader.brushes) {
      ImportMaterial& m = *materials->addNew();
      m.name = b.name;
      m.cull = b.cull;
      m.color = Vec4(b.color[0], b.color[1], b.color[2], b.color[3]);
      m.specularColor = Vec(b.shininess, b.shininess, b.shininess);
      m.lightColor = b.fullBright ? Vec(1, 1, 1) : Vec(0, 0, 0);
      if (b.textures.size() >= 1) {
        const B3DTexture& t = reader.textures[size_t(b.textures[0])];
        m.textures[0] = t.file;
        if (t.alpha) {
          m.technique = 1;
          // Replaces the brush's own alpha when the first texture has its alpha flag set.
          m.color.w = 0.9f;
        }
      }
      // The second texture is the likelier light map after the ordering in readBrushes.
      if (b.textures.size() >= 2) m.textures[4] = reader.textures[size_t(b.textures[1])].file;
      m.fixTexturePaths(folder);
    }
  }
  return true;
}

}  // namespace OE
