#pragma once

// Stand-in: the world editor's tools as the editor frame, the model editor and the world
// editor reach them: the server's folder-list request. Each operation records its call
// (stand_in_log.h) and keeps only the state the frame reads; the tools' own builds replace
// this file.

#include "engine/graphics/material.h"
#include "engine/mesh/object.h"

namespace OE {
namespace Edit {

// Asks the synchronisation server for the list of a folder (relative to the data folder).
void SyncRequestList(void* link, Str folder);

}  // namespace Edit
}  // namespace OE
