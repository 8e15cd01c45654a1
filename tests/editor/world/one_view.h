#pragma once

// The world editor's first view alone over the screen below the menu bar, made the current
// view, with the far plane given.

#include "editor/frame/viewport4.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"

inline OE::Edit::Viewport4::View& ShowOneView(float farZ) {
  using namespace OE;
  Edit::Viewport4& v = Edit::WorldEdit.views;
  v.selected = 0;
  v.setRect(Rect(-D.w, -D.h, D.w, D.h - 0.15f));
  v.visible(true);
  v.current = &v.views[0];
  v.views[0].viewport.farZ = farZ;
  return v.views[0];
}
