#pragma once

namespace OE {

// The empty function: stands wherever an empty callback or step is needed.
void NoOp();
// The same as an element callback of the containers (takes the element's address).
void NoOp(void* element);

}  // namespace OE
