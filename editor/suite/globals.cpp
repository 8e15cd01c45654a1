// The editor suite's globals, defined in the order they are constructed (and destroyed in the
// reverse order at exit): the frame's mode and windows, the menu bar before the mode tabs,
// the world editor, its edit modes, the world build's thread, lock and lists, the object mode's windows and the material editor, the rename window, the model editor, then
// its particle editor and tool windows, its snapshot and the language window; the code
// editor's word tables, default macros and symbol table come before the code editor. The program and
// the test programs link them from here.

#include "editor/code/code_editor.h"
#include "editor/code/keywords.h"
#include "editor/code/macro.h"
#include "editor/code/symbol.h"
#include "editor/assets/data_browser.h"
#include "editor/frame/editor_mode.h"
#include "editor/assets/gui_editor.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/material_list.h"
#include "editor/assets/mesh_simplify.h"
#include "editor/assets/model_tools.h"
#include "editor/assets/particle_editor.h"
#include "editor/frame/lang_select.h"
#include "editor/assets/model_editor.h"
#include "editor/assets/model_snapshot.h"
#include "editor/frame/open_file.h"
#include "editor/world/brush.h"
#include "editor/world/color_brush.h"
#include "editor/world/height_brush.h"
#include "editor/world/material_brush.h"
#include "editor/world/obj_list.h"
#include "editor/world/object_mode.h"
#include "editor/world/resolution_resize.h"
#include "editor/world/terrain_import.h"
#include "editor/world/object_properties.h"
#include "editor/sync/sync_message.h"
#include "engine/mesh/object.h"
#include "editor/world/world_build.h"
#include "editor/world/water_mode.h"
#include "editor/world/waypoint_mode.h"
#include "editor/world/world_editor.h"

namespace OE {
namespace Edit {

constinit Int EditorMode = -1;
constinit TextStylePropWin* TextStyleWindow = nullptr;
constinit GuiStylePropWin* GuiStyleWindow = nullptr;

MainMenuClass MainMenu;
ModeTabsClass ModeTabs;
ComboBox CornerCombo;
DataBrowserClass DataBrowser;
GuiEditorClass GuiEditor;
GuiElementsClass GuiElements;
ObjectPosSizeClass ObjectPosSize;
WindowGridClass WindowGrid;
GuiEditorPointerClass GuiEditorPointer;
MaterialEditor2 MaterialEditor;
MaterialListClass MaterialList;
WorldEditor WorldEdit;
EditModeObject ModeObject;
EditModeHeightmap ModeHeightmap;
EditModeWater ModeWater;
EditModeWaypoint ModeWaypoint;
EditModePath ModePath;
Thread BuildThreadObj;
CriticalSection BuildLock;
Memb<BuildEmbed> BuildEmbeds{32};
Memb<BuildOverlay> BuildOverlays{32};
_Memc<VecI2> BuildOpened;
Str BuildOutput;
Str BuildFailure;
Str BuildRefused;
ObjectPos ObjPos;
ObjectGrid ObjGrid;
BrushClass Brush;
HeightBrushClass HeightBrush;
ObjectProperties ObjProps;
ObjListClass ObjList;
WaterEdit WaterModes;
WaterParamsEditor WaterParams;
WaypointsEdit WaypointProps;
MaterialBrushClass MaterialBrush;
ColorBrushClass ColorBrush;
HeightmapImportClass HeightmapImport;
ColormapImportClass ColormapImport;
HeightmapResizeClass HeightmapResize;
PathResizeClass PathResize;
WordTable Keywords(KeywordList, 73);
WordTable PreprocWords(PreprocWordList, 10);
MacroTable DefaultMacros;
SymbolTable Symbols;
CodeEditorClass CodeEditor;
RenameWindowClass RenameWindow;
ModelEditorClass ModelEditor;
ParticleEditorClass ParticleEditor;
AnimationLengthClass AnimationLength;
MaterialLeafClass MaterialLeaf;
FurLengthClass FurLength;
TexMapClass TexMap;
DestructSettings DestructSetts;
DestructGenerateClass DestructGenerate;
TransPanelClass TransPanel;
MeshEditLodClass MeshEditLod;
MeshSimplifyClass MeshSimplify;
ModelSnapshotClass ModelSnapshot;
LangSelectClass LangSelect;

}  // namespace Edit
}  // namespace OE
