// The heightmap edit mode: its windows, its main-menu element and the terrain tools' menu items.

#include "editor/frame/editor_mode.h"
#include "editor/world/brush.h"
#include "editor/world/color_brush.h"
#include "editor/world/edit_mode.h"
#include "editor/world/height_brush.h"
#include "editor/world/material_brush.h"
#include "editor/world/resolution_resize.h"
#include "editor/world/terrain_import.h"
#include "editor/world/world_editor.h"
#include "engine/app/app.h"
#include "engine/gui/cmenu.h"
#include "platform/os/messages.h"

namespace OE {
namespace Edit {

namespace {

// Shows a window, or switches between it and the other import.
void ShowImport(void* user) {
  TerrainImport* w = static_cast<TerrainImport*>(user);
  TerrainImport* other = w == &HeightmapImport ? static_cast<TerrainImport*>(&ColormapImport) : &HeightmapImport;
  // The other import is hidden first, so picking either menu item leaves one import window open
  // and a dropped image file has one window to go to.
  other->hide();
  w->activate();
}

}  // namespace

// The two import items share ShowImport and differ in their user pointer, so a further import item
// needs its own pointer set here as well as the callback.
void AddTerrainToolMenus(MenuNode& root, MenuNode& heightmap) {
  MenuNode& h = heightmap.add(u"Import Heightmap");
  h.item.userFunc = ShowImport;
  h.item.user = &HeightmapImport;
  MenuNode& c = heightmap.add(u"Import Colormap");
  c.item.userFunc = ShowImport;
  c.item.user = &ColormapImport;
  heightmap.add(u"Resize Heightmap").item.userFunc = [](void*) { HeightmapResize.show(); };
  MenuNode& path = root.add(u"Path");
  path.add(u"Resize Paths").item.userFunc = [](void*) { PathResize.show(); };
  path.add(u"Slope Based").item.flag(MENU_TOGGLE);
  // The lambda reads the size when the item is picked, so repeated picks step on from the current
  // value. No limit is applied here.
  path.add(u"Brush Size +").item.userFunc = [](void*) { EditModePath::setBrushSize(WorldEdit.pathBrushSize + 1); };
  path.add(u"Brush Size -").item.userFunc = [](void*) { EditModePath::setBrushSize(WorldEdit.pathBrushSize - 1); };
}

void EditModeHeightmap::createWindows() {
  Brush.create();
  HeightBrush.create();
  MaterialBrush.create();
  ColorBrush.create();
  HeightmapImport.create();
  ColormapImport.create();
  HeightmapResize.create();
  // Image files dropped on the program reach the visible import window.
  if (!TheApp.dropFiles) TheApp.dropFiles = TerrainImportDrop;
  // Drops are switched on when the handler is this one. A handler installed earlier by other code
  // stays in place, and its drop setting is left as it was.
  if (TheApp.dropFiles == TerrainImportDrop) OS::AcceptDrops(true);
  // Both elements start hidden, and set() later switches Heightmap but not Path. The exists()
  // checks let the mode work with a main menu that has neither.
  if (MainMenu.exists(u"Heightmap")) MainMenu.show(u"Heightmap", false);
  if (MainMenu.exists(u"Path")) MainMenu.show(u"Path", false);
}

void EditModeHeightmap::set(Bool on) {
  if (MainMenu.exists(u"Heightmap")) MainMenu.show(u"Heightmap", on);
  if (on) {
    for (Window* w : {static_cast<Window*>(&Brush), static_cast<Window*>(&HeightBrush), static_cast<Window*>(&MaterialBrush),
                      static_cast<Window*>(&ColorBrush)})
      w->show();
  } else {
    // Leaving the mode hides three windows more than entering shows: the imports and the resize
    // window are opened from the menu on demand, and would otherwise stay open after the mode
    // ends.
    for (Window* w : {static_cast<Window*>(&Brush), static_cast<Window*>(&HeightBrush), static_cast<Window*>(&MaterialBrush),
                      static_cast<Window*>(&ColorBrush), static_cast<Window*>(&HeightmapImport),
                      static_cast<Window*>(&ColormapImport), static_cast<Window*>(&HeightmapResize)})
      w->hide();
  }
}

}  // namespace Edit
}  // namespace OE
