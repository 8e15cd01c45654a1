// MilkShape models: fixed blocks of vertices, triangles, groups, materials, the animation
// settings and joints, then optional blocks of later exporter versions. The file's x axis is
// mirrored at the end.

#include <cmath>
#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/memory.h"
#include "engine/import/import.h"
#include "engine/import/import_binary.h"
#include "engine/import/import_mesh.h"
#include "engine/mesh/mesh.h"

namespace OE {
namespace MS3D {

// One vertex with up to four bones: boneId and the three extraBoneIds. The weights are percentages
// of the first three, and the fourth bone gets the rest. The extra fields stay zero when the file
// lacks their optional block, and all-zero weights mean boneId alone.
struct Vertex {
  Byte flags = 0;
  float position[3] = {};
  signed char boneId = 0;
  Byte referenceCount = 0;
  signed char extraBoneIds[3] = {};
  Byte weights[3] = {};
  UInt extra = 0;
};

// Normals and texture coordinates belong to the corners, not to the shared vertices, which is why
// ImportMS3D gives each corner a mesh vertex of its own.
struct Triangle {
  UInt flags = 0;
  UInt vertexIndexes[3] = {};
  float normals[3][3] = {};
  float s[3] = {}, t[3] = {};
  Byte smoothingGroup = 0, groupIndex = 0;
};

// Becomes one mesh part. triangles holds indexes into the model's triangle list, checked by load;
// material is an index stored in a signed byte.
struct Group {
  Byte flags = 0;
  Char8 name[32] = {};
  _Memc<UShort> triangles;
  signed char material = -1;
  Str comment;
};

struct Material {
  Char8 name[32] = {};
  float ambient[4] = {}, diffuse[4] = {}, specular[4] = {}, emissive[4] = {};
  float shininess = 0, transparency = 0;
  signed char mode = 0;
  Str texture, alphaMap;
  Str comment;
};

// ReadKeys stores time in frames. value holds three angles in radians for a rotation key, or an
// offset for a position key.
struct Key {
  float time;
  float value[3];
};

// Rows of a rotation with the translation in the fourth column (column vectors).
struct Matrix34 {
  float m[3][4];
};

// The fields up to color come from the file. parent, relative and absolute are derived by
// setupJoints and mean nothing before it has run.
struct Joint {
  Byte flags = 0;
  Char8 name[32] = {}, parentName[32] = {};
  float rotation[3] = {}, position[3] = {};
  _Memc<Key> rotationKeys, positionKeys;
  Str comment;
  float color[3] = {};
  Int parent = -1;
  Matrix34 relative = {}, absolute = {};
};

// The file's content in its own terms and axes. load has to succeed before setupJoints runs;
// BuildSkeleton makes that second call itself. Indexes from triangles to vertices and from groups
// to triangles are valid after a successful load, while material and bone indexes are still
// unchecked and are tested where they are used.
class msModel {
 public:
  _Memc<Vertex> vertices;
  _Memc<Triangle> triangles;
  _Memc<Group> groups;
  _Memc<Material> materials;
  _Memc<Joint> joints;
  float framesPerSecond, currentTime;
  Int totalFrames;
  Str comment;
  float jointSize, alphaRef;
  Int transparencyMode;

  msModel() { clear(); }
  virtual ~msModel() = default;

  void clear();
  Bool load(Str name);
  Int findJoint(const Char8* name) const;
  void setupJoints();

 private:
  Bool readComments(ImportBytes& r);
};

// Sizes in the file, not of the structs: a triangle is 2 + 6 + 36 + 24 + 2 = 70 bytes, a material
// 32 + 64 + 8 + 1 + 256 = 361. A field added to a reader must be added here too, or the count
// checks admit too many records.
constexpr Int VERTEX_SIZE = 15, TRIANGLE_SIZE = 70, MATERIAL_SIZE = 361, KEY_SIZE = 16;
// A joint without keys: flags, two names, rotation and position, and two key counts, 93 bytes
// together.
constexpr Int JOINT_HEAD_SIZE = 1 + 32 + 32 + 24 + 4;

// load starts with this, so jointSize, transparencyMode and alphaRef keep the values given here
// when the file ends before the last optional block.
void msModel::clear() {
  vertices.del();
  triangles.del();
  groups.del();
  materials.del();
  joints.del();
  framesPerSecond = 24;
  currentTime = 1;
  totalFrames = 30;
  comment.clear();
  jointSize = 1;
  transparencyMode = 0;
  alphaRef = 0.5f;
}

namespace {

// The caller has checked that count keys fit. File times are multiplied by the rate to give
// frames: a key at 0.5 with 24 frames a second lands on frame 12.
void ReadKeys(ImportBytes& r, _Memc<Key>& keys, Int count, float fps) {
  keys.setCount(count);
  for (Int k = 0; k < count; k++) {
    keys[k].time = r.f32() * fps;
    for (float& v : keys[k].value) v = r.f32();
  }
}

// A length-prefixed comment text; false when the length reaches past the bytes left.
Bool ReadText(ImportBytes& r, Str* text) {
  Int length = r.i32();
  if (!r.fits(length, 1)) return false;
  if (text) *text = ImportText(r.at(), length);
  // Skipped even when nobody wants the text, so that the next field is read from the right place.
  r.skip(length);
  return true;
}

}  // namespace

Bool msModel::readComments(ImportBytes& r) {
  // Three lists in fixed order: group, material and joint comments. After them a flag of 1
  // announces the comment of the model itself.
  for (Int list = 0; list < 3; list++) {
    Int count = r.i32();
    // A comment is at least its index and length.
    if (!r.fits(count, 8)) return false;
    for (Int c = 0; c < count; c++) {
      Int index = r.i32();
      // Stays null for an index outside the list; the comment is then read past and dropped, and
      // the file is still accepted.
      Str* text = nullptr;
      if (list == 0 && index >= 0 && index < groups.count) text = &groups[index].comment;
      if (list == 1 && index >= 0 && index < materials.count) text = &materials[index].comment;
      if (list == 2 && index >= 0 && index < joints.count) text = &joints[index].comment;
      if (!ReadText(r, text)) return false;
    }
  }
  if (r.i32() == 1 && !ReadText(r, &comment)) return false;
  return !r.failed;
}

Bool msModel::load(Str name) {
  clear();
  Mems<Byte> bytes;
  if (!ImportReadFile(name, bytes)) return false;
  ImportBytes r(bytes);
  // 10 bytes of signature and 4 of version; the size test must come first because memcmp reads
  // straight from the range.
  if (!r.fits(1, 14) || std::memcmp(r.at(), "MS3D000000", 10)) return false;
  r.skip(10);
  if (r.i32() != 4) return false;

  Int n = Int(r.u16());
  if (!r.fits(n, VERTEX_SIZE)) return false;
  vertices.setCount(n);
  for (Int i = 0; i < n; i++) {
    Vertex& v = vertices[i];
    v.flags = r.u8();
    for (float& p : v.position) p = r.f32();
    v.boneId = (signed char)(r.u8());
    v.referenceCount = r.u8();
  }

  n = Int(r.u16());
  if (!r.fits(n, TRIANGLE_SIZE)) return false;
  triangles.setCount(n);
  for (Int i = 0; i < n; i++) {
    Triangle& t = triangles[i];
    t.flags = r.u16();
    for (UInt& i : t.vertexIndexes) i = r.u16();
    for (auto& nrm : t.normals)
      for (float& c : nrm) c = r.f32();
    for (float& s : t.s) s = r.f32();
    for (float& v : t.t) v = r.f32();
    t.smoothingGroup = r.u8();
    t.groupIndex = r.u8();
    // ImportMS3D indexes the vertices without a test of its own, so a bad index has to end the
    // load here.
    for (UInt i : t.vertexIndexes)
      if (Int(i) >= vertices.count) return false;
  }

  n = Int(r.u16());
  // The smallest group, one without triangles, takes 36 bytes. This bounds the array only; the
  // checks in the loop are still needed because the triangle lists of earlier groups use up bytes
  // counted here.
  if (!r.fits(n, 1 + 32 + 2 + 1)) return false;
  groups.setCount(n);
  for (Int i = 0; i < n; i++) {
    Group& g = groups[i];
    g.flags = r.u8();
    if (!r.fits(1, 32)) return false;
    ImportName(g.name, r.at(), 32);
    r.skip(32);
    Int count = Int(r.u16());
    if (!r.fits(count, 2)) return false;
    g.triangles.setCount(count);
    for (Int k = 0; k < count; k++) {
      g.triangles[k] = UShort(r.u16());
      if (g.triangles[k] >= triangles.count) return false;
    }
    g.material = (signed char)(r.u8());
  }

  n = Int(r.u16());
  if (!r.fits(n, MATERIAL_SIZE)) return false;
  materials.setCount(n);
  for (Int i = 0; i < n; i++) {
    Material& m = materials[i];
    // The fields are read at fixed offsets without further checks. That holds because n whole
    // records were found to fit and each pass skips exactly one.
    const Byte* p = r.at();
    ImportName(m.name, p, 32);
    for (Int c = 0; c < 4; c++) {
      m.ambient[c] = ImportF32(p + 32 + 4 * c);
      m.diffuse[c] = ImportF32(p + 48 + 4 * c);
      m.specular[c] = ImportF32(p + 64 + 4 * c);
      m.emissive[c] = ImportF32(p + 80 + 4 * c);
    }
    m.shininess = ImportF32(p + 96);
    m.transparency = ImportF32(p + 100);
    m.mode = (signed char)(p[104]);
    m.texture = ImportText(p + 105, 128);
    m.alphaMap = ImportText(p + 233, 128);
    // Replaces the fourth components just read, so that all four colours carry the material's
    // transparency.
    m.ambient[3] = m.diffuse[3] = m.specular[3] = m.emissive[3] = m.transparency;
    r.skip(MATERIAL_SIZE);
  }

  // Must be settled before the joints are read, since their key times are multiplied by it.
  // BuildSkeleton also divides by it, which the lower limit of 1 keeps valid.
  framesPerSecond = r.f32();
  // Also what is not a number.
  if (!(framesPerSecond >= 1)) framesPerSecond = 1;
  currentTime = r.f32();
  totalFrames = r.i32();

  n = Int(r.u16());
  if (!r.fits(n, JOINT_HEAD_SIZE)) return false;
  joints.setCount(n);
  for (Int i = 0; i < n; i++) {
    Joint& j = joints[i];
    j.flags = r.u8();
    if (!r.fits(1, 64)) return false;
    ImportName(j.name, r.at(), 32);
    ImportName(j.parentName, r.at() + 32, 32);
    r.skip(64);
    for (float& v : j.rotation) v = r.f32();
    for (float& v : j.position) v = r.f32();
    Int rotations = Int(r.u16()), positions = Int(r.u16());
    // Both key lists are checked as one sum before either array is sized.
    if (!r.fits(Long(rotations) + positions, KEY_SIZE)) return false;
    ReadKeys(r, j.rotationKeys, rotations, framesPerSecond);
    ReadKeys(r, j.positionKeys, positions, framesPerSecond);
  }
  if (r.failed) return false;

  // Optional blocks, each while bytes are left.
  if (!r.atEnd()) {
    Int sub = r.i32();
    if (sub == 1 && !readComments(r)) return false;
  }
  if (!r.atEnd()) {
    Int sub = r.i32();
    if (sub == 1 || sub == 2) {
      // Three bone ids and three weights take 6 bytes; the second layout adds a 4-byte value,
      // which makes 10.
      if (!r.fits(vertices.count, sub == 1 ? 6 : 10)) return false;
      for (Int i = 0; i < vertices.count; i++) {
        Vertex& v = vertices[i];
        for (signed char& b : v.extraBoneIds) b = (signed char)(r.u8());
        for (Byte& w : v.weights) w = r.u8();
        if (sub == 2) v.extra = r.u32();
      }
    }
  }
  if (!r.atEnd()) {
    Int sub = r.i32();
    if (sub == 1) {
      if (!r.fits(joints.count, 12)) return false;
      for (Int i = 0; i < joints.count; i++)
        for (float& c : joints[i].color) c = r.f32();
    }
  }
  if (!r.atEnd()) {
    Int sub = r.i32();
    if (sub == 1) {
      jointSize = r.f32();
      transparencyMode = r.i32();
      alphaRef = r.f32();
    }
  }
  return !r.failed;
}

Int msModel::findJoint(const Char8* name) const {
  // With duplicate names the first joint wins.
  for (Int i = 0; i < joints.count; i++)
    if (!std::strcmp(joints[i].name, name)) return i;
  return -1;
}

namespace {

// The rotation of angles about x, then y, then z (column vectors) as rows.
void EulerRows(const float* angles, float (&m)[3][3]) {
  float sx = std::sin(angles[0]), cx = std::cos(angles[0]);
  float sy = std::sin(angles[1]), cy = std::cos(angles[1]);
  float sz = std::sin(angles[2]), cz = std::cos(angles[2]);
  // The product Rz * Ry * Rx written out. With only z at 90 degrees the rows are (0, -1, 0), (1,
  // 0, 0), (0, 0, 1), which turns the x axis onto y.
  float rows[3][3] = {{cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz},
                      {cy * sz, sx * sy * sz + cx * cz, cx * sy * sz - sx * cz},
                      {-sy, sx * cy, cx * cy}};
  CopyMem(m, rows, sizeof(rows));
}

// The same rotation through the quaternion of the half angles.
void EulerRowsByQuaternion(const float* angles, float (&m)[3][3]) {
  float sx = std::sin(angles[0] / 2), cx = std::cos(angles[0] / 2);
  float sy = std::sin(angles[1] / 2), cy = std::cos(angles[1] / 2);
  float sz = std::sin(angles[2] / 2), cz = std::cos(angles[2] / 2);
  // For 90 degrees about z, z and w are both 0.7071, so the first row starts 1 - 2 * 0.5 = 0 and
  // -2 * 0.5 = -1, as in EulerRows.
  float x = sx * cy * cz - cx * sy * sz, y = cx * sy * cz + sx * cy * sz;
  float z = cx * cy * sz - sx * sy * cz, w = cx * cy * cz + sx * sy * sz;
  float rows[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                      {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                      {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  CopyMem(m, rows, sizeof(rows));
}

// Columns 0 to 2 are the joint's axes after the rotation, column 3 is its translation.
Vec Column(const Matrix34& m, Int c) { return Vec(m.m[0][c], m.m[1][c], m.m[2][c]); }

}  // namespace

// Goes through the joints in file order, so a parent's absolute matrix is finished before its
// children need it. A joint whose parent name is unknown, its own or first found on a later joint
// becomes a root.
void msModel::setupJoints() {
  for (Int i = 0; i < joints.count; i++) {
    Joint& j = joints[i];
    // Only an earlier joint can be a parent: the links then always reach a root.
    Int parent = j.parentName[0] ? findJoint(j.parentName) : -1;
    j.parent = parent < i ? parent : -1;
    float r[3][3];
    EulerRows(j.rotation, r);
    for (Int row = 0; row < 3; row++) {
      for (Int c = 0; c < 3; c++) j.relative.m[row][c] = r[row][c];
      j.relative.m[row][3] = j.position[row];
    }
    if (j.parent < 0) {
      j.absolute = j.relative;
      continue;
    }
    const Matrix34& p = joints[j.parent].absolute;
    for (Int row = 0; row < 3; row++)
      for (Int c = 0; c < 4; c++) {
        // The product parent absolute * relative with an implied last row of 0, 0, 0, 1: only the
        // fourth column adds the parent's translation. An unrotated parent at (1, 0, 0) and a
        // child at (0, 2, 0) give (1, 2, 0).
        float s = c == 3 ? p.m[row][3] : 0;
        for (Int k = 0; k < 3; k++) s += p.m[row][k] * j.relative.m[k][c];
        j.absolute.m[row][c] = s;
      }
  }
}

void VertexWeights(const Vertex& v, Int (&bones)[4], Int (&weights)[4]) {
  bones[0] = v.boneId;
  for (Int i = 0; i < 3; i++) bones[i + 1] = v.extraBoneIds[i];
  if (!v.weights[0] && !v.weights[1] && !v.weights[2]) {
    weights[0] = 100, weights[1] = weights[2] = weights[3] = 0;
    return;
  }
  for (Int i = 0; i < 3; i++) weights[i] = v.weights[i];
  // The fourth weight is not stored: 50, 30 and 0 leave 20 for the last bone.
  weights[3] = 100 - weights[0] - weights[1] - weights[2];
}

// Turns percentages into influences and lets ReduceBoneWeights bring them down to the mesh's bone
// bytes and single weight. Entries with no weight or no existing joint are dropped; an id of -1
// fails the unsigned test. Joint 2 at 60 percent becomes index 3 with 0.6, since mesh bone indexes
// are one above the skeleton's.
void VertexSkin(const Vertex& v, Int joints, ByteVec4& bones, float& weight) {
  Int ids[4], weights[4];
  VertexWeights(v, ids, weights);
  BoneInfluence influences[4];
  Int n = 0;
  for (Int i = 0; i < 4; i++)
    if (weights[i] && UInt(ids[i]) < UInt(joints)) influences[n++] = {Byte(ids[i] + 1), weights[i] * 0.01f};
  ReduceBoneWeights(influences, n, bones, weight);
}

// Builds the rest pose from the absolute joint matrices, then, if wanted, expresses each key
// relative to that pose in the frame of the parent bone. Everything stays in the file's axes;
// ImportMS3D mirrors the results afterwards.
void BuildSkeleton(Skeleton& skeleton, msModel& model, Int joints, Animation* animation) {
  model.setupJoints();
  skeleton.del();
  skeleton.setBones(joints);
  for (Int i = 0; i < joints; i++) {
    const Joint& j = model.joints[i];
    SkelBone& b = skeleton.bones[i];
    Set(b.name, j.name, 32);
    b.parent = UInt(j.parent) < UInt(joints) ? Byte(j.parent) : BONE_NONE;
    // The bone points along the joint's x axis with y as its perpendicular; the key conversion
    // below depends on this choice.
    b.dir = Column(j.absolute, 0);
    b.perp = Column(j.absolute, 1);
    b.pos = Column(j.absolute, 3);
  }
  skeleton.setBoneLengths();
  if (!animation) return;

  // In frames at first, to match the key times; it is divided by the rate once all keys are in.
  animation->setLength(float(model.totalFrames), false);
  animation->setBones(joints);
  for (Int i = 0; i < joints; i++) {
    const Joint& j = model.joints[i];
    const SkelBone& bone = skeleton.bones[i];
    AnimBone& ab = animation->bones[i];
    ab.setName(bone.name);
    Bool parent = bone.parent != BONE_NONE;
    Matrix3 pe;
    if (parent) pe = Matrix3(skeleton.bones[bone.parent]);
    Matrix3 rel;  // the relative rotation's rows
    rel.x = Vec(j.relative.m[0][0], j.relative.m[0][1], j.relative.m[0][2]);
    rel.y = Vec(j.relative.m[1][0], j.relative.m[1][1], j.relative.m[1][2]);
    rel.z = Vec(j.relative.m[2][0], j.relative.m[2][1], j.relative.m[2][2]);

    // The rest orientation, in the parent's frame if there is one. Rotation keys are stored as the
    // turn from here to the keyed orientation.
    Orientation reference = bone;
    if (parent) reference.div(pe);
    ab.keys.rots.setCount(j.rotationKeys.count);
    for (Int k = 0; k < j.rotationKeys.count; k++) {
      float key[3][3], l[3][3];
      EulerRowsByQuaternion(j.rotationKeys[k].value, key);
      const Vec* rows[3] = {&rel.x, &rel.y, &rel.z};
      for (Int row = 0; row < 3; row++)
        for (Int c = 0; c < 3; c++)
          l[row][c] = rows[row]->x * key[0][c] + rows[row]->y * key[1][c] + rows[row]->z * key[2][c];
      Vec x(l[0][0], l[1][0], l[2][0]), y(l[0][1], l[1][1], l[2][1]);
      if (parent) {
        // Moves the vector from the parent joint's axes to those of the parent bone, where the
        // third component runs along dir (joint x) and the second along perp (joint y). (1, 0, 0)
        // becomes (0, 0, 1). Without this, target and reference would lie in different frames.
        x = Vec(-x.z, x.y, x.x);
        y = Vec(-y.z, y.y, y.x);
      }
      Orientation target;
      target.dir = x;
      target.perp = y;
      AxisRoll delta;
      GetDelta(delta, reference, target);
      AnimKeys::RotKey& rot = ab.keys.rots[k];
      rot.time = j.rotationKeys[k].time;
      rot.rot = Vec4(delta.axis_angle.x, delta.axis_angle.y, delta.axis_angle.z, delta.roll);
      rot.tan = Vec4(0, 0, 0, 0);
    }

    ab.keys.poss.setCount(j.positionKeys.count);
    for (Int k = 0; k < j.positionKeys.count; k++) {
      const float* p = j.positionKeys[k].value;
      // The relative rotation carries the offset from the joint's axes to the parent's: with 90
      // degrees about z, (5, 0, 0) becomes (0, 5, 0). The joint's rest position is not added, so
      // keys stay offsets from it.
      Vec v(rel.x.x * p[0] + rel.x.y * p[1] + rel.x.z * p[2], rel.y.x * p[0] + rel.y.y * p[1] + rel.y.z * p[2],
            rel.z.x * p[0] + rel.z.y * p[1] + rel.z.z * p[2]);
      if (parent) {
        // From the parent joint's axes to model space, then into the parent bone's frame. Only the
        // three rotation columns are used because an offset must not pick up the parent's
        // translation.
        const Matrix34& pa = model.joints[bone.parent].absolute;
        Matrix3 columns;
        columns.x = Column(pa, 0);
        columns.y = Column(pa, 1);
        columns.z = Column(pa, 2);
        v *= columns;
        v.div(pe, false);
      }
      ab.keys.poss[k] = {j.positionKeys[k].time, v, Vec(0, 0, 0)};
    }
  }
  // From frames to seconds: 30 frames at 24 a second give a length of 1.25.
  if (model.framesPerSecond != 0) animation->setLength(animation->length / model.framesPerSecond, true);
  animation->adjustToSkeleton(skeleton);
  animation->setTangents();
  animation->removeUnusedBones();
}

}  // namespace MS3D

Bool ImportMS3D(Str name, Mesh* mesh, Skeleton* skeleton, Animation* animation,
                _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  if (mesh) ImportMeshDel(*mesh);
  if (skeleton) skeleton->del();
  if (animation) animation->del();
  if (materials) materials->del();
  if (partMaterials) partMaterials->del();

  MS3D::msModel model;
  if (!model.load(name)) return false;
  // Bone indexes and parents are bytes.
  if (model.joints.count > IMPORT_MAX_BONES) return false;

  if (materials) {
    Str folder = FolderPart(name);
    for (Int i = 0; i < model.materials.count; i++) {
      const MS3D::Material& m = model.materials[i];
      ImportMaterial& im = *materials->addNew();
      im.lightColor = Vec(m.emissive[0], m.emissive[1], m.emissive[2]);
      im.color = Vec4(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.transparency);
      im.specularColor = Vec(m.specular[0], m.specular[1], m.specular[2]);
      im.name = m.name;
      im.textures[0] = m.texture;
      im.textures[1] = m.alphaMap;
      im.fixTexturePaths(folder);
    }
  }

  // Built even when the caller wants no skeleton, because the animation is derived from it and the
  // mesh is bound to it further down.
  Skeleton working;
  Int joints = model.joints.count;
  MS3D::BuildSkeleton(working, model, joints, animation);
  if (skeleton) *skeleton = working;

  if (mesh) {
    _Memc<MeshBase> parts;
    UInt flag = MESH_VTX_POSITION | MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_TRI_INDEXES;
    if (joints) flag |= MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT;
    for (Int gi = 0; gi < model.groups.count; gi++) {
      const MS3D::Group& g = model.groups[gi];
      Int n = g.triangles.count;
      MeshBase& base = *parts.addNew();
      // Three vertices for each triangle, none shared: a group of 12 triangles gets 36, and its
      // triangle 2 uses 6, 7 and 8.
      base.create(3 * n, 0, n, 0, flag);
      for (Int i = 0; i < n; i++) {
        const MS3D::Triangle& t = model.triangles[g.triangles[i]];
        for (Int c = 0; c < 3; c++) {
          Int v = 3 * i + c;
          const MS3D::Vertex& src = model.vertices[Int(t.vertexIndexes[c])];
          base.vtxPos[v] = Vec(src.position[0], src.position[1], src.position[2]);
          base.vtxNrm[v] = Vec(t.normals[c][0], t.normals[c][1], t.normals[c][2]);
          base.vtxTex0[v] = Vec2(t.s[c], t.t[c]);
          if (joints) MS3D::VertexSkin(src, joints, base.vtxBone[v], base.vtxBlend[v]);
        }
        base.triInd[i] = VecI(3 * i, 3 * i + 1, 3 * i + 2);
      }
      if (partMaterials) {
        // Read as unsigned so that indexes above 127 work: a stored -56 is material 200. A stored
        // -1 turns into 255 and yields -1 unless the model has that many materials.
        Int m = Byte(g.material);
        partMaterials->add(m < model.materials.count ? m : -1);
      }
    }
    if (!ImportMeshSet(*mesh, parts)) {
      if (partMaterials) partMaterials->del();
      return false;
    }
    // Possible only now, as ImportMeshSet creates the parts. Every group added one part, empty
    // ones included, so the indexes agree.
    for (Int i = 0; i < model.groups.count; i++) Set(mesh->parts[i].name, model.groups[i].name, 32);
    mesh->setSkeleton(&working);
    // working ends with this function, so the mesh is detached from it again.
    mesh->setSkeleton(nullptr);
    mesh->setBox();
    // Mesh, skeleton and animation were all built in the file's axes, so each one returned has to
    // be mirrored, or skin and bones would no longer match.
    mesh->mirrorX();
  }
  if (skeleton) skeleton->mirrorX();
  if (animation) animation->mirrorX();
  return true;
}

}  // namespace OE
