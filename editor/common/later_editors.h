#pragma once

// Stand-in: the editors and windows of the suite that are built later, as the frame and the
// model editor reach them: the data browser, the GUI editor, the material editor, the
// particle editor, the text-style and GUI-style windows' file loading, the model editor's
// tool windows, its snapshot and information text, and the destructible generator. Each
// operation records its call (stand_in_log.h) and keeps only the state the frame reads.

#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"

namespace OE {
namespace Edit {

struct DataBrowserClass {
  void visible(Bool on);
  // Opens the file's folder and selects the file.
  void goTo(Str name);
};
extern DataBrowserClass DataBrowser;

struct GuiEditorClass {
  Str fileName;  // the GUI object file being edited

  void visible(Bool on);
  void load(Str name);
};
extern GuiEditorClass GuiEditor;

struct MaterialEditorClass {
  void open(Str name);
};
extern MaterialEditorClass MaterialEditor;

struct ParticleEditorClass {
  void visible(Bool on);
};
extern ParticleEditorClass ParticleEditor;

// The style windows load a "txds" or "gstl" file by name.
void OpenTextStyle(PropWin& window, Str name);
void OpenGuiStyle(PropWin& window, Str name);

// One tool window of the model editor: shown or hidden.
struct ToolWindowStandIn {
  const char* name;
  Bool shown = false;

  void show();
  void hide();
};

// The model editor's tool windows and what the editor reads of them.
struct ModelToolsStandIn {
  ToolWindowStandIn transform{"Transform"}, simplify{"Simplify"}, leafMaterial{"LeafMaterial"},
      furLength{"FurLength"}, texMapping{"TexMapping"}, lod{"Lod"}, animLength{"AnimLength"},
      destructGenerate{"DestructGenerate"};
  Int meshTool = -1;     // the active mesh tool; 8 the LOD tool
  Str lodDistanceText;   // the LOD window's distance field
  Matrix previewMatrix;  // the transform panel's preview

  ModelToolsStandIn() { previewMatrix.identity(); }
};
extern ModelToolsStandIn ModelTools;

// The destructible generator takes the material for its inside faces.
void DestructGenerateSetMaterial(MaterialPtr material);
// The model editor's undo snapshot.
void ModelSnapshotTake();

}  // namespace Edit
}  // namespace OE
