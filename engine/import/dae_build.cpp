// COLLADA building: the skeleton and the sampled animation, the mesh parts with their skin
// binding, the import materials, and the import entry.

#include <climits>
#include <cmath>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/sort.h"
#include "engine/import/dae.h"
#include "engine/import/import_mesh.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh.h"

namespace OE {
namespace DAE {

namespace {

// Angles in the document and in its animation sources stay in degrees; sample() multiplies by this
// just before it turns a matrix.
constexpr float DEG = 0.017453292519943295f;
// Normal, texture coordinates 0 to 2, bone indexes and blend weight must match to weld.
constexpr UInt WELD_MASK = 0x800000F2;

// The two keys around t and the factor between them; false for a channel without times.
struct KeyPick {
  // Key indexes and blend factor. Both indexes are equal, with f at 0, when t lies at or before
  // the first key or at or past the last.
  Int i0 = 0, i1 = 0;
  float f = 0;
  // Needs key times in ascending order. Times outside the range clamp to the end keys, so nothing
  // is extrapolated.
  Bool pick(const Source* times, float t) {
    if (!times || !times->floats.count) return false;
    const Memb<float>& T = times->floats;
    Int n = T.count;
    i0 = i1 = 0;
    f = 0;
    if (T[0] >= t) return true;
    if (t >= T[n - 1]) {
      i0 = i1 = n - 1;
      return true;
    }
    // The search ends with lo at the first key later than t. With keys 0, 1, 2 and t = 1.5, lo
    // ends at 2, which gives i0 = 1, i1 = 2 and f = 0.5. A t exactly on an inner key picks that
    // key as i0 with f = 0.
    Int lo = 0, hi = n - 1;
    while (lo <= hi) {
      Int mid = lo + (hi - lo) / 2;
      if (T[mid] > t)
        hi = mid - 1;
      else
        lo = mid + 1;
    }
    i0 = Min(Max(lo - 1, 0), n - 1);
    i1 = Min(Max(lo, 0), n - 1);
    float d = T[i1] - T[i0];
    // Two keys at the same time would divide by zero, so the earlier one is taken as it is.
    f = d != 0 ? (t - T[i0]) / d : 0;
    // Written as a negated test so that a NaN factor becomes 0 too.
    if (!(f >= 0)) f = 0;
    if (f > 1) f = 1;
    return true;
  }
  float value(const Source& s) const { return s.value(i0) + (s.value(i1) - s.value(i0)) * f; }
  Vec vec(const Source& s) const {
    Vec a = s.vec(i0), b = s.vec(i1);
    return a + (b - a) * f;
  }
};

// The triple product of the axes is negative for a left-handed matrix, one that turns triangles
// inside out. A flat matrix gives 0 and does not count as mirrored.
Bool Mirrors(const Matrix3& m) { return Dot(m.x, Cross(m.y, m.z)) < 0; }

// The rotate element an animated angle about axis (0 X, 1 Y, 2 Z) belongs to: by the
// channel's element sid, else the first rotate element about that axis; -1 for none.
Int RotateElement(const Node& n, const Channel& c, Int axis) {
  if (c.element.length)
    for (Int i = 0; i < n.transforms.count; i++) {
      const Transform& t = n.transforms[i];
      if (t.kind == Transform::ROTATE && Equal(t.sid.data, c.element.data)) return i;
    }
  // Reached also when the channel names an element that no rotate element matches.
  for (Int i = 0; i < n.transforms.count; i++) {
    const Transform& t = n.transforms[i];
    if (t.kind != Transform::ROTATE) continue;
    Vec a(t.value.x, t.value.y, t.value.z);
    float len = a.length();
    // The axis is normalized first, so (0, 0, 2) counts as Z, while (0, 0, -1) gives -1 and does
    // not match. A zero axis is skipped before the division.
    if (len > 0 && (&a.x)[axis] / len > 0.999f) return i;
  }
  return -1;
}

// The angle source of a channel about axis (0 X, 1 Y, 2 Z).
Source* AngleSource(const Channel& c, Int axis) {
  return axis == 0 ? c.rotationX : axis == 1 ? c.rotationY : c.rotationZ;
}

// r - 1 from 1 up, 1 - 1 / r below 1; no change for a zero axis.
float ScaleAmount(float anim, float rest) {
  // The negated tests reject NaN as well as zero and negative lengths.
  if (!(rest > 0) || !(anim > 0)) return 0;
  // Growing and shrinking by the same ratio give opposite amounts: twice the rest length gives 1,
  // half of it gives 1 - 2 = -1, and the rest length itself gives 0.
  float r = anim / rest;
  return r >= 1 ? r - 1 : 1 - 1 / r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sampling

void Node::sample(float t) {
  // Leaves the result in animLocal and color, starting again from the rest values on each call, so
  // samples do not depend on one another. Channels are walked from last to first, so where several
  // set the same value the first channel in the list wins. rot gathers rotation and scale apart
  // from animLocal and replaces its axes only at the end.
  Matrix3 rot;
  rot.identity();
  Bool rotated = false;
  color = Vec4(1, 1, 1, 1);
  animLocal = local;

  // Animated angles of a node with rotate elements go back into those elements, so that the
  // rest rotation about the other axes stays.
  Mems<float> angles;
  Bool placed = false;
  if (hasRotate()) {
    angles.setCount(transforms.count);
    // Each element starts with its rest angle in degrees; only the animated ones are overwritten
    // below.
    for (Int i = 0; i < transforms.count; i++) angles[i] = transforms[i].value.w;
    for (Int i = channels.count - 1; i >= 0; i--) {
      const Channel& c = *channels[i];
      KeyPick k;
      if (!k.pick(c.times, t)) continue;
      for (Int axis = 0; axis < 3; axis++)
        if (Source* s = AngleSource(c, axis)) {
          Int e = RotateElement(*this, c, axis);
          // An angle without an element of its own is left for the second loop, which applies it
          // as a plain rotation.
          if (e < 0) continue;
          angles[e] = k.value(*s);
          placed = true;
        }
    }
    // The matrix is rebuilt from the elements only when some angle found its place; otherwise the
    // rest matrix stands.
    if (placed) {
      animLocal.identity();
      for (Int i = transforms.count - 1; i >= 0; i--) animLocal.mul(transforms[i].get(angles[i]), animLocal);
      // Later scales and leftover angles go on top of the rebuilt axes instead of starting from
      // identity.
      rot = animLocal;
    }
  }

  for (Int i = channels.count - 1; i >= 0; i--) {
    const Channel& c = *channels[i];
    KeyPick k;
    if (!k.pick(c.times, t)) continue;
    if (c.transparency) color.w = k.value(*c.transparency);
    // The whole translation goes first, so that single-axis sources of the same channel can
    // override their component.
    if (c.translation) animLocal.pos = k.vec(*c.translation);
    if (c.translationX) animLocal.pos.x = k.value(*c.translationX);
    if (c.translationY) animLocal.pos.y = k.value(*c.translationY);
    if (c.translationZ) animLocal.pos.z = k.value(*c.translationZ);
    for (Int axis = 0; axis < 3; axis++) {
      Source* s = AngleSource(c, axis);
      // Angles already placed in their rotate element are skipped, or they would turn the node
      // twice.
      if (!s || (placed && RotateElement(*this, c, axis) >= 0)) continue;
      float a = k.value(*s) * DEG;
      if (axis == 0) rot.rotateX(a);
      if (axis == 1) rot.rotateY(a);
      if (axis == 2) rot.rotateZ(a);
      rotated = true;
    }
    if (c.scale) {
      rot *= k.value(*c.scale);
      rotated = true;
    }
    // A matrix key replaces everything set so far in animLocal, position included.
    if (c.matrix) {
      if (k.i0 == k.i1) {
        animLocal = c.matrix->matrix(k.i0);
      } else {
        Matrix a = c.matrix->matrix(k.i0), b = c.matrix->matrix(k.i1);
        float* d = &animLocal.x.x;
        const float* pa = &a.x.x;
        const float* pb = &b.x.x;
        // Blends the twelve floats one by one, which relies on Matrix storing x, y, z and pos
        // without gaps from x.x on.
        for (Int v = 0; v < 12; v++) d[v] = pa[v] + (pb[v] - pa[v]) * k.f;
      }
    }
  }
  // Only the axes are replaced and the position stays. When rot was changed, it also takes
  // precedence over the axes of a matrix key.
  if (rotated) static_cast<Matrix3&>(animLocal) = rot;
}

// ---------------------------------------------------------------------------------------------
// Skeleton and animation

void Document::buildSkeleton(Skeleton& skeleton, OE::Animation* animation) {
  // Skeleton bones keep the numbering of the document's bones, which the parent numbers here and
  // the vertex bindings in addGeometry() rely on.
  skeleton.setBones(bones.count);
  for (Int i = 0; i < bones.count; i++) {
    const Node& n = *bones[i];
    SkelBone& b = skeleton.bones[i];
    Set(b.name, n.name.data, Int(sizeof(b.name)));
    // The bone points along the node's x axis; buildAnimation() swaps axes to match this choice.
    b.dir = n.world.x;
    b.perp = n.world.y;
    b.pos = n.world.pos;
    b.fix();
    b.parent = BONE_NONE;
    // Nodes that are not bones are stepped over, so the parent is the nearest ancestor that is
    // one. A root bone keeps BONE_NONE.
    for (const Node* p = n.parent; p; p = p->parent)
      if (p->bone >= 0) {
        b.parent = Byte(p->bone);
        break;
      }
  }
  skeleton.setBoneLengths();
  if (animation) buildAnimation(*animation, skeleton);
}

// Adds one animation bone for each skeleton bone whose node has channels, so the two numberings
// differ and the name ties them together. Keys hold orientation in the parent bone's frame, and
// position and scale as changes from the rest pose. Sampling overwrites animLocal and color of the
// nodes.
void Document::buildAnimation(OE::Animation& animation, const Skeleton& skeleton) {
  for (Int i = 0; i < bones.count && i < skeleton.bones.count; i++) {
    Node& n = *bones[i];
    if (!n.channels.count) continue;
    const SkelBone& sb = skeleton.bones[i];
    animation.setBones(animation.bones.count + 1);
    // Taken after the array has grown, since growing may move its elements.
    AnimBone& ab = animation.bones[animation.bones.count - 1];
    ab.setName(sb.name);

    Bool hasParent = sb.parent != BONE_NONE && sb.parent < skeleton.bones.count;
    Matrix3 P;
    P.identity();
    if (hasParent) {
      Matrix3 m;
      skeleton.bones[sb.parent].asMatrix3(m);
      m.inverse(P, true);  // the transpose: into the parent bone's frame
    }

    // The union of the channels' key times (exact values), ascending.
    _Memc<float> times;
    for (Int c = n.channels.count - 1; c >= 0; c--) {
      const Source* s = n.channels[c]->times;
      if (!s) continue;
      for (Int k = 0; k < s->floats.count; k++) times.add(s->value(k));
    }
    // Sorting puts equal times side by side, so one pass can drop repeats in place: 0, 0, 1, 1, 2
    // becomes 0, 1, 2 with keys = 3. Channels without times add nothing, and a bone with only such
    // channels ends with no keys.
    Sort(times.elements(), times.count);
    Int keys = 0;
    for (Int k = 0; k < times.count; k++)
      if (!keys || !(times[k] == times[keys - 1])) times[keys++] = times[k];
    times.setCount(keys);

    AnimKeys& K = ab.keys;
    K.orns.setCount(keys);
    K.poss.setCount(keys);
    K.scales.setCount(keys);
    K.factors.setCount(keys);
    Matrix3 invLocal;
    invLocal.identity();
    // A general inverse, because the rest matrix may carry scale and a transpose would not undo
    // it. sample() leaves local unchanged, so one inverse serves all keys.
    static_cast<const Matrix3&>(n.local).inverseGeneral(invLocal);
    for (Int k = 0; k < keys; k++) {
      float t = times[k];
      n.sample(t);
      const Matrix& a = n.animLocal;

      Matrix3 M;
      // Swaps the x and z axes, so that the node's x axis, the bone's direction, lands in z. At
      // rest the product with invLocal cancels and leaves the node's world axes in this swapped
      // order.
      M.x = a.z, M.y = a.y, M.z = a.x;
      M.mul(invLocal, M);
      M.mul(n.world, M);
      // Last step, from scene space into the frame of the parent bone; a root bone stays in scene
      // space.
      if (hasParent) M.mul(P, M);
      Orientation o(M);
      o.fix();
      K.orns[k] = {t, o, Orientation().zero()};

      // The offset from the rest position is in the space of the parent node, so that node's world
      // axes carry it into the scene before P takes it into the parent bone's frame. The two
      // parents can be different nodes.
      Vec pos = a.pos - n.local.pos;
      if (n.parent) pos *= static_cast<const Matrix3&>(n.parent->world);
      if (hasParent) pos *= P;
      K.poss[k] = {t, pos, Vec(0, 0, 0)};

      // The z and x lengths trade places to match the axis swap made for the orientation.
      Vec scale(ScaleAmount(a.z.length(), n.local.z.length()),
                ScaleAmount(a.y.length(), n.local.y.length()),
                ScaleAmount(a.x.length(), n.local.x.length()));
      K.scales[k] = {t, scale, Vec(0, 0, 0)};
      K.factors[k] = {t, n.color, Vec4(0, 0, 0, 0)};
    }
  }
  // A negative endTime means that none was set; the latest time then gives the length.
  animation.setLength(endTime >= 0 ? endTime : maxTime, false);
  // The keys above are stored with zeros in their last member, so this must run after all of them
  // are in place.
  animation.setTangents();
}

// ---------------------------------------------------------------------------------------------
// Mesh

namespace {

// One vertex before welding. Bone numbers here are one higher than the joint or bone they name,
// with 0 for none.
struct Corner {
  Vec pos{0, 0, 0}, nrm{0, 0, 0};
  Vec2 tex[3] = {Vec2(0, 0), Vec2(0, 0), Vec2(0, 0)};
  ByteVec4 bone{0, 0, 0, 0};
  float blend = 0;
};

// How the vertices of one geometry instance are bound to bones.
struct Binding {
  Bool weighted = false, rigid = false;
  _Memc<ByteVec4> bones;  // per position index (weighted)
  _Memc<float> blends;
  ByteVec4 rigidBone{0, 0, 0, 0};

  Bool any() const { return weighted || rigid; }
  // q is the position index, not the corner index. An index outside the weight list, such as the
  // -1 that At() returns, binds to nothing.
  void get(Int q, ByteVec4& bone, float& blend) const {
    if (rigid) {
      bone = rigidBone, blend = 1;
    } else if (weighted && q >= 0 && q < bones.count) {
      bone = bones[q], blend = blends[q];
    } else {
      bone = ByteVec4(0, 0, 0, 0), blend = 0;
    }
  }
};

// Values per index group: inputs may share an offset, so the group is as long as the largest
// offset + 1 (0 for no inputs).
Int GroupSize(const Memb<Input>& list) {
  if (!list.count) return 0;
  Int size = 1;
  for (Int i = 0; i < list.count; i++)
    if (list[i].offset >= size) size = list[i].offset < INT_MAX ? list[i].offset + 1 : INT_MAX;
  return size;
}

// The inputs of one primitive list that the build reads.
struct Selection {
  // These point into the input list passed to select(), which must outlive the selection. Inputs
  // without a source are skipped, so a chosen input has one.
  const Input* position = nullptr;
  const Input* normal = nullptr;
  const Input* slots[5] = {};
  Int inputs = 0;

  // With last set, the final POSITION and NORMAL input wins, otherwise the first. For texture
  // coordinates the last input of a set wins in both cases.
  void select(const Memb<Input>& list, Bool last) {
    inputs = GroupSize(list);
    for (Int i = 0; i < list.count; i++) {
      const Input& in = list[i];
      if (!in.source) continue;
      if (in.semantic == SEM_POSITION && (last || !position)) position = &in;
      if (in.semantic == SEM_NORMAL && (last || !normal)) normal = &in;
      if (in.semantic == SEM_TEXCOORD && in.set >= 0 && in.set < 5) slots[in.set] = &in;
    }
    // Closes gaps so that used sets start at slot 0 in their order. A lone set 2 moves to slot 1,
    // then i steps back and it moves on to slot 0. Only the first three slots are built, so sets 3
    // and 4 count only if they slide down.
    for (Int i = 1; i < 5; i++)
      if (slots[i] && !slots[i - 1]) {
        slots[i - 1] = slots[i];
        slots[i] = nullptr;
        if (i > 1) i -= 2;
      }
  }

  UInt flags(Bool bound) const {
    UInt f = MESH_VTX_POSITION;
    if (normal) f |= MESH_VTX_NORMAL;
    if (slots[0]) f |= MESH_VTX_UV0;
    if (slots[1]) f |= MESH_VTX_UV1;
    if (slots[2]) f |= MESH_VTX_UV2;
    if (bound) f |= MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT;
    return f;
  }
};

// The index is a Long because group start plus offset can pass the Int range.
Int At(const Memb<Int>& stream, Long i) { return i >= 0 && i < stream.count ? stream[Int(i)] : -1; }

// g is the start of the corner's index group in the stream. The caller must have checked that
// s.position is set.
Corner ReadCorner(const Memb<Int>& stream, Long g, const Selection& s, const Binding& b) {
  Corner c;
  Int q = At(stream, g + s.position->offset);
  c.pos = s.position->source->vec(q);
  if (s.normal) c.nrm = s.normal->source->vec(At(stream, g + s.normal->offset));
  for (Int i = 0; i < 3; i++)
    if (const Input* in = s.slots[i]) {
      Int t = At(stream, g + in->offset);
      const Source& src = *in->source;
      Long u = Long(src.stride) * t;
      // Both coordinates must lie inside the source: stride 3 and index 4 need floats 12 and 13.
      // Otherwise the corner keeps (0, 0).
      if (t >= 0 && u + 1 < src.floats.count) c.tex[i] = Vec2(src.floats[Int(u)], src.floats[Int(u + 1)]);
    }
  b.get(q, c.bone, c.blend);
  return c;
}

void SetCorner(MeshBase& m, Int v, const Corner& c) {
  m.vtxPos[v] = c.pos;
  // The optional arrays exist only where Selection::flags() asked for them.
  if (m.vtxNrm) m.vtxNrm[v] = c.nrm;
  if (m.vtxTex0) m.vtxTex0[v] = c.tex[0];
  if (m.vtxTex1) m.vtxTex1[v] = c.tex[1];
  if (m.vtxTex2) m.vtxTex2[v] = c.tex[2];
  if (m.vtxBone) m.vtxBone[v] = c.bone;
  if (m.vtxBlend) m.vtxBlend[v] = c.blend;
}

// Corners of polygons as fans: (c0, c1, c2), (c0, c2, c3) and so on.
struct Fan {
  MeshBase& m;
  Int tri = 0;
  _Memc<Corner> corners;
  explicit Fan(MeshBase& m) : m(m) {}
  void flush() {
    // Fewer than three corners give no triangle, and the second test keeps writes inside the part.
    for (Int i = 2; i < corners.count && tri < m.tris; i++, tri++) {
      SetCorner(m, 3 * tri, corners[0]);
      SetCorner(m, 3 * tri + 1, corners[i - 1]);
      SetCorner(m, 3 * tri + 2, corners[i]);
    }
    corners.clear();
  }
};

// The corners a polylist really holds: polygons whose corners run past the end of "p" are
// left out, and the walk stops there.
Int PolylistCorners(const Polylist& l, Int inputs, Long& tris) {
  // Returns how many entries of vcount to walk and sets tris to their fan triangles; inputs must
  // not be 0. With 20 indexes and 2 inputs there are 10 corners, so counts 4, 4, 4 give 2 polygons
  // and 4 triangles.
  Long available = l.p.count / inputs, used = 0;
  tris = 0;
  Int polys = 0;
  for (; polys < l.vcount.count; polys++) {
    Int c = l.vcount[polys];
    if (c <= 0) continue;
    if (c > available - used) break;
    used += c;
    tris += Max(c - 2, 0);
  }
  return polys;
}

}  // namespace

// Adds one part for each usable primitive list of the geometry, placed in the scene's rest pose.
// Skin matrices and vertex weights work with joint numbers until finish() maps them to skeleton
// bones. A geometry used by several nodes is built again for each of them.
void Document::addGeometry(_Memc<MeshBase>& parts, _Memc<Str>& names, _Memc<Int>* partMaterials,
                           Geometry& geometry, const Memb<InstanceMaterial>& bindings, Node& node) {
  Skin* skin = geometry.skin;

  // Skin matrices: from the bind shape into the scene's rest pose, per joint (entry 0 none).
  Mems<Matrix> matrices;
  Bool flip = false;
  if (skin && skin->jointNames && skin->invBind) {
    Int n = skin->jointNames->names.count;
    matrices.setCount(n + 1);
    matrices[0].identity();
    Int neg = 0, pos = 0;
    // Going down from the last joint makes the first jointBone() call grow the table to its full
    // length.
    for (Int j = n - 1; j >= 0; j--) {
      Int b = skin->jointBone(j);
      Matrix& m = matrices[j + 1];
      if (b < bones.count) {
        Matrix bind;
        // A vertex goes through the bind shape, then into the joint's space, then out through the
        // bone's rest matrix.
        skin->bindShape.mul(skin->invBind->matrix(j), bind);
        bind.mul(bones[b]->world, m);
        (Mirrors(m) ? neg : pos)++;
      } else {
        // A joint without a bone leaves its vertices where they are and has no say in the winding.
        m.identity();
      }
    }
    // Winding is decided for the whole geometry, by the majority of its joints.
    flip = neg > pos;
  }
  if (Mirrors(node.world)) flip = !flip;

  Binding binding;
  if (skin && skin->weights.count) {
    const VertexWeights& w = skin->weights[0];
    if (w.joint && w.weight) {
      binding.weighted = true;
      // One entry of vcount belongs to one position, so these arrays are indexed as the positions
      // are.
      binding.bones.setCount(w.vcount.count);
      binding.blends.setCount(w.vcount.count);
      _Memc<BoneInfluence> influences;
      Long r = 0;
      const Int ni = GroupSize(w.inputs);
      for (Int i = 0; i < w.vcount.count; i++) {
        influences.clear();
        for (Int c = 0; c < w.vcount[i]; c++) {
          Long ji = r + w.joint->offset, wi = r + w.weight->offset;
          // When the stream runs out, r stops advancing, so the remaining vertices get no
          // influences either.
          if (ji < 0 || wi < 0 || ji >= w.v.count || wi >= w.v.count) break;
          Int joint = w.v[Int(ji)];
          float weight = w.weight->source->value(w.v[Int(wi)]);
          r += ni;
          // Joint -1 is the bind shape itself; numbers past a byte bind to nothing.
          if (joint >= 0 && joint < 255) *influences.addNew() = {Byte(joint + 1), weight};
        }
        ReduceBoneWeights(influences.elements(), influences.count, binding.bones[i], binding.blends[i]);
      }
    }
  } else {
    // Geometry without skin weights follows the nearest bone, starting at its own node. Bone 3 is
    // stored as 4, since 0 means none.
    for (const Node* p = &node; p; p = p->parent)
      if (p->bone >= 0) {
        binding.rigid = true;
        binding.rigidBone = ByteVec4(Byte(p->bone + 1), 0, 0, 0);
        break;
      }
  }

  // Joint numbers to skeleton bones; a joint whose bone does not exist binds to none.
  _Memc<Byte> remap;
  if (skin) {
    remap.setCount(skin->jointBones.count);
    for (Int j = 0; j < remap.count; j++)
      remap[j] = skin->jointBones[j] < bones.count ? skin->jointBones[j] : BONE_NONE;
  }

  // Parts, names and part materials grow together so that one index fits all three. Each part is
  // finished before the next is added, so the returned reference is not kept while the array
  // grows.
  auto newPart = [&](const Str& material, const Selection& s, Long tris) -> MeshBase& {
    MeshBase& m = *parts.addNew();
    names.add(geometry.name);
    if (partMaterials) partMaterials->add(boundMaterialI(material, bindings));
    m.create(Int(3 * tris), 0, Int(tris), 0, s.flags(binding.any()));
    return m;
  };
  auto finish = [&](MeshBase& m) {
    for (Int k = 0; k < m.tris; k++)
      m.triInd[k] = flip ? VecI(3 * k + 2, 3 * k + 1, 3 * k) : VecI(3 * k, 3 * k + 1, 3 * k + 2);
    // Corners were written unshared, so this is what joins equal ones into shared vertices.
    m.weldVtx(WELD_MASK, IMPORT_WELD_EPS, true);
    if (matrices.count)
      m.animate(matrices.data, matrices.count);
    else
      m.transform(node.world);
    // Must follow animate(): the matrices are laid out by joint, so the vertices need their joint
    // numbers until then.
    if (skin) m.boneRemap(remap);
    // Normals are computed only when the file gave none, and last, so that they fit the final
    // positions and winding.
    if (!m.vtxNrm) m.setNormals();
  };

  for (Int e = 0; e < geometry.meshes.count; e++) {
    Mesh& mesh = geometry.meshes[e];
    for (Int l = 0; l < mesh.triangles.count; l++) {
      const Triangles& list = mesh.triangles[l];
      Selection s;
      s.select(list.inputs, true);
      if (!list.p.count || !s.inputs || !s.position) continue;
      // Incomplete triangles at the end are dropped: 20 indexes with 2 inputs are 10 corners and
      // give 3 triangles.
      Long tris = Long(list.p.count / s.inputs) / 3;
      MeshBase& m = newPart(list.material, s, tris);
      for (Int v = 0; v < m.vtxs; v++) SetCorner(m, v, ReadCorner(list.p, Long(v) * s.inputs, s, binding));
      finish(m);
    }
    for (Int l = 0; l < mesh.polylists.count; l++) {
      const Polylist& list = mesh.polylists[l];
      Selection s;
      s.select(list.inputs, false);
      // A zero group size has to be refused here, before PolylistCorners() divides by it.
      if (!list.vcount.count || !list.p.count || !s.inputs || !s.position) continue;
      Long tris;
      Int polys = PolylistCorners(list, s.inputs, tris);
      MeshBase& m = newPart(list.material, s, tris);
      Fan fan(m);
      // Runs on across polygons, as they share one stream; PolylistCorners() has limited polys so
      // that the groups exist.
      Long g = 0;
      for (Int i = 0; i < polys; i++) {
        for (Int c = 0; c < list.vcount[i]; c++, g += s.inputs)
          *fan.corners.addNew() = ReadCorner(list.p, g, s, binding);
        fan.flush();
      }
      finish(m);
    }
    for (Int l = 0; l < mesh.polygons.count; l++) {
      const Polygons& list = mesh.polygons[l];
      Selection s;
      s.select(list.inputs, false);
      if (!list.polygons.count || !s.inputs || !s.position) continue;
      Long tris = 0;
      // The same count as Fan will write: 9 indexes with 2 inputs are 4 corners, hence 2
      // triangles. The Max keeps points and lines from lowering the total.
      for (Int i = 0; i < list.polygons.count; i++) tris += Max(list.polygons[i].count / s.inputs - 2, 0);
      MeshBase& m = newPart(list.material, s, tris);
      Fan fan(m);
      for (Int i = 0; i < list.polygons.count; i++) {
        const Memb<Int>& p = list.polygons[i];
        Int corners = p.count / s.inputs;
        for (Int c = 0; c < corners; c++) *fan.corners.addNew() = ReadCorner(p, Long(c) * s.inputs, s, binding);
        fan.flush();
      }
      finish(m);
    }
  }
}

namespace {

// Depth first: a node's geometries, then its controllers, then its children, which fixes the order
// of the parts. Instances whose url finds nothing are skipped, and only the first skin of a
// controller is used.
void BuildNode(Document& doc, Node& n, _Memc<MeshBase>& parts, _Memc<Str>& names,
               _Memc<Int>* partMaterials) {
  for (Int i = 0; i < n.geometries.count; i++)
    if (Geometry* g = doc.findGeometry(n.geometries[i].url))
      doc.addGeometry(parts, names, partMaterials, *g, n.geometries[i].materials, n);
  for (Int i = 0; i < n.controllers.count; i++)
    if (Controller* c = doc.findController(n.controllers[i].url))
      if (c->skins.count && c->skins[0].geometry)
        doc.addGeometry(parts, names, partMaterials, *c->skins[0].geometry, n.controllers[i].materials, n);
  for (Int i = 0; i < n.children.count; i++) BuildNode(doc, n.children[i], parts, names, partMaterials);
}

}  // namespace

void Document::buildMesh(_Memc<MeshBase>& parts, _Memc<Str>& names, _Memc<Int>* partMaterials) {
  for (Int s = 0; s < scenes.count; s++)
    for (Int n = 0; n < scenes[s].nodes.count; n++)
      BuildNode(*this, scenes[s].nodes[n], parts, names, partMaterials);
  // Turns the V axis over by negating it: 0.25 becomes -0.25, which a repeating texture reads as
  // 0.75. This covers everything in parts, so the array should be empty on entry.
  for (Int p = 0; p < parts.count; p++)
    for (Int uv = 0; uv < 3; uv++) parts[p].texScale(Vec2(1, -1), uv);
}

// ---------------------------------------------------------------------------------------------
// Materials

void Document::buildMaterials(_Memc<ImportMaterial>& out, const Str& folder) {
  for (Int i = 0; i < materials.count; i++) {
    const Material& src = materials[i];
    ImportMaterial& m = *out.addNew();
    const Effect* e = src.effect;
    // The entry has already been added, so a material without an effect still takes its place,
    // with default values, and out keeps the order of materials.
    if (!e) continue;
    m.name = src.name;
    m.color = Vec4(e->diffuse.x, e->diffuse.y, e->diffuse.z, 1);
    // A specular level of 0 or more overrides the specular color as a grey; the default of -1
    // means that none was given.
    m.specularColor = e->specularLevel >= 0 ? Vec(e->specularLevel, e->specularLevel, e->specularLevel) : e->specular;
    m.cull = e->doubleSided ? 0 : 1;
    auto texture = [&](const Str& image, Int slot) {
      if (const Image* im = findImage(image)) m.textures[slot] = im->file;
    };
    texture(e->diffuseMap, 0);
    texture(e->transparentMap, 1);
    texture(e->bumpMap, 5);
    texture(e->specularLevelMap, 6);
    // Runs after the slots are filled, as it works on the paths stored in them.
    m.fixTexturePaths(folder);
  }
}

}  // namespace DAE

// ---------------------------------------------------------------------------------------------
// The import entry

Bool ImportDAE(Str name, Mesh* mesh, Skeleton* skeleton, Animation* animation,
               _Memc<ImportMaterial>* materials, _Memc<Int>* partMaterials) {
  // Every output is optional and is emptied first, so a file that cannot be opened or read leaves
  // nothing of an earlier import behind. After that the order is fixed: read, link, skeleton with
  // animation, mesh, materials, and last the unit and axis changes on the finished results.
  if (mesh) ImportMeshDel(*mesh);
  if (skeleton) skeleton->del();
  if (animation) animation->del();
  if (materials) materials->del();
  if (partMaterials) partMaterials->del();

  XmlReader x;
  if (!x.open(name)) return false;
  Bool found = false;
  x.enterElement();
  while (x.next())
    if (x.kind == XML_ELEMENT && Equal(x.file.text.data, u"COLLADA")) {
      found = true;
      break;
    }
  if (!found) return false;

  DAE::Document doc;
  if (!doc.read(x)) return false;
  doc.link();

  // Built even when the caller wants no skeleton, because the animation and the mesh need it.
  Skeleton work;
  doc.buildSkeleton(work, animation);
  if (mesh) {
    _Memc<MeshBase> parts;
    _Memc<Str> names;
    doc.buildMesh(parts, names, partMaterials);
    if (!ImportMeshSet(*mesh, parts)) return false;
    // Names follow the order of the parts; the second bound keeps the copy within the parts the
    // mesh really has.
    for (Int i = 0; i < names.count && i < ImportMeshPartCount(*mesh); i++)
      Set(mesh->parts[i].name, names[i].data, Int(sizeof(mesh->parts[i].name)));
    mesh->setSkeleton(&work);
    // work is local to this call, so the mesh must not keep a pointer to it.
    mesh->setSkeleton(nullptr);
  }
  if (materials) doc.buildMaterials(*materials, FolderPart(name));
  if (skeleton) *skeleton = work;

  const float u = doc.unit;
  // Very small, negative and NaN units fail the first test and leave the sizes as written. With a
  // unit of 0.01, a height of 180 becomes 1.8.
  if (u >= 0.001f && u != 1) {
    Matrix m;
    m.setScale(Vec(u, u, u));
    if (mesh) mesh->transform(m);
    if (skeleton) skeleton->scale(Vec(u, u, u));
    if (animation) animation->scale(u);
  }
  // A file that names no up axis (-1) is treated as Z up, like axis 2.
  if (doc.upAxis == -1 || doc.upAxis == 2) {
    if (mesh) mesh->zUpToYUp();
    if (skeleton) {
      skeleton->zUpToYUp();
      // The animation is turned with the help of the skeleton, after the skeleton itself, and so
      // only when the caller asked for both.
      if (animation) animation->zUpToYUp(*skeleton, false);
    }
  }
  // A unit large enough to carry positions past the float range is damage.
  if (mesh && !ImportMeshFinite(*mesh)) {
    mesh->del();
    return false;
  }
  return true;
}

}  // namespace OE
