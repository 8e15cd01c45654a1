// ActorX skeletal meshes and animations: fixed sequences of chunks of fixed-size records.

#include <cmath>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/text_file.h"
#include "engine/import/import.h"
#include "engine/import/import_binary.h"
#include "engine/mesh/mesh.h"

namespace OE {

namespace {

// A chunk header ends in two 32-bit integers, the record size at byte 24 and the record count at
// byte 28. The file header has the same length and is skipped unread.
constexpr Int CHUNK_HEADER_SIZE = 32;
constexpr Int NAME_SIZE = 64;

// The byte offsets written out below depend on these sizes: the last bone float read starts at
// byte 100 of 120, the last key float at byte 28 of 32.
enum : Int {
  PSK_POINT_SIZE = 12,
  PSK_WEDGE_SIZE = 16,
  PSK_FACE_SIZE = 12,
  PSK_MATERIAL_SIZE = 88,
  ACTORX_BONE_SIZE = 120,
  PSK_WEIGHT_SIZE = 12,
  PSA_INFO_SIZE = 168,
  PSA_KEY_SIZE = 32,
};

// The records of one chunk, in the file's bytes.
struct ActorXChunk {
  const Byte* data = nullptr;
  Int count = 0;

  // The index is not checked here, so callers stay below count or validate the index against it
  // first.
  const Byte* operator[](Int i) const { return data + i * size; }
  Int size = 0;
};

// The chunks after the file header, each of the expected record size; false for a
// truncated file, a negative count, or a size mismatch in a chunk with records.
Bool ReadChunks(ImportBytes& r, const Int* sizes, ActorXChunk* chunks, Int n) {
  if (!r.skip(CHUNK_HEADER_SIZE)) return false;
  for (Int c = 0; c < n; c++) {
    // The whole header has to be present before its bytes 24 to 31 are read.
    if (!r.fits(1, CHUNK_HEADER_SIZE)) return false;
    const Byte* h = r.at();
    r.skip(CHUNK_HEADER_SIZE);
    Int size = ImportI32(h + 24), count = ImportI32(h + 28);
    if (count < 0) return false;
    if (count && size != sizes[c]) return false;
    if (!r.fits(count, sizes[c])) return false;
    // The chunk points into the reader's buffer and copies nothing, so that buffer has to outlive
    // the chunk.
    chunks[c].data = r.at();
    chunks[c].count = count;
    chunks[c].size = sizes[c];
    // The product is formed in Long because it can pass the Int range: 70,000,000 records of 32
    // bytes are 2,240,000,000 bytes.
    r.skip(Long(count) * sizes[c]);
  }
  return true;
}

Bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Returns the rotation as stored. The root's is stored in the opposite sense, and both callers
// negate w for bone 0 themselves.
Quaternion BoneQuaternion(const Byte* b) {
  return Quaternion(ImportF32(b + 76), ImportF32(b + 80), ImportF32(b + 84), ImportF32(b + 88));
}

// Bone records whose numbers are all finite, few enough for bone bytes.
Bool BonesValid(const ActorXChunk& bones) {
  if (bones.count > IMPORT_MAX_BONES) return false;
  for (Int i = 0; i < bones.count; i++) {
    const Byte* b = bones[i];
    // Covers seven floats: four of rotation from byte 76 and three of position from byte 92, the
    // ones BuildActorXSkeleton reads.
    for (Int o = 76; o < 104; o += 4)
      if (!std::isfinite(ImportF32(b + o))) return false;
  }
  return true;
}

// Cuts blanks at both ends; text of blanks alone brings n to 0 and gives an empty string.
Str Trimmed(const Char* t) {
  t = SkipSpaces(t);
  Int n = Length(t);
  while (n > 0 && (t[n - 1] == u' ' || t[n - 1] == u'\t')) n--;
  Str s = t;
  s.clip(n);
  return s;
}

// The exporter's log beside the model names each material's bitmap.
void ReadLog(const Str& name, _Memc<ImportMaterial>& materials) {
  Str folder = FolderPart(name);
  // For models\orc.psk this is models\X_ModelInfo_orc.LOG.
  Str log = folder + u"\\X_ModelInfo_" + StripExt(FileNamePart(name)) + u".LOG";
  TextFile f;
  // The log is optional: without it the materials keep their names and get no texture here.
  if (!f.openRead(log)) return;
  Bool section = false;
  Int material = -1;
  while (!f.atEnd()) {
    const Char* line = SkipSpaces(f.getLine().data);
    if (!section) {
      section = Starts(line, u"= materials =");
      continue;
    }
    // The number on the line is not read. Materials are counted by these lines, so the first one
    // stands for material 0 and has to match the order of the material chunk.
    if (Contains(line, u"* Index:")) {
      material++;
      continue;
    }
    Int at = TextPos(line, u"Original Bitmap:");
    // Bitmap lines before the first index line, or for more materials than the model has, are
    // passed over.
    if (at < 0 || material < 0 || material >= materials.count) continue;
    Str bitmap = line + at + Length(u"Original Bitmap:");
    Int path = TextPos(bitmap.data, u"Path:");
    // From " skin.tga Path: textures" this leaves " skin.tga ", which Trimmed reduces to
    // "skin.tga".
    if (path >= 0) bitmap.clip(path);
    ImportMaterial& m = materials[material];
    m.textures[0] = Trimmed(bitmap.data);
    m.fixTexturePaths(folder);
  }
}

}  // namespace

// The first pass turns each record's rotation and position, given relative to its parent, into
// axes and a position in model space; the second brings dir to its final axis. Both importers run
// BonesValid first, since parents are stored as bytes and the floats are used unchecked.
void BuildActorXSkeleton(Skeleton& skeleton, const Byte* records, Int count) {
  skeleton.del();
  skeleton.setBones(count);
  for (Int i = 0; i < count; i++) {
    const Byte* r = records + i * ACTORX_BONE_SIZE;
    SkelBone& bone = skeleton.bones[i];
    // A parent that is not an earlier record (itself, a later one, none) is no parent.
    Int parent = ImportI32(r + 72);
    // At record 3, parent 1 is kept while 3, 5 and -1 become BONE_NONE. Record 0 has no parent
    // whatever its field says.
    bone.parent = i && parent >= 0 && parent < i ? Byte(parent) : BONE_NONE;
    Quaternion q = BoneQuaternion(r);
    // (x, y, z, -w) is the same rotation as (-x, -y, -z, w), the inverse, so this turns the root's
    // rotation around.
    if (!i) q.w = -q.w;
    Matrix3 m(q);
    bone.dir = m.z;
    bone.perp = m.y;
    bone.pos = ImportVec(r + 92);
    // The parent's index is smaller, so it is already in model space when its child is placed.
    if (bone.parent != BONE_NONE) bone.transform(Matrix(skeleton.bones[bone.parent]));
    ImportName(bone.name, r, NAME_SIZE);
  }
  for (Int i = 0; i < count; i++) {
    SkelBone& bone = skeleton.bones[i];
    // With perp on y and dir on z this makes dir the x axis. It waits for a second pass because
    // children are placed by the parent's dir as first read; changed earlier, it would turn them.
    bone.dir = Cross(bone.perp, bone.dir);
  }
  skeleton.setBoneLengths();
}

// Any output may be null. They are emptied first and filled only after the last check, so a failed
// import leaves them empty.
Bool ImportPSK(Str name, Mesh* mesh, Skeleton* skeleton, _Memc<ImportMaterial>* materials,
               _Memc<Int>* partMaterials) {
  if (mesh) mesh->del();
  if (skeleton) skeleton->del();
  if (materials) materials->del();
  if (partMaterials) partMaterials->del();
  Mems<Byte> bytes;
  if (!ImportReadFile(name, bytes)) return false;
  ImportBytes r(bytes);
  static const Int sizes[] = {PSK_POINT_SIZE,    PSK_WEDGE_SIZE,     PSK_FACE_SIZE,
                              PSK_MATERIAL_SIZE, ACTORX_BONE_SIZE,   PSK_WEIGHT_SIZE};
  ActorXChunk chunk[6];
  if (!ReadChunks(r, sizes, chunk, 6)) return false;
  const ActorXChunk &points = chunk[0], &wedges = chunk[1], &faces = chunk[2],
                    &mats = chunk[3], &bones = chunk[4], &weights = chunk[5];

  // Every index the records hold names an existing record; every position is a number.
  if (!BonesValid(bones)) return false;
  for (Int i = 0; i < points.count; i++)
    if (!Finite(ImportVec(points[i]))) return false;
  // A face names three wedges and a wedge names a point, so with these two loops passed the mesh
  // code below can follow face to wedge to point without tests.
  for (Int i = 0; i < wedges.count; i++)
    if (Int(ImportU16(wedges[i])) >= points.count) return false;
  for (Int i = 0; i < faces.count; i++)
    for (Int c = 0; c < 3; c++)
      if (Int(ImportU16(faces[i] + 2 * c)) >= wedges.count) return false;
  for (Int i = 0; i < weights.count; i++) {
    Int point = ImportI32(weights[i] + 4), bone = ImportI32(weights[i] + 8);
    if (point < 0 || point >= points.count || bone < 0 || bone >= bones.count) return false;
  }

  Skeleton working;
  BuildActorXSkeleton(working, bones.data, bones.count);
  if (skeleton) *skeleton = working;

  if (mesh) {
    // Influences per point, each point's from the last raw weight to the first.
    Mems<Int> first;
    // first[p] to first[p + 1] is the range of point p in influences. Counts go one slot higher
    // and are then summed: weights for points 0, 2 and 2 of three points count as 0, 1, 0, 2 and
    // sum to 0, 1, 1, 3, so point 1 has an empty range.
    first.setCount(points.count + 1);
    for (Int i = 0; i <= points.count; i++) first[i] = 0;
    for (Int i = 0; i < weights.count; i++) first[ImportI32(weights[i] + 4) + 1]++;
    for (Int i = 0; i < points.count; i++) first[i + 1] += first[i];
    Mems<BoneInfluence> influences;
    influences.setCount(weights.count);
    Mems<Int> filled;
    filled.setCount(points.count);
    for (Int i = 0; i < points.count; i++) filled[i] = 0;
    for (Int i = weights.count - 1; i >= 0; i--) {
      Int point = ImportI32(weights[i] + 4);
      BoneInfluence& in = influences[first[point] + filled[point]++];
      // Vertex bones are shifted by one until boneRemap: file bone 0 is stored as 1.
      in.bone = Byte(ImportI32(weights[i] + 8) + 1);
      in.weight = ImportF32(weights[i]);
    }

    UInt flag = MESH_VTX_POSITION | MESH_VTX_UV0 | MESH_TRI_IDS;
    if (weights.count) flag |= MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT;
    // Each face gets three vertices of its own, shared with no other face; weldVtx merges equal
    // ones later.
    MeshBase base(3 * faces.count, 0, faces.count, 0, flag);
    for (Int f = 0; f < faces.count; f++) {
      const Byte* face = faces[f];
      for (Int c = 0; c < 3; c++) {
        Int v = 3 * f + c;
        const Byte* wedge = wedges[Int(ImportU16(face + 2 * c))];
        Int point = Int(ImportU16(wedge));
        base.vtxPos[v] = ImportVec(points[point]);
        base.vtxTex0[v] = Vec2(ImportF32(wedge + 4), ImportF32(wedge + 8));
        // The bone arrays exist only when the file has weights.
        if (base.vtxBone)
          ReduceBoneWeights(influences.data + first[point], first[point + 1] - first[point],
                            base.vtxBone[v], base.vtxBlend[v]);
      }
      // The corners are taken in reverse, which flips the winding: face 4 becomes 14, 13, 12.
      base.triInd[f] = VecI(3 * f + 2, 3 * f + 1, 3 * f);
      Int id = face[6];
      base.triId[f] = VecI2(id, id);
    }
    base.weldVtx(IMPORT_WELD_MASK, IMPORT_WELD_EPS, true);
    // Duplicates by position alone: normals stay smooth across texture seams.
    base.findVtxDups(0, IMPORT_WELD_EPS);
    base.setNormals();
    base.copyToMesh(*mesh, MESH_ALL);
    if (partMaterials)
      for (Int i = 0; i < mesh->parts.count; i++) partMaterials->add(i);

    _Memc<Byte> map;
    // Sorting renumbers the bones and map records where each went. The vertices have to be
    // remapped with it before they meet the sorted skeleton, or they would follow the wrong bones.
    working.sortBones(&map);
    mesh->boneRemap(map);
    mesh->setSkeleton(&working);
    // working ends with this call, so the mesh is detached from it again.
    mesh->setSkeleton(nullptr);
  }

  if (materials) {
    for (Int i = 0; i < mats.count; i++) materials->addNew()->name = ImportText(mats[i], NAME_SIZE);
    ReadLog(name, *materials);
  }

  if (mesh) {
    // The axes are swapped last, since everything above works in the file's axes, and the box is
    // taken from the converted positions.
    mesh->zUpToYUp();
    mesh->setBox();
  }
  if (skeleton) skeleton->zUpToYUp();
  return true;
}

Bool ImportPSA(Str name, Skeleton* skeleton, _Memc<ImportAnimation>* animations) {
  if (skeleton) skeleton->del();
  if (animations) animations->del();
  Mems<Byte> bytes;
  if (!ImportReadFile(name, bytes)) return false;
  ImportBytes r(bytes);
  static const Int sizes[] = {ACTORX_BONE_SIZE, PSA_INFO_SIZE, PSA_KEY_SIZE};
  ActorXChunk chunk[3];
  if (!ReadChunks(r, sizes, chunk, 3)) return false;
  const ActorXChunk &bones = chunk[0], &infos = chunk[1], &keys = chunk[2];
  if (!BonesValid(bones)) return false;

  // Each animation's keys lie in the key chunk: bone b of frame k is key
  // (first + k) * total + b, and total covers every bone so that frames do not overlap.
  for (Int a = 0; a < infos.count; a++) {
    const Byte* info = infos[a];
    // Held as Long so that the range test cannot overflow. With 5 bones per frame, first frame 10
    // and 20 frames, the animation needs (10 + 20) * 5 = 150 keys.
    Long total = ImportI32(info + 128), firstFrame = ImportI32(info + 160),
         frames = ImportI32(info + 164);
    if (!std::isfinite(ImportF32(info + 152)) || firstFrame < 0 || frames < 0) return false;
    if (frames && bones.count &&
        (total < bones.count || total > keys.count || (firstFrame + frames) * total > Long(keys.count)))
      return false;
  }
  for (Int k = 0; k < keys.count; k++)
    for (Int o = 0; o < PSA_KEY_SIZE; o += 4)
      if (!std::isfinite(ImportF32(keys[k] + o))) return false;

  // This skeleton stays in file order and file axes to the end, because the bone index b addresses
  // both the bone records and the keys.
  Skeleton working;
  BuildActorXSkeleton(working, bones.data, bones.count);
  if (skeleton) *skeleton = working;

  if (animations) {
    for (Int a = 0; a < infos.count; a++) {
      const Byte* info = infos[a];
      Int total = ImportI32(info + 128), firstFrame = ImportI32(info + 160),
          frames = ImportI32(info + 164);
      float rate = ImportF32(info + 152);
      ImportAnimation& out = *animations->addNew();
      out.name = ImportText(info, NAME_SIZE);
      Animation& anim = out.animation;
      anim.setBones(working.bones.count);
      for (Int b = 0; b < working.bones.count; b++) {
        const SkelBone& bone = working.bones[b];
        AnimBone& animBone = anim.bones[b];
        animBone.setName(bone.name);
        Matrix3 pa, pe, paInv;
        Bool parent = bone.parent != BONE_NONE;
        if (parent) {
          const SkelBone& p = working.bones[bone.parent];
          pa.y = p.perp;
          // Undoes the second pass of BuildActorXSkeleton: with dir on x and perp on y, the cross
          // product is -z and its negation z. pa is thus the parent's rotation as the file means
          // it, while pe holds the engine's axes for the same bone.
          pa.z = -Cross(p.perp, p.dir);
          pa.x = Cross(pa.y, pa.z);
          pa.inverse(paInv, false);
          pe = Matrix3(p);
        }
        animBone.keys.rots.setCount(frames);
        animBone.keys.poss.setCount(frames);
        float t = 0;
        const Byte* rec = bones[b];
        for (Int k = 0; k < frames; k++) {
          // With first frame 2, 5 keys per frame, frame 1 and bone 3 this is key (2 + 1) * 5 + 3 =
          // 18.
          const Byte* key = keys[Int((Long(firstFrame) + k) * total + b)];
          animBone.keys.rots[k].time = t;
          animBone.keys.poss[k].time = t;
          // The length is the time of the last key; that key's own duration does not extend it.
          // Durations 1, 1, 1 give times 0, 1, 2 and length 2.
          if (t > anim.length) anim.setLength(t, false);
          Quaternion bq = BoneQuaternion(rec);
          Quaternion kq(ImportF32(key + 12), ImportF32(key + 16), ImportF32(key + 20),
                        ImportF32(key + 24));
          if (!b) {
            bq.w = -bq.w;
            kq.w = -kq.w;
          }
          // The rest orientation is taken into the parent's file axes, turned there by the
          // difference between the rest rotation and the key's, and brought back. What is stored
          // is the change from rest, expressed in pe.
          Orientation o = bone;
          if (parent) o = o * paInv;
          Matrix3 turn;
          GetTransform(turn, Matrix3(bq), Matrix3(kq));
          o = o * turn;
          if (parent) o = o * pa;
          AxisRoll delta;
          GetDelta(delta, bone, o);
          if (parent) delta.axis_angle.div(pe, false);
          AnimKeys::RotKey& rot = animBone.keys.rots[k];
          rot.rot = Vec4(delta.axis_angle.x, delta.axis_angle.y, delta.axis_angle.z, delta.roll);
          rot.tan = Vec4(0, 0, 0, 0);
          // Positions too are stored as offsets from the rest position, moved from the parent's
          // file axes into pe.
          Vec pos = ImportVec(key) - ImportVec(rec + 92);
          if (parent) {
            pos *= pa;
            pos.div(pe, false);
          }
          animBone.keys.poss[k].pos = pos;
          animBone.keys.poss[k].tan = Vec(0, 0, 0);
          t += ImportF32(key + 28);
        }
      }
      // Times were sums of key durations so far; a length of 60 at rate 30 becomes 2. A rate of 0
      // leaves them undivided.
      if (rate != 0) anim.setLength(anim.length / rate, true);
      anim.adjustToSkeleton(working);
      anim.setTangents();
      anim.removeUnusedBones();
    }
  }

  if (skeleton) {
    skeleton->sortBones();
    skeleton->zUpToYUp();
  }
  if (animations) {
    // Walks backwards so that a removal does not shift the entries still to be visited.
    for (Int a = animations->count - 1; a >= 0; a--) {
      Animation& anim = (*animations)[a].animation;
      // An info record without frames gives nothing to keep.
      if (!anim.is()) {
        animations->remove(a, true);
        continue;
      }
      anim.zUpToYUp(working, true);
    }
  }
  return true;
}

}  // namespace OE
