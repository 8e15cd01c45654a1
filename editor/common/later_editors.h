#pragma once

// Stand-in: the editors and windows of the suite that are built later, as the frame and the
// model editor reach them: the text-style and GUI-style windows' file loading, and the model
// editor's snapshot and information text. Each operation records its call (stand_in_log.h)
// and keeps only the state the frame reads.

#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"

namespace OE {
namespace Edit {


// The style windows load a "txds" or "gstl" file by name.
void OpenTextStyle(PropWin& window, Str name);
void OpenGuiStyle(PropWin& window, Str name);

// The model editor's undo snapshot.
void ModelSnapshotTake();

}  // namespace Edit
}  // namespace OE
