/*
 * Switches the editor mode and sets up what the editors share: the global sky, sun, clouds, fog
 * and water, a sun light for their views, the forward shader sets of mesh parts and the top bar.
 * Mode changes go through SetMode, which keeps EditorMode, the visible editor, the title and the
 * tab in step.
 */
#include "editor/frame/editor_mode.h"

#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/window.h"
#include "engine/core/file_system.h"
#include "engine/render/clouds.h"
#include "engine/render/lights.h"
#include "engine/render/sky.h"
#include "engine/render/water.h"

namespace OE {
namespace Edit {

Int CurrentMode() { return EditorMode; }

void SetMode(Int mode) {
  if (mode == EditorMode) return;
  // Stored before the calls below, since the title depends on the current mode.
  EditorMode = mode;
  ApplyMode(mode);
  UpdateTitle();
  ModeTabs.set(mode, true);
}

void ResetEnvironment() {
  Sun.image.clear();
  Clouds.set(0, ImagePtr());
  for (CloudLayer& l : Clouds.layers) l.image.clear();
  Clouds.vol.set(ImagePtr(), ImagePtr());
  Fog.enabled = 0;
  TheWater.ocean = 0;
  // The sky on, in the atmospheric mode (no skybox images), with its colours.
  Sky.atmospheric()
      .colors(Vec4(0.4f, 0.48f, 0.64f, 1.0f), Vec4(0.27f, 0.34f, 0.49f, 0.9f))
      .density(0.9f);
}

void AddEditorSun(const Vec& color) {
  LightDir sun;
  sun.vol = 0;
  sun.volParams[0] = 1, sun.volParams[1] = 0.5f;
  sun.dir = Vec(-0.4f, -1, -0.6f);
  // The vector above is about 1.23 long, so it is brought to unit length before use.
  sun.dir.normalize();
  sun.color = color;
  sun.add(false, 0);
}

void UseForwardTechniques(Mesh& mesh) {
  for (Int i = 0; i < mesh.parts.count; i++) {
    MeshPart& p = mesh.parts[i];
    const Material* m[4] = {p.materials[0], p.materials[1], p.materials[2], p.materials[3]};
    p.forwardSet = GetShaderTechForMaterial(m, p.render.flags, 0, 1);
  }
}

void MainMenuClass::parentChanged() {
  Menu::parentChanged();
  const float w = D.w, h = D.h;
  // The corner square is placed first because the tabs and the menu take their positions from its
  // rect. With w 1.6 and h 1 it spans x -1.6 to -1.55, and the tabs run from there to -0.45.
  CornerCombo.setRect(Rect(-w, h - 0.05f, -w + 0.05f, h));
  const Rect& c = CornerCombo.rect;
  ModeTabs.layout(Rect(c.max.x, c.max.y - 0.05f, c.max.x + 1.1f, c.max.y), 0);
  pos(Vec2(c.min.x, c.min.y));
}

void ModeTabsClass::draw(const GuiCtx& ctx) {
  if (ctx.hidden || hidden) return;
  D.clip(&ctx.clip);
  // Drawn before the tabs so that they lie on top of the strip.
  Rect(ctx.clip.min.x, rect.min.y, ctx.clip.max.x, rect.max.y).draw(Color(204, 204, 204, 255), true);
  Tabs::draw(ctx);
}

}  // namespace Edit
}  // namespace OE
