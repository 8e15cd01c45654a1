#pragma once

// Stand-in: the editors and windows of the suite that are built later, as the frame and the
// model editor reach them: the data browser (with its preview materials), the GUI editor, the
// text-style and GUI-style windows' file loading, and the model editor's snapshot and
// information text. Each operation records its call (stand_in_log.h) and keeps only the state
// the frame reads.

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

// The style windows load a "txds" or "gstl" file by name.
void OpenTextStyle(PropWin& window, Str name);
void OpenGuiStyle(PropWin& window, Str name);

// The model editor's undo snapshot.
void ModelSnapshotTake();
// The materials of the data browser's previewed item.
void DataBrowserPreviewMaterials(_Memc<MaterialPtr>& out);

}  // namespace Edit
}  // namespace OE
