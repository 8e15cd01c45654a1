#pragma once

#include "engine/core/str.h"

namespace SVGame {

// The game's loaders compose a text for each failure and drop it here. The texts go nowhere
// unless a sink is set (tests set one to see which step failed).
using MessageSink = void (*)(const OE::Str& text);

// Null restores the default: the texts are discarded.
void SetMessageSink(MessageSink sink);
void DropMessage(const OE::Str& text);

}  // namespace SVGame
