/*
 * Switches the editor between its working modes and keeps the menu, tabs, window title, keyboard
 * and scene environment in step. SetMode is the full route: it stores the mode, has ApplyMode show
 * one editor and hide the others, then refreshes title and tabs. ApplyMode alone changes neither
 * EditorMode nor the title.
 */
#include "editor/common/editor_mode.h"

#include "editor/code/code_editor.h"
#include "editor/common/data_browser.h"
#include "editor/common/gui_editor.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/common/model_editor.h"
#include "editor/world/world_editor.h"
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
  // Stored before the calls below because UpdateTitle reads EditorMode, not a parameter.
  EditorMode = mode;
  ApplyMode(mode);
  UpdateTitle();
  ModeTabs.set(mode, true);
}

void ApplyMode(Int mode) {
  if (mode >= 1 && mode <= 4)
    MainMenu.show();
  else
    MainMenu.hide();
  MainMenu.disabled = mode == -1;
  // Modes 0 and 1 start from a neutral scene; the other modes keep the environment as it stands.
  if (mode == 0 || mode == 1) ResetEnvironment();
  DataBrowser.visible(mode == 0);
  ModelEditor.visible(mode == 1);
  WorldEdit.visible(mode == 2);
  GuiEditor.visible(mode == 3);
  CodeEditor.visible(mode == 4);
  if (mode != 4)
    TheApp.flags |= APP_ALT_ENTER_SWITCH;
  else
    TheApp.flags &= ~UInt(APP_ALT_ENTER_SWITCH);
  // Exclusive input is limited to modes 1 to 3, so the data browser and the code editor run
  // without it.
  TheKeyboard.exclusive(mode >= 1 && mode <= 3);
}

namespace {

Str Rel(const Str& path) { return SkipStartPath(path, GetDataFolder()); }

}  // namespace

void UpdateTitle() {
  // Rebuilt from the application name each time, so repeated calls do not pile up text. Modes
  // outside 1 to 4 show the name alone.
  Str title = TheApp.appName;
  switch (EditorMode) {
    case 1:
      title = title + u" - Mesh: " + Rel(ModelEditor.meshName) + u" (Linked Skeleton: " + Rel(ModelEditor.skelName) +
              u"), Animation: " + Rel(ModelEditor.animName);
      break;
    case 2:
      title = title + u" - World: " + (WorldEdit.worldFolder.length ? WorldEdit.worldFolder : Str(u"Temp"));
      break;
    case 3:
      title = title + u" - Gui Objects: " + Rel(GuiEditor.fileName);
      break;
    case 4:
      title = title + CodeEditor.title();
      break;
    default:
      break;
  }
  WindowSetText(TheApp.window, title);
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
  // The components set the direction only; normalizing turns them into about (-0.32, -0.81,
  // -0.49).
  sun.dir.normalize();
  sun.color = color;
  sun.add(false, 0);
}

void MainMenuClass::parentChanged() {
  Menu::parentChanged();
  const float w = D.w, h = D.h;
  // The combo is placed first because the tabs and the menu take their positions from its
  // rectangle. With w 1.6 and h 0.9 it spans x -1.6 to -1.55, and the tabs run on from there to
  // -0.45.
  CornerCombo.setRect(Rect(-w, h - 0.05f, -w + 0.05f, h));
  const Rect& c = CornerCombo.rect;
  ModeTabs.layout(Rect(c.max.x, c.max.y - 0.05f, c.max.x + 1.1f, c.max.y), 0);
  pos(Vec2(c.min.x, c.min.y));
}

void ModeTabsClass::draw(const GuiCtx& ctx) {
  if (ctx.hidden || hidden) return;
  D.clip(&ctx.clip);
  // The band fills the whole clip width, beyond the tabs, and must be drawn first so that the tabs
  // lie on top.
  Rect(ctx.clip.min.x, rect.min.y, ctx.clip.max.x, rect.max.y).draw(Color(204, 204, 204, 255), true);
  Tabs::draw(ctx);
}

}  // namespace Edit
}  // namespace OE
