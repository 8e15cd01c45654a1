// Motion-capture hierarchies: joints become bones, channel values of each frame become keys.

#include "engine/core/chars.h"
#include "engine/core/text_file.h"
#include "engine/import/import.h"
#include "engine/math/matrix.h"

namespace OE {

namespace {

// The order matters: positions come first, so c <= BVH_Z_POS tells them from rotations and 0 to 2
// index a vector's x, y and z. The name table in ChannelCode follows the same order.
enum : Int { BVH_X_POS, BVH_Y_POS, BVH_Z_POS, BVH_X_ROT, BVH_Y_ROT, BVH_Z_ROT };

constexpr double DEG_TO_RAD = 0.017453292519943295;

Int ChannelCode(const Str& word) {
  static const Char* const names[] = {u"Xposition", u"Yposition", u"Zposition",
                                      u"Xrotation", u"Yrotation", u"Zrotation"};
  for (Int i = 0; i < 6; i++)
    if (Equal(word.data, names[i])) return i;
  return -1;
}

}  // namespace

// A joint has two separate numbers: skelBone in the skeleton, and animBone among the joints with
// channels, -1 for those without. pos is the rest position in the file's space, offset only the
// step from the parent.
struct ImportBvhNode {
  Byte hasEndSite = 0;
  Byte skelBone = BONE_NONE;
  Int animBone = -1;
  Str name;
  Vec offset{0, 0, 0}, endOffset{0, 0, 0}, pos{0, 0, 0};
  _Memc<Int> channels;
  Memb<ImportBvhNode> children{32};
  ImportBvhNode* parent = nullptr;

  // Reading stops with false at a nesting deeper than IMPORT_MAX_DEPTH or at more joints
  // than bone bytes can index.
  Bool load(TextFile& file, ImportBvhNode* parent, Int depth, Int& joints);
  void createSkeleton(Skeleton& skeleton, Byte parent);
  void createAnimBones(Animation& animation, Int frames);
  void loadFrame(const Skeleton& skeleton, Animation& animation, TextFile& file, Int frame);
  Long channelCount() const;
};

// Reads one joint's name and block, and calls itself for each JOINT. The joints counter is shared
// by the whole tree, so the limit holds for the total.
Bool ImportBvhNode::load(TextFile& file, ImportBvhNode* par, Int depth, Int& joints) {
  if (depth > IMPORT_MAX_DEPTH || ++joints > IMPORT_MAX_BONES) return false;
  parent = par;
  name = file.getLineTrimmed();
  // A joint without a block is accepted with just its name.
  if (!file.enterLevel()) return true;
  while (file.nextWord()) {
    const Str& w = file.text;
    if (Equal(w.data, u"OFFSET")) {
      file.get(offset);
      // The parent's OFFSET has to be read before its JOINT lines. A parent at (0, 10, 0) and an
      // offset of (0, 5, 0) give (0, 15, 0).
      pos = parent ? offset + parent->pos : offset;
    } else if (Equal(w.data, u"CHANNELS")) {
      Int n = file.getInt();
      // The end test stops a huge channel count from looping on after the file has run out.
      for (Int i = 0; i < n && !file.atEnd(); i++) {
        Int code = ChannelCode(file.getWord());
        if (code >= 0) channels.add(code);
      }
    } else if (Equal(w.data, u"JOINT")) {
      if (!children.addNew()->load(file, this, depth + 1, joints)) return false;
    } else if (Equal(w.data, u"End")) {
      if (file.enterLevel()) {
        while (file.nextWord()) {
          if (Equal(file.text.data, u"OFFSET")) {
            file.get(endOffset);
            hasEndSite = 1;
          }
        }
      }
    }
  }
  return true;
}

// Adds the joint before its children, so a parent's index is always lower than theirs. The bone
// reference is not used after the recursion starts, since setBones then grows the array again.
void ImportBvhNode::createSkeleton(Skeleton& skeleton, Byte par) {
  skelBone = Byte(skeleton.bones.count);
  skeleton.setBones(skeleton.bones.count + 1);
  SkelBone& bone = skeleton.bones[skelBone];
  Set(bone.name, name.data, 32);
  bone.parent = par;
  bone.pos = pos;
  bone.dir = Vec(0, 0, 1);
  bone.perp = Vec(0, 1, 0);

  Bool hasTarget = true;
  Vec target;
  // The bone aims at the average of its children's positions: children at (1, 2, 0) and (-1, 2, 0)
  // give (0, 2, 0). A joint without children aims at its end site, if it has one.
  if (children.count) {
    target = Vec(0, 0, 0);
    for (Int i = 0; i < children.count; i++) target += children[i].pos;
    target /= float(children.count);
  } else if (hasEndSite) {
    target = pos + endOffset;
  } else {
    hasTarget = false;
  }
  if (hasTarget) {
    Vec d = target - pos;
    float length = d.normalize();
    // One rotation turns both axes, so they stay perpendicular. A target on the joint itself gives
    // no direction, so the default axes remain and the length becomes 0.02.
    if (length > 0) {
      Matrix3 r;
      r.setRotation(Vec(0, 0, 1), d, 1, 0);
      bone.dir *= r;
      bone.perp *= r;
    }
    bone.length = length > 0.02f ? length : 0.02f;
  }
  for (Int i = 0; i < children.count; i++) children[i].createSkeleton(skeleton, skelBone);
}

// Sizes the key arrays for all frames up front, and loadFrame then fills them by index. Only the
// kinds of key that the joint has channels for get an array.
void ImportBvhNode::createAnimBones(Animation& animation, Int frames) {
  if (channels.count) {
    animBone = animation.bones.count;
    animation.setBones(animBone + 1);
    AnimBone& bone = animation.bones[animBone];
    Char8 narrow[32];
    Set(narrow, name.data, 32);
    bone.setName(narrow);
    Bool position = false, rotation = false;
    for (Int i = 0; i < channels.count; i++) (channels[i] <= BVH_Z_POS ? position : rotation) = true;
    if (position) bone.keys.poss.setCount(frames);
    if (rotation) bone.keys.rots.setCount(frames);
  }
  for (Int i = 0; i < children.count; i++) children[i].createAnimBones(animation, frames);
}

// The file lists a frame's values joint by joint, parents first, with each joint's channels in
// their declared order. This walk has to match that exactly, as the values carry no names.
void ImportBvhNode::loadFrame(const Skeleton& skeleton, Animation& animation, TextFile& file,
                              Int frame) {
  if (skelBone != BONE_NONE && animBone >= 0) {
    AnimKeys& keys = animation.bones[animBone].keys;
    Matrix3 m;
    m.setScale(1);
    Vec position(0, 0, 0);
    for (Int i = 0; i < channels.count; i++) {
      float v = file.getReal();
      Int c = channels[i];
      if (c <= BVH_Z_POS) {
        (&position.x)[c] = v;
      } else {
        float a = float(v * DEG_TO_RAD);
        Matrix r;
        if (c == BVH_X_ROT)
          r.setRotateX(a);
        else if (c == BVH_Y_ROT)
          r.setRotateY(a);
        else
          r.setRotateZ(a);
        // Each new rotation goes in front of those so far. Channels Z, X, Y therefore end as Y * X
        // * Z, which turns a vector by Y first.
        r.Matrix3::mul(m, m);
      }
    }
    if (keys.poss.count > frame) {
      keys.poss[frame].time = float(frame);
      keys.poss[frame].pos = position;
    }
    if (keys.rots.count > frame) {
      Vec axis;
      float angle = m.axisAngle(axis, true);
      // The rotation is stored as its axis times its angle, taken into the parent bone's axes. The
      // fourth value, the roll, stays 0.
      Vec rot = axis * angle;
      const SkelBone& bone = skeleton.bones[skelBone];
      if (bone.parent != BONE_NONE) rot.div(Matrix3(skeleton.bones[bone.parent]), false);
      keys.rots[frame].time = float(frame);
      keys.rots[frame].rot = Vec4(rot.x, rot.y, rot.z, 0);
    }
  }
  for (Int i = 0; i < children.count; i++) children[i].loadFrame(skeleton, animation, file, frame);
}

// The number of values one frame takes for this joint and everything below it.
Long ImportBvhNode::channelCount() const {
  Long n = channels.count;
  for (Int i = 0; i < children.count; i++) n += children[i].channelCount();
  return n;
}

namespace {

// Expects the word MOTION to be consumed already. The skipped words are the labels before the
// frame count and the frame time.
void ImportBvhMotion(TextFile& file, Skeleton& skeleton, Animation& animation, ImportBvhNode& root) {
  file.getWord();
  Int frames = file.getInt();
  file.getWord();
  file.getWord();
  float frameTime = file.getReal();
  if (frames <= 0) return;
  // Every frame holds at least one value (a character and a separator) per channel: a count
  // the rest of the file cannot hold is damage, not a reason to size arrays by it.
  Long channels = root.channelCount();
  // 100 frames of 60 channels need 100 * 60 * 2 = 12000 characters. The extra 1 allows for a last
  // value without a separator.
  if (!channels || Long(frames) * channels * 2 > Long(file.file.left()) + 1) return;
  root.createAnimBones(animation, frames);
  for (Int f = 0; f < frames; f++) root.loadFrame(skeleton, animation, file, f);
  // The keys carry frame numbers as times, so the length is first given in frames and then in
  // seconds: 120 frames of 0.025 make 3 seconds.
  animation.setLength(float(frames), false);
  animation.setLength(float(frames) * frameTime, true);
  animation.adjustToSkeleton(skeleton);
  animation.setTangents();
}

}  // namespace

Bool ImportBVH(Str name, Skeleton* skeleton, Animation* animation) {
  if (skeleton) skeleton->del();
  if (animation) animation->del();
  TextFile file;
  if (!file.openRead(name)) return false;
  // Built even when the caller wants no skeleton, since loadFrame needs the parent bones' axes.
  Skeleton working;
  ImportBvhNode root;
  Int joints = 0;
  while (file.nextWord()) {
    const Str& w = file.text;
    if (Equal(w.data, u"ROOT")) {
      // One hierarchy: a second root would rebuild the first one's bones past 255.
      if (joints) continue;
      if (!root.load(file, nullptr, 1, joints)) return false;
      root.createSkeleton(working, BONE_NONE);
    } else if (Equal(w.data, u"MOTION")) {
      // Motion needs the hierarchy read before it, so without a joint it is passed over. Reading
      // ends here in any case.
      if (animation && joints) ImportBvhMotion(file, working, *animation, root);
      break;
    }
  }
  if (skeleton) {
    *skeleton = working;
    // Mirrored only now, because the keys were computed against the unmirrored skeleton. Skeleton
    // and animation must both be mirrored to keep fitting each other.
    skeleton->mirrorX();
  }
  if (animation) animation->mirrorX();
  return true;
}

}  // namespace OE
