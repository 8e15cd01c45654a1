/*
 * Keeps the geometry, materials and shader choices of a drawable mesh part in step. The base is
 * the editable source from which render data is built: exclude and boneRemap go through EditBase,
 * which rebuilds the render data, while scaling and material reordering change both in place.
 * setShader chooses from the materials, the render components and the draw parameter, so it has to
 * follow changes to them.
 */
#include "engine/mesh/mesh_part.h"

#include <cmath>
#include <cstring>

#include "engine/app/display.h"

namespace OE {

void MeshPart::del() {
  base.del();
  render.del();
  for (Int i = 3; i >= 0; i--) materials[i].clear();
  std::memset(name, 0, sizeof(name));
  flags = 0;
  drawParam = 0;
  for (ShaderTech*& t : tech) t = nullptr;
  multiMaterial = nullptr;
  forwardSet = nullptr;
  blendLightSet = nullptr;
}

void MeshPart::copyParams(MeshPart& dest) const {
  if (&dest == this) return;
  // The fixed-width name: its text (at most 31 characters), zeros after it.
  const size_t len = strnlen(name, sizeof(name) - 1);
  std::memcpy(dest.name, name, len);
  std::memset(dest.name + len, 0, sizeof(dest.name) - len);
  dest.flags = flags;
  dest.drawParam = drawParam;
  dest.multiMaterial = multiMaterial;
  dest.forwardSet = forwardSet;
  dest.blendLightSet = blendLightSet;
  for (Int i = 0; i < 4; i++) dest.materials[i] = materials[i];
  for (ShaderTech*& t : dest.tech) t = nullptr;
}

MeshPart& MeshPart::create(const MeshPart& src, UInt flag) {
  if (&src == this) {
    // Copying a part onto itself only trims the base; the render data stays as it is.
    base.retainOnly(flag);
    return *this;
  }
  del();
  src.copyParams(*this);
  base.create(src.base, flag);
  // Render data is copied only when flag covers everything it stores, position counting as
  // covered. Stored position and UV0 with a flag of UV0 is a copy; a stored normal as well forces
  // a rebuild from the base.
  const UInt stored = src.render.flags & MESH_RENDER_COMPONENTS;
  if (((flag | MESH_VTX_POSITION) & stored) == stored) {
    render.create(src.render);  // the techniques stay cleared
  } else {
    render.create(base, MESH_ALL, true, true);
    setShader(0);
  }
  return *this;
}

MeshPart& MeshPart::setRender(Bool optimize) {
  render.create(base, MESH_ALL, optimize, true);
  return setShader(0);
}

MeshPart& MeshPart::setShader(Int lod) {
  const Material* m[4] = {materials[0], materials[1], materials[2], materials[3]};
  // With a material filter set, a part that has the filter material in no slot keeps its current
  // techniques.
  if (D.materialFilter && m[0] != D.materialFilter && m[1] != D.materialFilter && m[2] != D.materialFilter &&
      m[3] != D.materialFilter)
    return *this;
  UInt f = render.flags;
  if (drawParam != 0) f |= MESH_VTX_UV0 | MESH_VTX_TANGENT;
  const Byte tess = drawParam == 0 ? 1 : D.tessHeightmap;
  for (Int mode = MESH_MODES - 1; mode >= 0; mode--) tech[mode] = GetShaderTechMode(mode, m, f, lod, tess);
  forwardSet = GetForwardSet(m, f, lod, tess);
  blendLightSet = GetBlendLightSet(m, f, lod, tess);
  return *this;
}

MeshPart& MeshPart::setMultiMaterial() {
  // Slot 1 alone decides whether there is an entry; the key then takes all four slots.
  if (!materials[1]) {
    multiMaterial = nullptr;
    return *this;
  }
  MultiMaterialKey key;
  for (Int i = 0; i < 4; i++) key.m[i] = materials[i];
  multiMaterial = MultiMaterialMap(key);
  return *this;
}

MeshPart& MeshPart::setMaterial(const MaterialPtr& material, Int lod) {
  materials[0] = material;
  for (Int i = 1; i < 4; i++) materials[i].clear();
  setMultiMaterial();
  return setShader(lod);
}

MeshPart& MeshPart::reorderMaterials(const Byte order[4]) {
  if (order[0] == 0 && order[1] == 1 && order[2] == 2 && order[3] == 3) return *this;
  for (Int i = 0; i < 4; i++)
    if (order[i] > 3) return *this;
  // order[i] names the old slot that moves to slot i, so the old values are saved before any is
  // overwritten. With order 1, 0, 2, 3 the weights 200, 55, 0, 0 become 55, 200, 0, 0.
  const MaterialPtr old[4] = {materials[0], materials[1], materials[2], materials[3]};
  for (Int i = 0; i < 4; i++) materials[i] = old[order[i]];
  auto permute = [&](Byte* w) {
    const Byte was[4] = {w[0], w[1], w[2], w[3]};
    for (Int i = 0; i < 4; i++) w[i] = was[order[i]];
  };
  if (base.vtxMaterial)
    for (Int i = 0; i < base.vtxs; i++) permute(&base.vtxMaterial[i].x);
  const Int ofs = render.vtxOfs(MESH_VTX_MAT_WEIGHTS);
  if (ofs >= 0)
    if (Byte* v = render.vb.lock(BUF_LOCK_READ | BUF_LOCK_WRITE)) {
      for (Int i = 0; i < render.vb.vtxCount; i++) permute(v + i * render.vb.vtxSize + ofs);
      render.vb.unlock();
    }
  return setMultiMaterial();
}

MeshPart& MeshPart::setAutoTanBin() {
  const Material* m = materials[0];
  const Bool needed = m && ((m->base1 && (m->normal > MATERIAL_UNSET || m->bump > MATERIAL_UNSET)) ||
                            (m->detailMap && m->detPower > MATERIAL_UNSET));
  if (!needed) {
    base.exclude(MESH_VTX_TANGENT | MESH_VTX_BINORMAL);
    return *this;
  }
  base.setTangents().setBinormals();
  if (!base.vtxTan || !base.vtxBin) return *this;
  // Binormals that the shaders would compute from normal and tangent are dropped.
  Bool computed = base.vtxNrm != nullptr;
  // The limit is about 0.1745 radians, 10 degrees, between the stored binormal and normal x
  // tangent. One vertex beyond it, such as a mirrored one at 180 degrees, keeps the binormals of
  // the whole part; a zero-length vector counts as a match.
  for (Int i = 0; computed && i < base.vtxs; i++) {
    Vec c = Cross(base.vtxNrm[i], base.vtxTan[i]), b = base.vtxBin[i];
    float lc = c.length(), lb = b.length();
    float cos = lc > 0 && lb > 0 ? Dot(c, b) / (lc * lb) : 1.0f;
    // Rounding can push the cosine just past 1 or -1, where acos gives NaN, hence the clamp.
    computed = std::acos(cos < -1 ? -1 : cos > 1 ? 1 : cos) <= 0.17453292f;
  }
  if (computed) base.exclude(MESH_VTX_BINORMAL);
  return *this;
}

namespace {

// Runs an edit of the base; a part with render data but no base reads it back for the edit
// (and drops it again), and the render data is rebuilt from the edited base.
template <typename Edit>
void EditBase(MeshPart& part, Bool optimize, Bool reselect, Edit edit) {
  const Bool hasRender = part.render.vb.vtxCount > 0 || part.render.ib.indCount > 0;
  // Remembered before the base is filled, so that a base that was empty is emptied again at the
  // end.
  const Bool readBack = !part.base.vtxs && hasRender;
  if (readBack) part.base.create(part.render);
  edit(part.base);
  if (hasRender) {
    part.render.create(part.base, MESH_ALL, optimize, true);
    if (reselect) part.setShader(0);
  }
  if (readBack) part.base.del();
}

}  // namespace

MeshPart& MeshPart::exclude(UInt flag) {
  // Dropping components changes what the techniques are chosen from, so they are selected again,
  // for LOD 0.
  EditBase(*this, false, true, [&](MeshBase& b) { b.exclude(flag); });
  return *this;
}

MeshPart& MeshPart::retainOnly(UInt flag) { return exclude(~flag); }

MeshPart& MeshPart::boneRemap(const _Memc<>& remap) {
  EditBase(*this, true, false, [&](MeshBase& b) { b.boneRemap(remap); });
  return *this;
}

MeshPart& MeshPart::scale(const Vec& s) {
  base.scale(s);
  render.scaleMove(s, Vec(0, 0, 0));
  // The draw parameter is divided by the largest absolute factor: scale (2, -4, 1) turns 8 into 2.
  float largest = std::fabs(s.x);
  if (std::fabs(s.y) > largest) largest = std::fabs(s.y);
  if (std::fabs(s.z) > largest) largest = std::fabs(s.z);
  divideDrawParameter(largest);
  return *this;
}

MeshPart& MeshPart::texScale(const Vec2& s, Byte uv) {
  base.texScale(s, uv);
  render.texScale(s, uv);
  return *this;
}

Bool MeshPart::getBox(Box& box) { return base.vtxPos ? base.getBox(box) : render.getBox(box); }

void MeshPart::divideDrawParameter(float factor) {
  if (factor != 0) drawParam /= factor;
}

}  // namespace OE
