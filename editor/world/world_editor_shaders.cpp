// The world editor's view options: the technique hook that draws terrain and objects with the
// "World Editor" shader's colour techniques, the brush overlay techniques, and the brush-tool
// exclusivity that decides whether a brush overlay is drawn.

#include <map>
#include <mutex>

#include "editor/world/brush.h"
#include "editor/world/color_brush.h"
#include "editor/world/material_brush.h"
#include "editor/world/height_brush.h"
#include "editor/world/heightmap.h"
#include "editor/world/world_editor.h"
#include "editor/frame/editor_mode.h"
#include "engine/app/cpu.h"
#include "engine/app/display.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader.h"

namespace OE {
namespace Edit {

namespace {

constexpr UInt VTX_COLOUR_BIT = 1u << 29;

ShaderTech* EditorTech(const Char8* name) { return ShaderCache.require(u"World Editor")->getTech(name); }

// A forward set of one of the editor's colour techniques in every slot. They light the part by
// the main light and the ambient colour themselves: drawn once, not again for further lights.
ForwardTechSet* ColourSet(ShaderTech* t) {
  static std::mutex lock;  // the terrain is reselected on worker threads
  static std::map<ShaderTech*, ForwardTechSet> sets;
  std::lock_guard<std::mutex> hold(lock);
  auto found = sets.find(t);
  if (found != sets.end()) return &found->second;
  ForwardTechSet& s = sets[t];
  s.unlit = 1;
  for (ShaderTech*& slot : s.tech) slot = t;
  return &s;
}

// The views always draw forward (whatever the main render type): a terrain part without a
// forward set would go to the blend list and be drawn with the brush overlay technique alone.
// The view options choose as the hook does: with textures off or the number of materials shown,
// the colour technique of the solid pass in every slot instead of the material's own.
ForwardTechSet* ForwardToMaterial(const Material* const* materials, UInt flags, Int lod, Byte tess) {
  const Bool first = materials && materials[0];
  if (!ViewNoMaterial && !first) return nullptr;
  if (!ViewTextures || ViewMaterialCount)
    if (ShaderTech* t = GetWorldEditorShader(0, materials, flags, lod, tess)) return ColourSet(t);
  return GetShaderTechForMaterial(materials, flags, lod, tess);
}

BlendLightTechSet* NoBlendLight(const Material* const*, UInt, Int, Byte) { return nullptr; }

void ReselectTerrain(Area& a, Int, void*, void*) {
  if (a.heightmap && a.heightmap->mesh.parts.count) a.heightmap->mesh.setShader();
}

}  // namespace

ShaderTech* GetWorldEditorShader(Int mode, const Material* const* materials, UInt flags, Int lod, Byte tess) {
  WorldEditor& w = WorldEdit;
  if (w.brushTech && mode == 9) return (lod == 0 && tess) ? w.brushOutlineTech : w.brushTech;
  const Bool first = materials && materials[0];
  if (!ViewNoMaterial && !first) return nullptr;
  if (!ViewTextures && mode >= 0 && mode <= 9) {
    if (mode == 0 || mode == 2 || mode == 3) return EditorTech((flags & VTX_COLOUR_BIT) ? "WhiteVtx" : "White");
    if (mode == 4 || mode == 9) return nullptr;
  }
  if (ViewMaterialCount && mode >= 0 && mode <= 9) {
    if (mode == 0 || mode == 2 || mode == 3) {
      if (!first) return EditorTech("White");
      Int n = 0;
      for (Int i = 0; i < 3; i++) n += materials[i] != nullptr;
      static const Char8* const Colours[4] = {"White", "Green", "Yellow", "Red"};
      return EditorTech(Colours[n]);
    }
    if (mode == 4 || mode == 9) return nullptr;
  }
  return GetDefaultShader(mode, materials, flags, lod, tess);
}

MeshTechHook SetWorldEditorShaderHooks() {
  MeshTechHook previous = D.meshTechHook;
  D.meshTechHook = GetWorldEditorShader;
  D.forwardSetHook = ForwardToMaterial;
  D.blendLightSetHook = NoBlendLight;
  return previous;
}

void RestoreShaderHooks(MeshTechHook previous) {
  D.meshTechHook = previous;
  D.forwardSetHook = nullptr;
  D.blendLightSetHook = nullptr;
}

void WorldEditor::setShaders() {
  auto item = [](const Char* path) { return MainMenu.exists(path) && MainMenu.get(path); };
  ViewTextures = item(u"WE View/Textures");
  ViewNoMaterial = item(u"WE View/Heightmaps with no Material");
  ViewMaterialCount = item(u"WE View/Heightmaps number of Materials");
  brushTech = brushOutlineTech = nullptr;
  if (!Brush.hidden && (curEditMode != 0 || BrushToolActive())) {
    if (Brush.shapeTabs.selected == 0) {
      brushTech = EditorTech("Circle");
      brushOutlineTech = EditorTech("CircleT");
    } else if (Brush.shapeTabs.selected == 1) {
      brushTech = EditorTech("Square");
      brushOutlineTech = EditorTech("SquareT");
    }
  } else if (curEditMode == 1 || curEditMode == 2) {
    brushTech = EditorTech("Grid");
    brushOutlineTech = EditorTech("GridT");
  }
  MeshTechHook previous = SetWorldEditorShaderHooks();
  RectI all;
  if (areas.grid.cellRect(all)) areasMtFunc(all, ReselectTerrain, nullptr, CpuCores() > 1 ? CpuCores() : 1);
  RestoreShaderHooks(previous);
  for (Int i = worldObjects.count() - 1; i >= 0; i--)
    if (ObjClass* c = static_cast<WorldObject*>(worldObjects[i])->instance) c->shadersChanged();
}

void ExclusiveBrushTool(Int tool) {
  if (tool != 0) HeightBrush.setMode(-1);
  if (tool != 1) ColorBrush.deselect();
  if (tool != 2) MaterialBrush.deselect();
  Button* buttons[3] = {&MaterialBrush.scaleButton, &MaterialBrush.maxOneButton, &MaterialBrush.maxTwoButton};
  for (Int i = 0; i < 3; i++)
    if (tool != 3 + i && buttons[i]->on) buttons[i]->set(false, true);
}

Bool BrushToolActive() {
  const MaterialBrushClass& m = MaterialBrush;
  return HeightBrush.selectedMode() >= 0 || ColorBrush.selected >= 0 || m.selected >= 0 || m.scaleButton.on ||
         m.maxOneButton.on || m.maxTwoButton.on;
}

}  // namespace Edit
}  // namespace OE
