#pragma once

// The per-frame draw-instance lists: mesh parts added while the scene is collected, grouped by
// material (or multi-material set, or animated skeleton) and technique, and drawn group by
// group in the pass they belong to, so that materials and techniques change once per group.

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

struct AnimatedSkeleton;
struct Material;
struct MeshPart;
struct MultiMaterialData;
struct ShaderTech;

// A level of a list: the next level's records and the key they share (an owner pointer, or
// a technique key: a technique pointer, or in the forward type the address of a part's
// forward set, whose entry at the light slot is the technique).
template <typename T>
struct InstanceGroup {
  _Memc<T> elms;
  uintptr_t key = 0;
};

struct Instance {
  Byte stencil;     // stencil reference of the draw
  Color highlight;  // "Highlight"
  const MeshPart* part;
  Matrix matrix;
  Vec vel;
  Vec angVel;
};

struct InstanceStatic {
  const MeshPart* part;
  Matrix matrix;
};

struct InstanceSkinned {
  Color highlight;
  const MeshPart* part;  // its bone matrices come from the group's skeleton
};

// Blend-list kinds.
enum : UInt {
  BLEND_TECH = 0,        // a part with its blend technique
  BLEND_LIGHT = 1,       // a part with its blend-light set
  BLEND_SKELETON = 2,    // an animated skeleton's part entries
  BLEND_FUR = 3,         // fur shells on a static part
  BLEND_OBJECT0 = 4,     // 4, 5, 6, 8: a drawable object's blend draws
  BLEND_OBJECT1 = 5,
  BLEND_OBJECT2 = 6,
  BLEND_AREA = 7,        // the world editor's area
  BLEND_OBJECT3 = 8,
};

// An entry of a skeleton's blend record: kind 0 (technique), 1 (blend-light set), 2 (fur).
struct BlendPart {
  UInt kind;
  const MeshPart* part;
  Material* material;
  uintptr_t tech;
};

struct BlendInstance {
  UInt kind = 0;
  float dist = 0;  // sort key
  const void* obj = nullptr;  // the part, the skeleton, the area or the drawable object
  Vec vel{0, 0, 0};
  Matrix matrix;
  Material* material = nullptr;
  uintptr_t tech = 0;  // a technique, or (kind 1) the part's blend-light set
  _Memc<BlendPart> parts;
};

// Objects that draw themselves in the passes of the custom lists.
struct DrawableObject {
  virtual ~DrawableObject() = default;
  virtual void drawOverlay() {}
  virtual void drawPalette0() {}
  virtual void drawPalette1() {}
  virtual void drawSolid() {}
  virtual void drawLightBuffer() {}
  virtual void drawOutline() {}
  virtual void drawBehind() {}
  // Blend kinds 4, 5, 6 and 8.
  virtual void drawBlend(UInt) {}
};

// The lists.
using MaterialInstances = _Memc<InstanceGroup<InstanceGroup<Instance>>>;
using SkinnedInstances = _Memc<InstanceGroup<InstanceGroup<InstanceGroup<InstanceSkinned>>>>;
using ShadowInstances = _Memc<InstanceGroup<InstanceGroup<InstanceStatic>>>;
using SkinnedShadowInstances = _Memc<InstanceGroup<InstanceGroup<InstanceGroup<const MeshPart*>>>>;

extern MaterialInstances SolidInstances;         // material, technique key
extern MaterialInstances LightBufferInstances;   // material, technique
extern SkinnedInstances SkinnedSolidInstances;   // skeleton, material, technique key
extern SkinnedInstances SkinnedLightBufferInstances;
extern MaterialInstances MultiMaterialInstances;  // multi-material set, technique key
extern ShadowInstances ShadowListInstances;       // material, technique
extern SkinnedShadowInstances SkinnedShadowListInstances;
extern _Memc<BlendInstance> BlendInstances;
// Lists no adder fills: placed parts without grouping, and the drawable objects of the
// overlay, palette, solid, light-buffer, outline and behind passes (a second overlay and
// palette list for a second kind of object).
extern _Memc<InstanceStatic> StaticInstances;
extern _Memc<DrawableObject*> OverlayObjects, OverlayObjects2, Palette0Objects, Palette1Objects, Palette0Objects2,
    Palette1Objects2, SolidObjects, LightBufferObjects, OutlineObjects, BehindObjects;

// The colour last written to "Highlight".
extern Color HighlightCache;
// Writes "Highlight" when the colour differs from the last; true when it did.
Bool SetHighlight(const Color& c);

// ---- adding (the mesh drawing's side); the renderer's instance stencil and colour go in
void AddSolid(Material& m, uintptr_t techKey, const MeshPart& part, const Matrix& matrix, const Vec& vel,
              const Vec& angVel);
void AddLightBuffer(Material& m, ShaderTech* tech, const MeshPart& part, const Matrix& matrix);
void AddMultiMaterial(MultiMaterialData& set, uintptr_t techKey, const MeshPart& part, const Matrix& matrix,
                      const Vec& vel, const Vec& angVel);
void AddShadow(Material& m, ShaderTech* tech, const MeshPart& part, const Matrix& matrix);
void AddSkinnedSolid(const AnimatedSkeleton& s, Material& m, uintptr_t techKey, const MeshPart& part);
void AddSkinnedLightBuffer(const AnimatedSkeleton& s, Material& m, ShaderTech* tech, const MeshPart& part);
void AddSkinnedShadow(const AnimatedSkeleton& s, Material& m, ShaderTech* tech, const MeshPart& part);
// A blend record of kind 0, 1 or 3 (the material counts it); its distance from the camera
// plane when the renderer sorts the blend list.
BlendInstance& AddBlend(UInt kind, const MeshPart& part, Material& m, uintptr_t tech, const Matrix& matrix,
                        const Vec& vel);
// A blend record of kind 7 for the world editor's area, at the distance of its centre when the
// renderer sorts the blend list.
BlendInstance& AddBlendArea(const void* area, const Vec& centre);
// The draw of a kind-7 record, installed by the world editor (the engine does not link the
// editor); nothing is drawn while it is null.
extern void (*EditorAreaDraw)(const void* area);
// An entry of the skeleton's blend record, made with the first entry of the frame.
void AddBlendPart(const AnimatedSkeleton& s, UInt kind, const MeshPart& part, Material& m, uintptr_t tech);

// ---- drawing
// Solid, skinned solid and multi-material lists (render mode 2), then the custom objects.
void DrawInstances();
void DrawLightBufferLists();
void DrawShadowLists();
void DrawBlendList();
void DrawOverlayLists();
void DrawPaletteList(Int palette);
void DrawOutlineList();
void DrawBehindList();
// Empties every list, resetting the owners' group indexes and the materials' counts.
void ClearInstances();
// By distance, then object, then material.
Int CompareBlendInstances(const BlendInstance& a, const BlendInstance& b);

// Depth test on, one object matrix, the renderer's early-depth (shadow) technique begun.
void BeginEarlyDepth();
void BeginShadowDepth();
// Restores the sampler states the technique pushed.
void EndEarlyDepth();

// Draws a part's render data (bound and drawn whole, or split part by split part).
void DrawPartRender(const MeshPart& part);

}  // namespace OE
