#pragma once

// The world editor's services as the editor frame, the model editor and the data browser reach
// them: the synchronisation messages (the data browser's list request, `SyncRequestList`, sends
// over the browser's own connection), materials and object templates.

#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
