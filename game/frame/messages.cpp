/*
 * Passes dropped texts on to one settable callback, and discards them while it is null.
 */
#include "game/frame/messages.h"

namespace SVGame {

namespace {

constinit MessageSink Sink = nullptr;

}  // namespace

void SetMessageSink(MessageSink sink) { Sink = sink; }

void DropMessage(const OE::Str& text) {
  if (Sink) Sink(text);
}

}  // namespace SVGame
