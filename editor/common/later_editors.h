#pragma once

// The editors the frame and the model editor reach were built here as stand-ins until each
// came; all are built now, and this header only gathers what their callers include.

#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
