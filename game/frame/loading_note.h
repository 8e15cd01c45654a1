#pragma once

// The note a screen shows while a level loads: the click that started the load is answered
// on the screen at once, before the main thread blocks for the load and its pauses.

#include "engine/math/rect.h"

namespace SVGame {

// Localised text 114, "Loading...".
constexpr OE::Int TEXT_LOADING = 114;

// Where the note is drawn: its plate, centred low on the screen (screen units).
OE::Rect LoadingNoteRect();
// Draws the note: the text on a dark plate.
void DrawLoadingNote();

}  // namespace SVGame
