/*
 * Routes the visible parts of a mesh into the renderer's instance lists, or draws them on the
 * spot. The mesh methods choose one level of detail and loop over its parts; the per-part
 * functions then pick a technique from the part's table according to the renderer's current pass
 * type. A part lacking the solid technique for that pass falls back to a blend record. Immediate
 * draws of one mesh share a MeshDrawState, so the object matrix is sent once per mesh. The blended
 * draw bypasses the lists and relies on its caller to set the static matrix first.
 */
#include "engine/render/mesh_draw.h"

#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_tech.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/instances.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"

namespace OE {

// Read again on each PartMaterial call, so it has to go back to null after the draw it was set
// for, or later parts keep taking it.
Material* DrawMaterialOverride = nullptr;

Material& PartMaterial(const MeshPart& part) {
  if (DrawMaterialOverride) return *DrawMaterialOverride;
  if (part.materials[0]) return *part.materials[0];
  return MaterialDefault;
}

namespace {

Bool Hidden(const MeshPart& part) { return part.flags & MESH_PART_HIDDEN; }

// Binds and draws the whole render data once (no split handling).
void DrawWhole(const MeshPart& part) {
  MeshRender& r = const_cast<MeshRender&>(part.render);
  r.set();
  // With no device or no triangles the draw call is skipped, though the buffers have been bound by
  // then.
  if (D3DDevice && r.tris) D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UInt(r.vtxs()), 0, UInt(r.tris));
}

// A part whose technique is the one already begun: drawn at once.
void DrawImmediate(const MeshPart& part, const Matrix& matrix, ShaderTech& tech, MeshDrawState& state) {
  // The flag lives in the caller's state: of three parts drawn at once in one mesh, the first sets
  // the matrix and commits, the other two reuse it. The commit comes second so that it covers the
  // new matrix.
  if (!state.matrixSet) {
    state.matrixSet = true;
    SetObjMatrix(matrix);
    tech.commit();
  }
  // Culling belongs to the material, so it is set per part, outside the once-per-mesh block.
  D.cull(PartMaterial(part).cull);
  DrawWhole(part);
}

// A blend record of kind 0 (blend technique) or 1 (blend-light set), when the part has one.
void AddBlendRecord(const MeshPart& part, Material& m, const Matrix& matrix) {
  // The blend technique wins when a part has both; a part with neither adds nothing. The pointer
  // serves as the record's key, and the kind passed first tells which type of pointer it is.
  if (ShaderTech* t = part.tech[MESH_MODE_BLEND])
    AddBlend(BLEND_TECH, part, m, uintptr_t(t), matrix, Vec(0, 0, 0));
  else if (part.blendLightSet)
    AddBlend(BLEND_LIGHT, part, m, uintptr_t(part.blendLightSet), matrix, Vec(0, 0, 0));
}

// Same choice as AddBlendRecord, but the skeleton takes the place of the matrix.
void AddBlendEntry(const AnimatedSkeleton& s, const MeshPart& part, Material& m) {
  if (ShaderTech* t = part.tech[MESH_MODE_BLEND])
    AddBlendPart(s, BLEND_TECH, part, m, uintptr_t(t));
  else if (part.blendLightSet)
    AddBlendPart(s, BLEND_LIGHT, part, m, uintptr_t(part.blendLightSet));
}

// An instance into the multi-material list (by the part's entry) or the solid list.
void AddSolidOrMulti(const MeshPart& part, Material& m, uintptr_t key, const Matrix& matrix, const Vec& vel,
                     const Vec& angVel) {
  // A multi-material part is listed under its own entry; m is passed on just for the solid list.
  if (part.multiMaterial)
    AddMultiMaterial(*part.multiMaterial, key, part, matrix, vel, angVel);
  else
    AddSolid(m, key, part, matrix, vel, angVel);
}

}  // namespace

// Three routes by pass type: simple and forward return early, and whatever remains takes the last
// one, where velocities are handed to the solid list. The first two pass zero velocities to that
// list.
void DrawPart(const MeshPart& part, const Matrix& matrix, const Vec& vel, const Vec& angVel, Bool earlyZ,
              MeshDrawState& state) {
  if (Hidden(part)) return;
  Renderer& r = TheRenderer;
  Material& m = PartMaterial(part);
  const Vec zero(0, 0, 0);
  if (r.curType == RT_SIMPLE) {
    if (ShaderTech* t = part.tech[MESH_MODE_SIMPLE])
      AddSolidOrMulti(part, m, uintptr_t(t), matrix, zero, zero);
    else
      AddBlendRecord(part, m, matrix);
    return;
  }
  // Early depth: drawn at once when the part's technique is the one begun.
  ShaderTech* early = part.tech[MESH_MODE_EARLY_Z];
  // A part whose early-depth technique differs from the one begun is left out of early depth here,
  // but still goes on to the lists below. Light-only forward collects skip this step.
  if (earlyZ && !r.earlyZOff && early && early == r.techEarlyZ && !(r.curType == RT_FORWARD && r.litOnly))
    DrawImmediate(part, matrix, *early, state);

  if (r.curType == RT_FORWARD) {
    if (const ForwardTechSet* set = part.forwardSet) {
      // Light-only collects leave out unlit sets; the ordinary collect takes both sorts.
      if (!set->unlit || !r.litOnly) AddSolidOrMulti(part, m, uintptr_t(set), matrix, zero, zero);
    } else if (!r.litOnly) {
      AddBlendRecord(part, m, matrix);
    }
    // The fur shells, once per frame (not again in the lights' additive collects).
    if (!r.litOnly)
      if (ShaderTech* t = part.tech[MESH_MODE_FUR]) AddBlend(BLEND_FUR, part, m, uintptr_t(t), matrix, vel);
    return;
  }

  // The ambient entry is added beside the solid or blend entry below, not instead of it.
  if (ShaderTech* t = part.tech[MESH_MODE_AMBIENT]) AddLightBuffer(m, t, part, matrix);
  if (ShaderTech* t = part.tech[r.solidSlot()]) {
    // The angular velocity in object space.
    const float len = matrix.x.length();
    // Each dot product yields the component times the axis length, and dividing by that length
    // removes the scale. With axes of length 2 and a spin of 3 about x, the dot is 6 and the
    // result 3. Only the x axis is measured, so uniform scale is assumed; a zero axis gives zero
    // spin.
    const Vec local = len > 0 ? Vec(Dot(angVel, matrix.x), Dot(angVel, matrix.y), Dot(angVel, matrix.z)) / len : zero;
    AddSolidOrMulti(part, m, uintptr_t(t), matrix, vel, local);
  } else {
    AddBlendRecord(part, m, matrix);
  }
  if (ShaderTech* t = part.tech[MESH_MODE_FUR]) AddBlend(BLEND_FUR, part, m, uintptr_t(t), matrix, vel);
}

// Follows the routes of the rigid overload, without early depth or velocity arguments.
void DrawPart(const MeshPart& part, const AnimatedSkeleton& s) {
  if (Hidden(part)) return;
  Renderer& r = TheRenderer;
  Material& m = PartMaterial(part);
  if (r.curType == RT_SIMPLE) {
    if (ShaderTech* t = part.tech[MESH_MODE_SIMPLE])
      AddSkinnedSolid(s, m, uintptr_t(t), part);
    else
      AddBlendEntry(s, part, m);
    return;
  }
  if (r.curType == RT_FORWARD) {
    if (const ForwardTechSet* set = part.forwardSet) {
      if (!set->unlit || !r.litOnly) AddSkinnedSolid(s, m, uintptr_t(set), part);
    } else if (!r.litOnly) {
      AddBlendEntry(s, part, m);
    }
    if (!r.litOnly)
      if (ShaderTech* t = part.tech[MESH_MODE_FUR]) AddBlendPart(s, 2, part, m, uintptr_t(t));
    return;
  }
  if (ShaderTech* t = part.tech[MESH_MODE_AMBIENT]) AddSkinnedLightBuffer(s, m, t, part);
  if (ShaderTech* t = part.tech[r.solidSlot()])
    AddSkinnedSolid(s, m, uintptr_t(t), part);
  else
    AddBlendEntry(s, part, m);
  if (ShaderTech* t = part.tech[MESH_MODE_FUR]) AddBlendPart(s, 2, part, m, uintptr_t(t));
}

void DrawPartShadow(const MeshPart& part, const Matrix& matrix, MeshDrawState& state) {
  ShaderTech* t = part.tech[MESH_MODE_POSITION];
  if (Hidden(part) || !t) return;
  // Only the technique already begun can be drawn at once; another one is queued with its
  // material.
  if (t == TheRenderer.techShadow)
    DrawImmediate(part, matrix, *t, state);
  else
    AddShadow(PartMaterial(part), t, part, matrix);
}

void DrawPartShadow(const MeshPart& part, const AnimatedSkeleton& s) {
  ShaderTech* t = part.tech[MESH_MODE_POSITION];
  if (Hidden(part) || !t) return;
  Material* m = &PartMaterial(part);
  // For this technique the part's own material is swapped for one of two defaults, chosen by its
  // culling, so the list sees two materials at most while the cull mode is kept.
  if (t == TheRenderer.techShadowSkin) m = m->cull ? &MaterialDefault : &MaterialDefaultNoCull;
  AddSkinnedShadow(s, *m, t, part);
}

void DrawPartBlend(const MeshPart& part, const Vec4* colour) {
  if (Hidden(part)) return;
  const Renderer& r = TheRenderer;
  const BlendLightTechSet* set = part.blendLightSet;
  const Int slot = r.blendSlot();
  // Stays null when the part has no set or the renderer's slot lies outside the table.
  ShaderTech* lit = set && slot >= 0 && slot < BLEND_LIGHT_SLOTS ? set->tech[slot] : nullptr;
  ShaderTech* t;
  // With both techniques present, a part that also has a solid technique takes the lit one, and a
  // part without takes its plain blend technique. Either way the other is the fallback.
  if (part.tech[r.solidSlot()])
    t = lit ? lit : part.tech[MESH_MODE_BLEND];
  else
    t = part.tech[MESH_MODE_BLEND] ? part.tech[MESH_MODE_BLEND] : lit;
  // Leaving here, before the first state change, keeps the device state as it was.
  if (!t) return;
  const Material& m = PartMaterial(part);
  D.cull(m.cull);
  D.depth(true);
  D.depthWrite(m.depthWrite);
  D.alpha(Byte(r.immediateBlendAlpha));
  m.setBlend();
  if (colour) {
    if (MainShader.Material) {
      // Channels multiply one by one: a material alpha of 0.8 with a colour alpha of 0.5 gives
      // 0.4.
      const Vec4 c(m.color.x * colour->x, m.color.y * colour->y, m.color.z * colour->z, m.color.w * colour->w);
      MainShader.Material->set(c);
    }
    // The shader may now hold a colour that belongs to no material, hence the clear after the
    // write.
    MaterialClear();
  }
  t->begin();
  MeshRender& render = const_cast<MeshRender&>(part.render);
  render.set();
  render.draw();
  RestoreSamplerStates();
}

// ---------------------------------------------------------------- whole meshes

void Mesh::draw(const Matrix& matrix, const Vec& vel, const Vec& angVel, Bool earlyZ) {
  MeshLod& l = getLod(matrix);
  // One state per call, so the next mesh sets its own matrix again.
  MeshDrawState state;
  for (Int i = 0; i < l.parts.count; i++) DrawPart(l.parts[i], matrix, vel, angVel, earlyZ, state);
}

void Mesh::draw(const AnimatedSkeleton& skeleton) {
  // The root bone's matrix stands for the whole skeleton when choosing the level of detail.
  MeshLod& l = getLod(skeleton.root.matrix);
  for (Int i = 0; i < l.parts.count; i++) DrawPart(l.parts[i], skeleton);
}

void Mesh::drawShadow(const Matrix& matrix) {
  MeshLod& l = getLod(matrix);
  MeshDrawState state;
  // Shadow parts are walked from last to first, the reverse of draw().
  for (Int i = l.parts.count - 1; i >= 0; i--) DrawPartShadow(l.parts[i], matrix, state);
}

void Mesh::drawShadow(const AnimatedSkeleton& skeleton) {
  MeshLod& l = getLod(skeleton.root.matrix);
  for (Int i = l.parts.count - 1; i >= 0; i--) DrawPartShadow(l.parts[i], skeleton);
}

void Mesh::drawBlend(const Matrix& matrix, const Vec4* colour) {
  // Has to precede the loop: DrawPartBlend takes no matrix.
  SetStaticMatrix(matrix);
  MeshLod& l = getLod(matrix);
  for (Int i = 0; i < l.parts.count; i++) DrawPartBlend(l.parts[i], colour);
}

}  // namespace OE
